// Function-information queries: attributes, nested symbols, branches, saved
// registers, function ranges and lists of one function, and the details the
// reader plug-in gives on demand for the outermost function.
#include "symdb/file_info_impl.h"

#include "platform/boundary.h"
#include "symdb/func_info.h"
#include "symdb/symbol_manager.h"

#include <ofs/globals.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>
#include <ofs/type_pkg.h>

#include <iterator>
#include <unordered_set>

namespace ofs {

namespace {

// Answers questions about one function by three routes. Most queries go through info_of, which may
// load the symbol and falls back on an empty function information, so an unknown function reads as
// zeros and empty lists. A second group reads what is already held and never triggers a load. The
// last group first climbs to the outermost function and then asks the reader plug-in, answering 0
// or false when either is absent. The address queries share function_range_at, which turns a pc
// into an offset and then into a function range.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

// The function information through the symbol information (which may load
// the symbol through the reader); the empty one when it has none.
const Cofs_symbol_func_info& info_of(Cofs_symbol_manager& m, ofs_sym sym) {
    return *m.symbol_info_of(sym)->get_func_info();
}

// Without asking the reader: the current symbol's, or the cache's.
const Cofs_symbol_func_info& held_info_of(Cofs_symbol_manager& m, ofs_sym sym) { return *m.func_info_of_handle(sym); }

// The last handle of the parent chain; a chain that comes back to a handle
// already seen ends there.
ofs_sym outermost(Cofs_symbol_manager& m, ofs_sym sym) {
    // The start is seeded into the set so that a loop back to it is caught too. With A's parent B
    // and B's parent A, starting at A moves to B, finds A already seen and returns B.
    std::unordered_set<ofs_sym> seen{sym};
    ofs_sym at = sym;
    for (;;) {
        const ofs_sym parent = held_info_of(m, at).parent;
        if (parent == 0 || !seen.insert(parent).second) return at;
        at = parent;
    }
}

// The handle the reader is asked about: the outermost function of a nested
// one; 0 when that has no function information.
ofs_sym reader_subject(Cofs_symbol_manager& m, ofs_sym sym) {
    // Out of memory while walking the parents: no subject.
    return at_boundary(m.records().logger_context(), "reader_subject", ofs_sym(0), [&]() -> ofs_sym {
        const ofs_sym parent = held_info_of(m, sym).parent;
        const ofs_sym h = parent != 0 ? outermost(m, parent) : sym;
        return m.symbol_info_of(h)->func_info != nullptr ? h : 0;
    });
}

// The function range at pc: the offset from the function's start within the
// location range that holds pc.
const IFunctionRange* function_range_at(Cofs_symbol_manager& m, ofs_sym sym, std::uint64_t pc) {
    const Cofs_symbol_info_wrapper* w = m.symbol_info_of(sym);
    if (w->location_ranges.empty()) return nullptr;
    // found is the first range with real bounds that holds pc, whole the first one that spans
    // everything from 0 to all ones. The loop goes on past a whole-space range, since a narrower
    // one later in the list is to win over it.
    int found = -1, whole = -1;
    for (std::size_t i = 0; i < w->location_ranges.size() && found < 0; ++i) {
        const Cofs_symbol_location_range& r = w->location_ranges[i];
        // Ranges are half open: for low 0x1000 and high 0x1100, pc 0x10FF is inside and 0x1100 is
        // not.
        if (!(r.low <= pc && pc < r.high)) continue;
        if (r.low == 0 && r.high == k_all_ones) {
            if (whole < 0) whole = static_cast<int>(i);
        } else {
            found = static_cast<int>(i);
        }
    }
    // The whole-space range counts only when no bounded range held pc. A matching range without a
    // location still gives no answer.
    if (found < 0) found = whole;
    if (found < 0 || w->location_ranges[static_cast<std::size_t>(found)].location == nullptr) return nullptr;
    // The offset is measured from the first location range, not from the one that matched. With
    // ranges 0x1000-0x1100 and 0x3000-0x3040, pc 0x3010 matches the second and gives offset
    // 0x2010.
    const std::uint64_t offset = pc - w->location_ranges.front().low;
    const Cofs_symbol_func_info* info = w->get_func_info();
    const int index = info->find_function_range(offset);
    // A negative index means no function range covers the offset. The pointer returned is borrowed
    // from the function information, which must outlive its use.
    return index < 0 ? nullptr : info->function_ranges[static_cast<std::size_t>(index)].get();
}

template <class T>
std::uint32_t size_of(const T& container) {
    return static_cast<std::uint32_t>(container.size());
}

}  // namespace

// ---- through the symbol information -----------------------------------------------

std::uint32_t Cofs_file_info_impl::get_func_attr1(ofs_sym sym) { return info_of(*symbol_manager, sym).attr1; }
std::uint32_t Cofs_file_info_impl::get_func_attr2(ofs_sym sym) { return info_of(*symbol_manager, sym).attr2; }

// Gives the pair exactly as stored, even when both halves are all ones; get_func_u32_pair is the
// variant that then turns to the reader. On false the outputs are left untouched.
bool Cofs_file_info_impl::get_func_stored_u32_pair(ofs_sym sym, std::uint32_t& first, std::uint32_t& second) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    if (w->func_info == nullptr) return false;
    first = w->func_info->line_pair[0];
    second = w->func_info->line_pair[1];
    return true;
}

// A function without information reads the flag from the empty information, so the caller can't
// tell that case from a stored value here; get_func_stored_u32_pair does report it.
bool Cofs_file_info_impl::get_func_default_attrs_flag(ofs_sym sym) {
    return info_of(*symbol_manager, sym).default_attrs_flag != 0;
}
bool Cofs_file_info_impl::get_func_mode_flag(ofs_sym sym) { return info_of(*symbol_manager, sym).mode_flag != 0; }
bool Cofs_file_info_impl::get_func_flag_a(ofs_sym sym) { return info_of(*symbol_manager, sym).flag_a != 0; }
bool Cofs_file_info_impl::get_func_flag_b(ofs_sym sym) { return info_of(*symbol_manager, sym).flag_b != 0; }
bool Cofs_file_info_impl::get_func_flag_c(ofs_sym sym) { return info_of(*symbol_manager, sym).flag_c != 0; }
std::uint32_t Cofs_file_info_impl::get_func_attr6(ofs_sym sym) { return info_of(*symbol_manager, sym).attr6; }

Cofs_location* Cofs_file_info_impl::get_func_register_location(ofs_sym sym) {
    return info_of(*symbol_manager, sym).register_location.get();
}

std::uint32_t Cofs_file_info_impl::get_num_func_address_entries(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).address_entries);
}

// Entries are pairs, and the answer is the second half of the one at position i in the container's
// iteration order. Past the end it is 0, which a stored 0 also gives, so callers should bound i by
// get_num_func_address_entries.
std::uint64_t Cofs_file_info_impl::get_func_address_entry(ofs_sym sym, std::uint32_t i) {
    const auto& entries = info_of(*symbol_manager, sym).address_entries;
    if (i >= entries.size()) return 0;
    return std::next(entries.begin(), static_cast<std::ptrdiff_t>(i))->second;
}

std::uint32_t Cofs_file_info_impl::get_num_func_list_values(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).list_values);
}

std::uint64_t Cofs_file_info_impl::get_func_list_value(ofs_sym sym, std::uint32_t i) {
    const auto& list = info_of(*symbol_manager, sym).list_values;
    return i < list.size() ? list[i] : 0;
}

// The "b" list is the list of nested functions; its entries are read by position through
// get_func_list_value_b.
std::uint32_t Cofs_file_info_impl::get_num_func_list_values_b(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).nested_functions);
}

std::uint64_t Cofs_file_info_impl::get_func_list_value_b(ofs_sym sym, std::uint32_t i) {
    const auto& list = info_of(*symbol_manager, sym).nested_functions;
    return i < list.size() ? list[i] : 0;
}

std::uint32_t Cofs_file_info_impl::get_num_func_values(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).values);
}

// Success is reported apart from the value, so a stored 0 differs from an index past the end. out
// is written only on success.
bool Cofs_file_info_impl::get_func_value(ofs_sym sym, std::uint32_t i, std::uint64_t& out) {
    const auto& values = info_of(*symbol_manager, sym).values;
    if (i >= values.size()) return false;
    out = values[i];
    return true;
}

// Counts empty slots as well, for which get_branch answers false; a loop over the branches should
// therefore skip a false answer rather than stop at it.
std::uint32_t Cofs_file_info_impl::get_num_branches(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).branches);
}

bool Cofs_file_info_impl::get_branch(ofs_sym sym, std::uint32_t i, Debugger::Address& first,
                                     Debugger::Address& second) {
    const auto& branches = info_of(*symbol_manager, sym).branches;
    if (i >= branches.size()) return false;
    first = branches[i].get_first_address();
    second = branches[i].get_second_address();
    return true;
}

std::uint32_t Cofs_file_info_impl::get_num_saved_registers(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).saved_registers);
}

bool Cofs_file_info_impl::get_saved_register(ofs_sym sym, std::uint32_t i, std::uint64_t& first, std::uint64_t& second,
                                             std::uint64_t& third, Cofs_owned_object*& owned) {
    const auto& saved = info_of(*symbol_manager, sym).saved_registers;
    if (i >= saved.size() || !saved[i]) return false;
    first = saved[i]->get_value_0();
    second = saved[i]->get_value_1();
    third = saved[i]->get_value_2();
    owned = saved[i]->get_owned_object();
    return true;
}

// In a saved-register record, values 0 and 1 bound the addresses it holds for, the upper one
// excluded, and value 2 is the register number. The first record matching both register and pc
// wins, so list order matters when records overlap. out is left alone when nothing matches.
bool Cofs_file_info_impl::find_saved_register(ofs_sym sym, Debugger::Address pc, std::uint64_t register_number,
                                              Cofs_owned_object*& out) {
    for (const auto& saved : info_of(*symbol_manager, sym).saved_registers) {
        if (!saved || saved->get_value_2() != register_number) continue;
        if (saved->get_value_0() <= pc && pc < saved->get_value_1()) {
            out = saved->get_owned_object();
            return true;
        }
    }
    return false;
}

std::uint32_t Cofs_file_info_impl::get_num_func_ranges(ofs_sym sym) {
    return size_of(info_of(*symbol_manager, sym).function_ranges);
}

// The range stays owned by the function information; the caller must not delete it. Null stands
// for an index past the end or an empty slot.
IFunctionRange* Cofs_file_info_impl::get_func_range(ofs_sym sym, std::uint32_t i) {
    const auto& ranges = info_of(*symbol_manager, sym).function_ranges;
    return i < ranges.size() ? ranges[i].get() : nullptr;
}

// All ones, not 0, says that no function range covers pc. The two object queries below use null
// for the same case.
std::uint64_t Cofs_file_info_impl::get_func_range_value_at(ofs_sym sym, Debugger::Address pc) {
    const IFunctionRange* range = function_range_at(*symbol_manager, sym, pc);
    return range ? range->get_value() : k_all_ones;
}

Cofs_owned_object* Cofs_file_info_impl::get_func_range_first_object_at(ofs_sym sym, Debugger::Address pc) {
    const IFunctionRange* range = function_range_at(*symbol_manager, sym, pc);
    return range ? range->get_first_object() : nullptr;
}

Cofs_owned_object* Cofs_file_info_impl::get_func_range_second_object_at(ofs_sym sym, Debugger::Address pc) {
    const IFunctionRange* range = function_range_at(*symbol_manager, sym, pc);
    return range ? range->get_second_object() : nullptr;
}

// Tries the sources from the most specific to the most general: the symbol's own frame location,
// then a fixed choice for reader number 3, then the reader data, then the type package. The first
// that applies decides, and 0 is the answer when none does.
std::uint64_t Cofs_file_info_impl::get_func_frame_register(ofs_sym sym) {
    if (symbol_manager->symbol_info_of(sym)->func_info == nullptr) return 0;
    if (Cofs_location* frame = get_sym_frame_location(sym)) {
        // Only a location that is itself a register names one; any other kind falls through to the
        // file-wide sources below.
        if (frame->get_type() == Cofs_location::LOC_REGISTER) {
            if (const Cofs_location_register_inf* reg = frame->get_register_inf()) return reg->get_register();
        }
    }
    if (globals == nullptr) return 0;
    // For reader number 3 the function's mode flag alone decides, and the reader data is not
    // consulted.
    if (globals->get_reader_number() == 3) return info_of(*symbol_manager, sym).mode_flag ? 7 : 11;
    const std::uint64_t data = globals->get_reader_data();
    if (data != k_all_ones) return data;
    // All ones asks for the target's own code, which the data model knows.
    TYPE_PKG* package = globals->get_type_package();
    return package ? package->get_target_code().get_value() : 0;
}

// The innermost nested function that contains the address, descending the
// nested lists; a list that leads back to a function already visited ends
// the descent.
std::uint64_t Cofs_file_info_impl::find_func_list_value_b(ofs_sym sym, Debugger::Address address) {
    return symbol_manager->find_nested_function(sym, address);
}

// The stored pair wins as soon as one half is set: (12, 0xFFFFFFFF) is returned as it stands. Only
// when both halves are all ones is the reader asked, about sym itself rather than its outermost
// function. If there is no reader, the result is false although a and b already hold all ones.
bool Cofs_file_info_impl::get_func_u32_pair(ofs_sym sym, std::uint32_t& a, std::uint32_t& b) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    if (w->func_info == nullptr) return false;
    a = w->func_info->line_pair[0];
    b = w->func_info->line_pair[1];
    if (a != 0xFFFFFFFFu || b != 0xFFFFFFFFu) return true;
    Cofs_target_reader_interface* r = reader();
    return r != nullptr && r->get_func_u32_pair(sym, &a, &b);
}

// ---- through a successful selection ------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_func_priority_entries(ofs_sym sym) {
    // The selection has to succeed before the list is read; a failed one counts as an empty list.
    if (!symbol_manager->select_symbol_info(sym)) return 0;
    return size_of(info_of(*symbol_manager, sym).priority_list);
}

std::uint64_t Cofs_file_info_impl::get_func_priority_entry(ofs_sym sym, std::uint32_t i) {
    if (!symbol_manager->select_symbol_info(sym)) return 0;
    const auto& list = info_of(*symbol_manager, sym).priority_list;
    return i < list.size() ? list[i] : 0;
}

// ---- without loading -----------------------------------------------------------

std::uint32_t Cofs_file_info_impl::count_func_ranges(ofs_sym sym) {
    // Counts only what is held now, so it can be lower than get_num_func_ranges, which may load
    // the symbol first.
    return size_of(held_info_of(*symbol_manager, sym).function_ranges);
}

// Shares the index space of count_func_ranges, as both read the held information. An empty slot
// gives null like an index past the end.
Cofs_owned_object* Cofs_file_info_impl::get_func_range_second_object(ofs_sym sym, std::uint32_t i) {
    const auto& ranges = held_info_of(*symbol_manager, sym).function_ranges;
    return i < ranges.size() && ranges[i] ? ranges[i]->get_second_object() : nullptr;
}

// A parent of 0 marks a function that is not nested; the same test ends the climb in outermost.
bool Cofs_file_info_impl::has_func_parent(ofs_sym sym) { return held_info_of(*symbol_manager, sym).parent != 0; }
ofs_sym Cofs_file_info_impl::get_func_parent(ofs_sym sym) { return held_info_of(*symbol_manager, sym).parent; }
std::uint32_t Cofs_file_info_impl::get_func_attr3(ofs_sym sym) { return held_info_of(*symbol_manager, sym).attr3; }
std::uint32_t Cofs_file_info_impl::get_func_attr4(ofs_sym sym) { return held_info_of(*symbol_manager, sym).attr4; }
std::uint32_t Cofs_file_info_impl::get_func_attr5(ofs_sym sym) { return held_info_of(*symbol_manager, sym).attr5; }

// ---- through the outermost function and the reader ---------------------------------

std::uint64_t Cofs_file_info_impl::get_func_value_a(ofs_sym sym) {
    // The handle passed on is the outermost function's, so a nested function gets the answer of
    // the one around it.
    const ofs_sym h = reader_subject(*symbol_manager, sym);
    Cofs_target_reader_interface* r = reader();
    return h != 0 && r != nullptr ? r->get_func_value_a(h) : 0;
}

bool Cofs_file_info_impl::get_func_details(ofs_sym sym, std::uint32_t a, std::uint64_t b, Debugger::Address* address,
                                           std::uint64_t* out1, std::uint64_t* out2, std::uint64_t* out3) {
    // The reader writes the address it finds: without a place for it there
    // is nothing to ask.
    if (address == nullptr) return false;
    const ofs_sym h = reader_subject(*symbol_manager, sym);
    Cofs_target_reader_interface* r = reader();
    if (h == 0 || r == nullptr || !r->get_func_details(h, a, b, address, out1, out2, out3)) return false;
    if (symbol_manager->records().apply_section_delta())
        *address =
            std::uint64_t(*address) + symbol_manager->section_delta(symbol_manager->symbol_info_of(h)->section_number);
    return true;
}

std::uint64_t Cofs_file_info_impl::get_func_value_b(ofs_sym sym) {
    const ofs_sym h = reader_subject(*symbol_manager, sym);
    Cofs_target_reader_interface* r = reader();
    return h != 0 && r != nullptr ? r->get_func_value_b(h) : 0;
}

std::uint64_t Cofs_file_info_impl::get_func_details_b(ofs_sym sym, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    const ofs_sym h = reader_subject(*symbol_manager, sym);
    Cofs_target_reader_interface* r = reader();
    return h != 0 && r != nullptr && r->get_func_details_b(h, a, b, c) ? 1 : 0;
}

}  // namespace ofs
