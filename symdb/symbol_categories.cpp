#include "symdb/symbol_categories.h"

#include "platform/boundary.h"
#include "symdb/text_sort.h"
#include "symdb/name_order.h"
#include "symdb/address_map.h"
#include "symdb/record_source.h"

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

const char* name_of(const Cofs_symbol_record* r) { return r->name; }
const char* mangled_name_of(const Cofs_symbol_record* r) { return r->mangled_name; }

}  // namespace

void Cofs_symbol_categories::clear_tables() {
    functions.clear();
    functions_by_mangled_name.clear();
    category_1.clear();
    category_2.clear();
    files.release();
}

void Cofs_symbol_categories::release() {
    clear_tables();
    stale = true;
}

void Cofs_symbol_categories::build() {
    if (!stale) return;
    const bool done = at_boundary(records.logger_context(), "symbol tables build", [&] {
        clear_tables();
        flagged_count = 0;
        flagged_cursor_position = k_none;
        flagged_cursor_ordinal = -1;
        // Two passes over the records, one to count and one to fill: tables
        // of their exact size leave behind none of the copies that growing
        // them would (at a million symbols, 8 MB of freed heap that stays
        // resident).
        const std::uint32_t total = records.size();
        auto each_record = [this, total](auto&& add) {
            for (std::uint32_t i = 0; i < total; ++i) {
                Cofs_symbol_record* r = records.record_at(i);
                if (r == nullptr || r->handle == 0 || records.is_filtered_out(*r)) continue;
                if (r->flags & SYMREC_FUNCTION) {
                    add(functions, r);
                    if (r->mangled_name) add(functions_by_mangled_name, r);
                } else if ((r->flags & SYMREC_CLASS1) && !(r->flags & SYMREC_VOID_TYPE)) {
                    add(category_1, r);
                } else if (!is_code_marker(text(r->name))) {
                    add(category_2, r);
                }
            }
        };
        std::size_t counts[4] = {};
        Cofs_record_table* const tables[4] = {&functions, &functions_by_mangled_name, &category_1, &category_2};
        each_record([&](Cofs_record_table& table, Cofs_symbol_record*) {
            ++counts[std::find(tables, tables + 4, &table) - tables];
        });
        for (int t = 0; t < 4; ++t) tables[t]->reserve(counts[t]);
        each_record([](Cofs_record_table& table, Cofs_symbol_record* r) { table.push_back(r); });
        for (const Cofs_symbol_record* r : functions)
            if (r->flags & SYMREC_PRIORITY) ++flagged_count;
        stale = false;
        // From the functions in record order: each file lists its functions
        // in that order.
        files.rebuild(functions);
        sort_by_folded_text(functions, name_of, category_compare);
        sort_by_folded_text(functions_by_mangled_name, mangled_name_of, mangled_name_compare);
        sort_by_folded_text(category_1, name_of, category_compare);
        sort_by_folded_text(category_2, name_of, category_compare);
    });
    if (!done) {
        clear_tables();
        flagged_count = 0;
        stale = true;
    }
}

const Cofs_record_table* Cofs_symbol_categories::table(std::uint32_t category) const {
    switch (category) {
    case FUNCTIONS: return &functions;
    case CATEGORY_1: return &category_1;
    case CATEGORY_2: return &category_2;
    default: return nullptr;
    }
}

std::uint32_t Cofs_symbol_categories::size(std::uint32_t category) {
    build();
    const Cofs_record_table* v = table(category);
    return v ? static_cast<std::uint32_t>(v->size()) : 0;
}

const Cofs_symbol_record* Cofs_symbol_categories::record_at(std::uint32_t category, std::int64_t i) {
    build();
    const Cofs_record_table* v = table(category);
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
    const Cofs_record_table* v = table(category);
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
    // With flagged functions at positions 2, 5 and 9, asking for 1 leaves the cursor at position
    // 5, ordinal 1. Asking for 2 then scans from 6 with ordinal 1 and stops at 9, while asking for
    // 0 scans from the start.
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
    const Cofs_record_table* table_of = table(category);
    if (table_of == nullptr) return;
    prefix = text(prefix);
    const std::size_t n = std::strlen(prefix);
    const Cofs_record_table& v = *table_of;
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
    const Cofs_record_table* v = table(category);
    if (out == nullptr || v == nullptr) return;
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint64_t at = std::uint64_t(first) + j;
        out[j] = at < v->size() ? text((*v)[static_cast<std::size_t>(at)]->name) : "";
    }
}

}  // namespace ofs
