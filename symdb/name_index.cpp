#include "symdb/name_index.h"

#include "platform/log.h"
#include "symdb/symbol_manager.h"

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

}  // namespace

void Cofs_name_index::build() {
    if (!stale) return;
    try {
        const std::uint32_t total = owner.get_num_records();
        if (count != total || !entries) entries.reset(new Cofs_name_index_entry[total ? total : 1]);
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < total; ++i) {
            const Cofs_symbol_record* r = owner.record_at_index(i);
            if (r == nullptr || owner.is_filtered_out(*r)) continue;
            entries[n++] = {r->name, i};
        }
        count = n;
        std::stable_sort(entries.get(), entries.get() + n,
                         [](const Cofs_name_index_entry& a, const Cofs_name_index_entry& b) {
                             return name_index_less(a.name, b.name);
                         });
        stale = false;
    } catch (...) {
        release();
        OFS_LOG(owner.get_host() ? owner.get_host()->get_logger_context() : nullptr, 1u,
                "Internal error: could not build the name index");
    }
}

void Cofs_name_index::release() {
    entries.reset();
    count = 0;
    stale = true;
}

std::uint32_t Cofs_name_index::size() {
    build();
    return count;
}

std::uint32_t Cofs_name_index::symbol_index_at(std::uint32_t position) {
    build();
    return position < count ? entries[position].index : k_none;
}

const char* Cofs_name_index::name_at(std::uint32_t position) {
    build();
    return position < count ? entries[position].name : nullptr;
}

std::uint32_t Cofs_name_index::find(const char* name) {
    build();
    const char* wanted = text(name);
    const Cofs_name_index_entry* first = entries.get();
    const Cofs_name_index_entry* last = first + count;
    const Cofs_name_index_entry* it = std::lower_bound(
        first, last, wanted, [](const Cofs_name_index_entry& e, const char* n) { return name_index_less(e.name, n); });
    if (it == last || std::strcmp(text(it->name), wanted) != 0) return k_none;
    return static_cast<std::uint32_t>(it - first);
}

std::uint32_t Cofs_name_index::find_at_address(const char* name, std::uint64_t address) {
    build();
    if (name == nullptr || *name == '\0') return k_none;
    std::uint32_t position = find(name);
    if (position == k_none) return k_none;
    for (; position < count; ++position) {
        const Cofs_symbol_record* r = owner.record_at_index(entries[position].index);
        if (r == nullptr) return k_none;
        const Cofs_symbol_info_wrapper* info = owner.symbol_info_of(r->handle);
        if (info == nullptr || std::strcmp(text(info->name), name) != 0) return k_none;
        std::uint64_t at = ~std::uint64_t(0);
        if (!info->first_address(at)) at = ~std::uint64_t(0);
        if (at == address) return entries[position].index;
    }
    return k_none;
}

}  // namespace ofs
