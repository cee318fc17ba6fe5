// Lazy members: each query asks the reader for one member by index, and the
// reader answers through the matching setter before it returns. Template
// arguments and parameter types are lists kept in the records.
#include "types/type_pkg_impl.h"

#include "types/type_host.h"

#include <ofs/target_reader.h>

namespace ofs {

namespace {

// The values travel as plain int through answer_flag and ask_member, because the class declaration
// in the header cannot see this enum.
enum Member_query { PARAMETER, ENUMERATOR, MEMBER_A, DATA_MEMBER, MEMBER_B };

}  // namespace

std::uint8_t& OFSTypePkgImpl::answer_flag(int query) {
    ofs_type_cache& c = *type_cache;
    switch (query) {
    case PARAMETER: return c.param_answered;
    case ENUMERATOR: return c.enumerator_answered;
    case MEMBER_A: return c.member_a_answered;
    case DATA_MEMBER: return c.data_member_answered;
    default: return c.member_b_answered;
    }
}

// Clears the query's flag, runs the reader's ask, and says whether an
// answer came through the matching setter.
template <typename Ask>
bool OFSTypePkgImpl::ask_member(int query, Ask ask) {
    std::uint8_t& flag = answer_flag(query);
    flag = 0;
    Cofs_target_reader_interface* reader = host ? host->reader() : nullptr;
    if (!reader || !type_cache->budget.take_reader_ask() || !ask(*reader)) return false;
    return answer_flag(query) != 0;
}

bool OFSTypePkgImpl::type_function_parameter(std::uint64_t id, std::uint64_t* type, std::uint8_t* flag,
                                             std::uint32_t index) {
    return at_boundary(log_source(), "type_function_parameter", false, budgeted([&] {
                           if (!ask_member(PARAMETER, [&](Cofs_target_reader_interface& r) {
                                   return r.load_function_parameter(id, index);
                               }))
                               return false;
                           const ofs_member_answer& a = type_cache->answer;
                           if (type) *type = a.type;
                           if (flag) *flag = a.flags[0];
                           return true;
                       }));
}

bool OFSTypePkgImpl::type_enumerator(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint32_t* value) {
    return at_boundary(
        log_source(), "type_enumerator", false, budgeted([&] {
            if (!ask_member(ENUMERATOR, [&](Cofs_target_reader_interface& r) { return r.load_enumerator(id, index); }))
                return false;
            const ofs_member_answer& a = type_cache->answer;
            if (name) *name = a.name;
            if (value) *value = a.values[0];
            return true;
        }));
}

bool OFSTypePkgImpl::type_member_a(std::uint64_t id, std::uint64_t index, std::uint64_t* type, std::uint32_t* a,
                                   std::uint32_t* b, std::uint8_t* c) {
    return at_boundary(
        log_source(), "type_member_a", false, budgeted([&] {
            if (!ask_member(MEMBER_A, [&](Cofs_target_reader_interface& r) { return r.load_type_member_a(id, index); }))
                return false;
            const ofs_member_answer& answer = type_cache->answer;
            if (type) *type = answer.type;
            if (a) *a = answer.values[0];
            if (b) *b = answer.values[1];
            if (c) *c = answer.flags[0];
            return true;
        }));
}

bool OFSTypePkgImpl::type_data_member(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type,
                                      std::uint32_t* offset, std::uint32_t* value_a, std::uint8_t* is_bitfield,
                                      std::uint32_t* value_b, std::uint32_t* bit_size, std::uint8_t* flag_a,
                                      std::uint32_t* value_c) {
    return at_boundary(log_source(), "type_data_member", false, budgeted([&] {
                           if (!ask_member(DATA_MEMBER, [&](Cofs_target_reader_interface& r) {
                                   return r.load_data_member(id, index);
                               }))
                               return false;
                           // values: value_a, offset, value_b, bit_size, value_c as the setter
                           // takes them; the query hands out the offset first.
                           const ofs_member_answer& a = type_cache->answer;
                           if (name) *name = a.name;
                           if (type) *type = a.type;
                           if (offset) *offset = a.values[1];
                           if (value_a) *value_a = a.values[0];
                           if (is_bitfield) *is_bitfield = a.flags[0];
                           if (value_b) *value_b = a.values[2];
                           if (bit_size) *bit_size = a.values[3];
                           if (flag_a) *flag_a = a.flags[1];
                           if (value_c) *value_c = a.values[4];
                           return true;
                       }));
}

bool OFSTypePkgImpl::type_member_b(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type,
                                   std::uint32_t* a, std::uint32_t* b, std::uint8_t* c1, std::uint8_t* c2,
                                   std::uint8_t* c3, std::uint8_t* c4) {
    return at_boundary(
        log_source(), "type_member_b", false, budgeted([&] {
            if (!ask_member(MEMBER_B, [&](Cofs_target_reader_interface& r) { return r.load_type_member_b(id, index); }))
                return false;
            const ofs_member_answer& answer = type_cache->answer;
            if (name) *name = answer.name;
            if (type) *type = answer.type;
            if (a) *a = answer.values[0];
            if (b) *b = answer.values[1];
            if (c1) *c1 = answer.flags[0];
            if (c2) *c2 = answer.flags[1];
            if (c3) *c3 = answer.flags[2];
            if (c4) *c4 = answer.flags[3];
            return true;
        }));
}

// An enumerator has no type to check, so the answer counts whatever the name and value are.
void OFSTypePkgImpl::set_enumerator(Cofs_string name, std::uint32_t value) {
    ofs_member_answer& a = type_cache->answer;
    // Starting from a fresh answer keeps values of the previous query out of fields that this
    // setter does not fill.
    a = ofs_member_answer();
    a.name = name;
    a.values[0] = value;
    type_cache->enumerator_answered = 1;
}

void OFSTypePkgImpl::set_member_a(std::uint64_t type, std::uint32_t a, std::uint32_t b, std::uint8_t c) {
    ofs_member_answer& answer = type_cache->answer;
    answer = ofs_member_answer();
    answer.type = type;
    answer.values[0] = a;
    answer.values[1] = b;
    answer.flags[0] = c;
    // A type of 0 stands for no type here: the flag stays clear and the waiting query answers
    // false, even though the slot has been overwritten.
    if (type != 0) type_cache->member_a_answered = 1;
}

void OFSTypePkgImpl::set_data_member(Cofs_string name, std::uint64_t type, std::uint32_t value_a, std::uint32_t offset,
                                     std::uint8_t is_bitfield, std::uint32_t value_b, std::uint32_t bit_size,
                                     std::uint8_t flag_a, std::uint32_t value_c) {
    ofs_member_answer& a = type_cache->answer;
    a = ofs_member_answer();
    a.name = name;
    a.type = type;
    a.values[0] = value_a;
    a.values[1] = offset;
    a.values[2] = value_b;
    a.values[3] = bit_size;
    a.values[4] = value_c;
    a.flags[0] = is_bitfield;
    a.flags[1] = flag_a;
    if (type != 0) type_cache->data_member_answered = 1;
}

void OFSTypePkgImpl::set_member_b(Cofs_string name, std::uint64_t type, std::uint32_t a, std::uint32_t b,
                                  std::uint8_t c1, std::uint8_t c2, std::uint8_t c3, std::uint8_t c4) {
    ofs_member_answer& answer = type_cache->answer;
    answer = ofs_member_answer();
    answer.name = name;
    answer.type = type;
    answer.values[0] = a;
    answer.values[1] = b;
    // The four flags keep their parameter order, and type_member_b reads them back by the same
    // positions.
    answer.flags[0] = c1;
    answer.flags[1] = c2;
    answer.flags[2] = c3;
    answer.flags[3] = c4;
    if (type != 0) type_cache->member_b_answered = 1;
}

// Fills the slot read by type_function_parameter; the list kept by add_function_parameter is not
// touched.
void OFSTypePkgImpl::set_function_parameter(std::uint64_t type, std::uint8_t flag) {
    ofs_member_answer& a = type_cache->answer;
    a = ofs_member_answer();
    a.type = type;
    a.flags[0] = flag;
    if (type != 0) type_cache->param_answered = 1;
}

void OFSTypePkgImpl::add_template_arg(std::uint64_t id, const ofs_template_arg& arg) {
    at_boundary(log_source(), "add_template_arg", budgeted([&] {
                    Csingle_type* record = type_cache->find_cached(id);
                    if (!record) return;
                    if (!record->template_args) record->template_args.reset(new std::vector<ofs_template_arg>());
                    record->template_args->push_back(arg);
                }));
}

// The four forms below differ in which fields they fill. The leading field is 1 for a type
// argument and 0 for a value; a type given by id leaves the name empty.
void OFSTypePkgImpl::add_template_type_arg(std::uint64_t id, std::uint64_t type) {
    add_template_arg(id, ofs_template_arg{1, Cofs_string(), 0, type});
}
// For a type argument known only by its name: the type id stays 0.
void OFSTypePkgImpl::add_template_type_name_arg(std::uint64_t id, Cofs_string name) {
    add_template_arg(id, ofs_template_arg{1, name, 0, 0});
}
void OFSTypePkgImpl::add_template_typed_value_arg(std::uint64_t id, std::uint64_t type, std::uint32_t value) {
    add_template_arg(id, ofs_template_arg{0, Cofs_string(), value, type});
}
// With a type of 0 the value is stored untyped, which sets it apart from the typed form above.
void OFSTypePkgImpl::add_template_value_arg(std::uint64_t id, std::uint32_t value) {
    add_template_arg(id, ofs_template_arg{0, Cofs_string(), value, 0});
}

void OFSTypePkgImpl::add_function_parameter(std::uint64_t id, std::uint64_t parameter_type) {
    at_boundary(log_source(), "add_function_parameter", budgeted([&] {
                    Csingle_type* record = type_cache->find_cached(id);
                    if (!record) return;
                    if (!record->param_types) record->param_types.reset(new std::vector<std::uint64_t>());
                    record->param_types->push_back(parameter_type);
                }));
}

}  // namespace ofs
