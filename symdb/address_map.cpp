// The address map: one entry per record (and per extra range of a
// second-bundle record) sorted by start, with the priority class that orders
// symbols sharing a start, and the function segments that map every covered
// address to its innermost function.
#include "symdb/address_map.h"

#include "platform/boundary.h"
#include "symdb/address_sort.h"
#include "symdb/function_sweep.h"
#include "symdb/record_source.h"

#include <ofs/file_info.h>
#include <ofs/section_info.h>

#include <algorithm>
#include <exception>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ofs {

namespace {

constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool is_section_label(const char* name) {
    // Most names start with none of the labels' first characters.
    if (name[0] != '0' && name[0] != 't' && name[0] != '_' && name[0] != '.') return false;
    return starts_with(name, "0$") || std::strcmp(name, "text") == 0 || std::strcmp(name, "___text__") == 0 ||
           std::strcmp(name, ".text") == 0;
}

// What the map asks of a record's section, asked once for a run of records
// of one section number (a reader commits a section's symbols together).
struct Section_facts {
    std::uint32_t number = 0;
    bool known = false;
    bool passes = false;  // the number passes the file's range rule
    bool excluded = false;
    bool code = false;
    bool data = false;
    Cofs_section_info* section = nullptr;
    std::uint64_t delta = 0;  // added to the record's addresses
};

std::uint32_t priority_class_of(const Cofs_symbol_record& r, const char* name, const Section_facts& facts) {
    const bool function_like = (r.flags & (SYMREC_FUNCTION | SYMREC_CLASS1)) != 0;
    if (facts.section != nullptr && ((facts.code && function_like) || (facts.data && !function_like))) return 0;
    return is_section_label(name) ? 2 : 1;
}

// The order of the map while it is built, when every entry's end is at hand:
// by start, then priority class, then end.
bool start_class_end_less(const Cofs_address_entry& a, std::uint64_t a_end, const Cofs_address_entry& b,
                          std::uint64_t b_end) {
    if (a.start != b.start) return a.start < b.start;
    if (a.priority_class() != b.priority_class()) return a.priority_class() < b.priority_class();
    return a_end < b_end;
}

// A sort key holds the entry's position before the sort in its low bits;
// the sort puts the start above them.
std::uint32_t position_of(std::uint64_t key) { return static_cast<std::uint32_t>(key); }

// The positions of the entries in the map's order: sorted (stably) by
// start, each run of one start then ordered by class and end. The start
// goes above the position in one word when the span of the starts leaves
// room for it, the usual case; a wider span sorts the separate starts. The
// keys move through room in the sort.
ofs_platform::bulk_vector<std::uint64_t> sorted_start_keys(const ofs_platform::bulk_vector<Cofs_address_entry>& found,
                                                           const ofs_platform::bulk_vector<std::uint64_t>& ends,
                                                           std::uint64_t lowest_start, std::uint64_t highest_start,
                                                           ofs_platform::bulk_vector<std::uint64_t>& room) {
    const std::size_t n = found.size();
    ofs_platform::bulk_vector<std::uint64_t> keys;
    keys.reserve(n);
    auto less = [&found, &ends](std::uint64_t a, std::uint64_t b) {
        const std::uint32_t pa = position_of(a), pb = position_of(b);
        return start_class_end_less(found[pa], ends[pa], found[pb], ends[pb]);
    };
    // Keys of one start are in position order; each such run is ordered by
    // class and end once the keys hold positions only.
    std::size_t run = 0;
    auto run_ends = [&keys, &run, &less](std::size_t j) {
        if (j - run > 1) std::stable_sort(keys.begin() + run, keys.begin() + j, less);
        run = j;
    };
    const unsigned start_bits = address_bit_width(highest_start - lowest_start);
    const unsigned start_shift = address_bit_width(n - 1);
    if (start_bits + start_shift <= 64) {
        for (std::size_t p = 0; p < n; ++p) keys.push_back((found[p].start - lowest_start) << start_shift | p);
        sort_packed_address_keys(keys, start_shift, start_bits, room);
        const std::uint64_t position_mask = (std::uint64_t(1) << start_shift) - 1;
        std::uint64_t* k = keys.data();
        std::uint64_t run_start = k[0] >> start_shift;
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint64_t start = k[j] >> start_shift;
            k[j] &= position_mask;
            if (start != run_start) {
                run_ends(j);
                run_start = start;
            }
        }
    } else {
        ofs_platform::bulk_vector<Cofs_address_key> wide(n);
        for (std::size_t p = 0; p < n; ++p) wide[p] = {found[p].start, 0, static_cast<std::uint32_t>(p), 0};
        sort_address_keys(wide);
        keys.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            keys[j] = wide[j].position;
            if (wide[j].start != wide[run].start) run_ends(j);
        }
    }
    run_ends(n);
    return keys;
}

// The handle of each entry's record, in the entries' order, into handles
// (emptied first; the room it has is used).
void handles_of(const ofs_platform::bulk_vector<Cofs_address_entry>& found, const Cofs_record_source& records,
                ofs_platform::bulk_vector<std::uint64_t>& handles) {
    handles.clear();
    handles.reserve(found.size());
    for (const Cofs_address_entry& e : found) {
        const Cofs_symbol_record* r = records.record_at(e.index);
        handles.push_back(r != nullptr ? r->handle : 0);
    }
}

}  // namespace

bool is_code_marker(const char* name) {
    if (name[0] != '$') return false;
    return starts_with(name, "$CODE") || starts_with(name, "$SW") || std::strcmp(name, "$ASM$") == 0;
}

std::size_t Cofs_function_segments::first_at_or_above(std::uint64_t address) const {
    const auto it = std::lower_bound(m_segments.begin(), m_segments.end(), address,
                                     [](const Segment& s, std::uint64_t a) { return s.lo < a; });
    return static_cast<std::size_t>(it - m_segments.begin());
}

const Cofs_function_segments::Segment* Cofs_function_segments::find_segment(std::uint64_t address) const {
    const auto it = std::upper_bound(m_segments.begin(), m_segments.end(), address,
                                     [](std::uint64_t a, const Segment& s) { return a < s.lo; });
    if (it == m_segments.begin()) return nullptr;
    const Segment& s = *(it - 1);
    if (s.value == 0) return nullptr;
    return address < hi_of(index_of(&s)) ? &s : nullptr;
}

void Cofs_function_segments::end_last_at(std::uint64_t hi) {
    Segment& last = m_segments.back();
    const std::uint64_t span = hi - last.lo;
    const std::uint32_t flag = last.span & k_without_nested;
    if (span < k_to_next) {
        last.span = static_cast<std::uint32_t>(span) | flag;
        return;
    }
    last.span = k_to_next | flag;
    // The top of the address space ends the last segment by itself.
    if (hi != ~std::uint64_t(0)) m_segments.push_back({hi, 0, 0, 0});
}

void Cofs_function_segments::append(std::uint64_t lo, std::uint64_t hi, std::uint32_t value, std::uint64_t handle,
                                    bool without_nested) {
    if (lo >= hi || value == 0) return;
    if (!m_segments.empty()) {
        // The last function segment, and the stretch that ends it when it
        // is a long one.
        std::size_t last = m_segments.size() - 1;
        const bool ender = m_segments[last].value == 0;
        if (ender && last != 0) --last;
        if (hi_of(last) == lo) {
            if (m_segments[last].value == value) {
                if (ender) m_segments.pop_back();
                end_last_at(hi);
                return;
            }
            if (ender) m_segments.pop_back();
        }
    }
    m_segments.push_back({lo, handle, value, without_nested ? k_without_nested : 0u});
    end_last_at(hi);
}

Cofs_address_entry make_address_entry(std::uint64_t start, std::uint64_t end, std::uint32_t index,
                                      std::uint32_t priority_class, bool function) {
    std::uint32_t bits = priority_class & Cofs_address_entry::k_class_mask;
    if (function) bits |= Cofs_address_entry::k_function;
    if (end < start) bits |= Cofs_address_entry::k_ends_before_start;
    return Cofs_address_entry{start, index, bits};
}

void Cofs_address_map::build(bool unique) {
    if (!stale) return;
    const Cofs_record_source& m = records;
    remembered_position = k_none;
    without_nested_count = 0;
    const bool done = at_boundary(m.logger_context(), "address map build", [&] {
        entries.clear();
        segments.clear();

        const std::uint32_t total = m.size();
        const std::uint64_t first_count = m.first_bundle().get_count();
        // Entries in index order first, and beside them their ends, which
        // only the build needs (the order, the unique rule, the segments).
        // The walk also notes the span of the starts and whether the
        // entries came in order already.
        ofs_platform::bulk_vector<Cofs_address_entry> found;
        ofs_platform::bulk_vector<std::uint64_t> ends;
        found.reserve(total);
        ends.reserve(total);
        bool sorted = true;
        std::uint64_t lowest = k_all_ones, highest = 0;
        // Inlined: a call for each entry costs as much as the work it does.
        auto add = [&](std::uint64_t start, std::uint64_t end, std::uint32_t priority, std::uint32_t i, bool function)
            __attribute__((always_inline)) {
            // Keys and segments name an entry by a 32-bit position; extra
            // ranges come from the reader, so their number is not taken on
            // trust.
            const std::uint64_t position = found.size();
            if (position >= k_none) throw std::length_error("too many address-map entries");
            const Cofs_address_entry e = make_address_entry(start, end, i, priority, function);
            if (sorted && position != 0 && start_class_end_less(e, end, found.back(), ends.back())) sorted = false;
            lowest = std::min(lowest, start);
            highest = std::max(highest, start);
            found.push_back(e);
            ends.push_back(end);
        };
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extra;
        Section_facts facts;
        auto facts_of = [&m, &facts](std::uint32_t number) -> const Section_facts& {
            if (facts.known && facts.number == number) return facts;
            facts = Section_facts();
            facts.number = number;
            facts.known = true;
            facts.passes = m.section_number_passes(number);
            if (!facts.passes) return facts;
            Cofs_section_info* section = m.section_of_number(number);
            facts.section = section;
            if (section == nullptr) return facts;
            facts.excluded = m.excluded_section_count() != 0 && section->is_excluded();
            facts.code = section->is_code();
            facts.data = section->is_data();
            facts.delta = m.section_delta(number);
            return facts;
        };
        std::uint32_t i = 0;
        auto visit = [&](Cofs_symbol_record & record) __attribute__((always_inline)) {
            Cofs_symbol_record* r = &record;
            const std::uint32_t index = i++;
            if (r->handle == 0 || (r->flags & SYMREC_FLAG_C)) return;
            const Section_facts& f = facts_of(r->section_number);
            if (!f.passes || f.excluded) return;
            const char* name = r->name ? r->name : "";
            if (is_code_marker(name)) return;
            const std::uint32_t priority = priority_class_of(*r, name, f);
            const std::uint64_t delta = f.delta;
            const bool function = (r->flags & SYMREC_FUNCTION) != 0;
            const bool extent = r->start != r->end && r->end != k_all_ones;
            add(r->start + delta, (extent ? r->end : r->start) + delta, priority, index, function);
            if (extent && index >= first_count) {
                extra.clear();
                m.extra_ranges(r->handle, extra);
                for (const auto& range : extra)
                    add(range.first + delta, range.second + delta, priority, index, function);
            }
        };
        // Global indexes run over the first bundle, then the second, up to
        // the count the manager answers.
        m.first_bundle().for_each_slot(std::min<std::uint64_t>(first_count, total), visit);
        if (first_count < total) {
            i = static_cast<std::uint32_t>(first_count);
            m.second_bundle().for_each_slot(total - first_count, visit);
        }
        ofs_platform::bulk_vector<std::uint64_t> handles;
        const std::size_t functions = order_entries(found, ends, handles, sorted, lowest, highest, unique);
        // The unsorted entries go before the segments take their room.
        ofs_platform::bulk_vector<Cofs_address_entry>().swap(found);
        build_function_segments(ends, handles, functions);
        stale = false;
    });
    if (!done) {
        // Out of memory: no entries, and another try on the next query.
        entries.clear();
        segments.clear();
        stale = true;
    }
}

// Orders the entries by start, class, end and symbol index. Entries were
// added in increasing index order, and entries equal in all four are copies
// of one record's range, so this is what a stable sort by (start, class,
// end) gives. Keys of the start and the position are sorted (stably, by
// start), runs of one start are ordered by class and end, and the entries
// and their ends gathered in the keys' order; entries that came in order are
// kept where they are. The ends end up beside the entries they belong to,
// and so do the records' handles when the entries moved (the segments read
// the records themselves when they are in their own order). Answers the
// number of function entries kept.
std::size_t Cofs_address_map::order_entries(ofs_platform::bulk_vector<Cofs_address_entry>& found,
                                            ofs_platform::bulk_vector<std::uint64_t>& ends,
                                            ofs_platform::bulk_vector<std::uint64_t>& handles, bool sorted,
                                            std::uint64_t lowest_start, std::uint64_t highest_start, bool unique) {
    const std::size_t n = found.size();
    // A run of equal (start, end, class) entries keeps its first, unless the
    // class is 0: symbols that match their section all stay.
    auto repeats = [unique](const Cofs_address_entry& e, std::uint64_t end, const Cofs_address_entry& kept,
                            std::uint64_t kept_end) {
        return unique && e.priority_class() != 0 && e.start == kept.start && end == kept_end &&
               e.priority_class() == kept.priority_class();
    };
    std::size_t kept = 0, functions = 0;
    if (sorted) {
        // In order already: the entries stay where they are and only the
        // repeated ones are squeezed out.
        entries.swap(found);
        for (std::size_t j = 0; j < n; ++j) {
            if (kept != 0 && repeats(entries[j], ends[j], entries[kept - 1], ends[kept - 1])) continue;
            functions += entries[j].is_function();
            ends[kept] = ends[j];
            entries[kept++] = entries[j];
        }
        entries.resize(kept);
        ends.resize(kept);
        return functions;
    }
    // The room the keys moved through in their sort takes the handles, and
    // the kept ends take the keys' place as the gather reads them: their
    // pages are in already. The handles are read while the records are
    // still walked in their own order, so that the gather moves them with
    // the entries out of a small array.
    ofs_platform::bulk_vector<std::uint64_t> found_handles;
    ofs_platform::bulk_vector<std::uint64_t> keys =
        sorted_start_keys(found, ends, lowest_start, highest_start, found_handles);
    handles_of(found, records, found_handles);
    handles.clear();
    handles.reserve(n);
    entries.reserve(n);
    // The gather reads the entries out of order; asking for the lines a few
    // keys ahead hides most of the misses.
    constexpr std::size_t ahead = 16;
    std::uint64_t* k = keys.data();
    for (std::size_t j = 0; j < n; ++j) {
        if (j + ahead < n) {
            __builtin_prefetch(&found[position_of(k[j + ahead])]);
            __builtin_prefetch(&ends[position_of(k[j + ahead])]);
            __builtin_prefetch(&found_handles[position_of(k[j + ahead])]);
        }
        const std::uint32_t p = position_of(k[j]);
        const Cofs_address_entry& e = found[p];
        if (kept != 0 && repeats(e, ends[p], entries.back(), k[kept - 1])) continue;
        functions += e.is_function();
        entries.push_back(e);
        handles.push_back(found_handles[p]);
        // kept <= j: the key there has been read.
        k[kept++] = ends[p];
    }
    keys.resize(kept);
    ends.swap(keys);
    return functions;
}

namespace {

// The function entries of a built map as the segment passes read them:
// end[p] is the end of entries[p], and handle[p] its record's handle when
// the entries were gathered; otherwise (handle null) the entries are in
// their records' order and the handle is read from the record. Through
// plain pointers: the appends could otherwise be taken to change the
// vectors' data under the loops.
struct Function_entries {
    const Cofs_address_entry* e;
    const std::uint64_t* end;
    const std::uint64_t* handle;
    std::size_t n;
    const Cofs_record_source& records;

    bool is_function(std::size_t p) const { return e[p].is_function(); }
    std::uint64_t handle_of(std::size_t p) const {
        if (handle != nullptr) return handle[p];
        const Cofs_symbol_record* r = records.record_at(e[p].index);
        return r != nullptr ? r->handle : 0;
    }
    bool zero_size(std::size_t p) const { return e[p].start == end[p]; }
    // The end of the interval a function entry covers; 0 for one that covers
    // nothing (an inverted extent, or one address past the top).
    std::uint64_t covered_end(std::size_t p) const {
        const std::uint64_t hi = zero_size(p) ? e[p].start + 1 : end[p];
        return hi <= e[p].start ? 0 : hi;
    }
    // A segment of one address given to a zero-size function reaches up to
    // the next segment; a function that is one byte long (an empty
    // function's return) keeps its one byte.
    bool reaches_on(std::uint64_t lo, std::uint64_t hi, std::size_t p) const { return hi == lo + 1 && zero_size(p); }
};

// Functions that do not overlap (the usual case of a symbol table) are each
// a segment of their own, made in one pass. False, with the segments half
// made, at the first overlap: the sweep gives the same for that case.
bool append_disjoint_segments(const Function_entries& f, std::size_t functions, Cofs_function_segments& segments) {
    segments.reserve(functions);
    auto append_one = [&](std::size_t p, std::uint64_t hi, std::uint64_t next_lo) {
        const std::uint64_t lo = f.e[p].start;
        segments.append(lo, f.reaches_on(lo, hi, p) ? next_lo : hi, static_cast<std::uint32_t>(p + 1), f.handle_of(p));
    };
    std::uint64_t previous_end = 0;
    std::size_t previous = 0;
    bool any = false;
    for (std::size_t p = 0; p < f.n; ++p) {
        const std::uint64_t hi = f.is_function(p) ? f.covered_end(p) : 0;
        if (hi == 0) continue;
        const std::uint64_t lo = f.e[p].start;
        if (any) {
            if (lo < previous_end) return false;
            append_one(previous, previous_end, lo);
        }
        previous = p;
        previous_end = hi;
        any = true;
    }
    // Function records whose extents cover nothing leave no segment.
    if (any) append_one(previous, previous_end, k_all_ones);
    return true;
}

// Overlapping functions: the sweep chooses the innermost function of every
// stretch, and each stretch becomes a segment.
void append_swept_segments(const Function_entries& f, std::size_t functions, Cofs_function_segments& segments) {
    // Function entries in address order (the map is sorted by start), so
    // that of equal extents the lower position comes first.
    std::vector<Cofs_sweep_interval> intervals;
    intervals.reserve(functions);
    for (std::size_t p = 0; p < f.n; ++p) {
        if (!f.is_function(p)) continue;
        const std::uint64_t hi = f.covered_end(p);
        if (hi == 0) continue;
        intervals.push_back({f.e[p].start, hi, static_cast<std::uint32_t>(p), f.zero_size(p) ? 1u : 0u});
    }
    // About one segment a function; duplicates merge into fewer.
    segments.reserve(intervals.size());
    // A piece of one address given to a zero-size function reaches up to
    // the next piece, so each piece is appended once the next is known.
    bool held = false;
    Cofs_sweep_piece previous{};
    auto append_previous = [&](std::uint64_t next_lo) {
        const std::uint32_t p = previous.position;
        const std::uint64_t hi = f.reaches_on(previous.lo, previous.hi, p) ? next_lo : previous.hi;
        segments.append(previous.lo, hi, p + 1, f.handle_of(p));
    };
    sweep_innermost(intervals, [&](const Cofs_sweep_piece& piece) {
        if (held) append_previous(piece.lo);
        previous = piece;
        held = true;
    });
    if (held) append_previous(k_all_ones);
    segments.shrink_to_fit();
}

}  // namespace

// The segments over which the set of covering functions is constant, each
// given to its innermost function (see sweep_innermost).
void Cofs_address_map::build_function_segments(const ofs_platform::bulk_vector<std::uint64_t>& ends,
                                               const ofs_platform::bulk_vector<std::uint64_t>& handles,
                                               std::size_t functions) {
    if (functions == 0) return;
    const Function_entries f{entries.data(), ends.data(), handles.empty() ? nullptr : handles.data(), entries.size(),
                             records};
    if (append_disjoint_segments(f, functions, segments)) return;
    // The room taken for one segment a function is given back: the sweep
    // takes room for the segments it chose.
    segments = Cofs_function_segments();
    append_swept_segments(f, functions, segments);
}

void Cofs_address_map::release() {
    remembered_position = k_none;
    without_nested_count = 0;
    entries.clear();
    segments.clear();
    stale = true;
}

std::uint32_t Cofs_address_map::size() {
    build(true);
    return static_cast<std::uint32_t>(entries.size());
}

// Entries name their records by global index, which stays good until the
// next bundle rebuild; the map is marked for rebuild then.
const Cofs_address_entry* Cofs_address_map::entry(std::uint32_t position) {
    build(true);
    return position < entries.size() ? &entries[position] : nullptr;
}

Cofs_symbol_record* Cofs_address_map::record_at(std::uint64_t position) {
    build(true);
    if (position >= entries.size()) return nullptr;
    return records.record_at(entries[static_cast<std::size_t>(position)].index);
}

Cofs_section_info* Cofs_address_map::section_at(std::uint32_t position) {
    build(true);
    if (position >= entries.size()) return nullptr;
    const Cofs_symbol_record* r = records.record_at(entries[position].index);
    return r != nullptr ? records.section_at(r->section_number) : nullptr;
}

std::uint32_t Cofs_address_map::lower_bound(std::uint64_t address) {
    build(true);
    // The entries that order before one of zero extent at the address:
    // every entry of a lower start, and those of class 0 at the address
    // that end below it.
    auto before = [](const Cofs_address_entry& e, std::uint64_t a) {
        return e.start < a || (e.start == a && e.priority_class() == 0 && e.ends_before_start());
    };
    auto it = std::lower_bound(entries.begin(), entries.end(), address, before);
    return static_cast<std::uint32_t>(it - entries.begin());
}

Cofs_function_hit Cofs_address_map::find_function(std::uint64_t address) {
    build(true);
    Cofs_function_hit hit;
    if (const Cofs_function_segments::Segment* s = segments.find_segment(address)) {
        hit.position = s->value - 1;
        hit.handle = s->handle;
        hit.without_nested = s->without_nested();
    }
    return hit;
}

std::uint32_t Cofs_address_map::find_function_position(std::uint64_t address) {
    const Cofs_function_hit hit = find_function(address);
    remembered_position = hit.position;
    remembered_handle = hit.handle;
    return hit.position;
}

std::uint64_t Cofs_address_map::handle_at(std::uint32_t position) {
    build(true);
    if (position == remembered_position && position != k_none) return remembered_handle;
    return handle_of_position(position);
}

std::uint64_t Cofs_address_map::handle_of_position(std::uint32_t position) const {
    const Cofs_symbol_record* r = position < entries.size() ? records.record_at(entries[position].index) : nullptr;
    return r != nullptr ? r->handle : 0;
}

void Cofs_address_map::remember_without_nested(std::uint64_t address, std::uint64_t handle) {
    // A build since the look-up would have given the segment to another
    // function: the mark waits for the next look-up then.
    if (stale) return;
    const Cofs_function_segments::Segment* s = segments.find_segment(address);
    if (s == nullptr || s->handle != handle || s->without_nested()) return;
    segments.set_without_nested(segments.index_of(s), true);
    ++without_nested_count;
}

void Cofs_address_map::forget_in(std::uint64_t handle, std::uint64_t lo, std::uint64_t hi) {
    for (std::size_t i = segments.first_at_or_above(lo); i < segments.size() && segments[i].lo < hi; ++i) {
        const Cofs_function_segments::Segment s = segments[i];
        if (s.value == 0 || s.handle != handle || !s.without_nested()) continue;
        segments.set_without_nested(i, false);
        --without_nested_count;
    }
}

void Cofs_address_map::forget_marks_of(std::uint64_t handle) {
    // A function's segments start inside the intervals its entries cover:
    // its record's extent (one address for a record without one) and, for a
    // second-bundle record, its extra ranges, all moved with its section.
    // Without the handle indexes (before the duplicate removal fills them)
    // every segment is looked at.
    const Cofs_symbol_record* r = records.find_record(handle);
    if (r == nullptr) {
        forget_in(handle, 0, k_all_ones);
        return;
    }
    const std::uint64_t delta = records.section_delta(r->section_number);
    const bool extent = r->start != r->end && r->end != k_all_ones;
    const std::uint64_t lo = r->start + delta;
    const std::uint64_t hi = extent ? r->end + delta : lo + 1;
    forget_in(handle, lo, hi < lo ? k_all_ones : hi);
    records.any_extra_range(handle, [&](std::uint64_t low, std::uint64_t high) {
        forget_in(handle, low + delta, high + delta);
        return false;
    });
}

}  // namespace ofs
