/*
 * Keeps the names of the records that pass the section filter sorted by bytes, beside their global
 * symbol indexes, and answers queries from that order. Each query calls build() first, which
 * returns at once unless the index is stale; a build collects, sorts and clears the stale flag
 * last. The names are pointers borrowed from the records, so their texts must outlive the entries.
 */
#include "symdb/name_index.h"

#include "platform/boundary.h"
#include "symdb/record_source.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/text_sort.h"

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

}  // namespace

void Cofs_name_index::build() {
    if (!stale) return;
    const bool done = at_boundary(records.logger_context(), "name index build", [&] {
        const std::uint32_t total = records.size();
        // count is the number of entries kept, which never exceeds the room in the arrays, so a
        // count equal to total proves they are large enough. With 10 records and 3 filtered out,
        // count is 7 and the next build over 10 allocates again.
        if (count != total || !names) {
            names.reset();
            indexes.reset();
            names.reset(new const char*[total ? total : 1]);
            indexes.reset(new std::uint32_t[total ? total : 1]);
        }
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < total; ++i) {
            const Cofs_symbol_record* r = records.record_at(i);
            if (r == nullptr || records.is_filtered_out(*r)) continue;
            names[n] = r->name;
            indexes[n++] = i;
        }
        count = n;
        if (n > 1) {
            const ofs_platform::bulk_array<Cofs_text_sort_entry> order(n);
            const char* const* by_position = names.get();
            sort_by_text(
                order.get(), n, Text_letters::exact, [by_position](std::uint32_t p) { return by_position[p]; },
                [by_position](std::uint32_t a, std::uint32_t b) {
                    return std::strcmp(text(by_position[a]), text(by_position[b]));
                });
            // Both arrays still hold every entry at its old position: the
            // entries in their new order go into the sort's elements first.
            static_assert(sizeof(std::uint64_t) >= sizeof(const char*), "a text's address fits a key");
            // With names {b, a} the sorted positions are 1, 0. Writing a to names[0] at once would
            // lose b before position 0 is read, so head and tail carry the values while position
            // stays intact.
            for (std::uint32_t i = 0; i < n; ++i) {
                Cofs_text_sort_entry& e = order[i];
                e.head = reinterpret_cast<std::uintptr_t>(names[e.position]);
                e.tail = indexes[e.position];
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                names[i] = reinterpret_cast<const char*>(order[i].head);
                indexes[i] = order[i].tail;
            }
        }
        stale = false;
    });
    // A build that stops midway may leave half-filled arrays. Dropping them sets count to 0 and
    // keeps the index stale, so this query finds nothing and the next one builds again.
    if (!done) {
        release();
    }
}

void Cofs_name_index::release() {
    names.reset();
    indexes.reset();
    count = 0;
    stale = true;
}

std::uint32_t Cofs_name_index::size() {
    build();
    return count;
}

std::uint32_t Cofs_name_index::symbol_index_at(std::uint32_t position) {
    build();
    return position < count ? indexes[position] : k_none;
}

const char* Cofs_name_index::name_at(std::uint32_t position) {
    build();
    return position < count ? names[position] : nullptr;
}

std::uint32_t Cofs_name_index::find(const char* name) {
    build();
    const char* wanted = text(name);
    const char* const* first = names.get();
    const char* const* last = first + count;
    const char* const* it =
        std::lower_bound(first, last, wanted, [](const char* e, const char* n) { return name_index_less(e, n); });
    if (it == last || std::strcmp(text(*it), wanted) != 0) return k_none;
    return static_cast<std::uint32_t>(it - first);
}

std::uint32_t Cofs_name_index::find_at_address(const char* name, std::uint64_t address) {
    build();
    if (name == nullptr || *name == '\0') return k_none;
    std::uint32_t position = find(name);
    if (position == k_none) return k_none;
    // Equal names are adjacent, so the scan starts at the first match and ends at the first symbol
    // of another name.
    for (; position < count; ++position) {
        const Cofs_symbol_record* r = records.record_at(indexes[position]);
        if (r == nullptr) return k_none;
        const Cofs_symbol_info_wrapper* info = records.symbol_info().symbol_info_of(r->handle);
        if (info == nullptr || std::strcmp(text(info->name), name) != 0) return k_none;
        // A symbol without a first address counts as all ones, whatever the call left in at.
        std::uint64_t at = ~std::uint64_t(0);
        if (!info->first_address(at)) at = ~std::uint64_t(0);
        if (at == address) return indexes[position];
    }
    return k_none;
}

}  // namespace ofs
