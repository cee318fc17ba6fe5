#include "symdb/func_info.h"

#include <cstring>

#include <ofs/location.h>

namespace ofs {

namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);

}  // namespace

// Built when the library loads (or earlier, at the first use by another
// start-up static), and never written: const, and every writer checks for
// the missing owner.
static const Cofs_symbol_func_info* const g_default_func_info = Cofs_symbol_func_info::get_default();

Cofs_symbol_func_info::SavedRegister::~SavedRegister() { delete object; }

Cofs_symbol_func_info::FunctionRange::~FunctionRange() {
    delete second;
    delete first;
}

Cofs_symbol_func_info::Cofs_symbol_func_info(Cofs_file_info* owner) : owner(owner) { reset(); }

Cofs_symbol_func_info::~Cofs_symbol_func_info() {
    reset();
    register_location.reset();
}

void Cofs_symbol_func_info::clear_frame_block() {
    // The first insert_by_priority after a clear therefore compares with 0: a priority of 0 or
    // less goes to the front, a positive one to the back.
    last_priority = 0;
    cached_address = kAllOnes;
    address_list.clear();
    address_pairs.clear();
    std::memset(&frame_record, 0, sizeof frame_record);
}

void Cofs_symbol_func_info::reset() {
    attr1 = 0;
    attr2 = 0;
    mode_flag = 0;
    default_attrs_flag = 0;
    flag_a = flag_b = flag_c = 0;
    list_values.clear();
    line_pair[0] = line_pair[1] = 0xFFFFFFFFu;
    priority_mark = 0;
    parent = 0;
    attr3 = attr4 = attr5 = 0xFFFFFFFFu;
    attr6 = 0;
    values.clear();
    branches.clear();
    // Dropping the last shared pointer to an entry also deletes its attached objects, so pointers
    // obtained from find_saved_register must not be used past this point unless the entry is held
    // elsewhere.
    saved_registers.clear();
    function_ranges.clear();
    address_entries.clear();
    nested_functions.clear();
    priority_list.clear();
    clear_frame_block();
}

void Cofs_symbol_func_info::add_branch(Debugger::Address first, Debugger::Address second) {
    if (!owner) return;
    branches.emplace_back(first, second);
}

void Cofs_symbol_func_info::add_saved_register(std::uint64_t low, std::uint64_t high, std::uint64_t reg,
                                               Cofs_owned_object* object) {
    if (!owner) {
        // Ownership passes with the call even when nothing is stored, so the caller must not
        // delete the object afterwards.
        delete object;
        return;
    }
    saved_registers.push_back(boost::shared_ptr<ISavedRegister>(new SavedRegister(low, high, reg, object)));
}

void Cofs_symbol_func_info::add_function_range(const Cofs_address_range& range, std::uint64_t value,
                                               Cofs_owned_object* first, Cofs_owned_object* second) {
    if (!owner) {
        delete second;
        delete first;
        return;
    }
    for (auto& held : function_ranges) {
        // Every range in the list is a FunctionRange made here.
        auto* r = static_cast<FunctionRange*>(held.get());
        if (r->range.low != range.low) continue;
        r->range = range;
        if (!r->first)
            r->first = first;
        else if (first != r->first)
            delete first;
        if (!r->second)
            r->second = second;
        else if (second != r->second)
            delete second;
        return;
    }
    function_ranges.push_back(boost::shared_ptr<IFunctionRange>(new FunctionRange(range, value, first, second)));
}

void Cofs_symbol_func_info::set_address_entry(std::uint64_t address, std::uint64_t nested_symbol) {
    if (owner) address_entries[address] = nested_symbol;
}

void Cofs_symbol_func_info::mark_priority() {
    if (owner) priority_mark = 1;
}

void Cofs_symbol_func_info::insert_by_priority(std::uint64_t value, std::int32_t priority) {
    if (!owner) return;
    if (priority <= last_priority)
        priority_list.insert(priority_list.begin(), value);
    else
        priority_list.push_back(value);
    last_priority = priority;
}

void Cofs_symbol_func_info::add_address_pair(std::uint64_t first, std::uint64_t second) {
    if (owner) address_pairs.emplace_back(first, second);
}

void Cofs_symbol_func_info::add_address(std::uint64_t address) {
    if (owner) address_list.push_back(address);
}

void Cofs_symbol_func_info::add_value(std::uint64_t value) {
    if (owner) values.push_back(value);
}

void Cofs_symbol_func_info::set_flag_a() {
    if (owner) flag_a = 1;
}

void Cofs_symbol_func_info::set_flag_b() {
    if (owner) flag_b = 1;
}

void Cofs_symbol_func_info::set_flag_c() {
    if (owner) flag_c = 1;
}

void Cofs_symbol_func_info::add_list_value(std::uint64_t value) {
    if (owner && value != 0) list_values.push_back(value);
}

void Cofs_symbol_func_info::add_nested_function(std::uint64_t nested) {
    if (owner) nested_functions.push_back(nested);
}

void Cofs_symbol_func_info::set_frame_record(const Cofs_frame_record& record) {
    if (owner) frame_record = record;
}

void Cofs_symbol_func_info::set_register_location(Cofs_location* location) {
    if (!owner || register_location) {
        if (location != register_location.get()) delete location;
        return;
    }
    register_location.reset(location);
}

bool Cofs_symbol_func_info::refresh_frame_block(Debugger::Address address, Cofs_frame_block_callback callback,
                                                void* context) {
    // All ones is the "nothing cached" mark, never a cached block.
    if (cached_address == address && cached_address != kAllOnes) return true;
    clear_frame_block();  // keeps the priority list
    if (!owner || !callback || !callback(context, address)) return false;
    cached_address = address;
    return true;
}

int Cofs_symbol_func_info::find_function_range(std::uint64_t offset) const {
    for (std::size_t i = 0; i < function_ranges.size(); ++i) {
        const Cofs_address_range* r = function_ranges[i]->get_range();
        if (r->low <= offset && offset < r->high) return static_cast<int>(i);
    }
    return -1;
}

Cofs_owned_object* Cofs_symbol_func_info::find_saved_register(std::uint64_t reg, std::uint64_t address) const {
    for (const auto& s : saved_registers)
        if (s->get_value_2() == reg && s->get_value_0() <= address && address < s->get_value_1())
            return s->get_owned_object();
    return nullptr;
}

}  // namespace ofs
