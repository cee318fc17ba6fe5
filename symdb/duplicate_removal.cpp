// Duplicate removal at the end of a read with the optional enhancements on:
// records that describe a symbol a second time at the same address are
// dropped, both bundles are compacted and their handle indexes filled.
//
// Two guarantees hold whatever the group looks like: records with different
// names (and different mangled names, where both have one) are never taken
// for copies of each other, and of records that are copies of each other at
// least one stays.
#include "symdb/duplicate_removal.h"

#include "platform/boundary.h"
#include "symdb/symbol_manager.h"

#include <ofs/globals.h>
#include <ofs/listener.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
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

std::size_t duplicate_group_hash_threshold = 16;

namespace {

// The entries of one group of the address map, with what is needed to find
// the entries whose records can match a given one without comparing every
// pair: large groups (thousands of symbols at one address) hash their names.
class Group_matcher {
public:
    void reset(std::size_t n) {
        records.assign(n, nullptr);
        indexes.assign(n, 0);
        // Only a hashed group filled the tables; clearing them costs their
        // bucket arrays, so the many small groups leave them alone.
        if (hashed) {
            for (Lists* m : {&name_equal, &name_stripped, &plain_name_equal, &plain_name_stripped, &mangled_equal,
                             &mangled_stripped})
                Lists().swap(*m);
        }
        hashed = n >= duplicate_group_hash_threshold;
    }

    void set(std::size_t i, Cofs_symbol_record* r, std::uint32_t index) {
        records[i] = r;
        indexes[i] = index;
    }

    void index_names() {
        if (!hashed) return;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Cofs_symbol_record* r = records[i];
            if (r == nullptr) continue;
            const std::string_view name = text(r->name);
            add(name_equal, name, i);
            add_stripped(name_stripped, name, i);
            if (r->mangled_name == nullptr) {
                add(plain_name_equal, name, i);
                add_stripped(plain_name_stripped, name, i);
            } else {
                const std::string_view mangled = r->mangled_name;
                add(mangled_equal, mangled, i);
                add_stripped(mangled_stripped, mangled, i);
            }
        }
    }

    // The first entry y other than x (and not of x's record) whose record
    // matches x's and for which ok(y) holds; -1 when none.
    template <class Ok>
    std::ptrdiff_t first_match(std::size_t x, Ok ok) const {
        const Cofs_symbol_record* r = records[x];
        if (!hashed) {
            for (std::size_t y = 0; y < records.size(); ++y)
                if (usable(x, y) && Cofs_symbol_manager::records_match(*r, *records[y]) && ok(y))
                    return static_cast<std::ptrdiff_t>(y);
            return -1;
        }
        std::ptrdiff_t best = -1;
        auto scan = [&](const Lists& lists, std::string_view key) {
            auto it = lists.find(key);
            if (it == lists.end()) return;
            for (std::size_t y : it->second) {
                if (best >= 0 && static_cast<std::ptrdiff_t>(y) >= best) return;
                if (usable(x, y) && ok(y)) {
                    best = static_cast<std::ptrdiff_t>(y);
                    return;
                }
            }
        };
        const std::string_view name = text(r->name);
        if (r->mangled_name != nullptr) {
            const std::string_view mangled = r->mangled_name;
            scan(mangled_equal, mangled);
            scan(mangled_stripped, mangled);
            if (has_suffix(mangled)) scan(mangled_equal, strip(mangled));
            scan(plain_name_equal, name);
            scan(plain_name_stripped, name);
            if (has_suffix(name)) scan(plain_name_equal, strip(name));
        } else {
            scan(name_equal, name);
            scan(name_stripped, name);
            if (has_suffix(name)) scan(name_equal, strip(name));
        }
        return best;
    }

    // The first entry y whose name matches the given one by the name rule
    // alone and for which ok(y) holds; -1 when none.
    template <class Ok>
    std::ptrdiff_t first_name_match(const char* name_text, Ok ok) const {
        if (!hashed) {
            for (std::size_t y = 0; y < records.size(); ++y)
                if (records[y] != nullptr && ok(y) &&
                    Cofs_symbol_manager::names_match_ignoring_numeric_suffix(name_text, records[y]->name))
                    return static_cast<std::ptrdiff_t>(y);
            return -1;
        }
        std::ptrdiff_t best = -1;
        auto scan = [&](const Lists& lists, std::string_view key) {
            auto it = lists.find(key);
            if (it == lists.end()) return;
            for (std::size_t y : it->second) {
                if (best >= 0 && static_cast<std::ptrdiff_t>(y) >= best) return;
                if (ok(y)) {
                    best = static_cast<std::ptrdiff_t>(y);
                    return;
                }
            }
        };
        const std::string_view name = text(name_text);
        scan(name_equal, name);
        scan(name_stripped, name);
        if (has_suffix(name)) scan(name_equal, strip(name));
        return best;
    }

    Cofs_symbol_record* record(std::size_t i) const { return records[i]; }
    std::size_t size() const { return records.size(); }

private:
    using Lists = std::unordered_map<std::string_view, std::vector<std::size_t>>;

    // A numbered copy: the name, '.', and nothing but digits after it.
    static bool has_suffix(std::string_view s) {
        const std::size_t dot = s.rfind('.');
        if (dot == std::string_view::npos) return false;
        for (std::size_t i = dot + 1; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    }
    static std::string_view strip(std::string_view s) { return s.substr(0, s.rfind('.')); }

    static void add(Lists& lists, std::string_view key, std::size_t i) { lists[key].push_back(i); }
    static void add_stripped(Lists& lists, std::string_view key, std::size_t i) {
        if (has_suffix(key)) lists[strip(key)].push_back(i);
    }

    bool usable(std::size_t x, std::size_t y) const {
        return y != x && records[y] != nullptr && indexes[y] != indexes[x];
    }

    std::vector<Cofs_symbol_record*> records;
    std::vector<std::uint32_t> indexes;
    bool hashed = false;
    Lists name_equal, name_stripped;              // every entry
    Lists plain_name_equal, plain_name_stripped;  // entries without a mangled name
    Lists mangled_equal, mangled_stripped;        // entries with one
};

// What one group's decision works with, kept between groups so that the
// many small groups cost no allocation; removed is the answer.
struct Group_decision {
    std::vector<char> in_s;       // to be removed, until the last check
    std::vector<char> copy;       // a copy of another entry by the match rule
    std::vector<char> matchable;  // a candidate a counted symbol may take its section from
    std::vector<std::size_t> counted;
    std::vector<std::size_t> removed;  // group positions, in group order
};

// The entries of one group (the map's entries sharing a start, at least two)
// that go: copies of another entry of the group by the match rule, and
// void-typed data symbols, which go for sharing the address at all; unless a
// "$...$" name blocks the group or every entry would go. A copy goes only
// when a record it copies stays. A counted symbol takes the section of the
// first candidate of its name, whatever is decided.
void decide_group_removals(Group_matcher& group, Group_decision& d) {
    const std::size_t size = group.size();
    d.in_s.assign(size, 0);
    d.copy.assign(size, 0);
    d.matchable.assign(size, 0);
    d.counted.clear();
    d.removed.clear();
    bool blocked = false;
    for (std::size_t x = 0; x < size; ++x) {
        Cofs_symbol_record* r = group.record(x);
        if (r == nullptr) continue;
        const char* t = text(r->name);
        if (is_never_removed(t)) continue;
        if (blocks_group(t)) {
            blocked = true;
            break;
        }
        if (r->flags & SYMREC_COUNTED) d.counted.push_back(x);
        if (!(r->flags & (SYMREC_CLASS5 | SYMREC_FUNCTION))) {
            if (r->flags & SYMREC_VOID_TYPE) d.in_s[x] = 1;
            continue;
        }
        if (r->flags & (SYMREC_COUNTED | SYMREC_CLASS5_NO_SECTION)) continue;
        d.matchable[x] = 1;
        const std::ptrdiff_t y = group.first_match(x, [](std::size_t) { return true; });
        if (y < 0) continue;
        const Cofs_symbol_record* o = group.record(static_cast<std::size_t>(y));
        if (!((o->flags & SYMREC_CLASS5) && static_cast<std::size_t>(y) < x)) d.in_s[x] = d.copy[x] = 1;
    }
    for (auto b = d.counted.rbegin(); b != d.counted.rend(); ++b) {
        Cofs_symbol_record* counted_record = group.record(*b);
        const std::ptrdiff_t a =
            group.first_name_match(counted_record->name, [&](std::size_t y) { return d.matchable[y] != 0; });
        if (a >= 0) counted_record->section_number = group.record(static_cast<std::size_t>(a))->section_number;
    }
    std::size_t s_count = 0;
    for (char in : d.in_s) s_count += in != 0;
    if (s_count == 0 || s_count > size - 1 || blocked) return;
    // Walking in group order keeps the first of a set of mutual copies.
    for (std::size_t x = 0; x < size; ++x) {
        if (!d.in_s[x] || !d.copy[x]) continue;
        if (group.first_match(x, [&](std::size_t y) { return d.in_s[y] == 0; }) < 0) d.in_s[x] = 0;
    }
    for (std::size_t x = 0; x < size; ++x)
        if (d.in_s[x]) d.removed.push_back(x);
}

}  // namespace

void Cofs_symbol_manager::sort_and_remove_duplicates() {
    if (globals == nullptr || !globals->get_optional_enhancements()) return;
    if (Cofs_loading_status_listener* listener = globals->get_loading_status_listener())
        listener->report_status("sorting and removing duplicate symbols");

    state = STATE_SORTING;
    // Built as a whole, copies included, and read as built below.
    Cofs_address_map& map = address_map();
    map.mark_stale();
    map.build(false);

    std::vector<std::uint32_t> removals;
    Group_matcher group;
    Group_decision decision;
    const bool done = at_boundary(m_records.logger_context(), "duplicate search", [&] {
        // A map that could not be built stays empty here rather than being
        // built again without its copies.
        const std::size_t n = map.is_stale() ? 0 : map.size();
        for (std::size_t first = 0; first < n;) {
            std::size_t last = first + 1;
            while (last < n && map.entry(last)->start == map.entry(first)->start) ++last;
            const std::size_t size = last - first;
            if (size == 1) {
                first = last;
                continue;
            }
            group.reset(size);
            for (std::size_t i = 0; i < size; ++i)
                group.set(i, record_at_index(map.entry(first + i)->index), map.entry(first + i)->index);
            group.index_names();
            decide_group_removals(group, decision);
            for (std::size_t x : decision.removed) removals.push_back(map.entry(first + x)->index);
            first = last;
        }
    });
    if (!done) {
        // Out of memory while deciding: nothing is removed.
        removals.clear();
    }
    std::sort(removals.begin(), removals.end());
    removals.erase(std::unique(removals.begin(), removals.end()), removals.end());

    // Entries point into the bundles, which the rebuild below rearranges.
    map.release();
    const std::uint64_t first_count = m_records.first_bundle().get_count();
    for (std::uint32_t g : removals) {
        if (g < first_count) {
            m_records.first_bundle().remove_record(g);
        } else {
            const std::uint64_t h = m_records.second_bundle().remove_record(g - first_count);
            m_records.drop_extra_ranges(h);
        }
    }
    mark_sorted();
    // Every index holds record pointers or global indexes from before.
    categories().release();
    name_index().mark_stale();
}

}  // namespace ofs
