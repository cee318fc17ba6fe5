// libFuzzer target of the type package: the input describes a type graph as
// a reader plug-in would build it (constructors, adders, member answers,
// index registrations, chains made up on demand, loads answered with other
// types' records), and every query, name builder and print then runs on
// every id it names, on a thread with a 256 KiB stack. Each operation must
// end within a bound of its own.
//
// Input: one byte of setup (target magic, enhancements, file flags, whether
// the index is finalised), then records of six bytes {op, a, b, c, d, e}.
// The low five bits of op choose the operation, the top three move the
// record to the loader of another id (a reader that builds one type when
// asked for another). Bytes name type ids through type_id(): below 0x20 the
// id itself (the basic ids and a few unknown ones), 0xFC to 0xFF the first
// ids of the four chains made up on demand, others 0x1000 + byte.
#include "fileio/string_pool.h"
#include "support/null_reader.h"
#include "types/type_host.h"
#include "types/type_pkg_impl.h"
#include "types/type_test_support.h"

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A time no single operation comes near; libFuzzer's -timeout bounds the
// whole input.
constexpr double k_max_operation_seconds = 3.0;
// Checked between ids, never inside a query, so one slow id can overrun it. It ends the loop
// quietly, whereas k_max_operation_seconds aborts.
constexpr double k_max_input_seconds = 1.0;
// The ids are kept in an ordered set, so the lowest 40 are asked. Chain ids start at 0x100000 and
// come last, which means an input that names many other ids may never query its chains directly.
constexpr std::size_t k_max_ids = 40;

// The final 1 is a magic the package does not know, which leaves the data model unset. Setup has
// four bits for 15 entries, so the value 15 wraps round to the first.
const std::uint32_t k_magics[] = {
    ofs::OFS_TARGET_151, ofs::OFS_TARGET_146, ofs::OFS_TARGET_147, ofs::OFS_TARGET_152,   ofs::OFS_TARGET_153,
    ofs::OFS_TARGET_156, ofs::OFS_TARGET_157, ofs::OFS_TARGET_160, ofs::OFS_TARGET_161,   ofs::OFS_TARGET_162,
    ofs::OFS_TARGET_397, ofs::OFS_TARGET_400, ofs::OFS_TARGET_401, ofs::OFS_TARGET_51222, 1};
// A null entry stands for a type without a name. The others include a template-like name and a
// long one, so the name builders meet several shapes and lengths.
const char* const k_names[] = {
    nullptr,    "S",
    "T",        "Foo",
    "Bar<int>", "a_name_of_sixteen",
    "x",        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"};

// The position of an operation is its number in the input, so inserting one in the middle changes
// what saved inputs mean. The number has five bits, which leaves 27 to 31 without an operation,
// and run_input drops those.
enum Op : std::uint8_t {
    OP_PTR,
    OP_REF,
    OP_PTM,
    OP_ARRAY,
    OP_ENUM,
    OP_FUNC,
    OP_TAGGED,
    OP_TYPEDEF,
    OP_QUAL,
    OP_BASIC,
    OP_CL_VECTOR,
    OP_SET_ALIGNMENT,
    OP_TEMPLATE_TYPE,
    OP_TEMPLATE_NAME,
    OP_TEMPLATE_TYPED_VALUE,
    OP_TEMPLATE_VALUE,
    OP_FUNCTION_PARAMETER,
    OP_BASIC_BY_INDEX,
    OP_ANSWER_FALSE,
    OP_DATA_MEMBER,
    OP_ENUMERATOR,
    OP_PARAMETER,
    OP_MEMBER_A_B,
    OP_CHAIN,
    OP_ENDLESS,
    OP_MARK_NAME,
    OP_QUERY_WHILE_LOADING,
    OP_COUNT
};

// The bases are 0x100000, 0x200000, 0x300000 and 0x400000. The longest chain has 65536 links, far
// less than the gap, so chains with different bases cannot overlap.
std::uint64_t chain_first(unsigned chain) { return 0x100000ull * (1 + chain % 4); }
// For 0xFC to 0xFF the low two bits count 0 to 3 and pick the chain. As an example, 0x05 stays 5,
// 0x40 becomes 0x1040 and 0xFD becomes 0x200000.
std::uint64_t type_id(std::uint8_t byte) {
    if (byte < 0x20) return byte;
    return byte >= 0xFC ? chain_first(byte & 3) : 0x1000 + byte;
}
// One byte can thus give small sizes and alignments, 0 to 254, and also the all-ones value that
// stands for an unset one.
std::uint32_t bits(std::uint8_t byte) { return byte == 0xFF ? 0xFFFFFFFFu : byte; }

// What a to e mean depends on the operation. In most of them a is the id being built and b the id
// it refers to.
struct Record {
    std::uint8_t op, a, b, c, d, e;
};

// Covers the ids from first to first + length - 1, each referring to the next. last_refers_to may
// lie inside the chain itself, which closes it into a cycle the package has to survive.
struct Chain {
    std::uint64_t first, length;
    std::uint8_t kind;
    std::uint64_t last_refers_to;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The graph of one input, replayed as a reader would.
class Graph_reader final : public ofs_test::NullReader {
public:
    // Set by run_input once both objects exist. The package owns the host, the host points to this
    // reader and the reader points back, so nothing may be loaded before these two are filled in.
    ofs::OFSTypePkgImpl* package = nullptr;
    ofs_test::TableHost* host = nullptr;
    // Keyed by the id whose load runs the records, which need not be the id they build.
    std::map<std::uint64_t, std::vector<Record>> loaders;
    // Ids whose load reports failure even though their records have already run and may have built
    // types.
    std::set<std::uint64_t> answers_false;
    std::map<std::uint64_t, std::vector<Record>> data_members, enumerators, parameters, members_ab;
    // Holds one record per id, and a later one replaces an earlier one.
    std::map<std::uint64_t, Record> endless;
    std::vector<Chain> chains;

    ofs::Cofs_string name(std::uint8_t byte) {
        const char* text = k_names[byte % (sizeof k_names / sizeof k_names[0])];
        return text ? host->pool.intern(text) : ofs::Cofs_string();
    }

    // The id built comes from the record, not from the load request, so this can create, repeat or
    // redefine types other than the one the package asked for.
    void run(const Record& r) {
        ofs::OFSTypePkgImpl& p = *package;
        const std::uint64_t id = type_id(r.a);
        switch (r.op % OP_COUNT) {
        case OP_PTR: p.mk_ptr(id, type_id(r.b), bits(r.c), bits(r.d), r.e & 1); break;
        case OP_REF: p.mk_ref(id, type_id(r.b), bits(r.c), bits(r.d)); break;
        case OP_PTM: p.mk_ptm(id, type_id(r.b), type_id(r.c), bits(r.d), bits(r.e)); break;
        // The signed cast lets the count go negative: 0xFF is passed as -1.
        case OP_ARRAY: p.mk_array(id, static_cast<std::int8_t>(r.e), type_id(r.b), bits(r.c), bits(r.d)); break;
        case OP_ENUM: p.mk_enum(id, name(r.c), type_id(r.b), r.d & 1); break;
        case OP_FUNC: p.mk_func(id, type_id(r.b)); break;
        case OP_TAGGED: {
            // Always a multiple of 8, from 0 to 2040.
            const int size = static_cast<int>(r.e) * 8;
            if (r.c % 3 == 0)
                p.mk_struct(id, name(r.d), size, r.b & 1);
            else if (r.c % 3 == 1)
                p.mk_union(id, name(r.d), size, r.b & 1);
            else
                p.mk_class(id, name(r.d), size, r.b & 1);
            break;
        }
        case OP_TYPEDEF: p.mk_typedef(id, type_id(r.b), name(r.c), r.d & 1); break;
        case OP_QUAL: p.mk_qual(id, r.c, type_id(r.b)); break;
        // The remainder keeps the sign, so the index runs from -29 to 29 and falls on both sides
        // of the valid range 0 to 26.
        case OP_BASIC: p.mk_basic_type(static_cast<std::int8_t>(r.d) % 30, id, name(r.c)); break;
        case OP_CL_VECTOR: p.mk_cl_vector(id, type_id(r.b), r.c); break;
        case OP_SET_ALIGNMENT: p.set_alignment(bits(r.b)); break;
        case OP_TEMPLATE_TYPE: p.add_template_type_arg(id, type_id(r.b)); break;
        case OP_TEMPLATE_NAME: p.add_template_type_name_arg(id, name(r.b)); break;
        // Puts two bytes together: c = 0x34 and d = 0x12 give 0x1234.
        case OP_TEMPLATE_TYPED_VALUE: p.add_template_typed_value_arg(id, type_id(r.b), r.c | r.d << 8); break;
        case OP_TEMPLATE_VALUE: p.add_template_value_arg(id, r.c | r.d << 24); break;
        case OP_FUNCTION_PARAMETER: p.add_function_parameter(id, type_id(r.b)); break;
        case OP_BASIC_BY_INDEX: p.mk_basic_type_by_index(r.b % 30); break;
        // Asks the package a question while it is still inside a load, possibly about the very
        // type being loaded.
        case OP_QUERY_WHILE_LOADING: query(type_id(r.c), r.b); break;
        default: break;
        }
    }

    // One query of the reader's own while it loads (re-entrant use).
    void query(std::uint64_t id, std::uint8_t which) {
        ofs::OFSTypePkgImpl& p = *package;
        switch (which % 6) {
        case 0: p.type_size(id); break;
        case 1: p.type_alignment(id); break;
        // Bit 3 selects the expanded form. A value of 2 prints the plain text, while 8 also lands
        // in this case (8 % 6 is 2) and prints the expanded one.
        case 2: p.print(id, which & 8); break;
        case 3: p.type_name(id); break;
        case 4: p.strip_typedefs_and_qualifiers(id); break;
        default: p.is_function(id); break;
        }
    }

    // Builds a single link per call and merely names the next one, so the package has to come back
    // for each. A walk along a long chain is therefore driven by the package, and recursion over
    // it shows up on the small stack.
    bool build_chain(std::uint64_t id) {
        for (const Chain& chain : chains) {
            if (id < chain.first || id >= chain.first + chain.length) continue;
            // With first 0x100000 and length 3, the links refer to 0x100001, 0x100002 and then
            // last_refers_to.
            const std::uint64_t next = id + 1 == chain.first + chain.length ? chain.last_refers_to : id + 1;
            ofs::OFSTypePkgImpl& p = *package;
            // The top bit of kind has already served run_input as the sign of a long chain, so it
            // is masked off here.
            switch ((chain.kind & 0x7F) % 5) {
            case 0: p.mk_typedef(id, next, ofs::Cofs_string(), 0); break;
            case 1: p.mk_qual(id, ofs::QUAL_CONST, next); break;
            case 2: p.mk_array(id, 1, next, 0xFFFFFFFF, 0xFFFFFFFF); break;
            case 3: p.mk_ptr(id, next, 32, 32, 0); break;
            // Both types of the link are the next one, so the number of paths doubles at each
            // step. A walk that does not remember its results would need exponential time.
            default: p.mk_ptm(id, next, next, 32, 32); break;
            }
            return true;
        }
        return false;
    }

    // Chains are tried first, so records filed under an id that a chain covers are not run. An id
    // with neither is unknown to the reader and fails to load.
    bool load_type(std::uint64_t id) override {
        if (build_chain(id)) return true;
        auto it = loaders.find(id);
        if (it == loaders.end()) return false;
        for (const Record& r : it->second) run(r);
        return answers_false.count(id) == 0;
    }

    // Answers index i of a member list from the records, or from the
    // endless answer of the id.
    const Record* member(std::map<std::uint64_t, std::vector<Record>>& lists, std::uint64_t id, std::uint64_t i,
                         std::uint8_t kind) {
        // The b byte has two uses in an endless record: modulo 4 it picks the list (0 data
        // members, 1 enumerators, 2 parameters, 3 members a and b), and the answers that need a
        // type read it as the type id. The index is ignored, so such a list never ends and the
        // package must stop by a limit of its own.
        auto e = endless.find(id);
        if (e != endless.end() && e->second.b % 4 == kind) return &e->second;
        auto it = lists.find(id);
        // A null answer is how an ordinary list ends. The pointer returned otherwise leads into
        // the maps, which run_input has filled before the queries start.
        if (it == lists.end() || i >= it->second.size()) return nullptr;
        return &it->second[static_cast<std::size_t>(i)];
    }
    bool load_data_member(std::uint64_t id, std::uint64_t i) override {
        const Record* r = member(data_members, id, i, 0);
        if (!r) return false;
        package->set_data_member(name(r->c), type_id(r->b), 0, r->d, r->e & 1, 0, r->e >> 1, 0, 0);
        return true;
    }
    bool load_enumerator(std::uint64_t id, std::uint64_t i) override {
        // The value is made of c, d and e with bits 16 to 23 left at 0. For example, 1, 2 and 3
        // give 0x03000201.
        const Record* r = member(enumerators, id, i, 1);
        if (!r) return false;
        package->set_enumerator(name(r->b), r->c | r->d << 8 | r->e << 24);
        return true;
    }
    bool load_function_parameter(std::uint64_t id, std::uint32_t i) override {
        const Record* r = member(parameters, id, i, 2);
        if (!r) return false;
        package->set_function_parameter(type_id(r->b), r->c);
        return true;
    }
    bool load_type_member_a(std::uint64_t id, std::uint64_t i) override {
        const Record* r = member(members_ab, id, i, 3);
        if (!r) return false;
        package->set_member_a(type_id(r->b), r->c, r->d, r->e);
        return true;
    }
    bool load_type_member_b(std::uint64_t id, std::uint64_t i) override {
        // Uses the same records as load_type_member_a but reads their bytes differently, so one id
        // can answer both kinds of question.
        const Record* r = member(members_ab, id, i, 3);
        if (!r) return false;
        package->set_member_b(name(r->c), type_id(r->b), r->d, r->e, 1, 2, 3, 4);
        return true;
    }
    // The global types are the basic ids 0 to 2 and the typedefs are 0x1040 and 0x1041, which
    // exist only if the input builds them.
    std::uint32_t get_num_global_types() override { return 3; }
    std::uint64_t get_global_type(int i) override { return type_id(static_cast<std::uint8_t>(i)); }
    std::uint32_t get_num_typedefs() override { return 2; }
    std::uint64_t get_typedef(int i) override { return type_id(static_cast<std::uint8_t>(0x40 + i)); }
};

// Borrows libFuzzer's bytes, which stay valid because the entry point joins the thread before it
// returns.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

// Times one operation: a stall is a fault of its own, found here before
// libFuzzer's timeout of the whole input.
template <typename F>
void timed(const char* what, std::uint64_t id, F f) {
    // The time is looked at once f has returned, so an operation that never ends is left to
    // libFuzzer's timeout.
    const auto start = std::chrono::steady_clock::now();
    f();
    const double seconds = seconds_since(start);
    if (seconds > k_max_operation_seconds) {
        std::fprintf(stderr, "type package: %s of 0x%llx took %.1f s\n", what, static_cast<unsigned long long>(id),
                     seconds);
        std::abort();
    }
}

// Reading up to the NUL makes a dangling or unterminated text visible to a memory checker. The
// volatile result keeps the read from being optimised away.
void check_text(const char* text) {
    if (text == nullptr) std::abort();
    volatile std::size_t length = std::strlen(text);
    (void)length;
}

// Return values are mostly ignored. What counts is that each query returns in time, does not crash
// and gives readable text, whatever the graph looks like.
void every_query(ofs::OFSTypePkgImpl& p, std::uint64_t id) {
    timed("type_kind", id, [&] { p.type_kind(id); });
    timed("type_size", id, [&] { p.type_size(id); });
    timed("type_alignment", id, [&] { p.type_alignment(id); });
    timed("type_name", id, [&] {
        // A type may have no name, so an empty one is skipped here. The print calls further down
        // must always give a text, and null aborts there.
        const ofs::Cofs_string name = p.type_name(id);
        if (name) check_text(name.c_str());
    });
    timed("fields", id, [&] {
        p.type_integer_kind(id);
        p.type_float_kind(id);
        p.type_pointed_to(id);
        p.type_referenced(id);
        p.type_ptm_class(id);
        p.type_ptm_member(id);
        p.type_named(id);
        p.type_typedef_name(id);
        p.type_qual_kind(id);
        p.type_qualified_once(id);
        p.type_array_element(id);
        p.get_num_array_elements(id);
        p.type_cl_vector_element(id);
        p.get_num_cl_vector_elements(id);
        p.type_returned(id);
        p.type_flag_a(id);
        p.type_flag_b(id);
        p.type_enum_underlying(id);
        p.type_basic_index(id);
        p.basic_index_of_id(id);
        p.is_basic_id(id);
    });
    timed("type_qualifiers", id, [&] { p.type_qualifiers(id, 0); });
    timed("type_qualifiers through arrays", id, [&] { p.type_qualifiers(id, 1); });
    timed("type_qualified", id, [&] { p.type_qualified(id); });
    timed("is_named_scalar_cl_vector", id, [&] { p.is_named_scalar_cl_vector(id); });
    timed("type_named_scalar_base", id, [&] { p.type_named_scalar_base(id); });
    timed("members", id, [&] {
        // Each output gets its own slot in the arrays. Indexes 0 to 2 are asked even when the type
        // has fewer members or is of another kind.
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::uint64_t type = 0;
            std::uint8_t flags[4] = {};
            std::uint32_t values[5] = {};
            ofs::Cofs_string name;
            p.type_function_parameter(id, &type, flags, i);
            p.type_enumerator(id, i, &name, values);
            p.type_member_a(id, i, &type, values, values + 1, flags);
            p.type_data_member(id, i, &name, &type, values, values + 1, flags, values + 2, values + 3, flags + 1,
                               values + 4);
            p.type_member_b(id, i, &name, &type, values, values + 1, flags, flags + 1, flags + 2, flags + 3);
        }
    });
    using Predicate = bool (ofs::OFSTypePkgImpl::*)(std::uint64_t);
    static const Predicate predicates[] = {
        &ofs::OFSTypePkgImpl::is_void,
        &ofs::OFSTypePkgImpl::is_forward_reference,
        &ofs::OFSTypePkgImpl::is_integer,
        &ofs::OFSTypePkgImpl::is_floating,
        &ofs::OFSTypePkgImpl::is_pointer,
        &ofs::OFSTypePkgImpl::is_reference,
        &ofs::OFSTypePkgImpl::is_typedef,
        &ofs::OFSTypePkgImpl::is_array,
        &ofs::OFSTypePkgImpl::is_ptm,
        &ofs::OFSTypePkgImpl::is_function,
        &ofs::OFSTypePkgImpl::is_enum,
        &ofs::OFSTypePkgImpl::is_class,
        &ofs::OFSTypePkgImpl::is_struct,
        &ofs::OFSTypePkgImpl::is_union,
        &ofs::OFSTypePkgImpl::is_qualified,
        &ofs::OFSTypePkgImpl::is_bool,
        &ofs::OFSTypePkgImpl::is_char,
        &ofs::OFSTypePkgImpl::is_unsigned_char,
        &ofs::OFSTypePkgImpl::is_wchar_t,
        &ofs::OFSTypePkgImpl::is_short,
        &ofs::OFSTypePkgImpl::is_unsigned_short,
        &ofs::OFSTypePkgImpl::is_int,
        &ofs::OFSTypePkgImpl::is_unsigned_int,
        &ofs::OFSTypePkgImpl::is_long,
        &ofs::OFSTypePkgImpl::is_unsigned_long,
        &ofs::OFSTypePkgImpl::is_long_long,
        &ofs::OFSTypePkgImpl::is_unsigned_long_long,
        &ofs::OFSTypePkgImpl::is_float,
        &ofs::OFSTypePkgImpl::is_double,
        &ofs::OFSTypePkgImpl::is_long_double,
        &ofs::OFSTypePkgImpl::is_const,
        &ofs::OFSTypePkgImpl::is_packed,
        &ofs::OFSTypePkgImpl::is_volatile,
        &ofs::OFSTypePkgImpl::is_ioport,
        &ofs::OFSTypePkgImpl::is_near,
        &ofs::OFSTypePkgImpl::is_far,
        &ofs::OFSTypePkgImpl::is_restrict,
        &ofs::OFSTypePkgImpl::is_onchip,
        &ofs::OFSTypePkgImpl::is_class_like,
        &ofs::OFSTypePkgImpl::is_tagged,
        &ofs::OFSTypePkgImpl::is_vector,
        &ofs::OFSTypePkgImpl::is_named_scalar,
        &ofs::OFSTypePkgImpl::is_cl_vector,
        &ofs::OFSTypePkgImpl::is_basic_id,
    };
    // Timed one by one, so that a slow predicate is not hidden in the sum of the group.
    for (Predicate predicate : predicates) timed("predicate", id, [&] { (p.*predicate)(id); });
    timed("strip_typedefs", id, [&] { p.strip_typedefs(id); });
    timed("strip_qualifiers", id, [&] { p.strip_qualifiers(id); });
    timed("strip_typedefs_and_qualifiers", id, [&] { p.strip_typedefs_and_qualifiers(id); });
    timed("print", id, [&] { check_text(p.print(id, 0)); });
    timed("expanded print", id, [&] { check_text(p.print(id, 1)); });
    timed("type_print_parts", id, [&] {
        // The second call receives the strings as the first one left them, so output parameters
        // that already hold text are covered too.
        std::string prefix, suffix;
        p.type_print_parts(id, &prefix, &suffix, 0);
        p.type_print_parts(id, &prefix, &suffix, 1);
    });
    timed("pointer rules", id, [&] {
        p.get_pointer_size(id);
        p.get_pointer_alignment(id);
    });
    timed("index", id, [&] {
        p.is_incomplete_type(id);
        p.find_complete_type(id);
    });
}

void run_input(const Input& input) {
    if (input.size < 1) return;
    // The low four bits choose the magic, 0x10 the enhancements, 0x20 and 0x40 the file flags 1
    // and 3, and 0x80 the finalising of the index. 0x91, for instance, is OFS_TARGET_146 with
    // enhancements and a finalised index.
    const std::uint8_t setup = input.data[0];
    // Declared before the package so that it is destroyed after it, since the host owned by the
    // package keeps a pointer to the reader.
    Graph_reader reader;
    std::unique_ptr<ofs_test::TableHost> host(new ofs_test::TableHost());
    host->the_reader = &reader;
    host->flag1 = setup & 0x20;
    host->flag3 = setup & 0x40;
    // Taken before the move below, because the reader still needs the host's string pool once the
    // package owns it.
    ofs_test::TableHost* host_view = host.get();
    reader.host = host_view;
    const std::uint32_t magic = k_magics[(setup & 0x0F) % (sizeof k_magics / sizeof k_magics[0])];
    ofs::OFSTypePkgImpl package(magic, setup & 0x10 ? 1 : 0, std::move(host));
    reader.package = &package;

    std::vector<Record> index_records;
    std::set<std::uint64_t> ids;
    // A tail of fewer than six bytes is ignored.
    for (std::size_t at = 1; at + 6 <= input.size; at += 6) {
        const Record r{input.data[at],     input.data[at + 1], input.data[at + 2],
                       input.data[at + 3], input.data[at + 4], input.data[at + 5]};
        const std::uint8_t op = r.op & 0x1F;
        // The sum wraps within a byte, so 0xFF plus 1 becomes id 0. With op 0x20 and a 0x40, the
        // record builds a pointer type 0x1040, but does so when 0x1041 is loaded.
        const std::uint64_t owner = type_id(static_cast<std::uint8_t>(r.a + (r.op >> 5)));
        const Record plain{op, r.a, r.b, r.c, r.d, r.e};
        ids.insert(type_id(r.a));
        // The id has been noted by now, so a record without an operation still adds an id to
        // query.
        if (op >= OP_COUNT) continue;
        switch (op) {
        case OP_ANSWER_FALSE: reader.answers_false.insert(type_id(r.a)); break;
        case OP_DATA_MEMBER: reader.data_members[type_id(r.a)].push_back(plain); break;
        case OP_ENUMERATOR: reader.enumerators[type_id(r.a)].push_back(plain); break;
        case OP_PARAMETER: reader.parameters[type_id(r.a)].push_back(plain); break;
        case OP_MEMBER_A_B: reader.members_ab[type_id(r.a)].push_back(plain); break;
        case OP_ENDLESS: reader.endless[type_id(r.a)] = plain; break;
        case OP_MARK_NAME: index_records.push_back(plain); break;
        case OP_CHAIN: {
            // Long chains (up to 2^16 types) only when asked for: most
            // inputs stay quick.
            const std::uint64_t length = r.d & 0x80 ? (std::uint64_t(r.b) << 8 | r.c) + 1 : r.c + 1u;
            // With the top bit of d set, b and c form a 16-bit length less one, so 0xFF and 0xFF
            // give 65536. Otherwise c alone gives 1 to 256. A chain is never empty.
            const Chain chain{chain_first(r.a), length, r.d, type_id(r.e)};
            reader.chains.push_back(chain);
            ids.insert(chain.first);
            // Starting in the middle as well lets the queries enter a chain whose first part may
            // already have been walked.
            ids.insert(chain.first + chain.length / 2);
            break;
        }
        case OP_ENUM:
        case OP_TYPEDEF:
            // A flagged enum or typedef is registered up front, before any query. An unflagged one
            // waits in the loader of its owner until the package asks for it.
            if (r.d & 1)
                index_records.push_back(plain);
            else
                reader.loaders[owner].push_back(plain);
            break;
        case OP_TAGGED:
            if (r.b & 1)
                index_records.push_back(plain);
            else
                reader.loaders[owner].push_back(plain);
            break;
        default: reader.loaders[owner].push_back(plain); break;
        }
        // Every handled operation reaches this point, so referenced ids and owners are queried
        // too, including ones that nothing builds.
        ids.insert(type_id(r.b));
        ids.insert(owner);
    }
    // What a reader registers while it reads the file.
    for (const Record& r : index_records) {
        if (r.op == OP_MARK_NAME)
            package.mark_name_from_type(type_id(r.a));
        else
            reader.run(r);
    }
    // Finalising comes after all the registrations above. Without the bit, the queries run on an
    // index that was never finalised.
    if (setup & 0x80) timed("finalize_type_index", 0, [&] { package.finalize_type_index(); });

    const auto start = std::chrono::steady_clock::now();
    std::size_t asked = 0;
    for (std::uint64_t id : ids) {
        // The comparison uses the old count, so exactly 40 ids pass before the loop stops.
        if (asked++ == k_max_ids || seconds_since(start) > k_max_input_seconds) break;
        every_query(package, id);
    }
    timed("index queries", 0, [&] {
        // Runs past both ends: -1 is below the lists, 3 is just past the three global types, and 2
        // and 3 are past the two typedefs.
        for (int i = -1; i < 4; ++i) {
            package.get_global_type(i);
            package.get_global_type_name(i);
            package.get_typedef(i);
            package.get_typedef_name(i);
        }
        package.get_num_global_types();
        package.get_num_typedefs();
        for (const char* name : k_names) {
            if (!name) continue;
            package.find_cl_vector_type(name);
            package.find_named_scalar_type(name);
        }
        package.find_cl_vector_type("uchar16");
        package.find_cl_vector_type(nullptr);
        // Includes -1, 27 and 28, which lie outside the table of 27 basic types.
        for (int i = -1; i < 29; ++i) package.basic_type_id(i);
        package.get_function_pointer_size();
        package.get_basic18_size();
        package.get_basic18_alignment();
    });
}

}  // namespace

// Each input gets a fresh thread, package and reader, so no state carries over between inputs and
// a failure can be repeated from its bytes alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A debugger's worker thread may have no more stack than this.
    Input input{data, size};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        run_input(*static_cast<Input*>(argument));
        return nullptr;
    };
    // The join keeps input alive, as it sits on this function's stack. If the thread cannot be
    // created, the input is skipped and not counted as a failure.
    if (pthread_create(&thread, &attributes, run, &input) == 0) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
