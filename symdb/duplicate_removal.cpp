// Duplicate removal at the end of a read with the optional enhancements on:
// records that describe a symbol a second time at the same address are
// dropped, both bundles are compacted and their handle indexes filled.
//
// Two guarantees hold whatever the group looks like: records with different
// names (and different mangled names, where both have one) are never taken
// for copies of each other, and of records that are copies of each other at
// least one stays.
#include "symdb/symbol_manager.h"

#include <ofs/globals.h>
#include <ofs/listener.h>

#include <cstring>
#include <set>
#include <vector>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool ends_with(const char* s, std::size_t length, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return length >= n && std::strcmp(s + length - n, suffix) == 0;
}

bool is_never_removed(const char* name) {
    static const char* const exact[] = {"$CODE32", "$CODE16", "__CIOBUF_", "C$$EXIT", "C$$IO$$", "$b", "$w"};
    if (*name == '\0' || *name == '.') return true;
    for (const char* e : exact)
        if (std::strcmp(name, e) == 0) return true;
    const std::size_t length = std::strlen(name);
    return starts_with(name, "___") && ends_with(name, length, "__");
}

// "$...$" names (and "$" alone) mark groups whose entries must all stay.
bool blocks_group(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 1 && name[0] == '$' && name[length - 1] == '$';
}

}  // namespace

bool Cofs_symbol_manager::names_match_ignoring_numeric_suffix(const char* a, const char* b) {
    a = text(a);
    b = text(b);
    const std::size_t la = std::strlen(a), lb = std::strlen(b);
    if (la == lb) return std::memcmp(a, b, la) == 0;
    const char* s = la < lb ? a : b;
    const char* l = la < lb ? b : a;
    const std::size_t ls = la < lb ? la : lb;
    if (std::memcmp(l, s, ls) != 0 || l[ls] != '.') return false;
    for (const char* p = l + ls + 1; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Mangled names decide when both records have one (overloads share a name
// but not a mangled name); otherwise the names do, so two records without
// mangled names are copies only when their names match.
bool Cofs_symbol_manager::records_match(const Cofs_symbol_record& a, const Cofs_symbol_record& b) {
    if (a.mangled_name != nullptr && b.mangled_name != nullptr)
        return names_match_ignoring_numeric_suffix(a.mangled_name, b.mangled_name);
    return names_match_ignoring_numeric_suffix(a.name, b.name);
}

void Cofs_symbol_manager::sort_and_remove_duplicates() {
    if (globals == nullptr || !globals->get_optional_enhancements()) return;
    if (Cofs_loading_status_listener* listener = globals->get_loading_status_listener())
        listener->report_status("sorting and removing duplicate symbols");

    state = STATE_SORTING;
    address_map_dirty = 1;
    build_address_map(false);

    std::set<std::uint32_t> removals;
    std::vector<std::uint32_t> candidates;  // S, in group order
    std::vector<Cofs_symbol_record*> matchable, counted;
    std::vector<bool> in_s;
    const std::size_t n = address_map.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && address_map[last].start == address_map[first].start) ++last;
        const std::size_t m = last - first - 1;
        if (m == 0) {
            first = last;
            continue;
        }
        candidates.clear();
        matchable.clear();
        counted.clear();
        in_s.assign(last - first, false);
        bool blocked = false;
        // Entries that are copies of another entry of the group, by the match
        // rule (as opposed to the void-typed symbols, removed for sharing the
        // address at all).
        std::vector<bool> copy(last - first, false);
        for (std::size_t x = first; x < last && !blocked; ++x) {
            Cofs_symbol_record* r = record_at_index(address_map[x].index);
            if (r == nullptr) continue;
            const char* t = text(r->name);
            if (is_never_removed(t)) continue;
            if (blocks_group(t)) {
                blocked = true;
                break;
            }
            if (r->flags & SYMREC_COUNTED) counted.push_back(r);
            if (!(r->flags & (SYMREC_CLASS5 | SYMREC_FUNCTION))) {
                if (r->flags & SYMREC_VOID_TYPE) in_s[x - first] = true;
                continue;
            }
            if (r->flags & (SYMREC_COUNTED | SYMREC_CLASS5_NO_SECTION)) continue;
            matchable.push_back(r);
            for (std::size_t y = first; y < last; ++y) {
                if (y == x || address_map[y].index == address_map[x].index) continue;
                const Cofs_symbol_record* o = record_at_index(address_map[y].index);
                if (o == nullptr || !records_match(*r, *o)) continue;
                if (!((o->flags & SYMREC_CLASS5) && y < x)) {
                    in_s[x - first] = true;
                    copy[x - first] = true;
                }
                break;
            }
        }
        for (auto b = counted.rbegin(); b != counted.rend(); ++b) {
            for (Cofs_symbol_record* a : matchable) {
                if (names_match_ignoring_numeric_suffix((*b)->name, a->name)) {
                    (*b)->section_number = a->section_number;
                    break;
                }
            }
        }
        std::size_t s_count = 0;
        for (bool in : in_s) s_count += in;
        if (s_count != 0 && s_count <= m && !blocked) {
            // A copy goes only when a record it copies stays; walking in
            // group order keeps the first of a set of mutual copies.
            for (std::size_t x = first; x < last; ++x) {
                const std::size_t i = x - first;
                if (!in_s[i] || !copy[i]) continue;
                const Cofs_symbol_record* r = record_at_index(address_map[x].index);
                bool survivor = false;
                for (std::size_t y = first; y < last && !survivor; ++y) {
                    if (y == x || in_s[y - first] || address_map[y].index == address_map[x].index) continue;
                    const Cofs_symbol_record* o = record_at_index(address_map[y].index);
                    survivor = o != nullptr && records_match(*r, *o);
                }
                if (!survivor) in_s[i] = false;
            }
            for (std::size_t x = first; x < last; ++x)
                if (in_s[x - first]) removals.insert(address_map[x].index);
        }
        first = last;
    }

    // Entries point into the bundles, which the rebuild below rearranges.
    address_map.clear();
    function_segments.clear();
    const std::uint64_t first_count = first_bundle.get_count();
    for (std::uint32_t g : removals) {
        if (g < first_count) {
            first_bundle.remove_record(g);
        } else {
            const std::uint64_t h = second_bundle.remove_record(g - first_count);
            extra_ranges.erase(h);
        }
    }
    first_bundle.rebuild_index();
    second_bundle.rebuild_index();
    // Every index holds record pointers or global indexes from before.
    drop_categories();
    name_index_dirty = 1;
    categories_dirty = 1;
    state = STATE_SORTED;
    address_map_dirty = 1;
}

}  // namespace ofs
