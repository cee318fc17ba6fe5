#include "symdb/symbol_categories.h"

#include "platform/log.h"
#include "symdb/name_order.h"
#include "symdb/symbol_manager.h"

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

// What the sort of a category table orders: the first twelve bytes of the
// record's text folded as the case-insensitive order folds them (the key
// reads as a big-endian number, so keys order as those bytes do) and the
// record's position in the table before the sort, which orders records
// whose texts are equal in the full comparison as a stable sort would.
struct Sort_entry {
    std::uint64_t head;  // folded bytes 0 to 7, the first in the top byte
    std::uint32_t tail;  // folded bytes 8 to 11
    std::uint32_t position;
};
static_assert(sizeof(Sort_entry) == 16, "four entries a cache line");
constexpr unsigned k_key_bytes = 12;

unsigned key_byte(const Sort_entry& e, unsigned depth) {
    return depth < 8 ? static_cast<unsigned>(e.head >> (56 - 8 * depth)) & 0xFFu
                     : static_cast<unsigned>(e.tail >> (24 - 8 * (depth - 8))) & 0xFFu;
}

// Buckets this small are sorted by comparison.
constexpr std::size_t k_small_bucket = 48;

// An in-place most-significant-byte radix sort of the keys from byte depth
// on, every bucket in place; where keys run out (texts that agree in all
// twelve bytes, or end before them) and in small buckets the comparison
// `entry_less` orders.
template <typename EntryLess>
void radix_sort(Sort_entry* first, std::size_t n, unsigned depth, const EntryLess& entry_less) {
    for (;;) {
        if (n < k_small_bucket || depth == k_key_bytes) {
            std::sort(first, first + n, entry_less);
            return;
        }
        std::size_t count[256] = {};
        for (std::size_t i = 0; i < n; ++i) ++count[key_byte(first[i], depth)];
        if (count[key_byte(first[0], depth)] == n) {  // one bucket: the next byte
            ++depth;
            continue;
        }
        std::size_t next[256], end[256];
        std::size_t at = 0;
        for (unsigned b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        for (unsigned b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                Sort_entry moving = first[next[b]];
                for (unsigned to = key_byte(moving, depth); to != b; to = key_byte(moving, depth))
                    std::swap(moving, first[next[to]++]);
                first[next[b]++] = moving;
            }
        }
        // Bucket 0 holds texts that ended before this byte: their keys are
        // equal to the end.
        std::size_t from = 0;
        for (unsigned b = 0; b < 256; ++b) {
            if (count[b] > 1) {
                if (b == 0)
                    std::sort(first, first + count[0], entry_less);
                else
                    radix_sort(first + from, count[b], depth + 1, entry_less);
            }
            from += count[b];
        }
        return;
    }
}

// Sorts v in the order of compare (three-way), which orders the records by
// the case-insensitive order of the text key() gives first; records that
// compare equal keep their order, as in a stable sort. The keys decide
// wherever they differ, so the full comparison runs only between records
// whose texts share their first twelve folded bytes. Besides v it takes 16
// bytes a record, which also carry the records back in their new order.
template <typename Text, typename Compare>
void sort_by_folded_text(std::vector<Cofs_symbol_record*>& v, Text key, Compare compare) {
    if (v.size() < 2) return;
    std::vector<Sort_entry> entries(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Cofs_folded_key folded = folded_prefix_key(key(v[i]));
        entries[i] = Sort_entry{folded.first, static_cast<std::uint32_t>(folded.second >> 32),
                                static_cast<std::uint32_t>(i)};
    }
    const auto entry_less = [&v, &compare](const Sort_entry& a, const Sort_entry& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.tail != b.tail) return a.tail < b.tail;
        const int order = compare(v[a.position], v[b.position]);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    radix_sort(entries.data(), entries.size(), 0, entry_less);
    // The records in their new order go into the entries first (v still
    // holds every record at its old position), then back into v.
    static_assert(sizeof(std::uint64_t) >= sizeof(Cofs_symbol_record*), "a record's address fits a key");
    for (Sort_entry& e : entries) e.head = reinterpret_cast<std::uintptr_t>(v[e.position]);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = reinterpret_cast<Cofs_symbol_record*>(entries[i].head);
}

const char* name_of(const Cofs_symbol_record* r) { return r->name; }
const char* mangled_name_of(const Cofs_symbol_record* r) { return r->mangled_name; }

}  // namespace

void Cofs_symbol_categories::clear_tables() {
    functions.clear();
    functions_by_mangled_name.clear();
    category_1.clear();
    category_2.clear();
    owner.file_index().release();
}

void Cofs_symbol_categories::release() {
    clear_tables();
    stale = true;
}

void Cofs_symbol_categories::build() {
    if (!stale) return;
    try {
        clear_tables();
        flagged_count = 0;
        flagged_cursor_position = k_none;
        flagged_cursor_ordinal = -1;
        const std::uint32_t total = owner.get_num_records();
        for (std::uint32_t i = 0; i < total; ++i) {
            Cofs_symbol_record* r = owner.record_at_index(i);
            if (r == nullptr || r->handle == 0 || owner.is_filtered_out(*r)) continue;
            if (r->flags & SYMREC_FUNCTION) {
                functions.push_back(r);
                if (r->mangled_name) functions_by_mangled_name.push_back(r);
                if (r->flags & SYMREC_PRIORITY) ++flagged_count;
            } else if ((r->flags & SYMREC_CLASS1) && !(r->flags & SYMREC_VOID_TYPE)) {
                category_1.push_back(r);
            } else if (!is_code_marker(text(r->name))) {
                category_2.push_back(r);
            }
        }
        stale = false;
        // From the functions in record order: each file lists its functions
        // in that order.
        owner.file_index().rebuild(functions);
        sort_by_folded_text(functions, name_of, category_compare);
        sort_by_folded_text(functions_by_mangled_name, mangled_name_of, mangled_name_compare);
        sort_by_folded_text(category_1, name_of, category_compare);
        sort_by_folded_text(category_2, name_of, category_compare);
    } catch (...) {
        clear_tables();
        flagged_count = 0;
        stale = true;
        OFS_LOG(owner.get_host() ? owner.get_host()->get_logger_context() : nullptr, 1u,
                "Internal error: could not build the symbol tables");
    }
}

const std::vector<Cofs_symbol_record*>* Cofs_symbol_categories::table(std::uint32_t category) const {
    switch (category) {
    case FUNCTIONS: return &functions;
    case CATEGORY_1: return &category_1;
    case CATEGORY_2: return &category_2;
    default: return nullptr;
    }
}

std::uint32_t Cofs_symbol_categories::size(std::uint32_t category) {
    build();
    const std::vector<Cofs_symbol_record*>* v = table(category);
    return v ? static_cast<std::uint32_t>(v->size()) : 0;
}

const Cofs_symbol_record* Cofs_symbol_categories::record_at(std::uint32_t category, std::int64_t i) {
    build();
    const std::vector<Cofs_symbol_record*>* v = table(category);
    if (v == nullptr || i < 0 || static_cast<std::uint64_t>(i) >= v->size()) return nullptr;
    return (*v)[static_cast<std::size_t>(i)];
}

std::uint64_t Cofs_symbol_categories::handle_at(std::uint32_t category, std::int64_t i) {
    const Cofs_symbol_record* r = record_at(category, i);
    return r ? r->handle : 0;
}

std::uint32_t Cofs_symbol_categories::find(std::uint32_t category, const char* name, const char* mangled_name,
                                           std::uint64_t& handle) {
    if (name == nullptr || *name == '\0') return k_none;
    build();
    const std::vector<Cofs_symbol_record*>* v = table(category);
    if (v == nullptr) return k_none;
    auto it = std::lower_bound(v->begin(), v->end(), name, [](const Cofs_symbol_record* r, const char* n) {
        return compare_ci_then_exact(r->name, n) < 0;
    });
    for (; it != v->end(); ++it) {
        if (std::strcmp(text((*it)->name), name) != 0) return k_none;
        if (mangled_name == nullptr || std::strcmp(text((*it)->mangled_name), mangled_name) == 0) {
            handle = (*it)->handle;
            return static_cast<std::uint32_t>(it - v->begin());
        }
    }
    return k_none;
}

std::uint64_t Cofs_symbol_categories::find_by_mangled_name(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    build();
    const auto& v = functions_by_mangled_name;
    auto it = std::lower_bound(v.begin(), v.end(), name, [](const Cofs_symbol_record* r, const char* n) {
        return compare_ci_then_exact(r->mangled_name, n) < 0;
    });
    return it != v.end() && std::strcmp(text((*it)->mangled_name), name) == 0 ? (*it)->handle : 0;
}

std::uint32_t Cofs_symbol_categories::num_flagged() {
    build();
    return flagged_count;
}

std::uint64_t Cofs_symbol_categories::flagged(int i) {
    if (i < 0 || static_cast<std::uint32_t>(i) >= flagged_count) return 0;
    const auto& v = functions;
    if (i == flagged_cursor_ordinal && flagged_cursor_position < v.size()) return v[flagged_cursor_position]->handle;
    // Go on from the cursor when asked for a later one, else start over.
    std::size_t position = 0;
    std::int32_t ordinal = -1;
    if (i > flagged_cursor_ordinal && flagged_cursor_ordinal >= 0 && flagged_cursor_position < v.size()) {
        position = flagged_cursor_position + 1;
        ordinal = flagged_cursor_ordinal;
    }
    for (; position < v.size(); ++position) {
        if ((v[position]->flags & SYMREC_PRIORITY) == 0) continue;
        if (++ordinal == i) {
            flagged_cursor_ordinal = ordinal;
            flagged_cursor_position = static_cast<std::uint32_t>(position);
            return v[position]->handle;
        }
    }
    return 0;
}

void Cofs_symbol_categories::prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                                          std::uint32_t& count) const {
    const std::vector<Cofs_symbol_record*>* table_of = table(category);
    if (table_of == nullptr) return;
    prefix = text(prefix);
    const std::size_t n = std::strlen(prefix);
    const std::vector<Cofs_symbol_record*>& v = *table_of;
    auto lo = std::lower_bound(v.begin(), v.end(), prefix, [n](const Cofs_symbol_record* r, const char* p) {
        return ofs_strnicmp(r->name, p, n) < 0;
    });
    auto hi = std::upper_bound(lo, v.end(), prefix, [n](const char* p, const Cofs_symbol_record* r) {
        return ofs_strnicmp(p, r->name, n) < 0;
    });
    first = static_cast<std::uint32_t>(lo - v.begin());
    count = static_cast<std::uint32_t>(hi - lo);
}

void Cofs_symbol_categories::names(std::uint32_t category, std::uint32_t first, std::uint32_t count,
                                   const char** out) const {
    const std::vector<Cofs_symbol_record*>* v = table(category);
    if (out == nullptr || v == nullptr) return;
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint64_t at = std::uint64_t(first) + j;
        out[j] = at < v->size() ? text((*v)[static_cast<std::size_t>(at)]->name) : "";
    }
}

}  // namespace ofs
