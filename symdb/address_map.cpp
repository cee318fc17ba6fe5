// The address map: one entry per record (and per extra range of a
// second-bundle record) sorted by start, with the priority class that orders
// symbols sharing a start, and the function segments that map every covered
// address to its innermost function.
#include "symdb/address_map.h"

#include "platform/log.h"
#include "symdb/symbol_manager.h"

#include <ofs/file_info.h>
#include <ofs/section_info.h>

#include <algorithm>
#include <exception>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

namespace ofs {

namespace {

constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_section_label(const char* name) {
    // Most names start with none of the labels' first characters.
    if (name[0] != '0' && name[0] != 't' && name[0] != '_' && name[0] != '.') return false;
    return starts_with(name, "0$") || std::strcmp(name, "text") == 0 || std::strcmp(name, "___text__") == 0 ||
           std::strcmp(name, ".text") == 0;
}

std::uint32_t priority_class_of(const Cofs_symbol_record& r, const char* name, Cofs_section_info* section) {
    const bool function_like = (r.flags & (SYMREC_FUNCTION | SYMREC_CLASS1)) != 0;
    if (section != nullptr && ((section->is_code() && function_like) || (section->is_data() && !function_like)))
        return 0;
    return is_section_label(name) ? 2 : 1;
}

}  // namespace

bool is_code_marker(const char* name) {
    if (name[0] != '$') return false;
    return starts_with(name, "$CODE") || starts_with(name, "$SW") || std::strcmp(name, "$ASM$") == 0;
}

void Cofs_function_segments::append(std::uint64_t lo, std::uint64_t hi, std::uint32_t value,
                                    const Cofs_symbol_record* record) {
    if (lo >= hi) return;
    if (!m_segments.empty() && m_segments.back().hi == lo && m_segments.back().value == value) {
        m_segments.back().hi = hi;
        return;
    }
    const bool without = record != nullptr &&
                         (record->flags & (SYMREC_NESTED_KNOWN | SYMREC_HAS_NESTED)) == SYMREC_NESTED_KNOWN;
    m_segments.push_back({lo, hi, record != nullptr ? record->handle : 0, value, without ? 1u : 0u});
}

const Cofs_function_segments::Segment* Cofs_function_segments::find_segment(std::uint64_t address) const {
    const auto it = std::upper_bound(m_segments.begin(), m_segments.end(), address,
                                     [](std::uint64_t a, const Segment& s) { return a < s.lo; });
    if (it == m_segments.begin()) return nullptr;
    const Segment& s = *(it - 1);
    return address < s.hi ? &s : nullptr;
}

bool Cofs_address_map::entry_less(const Cofs_address_entry& a, const Cofs_address_entry& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.priority_class != b.priority_class) return a.priority_class < b.priority_class;
    return a.end < b.end;
}

void Cofs_address_map::build(bool unique) {
    if (!stale) return;
    Cofs_symbol_manager& m = owner;
    last_segment = nullptr;
    try {
        entries.clear();
        segments.clear();

        const std::uint32_t total = m.get_num_records();
        const std::uint64_t first_count = m.first_bundle.get_count();
        entries.reserve(total);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extra;
        for (std::uint32_t i = 0; i < total; ++i) {
            Cofs_symbol_record* r = m.record_at_index(i);
            if (r == nullptr || r->handle == 0 || (r->flags & SYMREC_FLAG_C)) continue;
            if (!m.section_number_passes(r->section_number)) continue;
            Cofs_section_info* section = m.section_of_number(r->section_number);
            if (m.excluded_section_count != 0 && section != nullptr && section->is_excluded()) continue;
            const char* name = r->name ? r->name : "";
            if (is_code_marker(name)) continue;
            const std::uint32_t priority = priority_class_of(*r, name, section);
            const std::uint64_t delta =
                m.apply_section_delta && section != nullptr ? std::uint64_t(section->get_address_delta()) : 0;
            if (r->start != r->end && r->end != k_all_ones) {
                entries.push_back({r->start + delta, r->end + delta, r, priority, i});
                if (i >= first_count) {
                    extra.clear();
                    m.get_extra_address_ranges(r->handle, extra);
                    for (const auto& range : extra)
                        entries.push_back({range.first + delta, range.second + delta, r, priority, i});
                }
            } else {
                entries.push_back({r->start + delta, r->start + delta, r, priority, i});
            }
        }
        // Entries were added in increasing index order, and entries equal in
        // (start, class, end, index) are copies of one record's range, so
        // ordering by index last gives what a stable sort would.
        if (!std::is_sorted(entries.begin(), entries.end(), entry_less))
            std::sort(entries.begin(), entries.end(), [](const Cofs_address_entry& a, const Cofs_address_entry& b) {
                if (entry_less(a, b)) return true;
                if (entry_less(b, a)) return false;
                return a.index < b.index;
            });

        if (unique && !entries.empty()) {
            // A run of equal (start, end, class) entries keeps its first, unless
            // the class is 0: symbols that match their section all stay.
            std::size_t kept = 0;
            for (std::size_t i = 1; i < entries.size(); ++i) {
                const Cofs_address_entry& e = entries[i];
                const Cofs_address_entry& k = entries[kept];
                if (e.priority_class != 0 && e.start == k.start && e.end == k.end && e.priority_class == k.priority_class)
                    continue;
                entries[++kept] = e;
            }
            entries.resize(kept + 1);
        }
        build_function_segments();
        stale = false;
    } catch (...) {
        // Out of memory: no entries, and another try on the next query.
        entries.clear();
        segments.clear();
        stale = true;
        OFS_LOG(m.get_host() ? m.get_host()->get_logger_context() : nullptr, 1u,
                "Internal error: could not build the address map");
    }
}

// The segments over which the set of covering functions is constant, each
// given to its innermost function: the smallest non-zero extent, the lowest
// position among equal extents, a zero extent only when nothing else covers
// the segment. Done as a sweep over the boundaries of all function entries.
void Cofs_address_map::build_function_segments() {
    // Function entries in address order (the map is sorted by start) with
    // the end of the interval each covers.
    std::vector<std::uint32_t> opens;
    std::vector<std::uint64_t> ends(entries.size());
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const Cofs_address_entry& e = entries[p];
        if (e.record == nullptr || (e.record->flags & SYMREC_FUNCTION) == 0) continue;
        const std::uint64_t hi = e.start == e.end ? e.start + 1 : e.end;
        if (hi <= e.start) continue;  // an inverted extent, or one address past the top
        ends[p] = hi;
        opens.push_back(static_cast<std::uint32_t>(p));
    }
    if (opens.empty()) return;

    // The covering entries ordered by the choice rule, so the winner is the
    // first; zero extents sort after every non-zero one.
    auto better = [this](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t ea = entries[a].end - entries[a].start;
        const std::uint64_t eb = entries[b].end - entries[b].start;
        if ((ea == 0) != (eb == 0)) return ea != 0;
        if (ea != eb) return ea < eb;
        return a < b;
    };
    struct Choice {
        std::uint64_t lo, hi;
        std::uint32_t position;
    };
    using Close = std::pair<std::uint64_t, std::uint32_t>;  // (end, position)
    std::priority_queue<Close, std::vector<Close>, std::greater<Close>> closing;
    std::vector<Choice> chosen;
    chosen.reserve(opens.size() * 2);
    // Functions that do not overlap (the usual case of a symbol table) are
    // each a segment of their own; the sweep below gives the same.
    bool disjoint = true;
    for (std::size_t i = 1; i < opens.size() && disjoint; ++i)
        disjoint = entries[opens[i]].start >= ends[opens[i - 1]];
    if (disjoint) {
        for (std::uint32_t p : opens) chosen.push_back({entries[p].start, ends[p], p});
        opens.clear();
    }
    std::vector<std::uint32_t> active;  // kept ordered by `better`
    std::size_t k = 0;
    auto next_boundary = [&] {
        std::uint64_t at = k < opens.size() ? entries[opens[k]].start : k_all_ones;
        if (!closing.empty() && closing.top().first < at) at = closing.top().first;
        return at;
    };
    while (k < opens.size() || !closing.empty()) {
        const std::uint64_t at = next_boundary();
        for (; !closing.empty() && closing.top().first == at; closing.pop()) {
            auto place = std::lower_bound(active.begin(), active.end(), closing.top().second, better);
            if (place != active.end() && *place == closing.top().second) active.erase(place);
        }
        for (; k < opens.size() && entries[opens[k]].start == at; ++k) {
            const std::uint32_t p = opens[k];
            active.insert(std::lower_bound(active.begin(), active.end(), p, better), p);
            closing.push({ends[p], p});
        }
        if (!active.empty()) chosen.push_back({at, next_boundary(), active.front()});
    }
    segments.reserve(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        std::uint64_t hi = chosen[c].hi;
        // A segment of one address given to a zero-size function reaches up
        // to the next segment; a function that is one byte long (an empty
        // function's return) keeps its one byte.
        const Cofs_address_entry& winner = entries[chosen[c].position];
        if (hi == chosen[c].lo + 1 && winner.start == winner.end)
            hi = c + 1 < chosen.size() ? chosen[c + 1].lo : k_all_ones;
        segments.append(chosen[c].lo, hi, chosen[c].position + 1, winner.record);
    }
    segments.shrink_to_fit();
}

void Cofs_address_map::release() {
    last_segment = nullptr;
    entries.clear();
    segments.clear();
    stale = true;
}

std::uint32_t Cofs_address_map::size() {
    build(true);
    return static_cast<std::uint32_t>(entries.size());
}

// Entries hold their records' pointers, which stay valid until the next
// bundle rebuild; the map is marked for rebuild then.
const Cofs_address_entry* Cofs_address_map::entry(std::uint32_t position) {
    build(true);
    return position < entries.size() ? &entries[position] : nullptr;
}

Cofs_symbol_record* Cofs_address_map::record_at(std::uint64_t position) {
    build(true);
    if (position >= entries.size()) return nullptr;
    return entries[static_cast<std::size_t>(position)].record;
}

Cofs_section_info* Cofs_address_map::section_at(std::uint32_t position) {
    build(true);
    if (position >= entries.size()) return nullptr;
    const Cofs_symbol_record* r = entries[position].record;
    if (r == nullptr || owner.file_info == nullptr) return nullptr;
    return owner.file_info->get_section(r->section_number - 1);
}

std::uint32_t Cofs_address_map::lower_bound(std::uint64_t address) {
    build(true);
    const Cofs_address_entry key{address, address, nullptr, 0, 0};
    auto it = std::lower_bound(entries.begin(), entries.end(), key, entry_less);
    return static_cast<std::uint32_t>(it - entries.begin());
}

std::uint32_t Cofs_address_map::find_function(std::uint64_t address) {
    build(true);
    const Cofs_function_segments::Segment* s = segments.find_segment(address);
    last_segment = s;
    last_function_address = address;
    last_function_position = s != nullptr ? s->value - 1 : k_none;
    return last_function_position;
}

std::uint64_t Cofs_address_map::handle_at(std::uint32_t position) {
    build(true);
    if (last_segment != nullptr && position == last_function_position) return last_segment->handle;
    const Cofs_symbol_record* r = position < entries.size() ? entries[position].record : nullptr;
    return r != nullptr ? r->handle : 0;
}

void Cofs_address_map::note_nested(const Cofs_symbol_record* record, bool was_without, bool is_without) {
    if (stale || record == nullptr || was_without == is_without) return;
    if (!is_without) {
        // Rare: a function known without nested functions that now has some.
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (entries[segments[i].value - 1].record == record) segments.set_without_nested(i, false);
        return;
    }
    if (last_segment != nullptr && entries[last_segment->value - 1].record == record)
        segments.set_without_nested(segments.index_of(last_segment), true);
}

}  // namespace ofs
