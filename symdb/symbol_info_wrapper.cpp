/*
 * Holds the data of one symbol and owns its location objects and function information. A wrapper
 * starts from a description or is refilled from one: another handle or bias wipes everything
 * first, while the same pair keeps what was gathered and adds a range. Both ways copy the
 * description before adding the range, because the range is shifted by the bias stored with it. A
 * single constant default instance stands in for symbols that no cache holds.
 */
#include "symdb/symbol_info_wrapper.h"

#include <ofs/location.h>

#include "symdb/func_info.h"

namespace ofs {

namespace {

// Marks an open end in a range's high, and is the value of the default information.
constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);

Cofs_file_key empty_key(std::uint8_t unset) {
    Cofs_file_key key;
    key.file = Cofs_string();
    key.directory = Cofs_string();
    key.base_name_offset = 0xFFFF;
    key.unset = unset;
    key.listed = 0;
    return key;
}

}  // namespace

// The default information: built when the library loads (or earlier, at the
// first use by another start-up static), never written (const, and writers
// are handed only the wrappers of a cache).
static const Cofs_symbol_info_wrapper* const g_default_wrapper = Cofs_symbol_info_wrapper::get_default();

// The 64-bit key has just its low 32 bits set, so it is not equal to kAllOnes. flag_a is 0 here,
// whereas copy_description sets it to 1.
Cofs_symbol_info_wrapper::Cofs_symbol_info_wrapper(default_tag)
    : key(0x00000000FFFFFFFFull), name(nullptr), mangled_name(nullptr), type_id(0), section_number(0xFFFFFFFFu),
      symbol_class(0), subclass(0), value(kAllOnes), second_bundle(0), address_bias(0), own_file(empty_key(1)),
      file_table_index(0xFFFFFFFFu), file_table_value(0), source_file(empty_key(0)), flag_a(0), counted(0), flag_c(0) {}

const Cofs_symbol_info_wrapper* Cofs_symbol_info_wrapper::get_default() {
    // A function-local static is built once, at the first call, so start-up code in other files
    // can call this in any order and gets the same object.
    static const Cofs_symbol_info_wrapper instance{default_tag()};
    return &instance;
}

Cofs_symbol_info_wrapper::Cofs_symbol_info_wrapper(const Cofs_symbol_description& description,
                                                   const Cofs_symbol_location_range& first, std::uint64_t bias)
    : key(0) {
    // The range list and func_info are still empty here, so the clearing steps inside find nothing
    // to release.
    init_from_description(description, first, bias);
}

Cofs_symbol_info_wrapper::~Cofs_symbol_info_wrapper() {
    clear_locations();
    key = 0;
    func_info.reset();
}

void Cofs_symbol_info_wrapper::copy_description(const Cofs_symbol_description& description, std::uint64_t bias) {
    key = description.handle;
    // The pointers are copied, not the text, so the strings must stay alive as long as the wrapper
    // is read.
    name = description.name;
    mangled_name = description.mangled_name;
    type_id = description.type_id;
    section_number = description.section_number;
    symbol_class = description.symbol_class;
    subclass = description.subclass;
    value = description.value;
    second_bundle = description.second_bundle;
    address_bias = bias;
    // The three flags are set again on every refill, even for the same symbol, so a count kept in
    // counted starts over at 0.
    flag_a = 1;
    counted = 0;
    flag_c = 0;
}

void Cofs_symbol_info_wrapper::reset_file_fields() {
    own_file = empty_key(1);
    file_table_index = 0xFFFFFFFFu;
    file_table_value = 0;
    source_file = empty_key(0);
}

void Cofs_symbol_info_wrapper::init_from_description(const Cofs_symbol_description& description,
                                                     const Cofs_symbol_location_range& first, std::uint64_t bias,
                                                     Cofs_location_sink* sink) {
    // A reader may describe a held symbol again with the location it gave
    // before: that object stays, as the new first range's.
    clear_locations(sink, first.location);
    func_info.reset();
    reset_file_fields();
    // This must precede add_location_range, which shifts by address_bias; in the other order the
    // range would move by the previous symbol's bias.
    copy_description(description, bias);
    add_location_range(first);
}

void Cofs_symbol_info_wrapper::refill_from_description(const Cofs_symbol_description& description,
                                                       const Cofs_symbol_location_range& range, std::uint64_t bias,
                                                       Cofs_location_sink* sink) {
    // Both fields are compared before copy_description overwrites them.
    if (key != description.handle || address_bias != bias) {
        // Another symbol: nothing of the previous one may show through, the
        // file keys and file-table fields included. The location vector
        // keeps its storage.
        init_from_description(description, range, bias, sink);
        return;
    }
    // A symbol described first with 0x10 to 0x20 and then with 0x40 to 0x50 ends up with both
    // ranges, in that order.
    copy_description(description, bias);
    add_location_range(range);
}

void Cofs_symbol_info_wrapper::add_location_range(const Cofs_symbol_location_range& range) {
    // The shift is made on a copy, so the caller's numbers stay as they were, but the location
    // object is shared and does change.
    Cofs_symbol_location_range r = range;
    if (address_bias != 0 && r.location) {
        // With a bias of 0x1000, 0x10 to 0x20 becomes 0x1010 to 0x1020. An open-ended range is
        // left alone, since adding 0x1000 to all ones would wrap to 0xFFF.
        if (r.high != kAllOnes) {
            r.low += address_bias;
            r.high += address_bias;
            r.location->set_loc_pc_range(r.low, r.high);
        }
        if (Cofs_location_address_inf* address = r.location->get_address_inf()) address->adjust_address(address_bias);
    }
    location_ranges.push_back(r);
}

void Cofs_symbol_info_wrapper::clear_locations(Cofs_location_sink* sink, const Cofs_location* keep) {
    for (auto& r : location_ranges) {
        // The kept location leaves the list with the others, so the caller must add it again or
        // nothing owns it.
        if (keep != nullptr && r.location == keep) continue;
        if (sink != nullptr && r.location != nullptr)
            sink->take_back(r.location);
        else
            delete r.location;
    }
    location_ranges.clear();
}

bool Cofs_symbol_info_wrapper::first_address(std::uint64_t& out) const {
    if (location_ranges.empty() || !location_ranges.front().location) return false;
    const Cofs_location* location = location_ranges.front().location;
    if (const Cofs_location_address_inf* address = location->get_address_inf()) {
        out = address->get_address();
        return true;
    }
    // Zero is a real answer here, so callers must test the result and not out, which is left
    // untouched on false.
    if (location->get_type() == Cofs_location::LOC_CONST) {
        out = 0;
        return true;
    }
    return false;
}

bool Cofs_symbol_info_wrapper::owns_location(const Cofs_location* location) const {
    if (!location) return false;
    for (const auto& r : location_ranges)
        if (r.location == location) return true;
    return func_info && func_info->register_location.get() == location;
}

const Cofs_symbol_func_info* Cofs_symbol_info_wrapper::get_func_info() const {
    return func_info ? func_info.get() : Cofs_symbol_func_info::get_default();
}

void Cofs_symbol_info_wrapper::set_func_info(Cofs_symbol_func_info* info) {
    if (func_info) {
        // The comparison keeps a caller that passes the held object again from having it deleted.
        // Otherwise info is gone after this call, and get_func_info() gives the one that stayed.
        if (info != func_info.get()) delete info;
        return;
    }
    func_info.reset(info);
}

}  // namespace ofs
