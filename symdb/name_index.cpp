// The name index (every record by name bytes), the category vectors (the
// records split by kind, each sorted case-insensitively) and the file index
// (the functions of each source file, with the files sorted by base name).
#include "symdb/name_index.h"

#include "platform/log.h"
#include "symdb/symbol_manager.h"

#include <ofs/file_info.h>
#include <ofs/file_range_listener.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include <algorithm>
#include <exception>
#include <cstring>
#include <unordered_map>

namespace ofs {

namespace {

constexpr std::uint32_t k_none = 0xFFFFFFFFu;

const char* text(const char* s) { return s ? s : ""; }

int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool is_code_marker(const char* name) {
    return starts_with(name, "$CODE") || starts_with(name, "$SW") || std::strcmp(name, "$ASM$") == 0;
}

}  // namespace

Cofs_file_range_listener::Cofs_file_range_listener() = default;
Cofs_file_range_listener::Cofs_file_range_listener(const Cofs_file_range_listener&) = default;
Cofs_file_range_listener& Cofs_file_range_listener::operator=(const Cofs_file_range_listener&) { return *this; }

int ofs_strnicmp(const char* a, const char* b, std::size_t n) {
    a = text(a);
    b = text(b);
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = lower(static_cast<unsigned char>(a[i]));
        const int cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int ofs_stricmp(const char* a, const char* b) { return ofs_strnicmp(a, b, static_cast<std::size_t>(-1)); }

int compare_ci_then_exact(const char* a, const char* b) {
    const int ci = ofs_stricmp(a, b);
    return ci != 0 ? ci : std::strcmp(text(a), text(b));
}

bool name_index_less(const char* a, const char* b) { return std::strcmp(text(a), text(b)) < 0; }

bool category_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b) {
    const int names = compare_ci_then_exact(a->name, b->name);
    if (names != 0) return names < 0;
    return compare_ci_then_exact(a->mangled_name, b->mangled_name) < 0;
}

bool mangled_name_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b) {
    return compare_ci_then_exact(a->mangled_name, b->mangled_name) < 0;
}

const char* file_base_name(const char* path) {
    path = text(path);
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

const char* file_base_name(const Cofs_file_key& key) { return file_base_name(key.file.c_str()); }

bool file_entry_less(const Cofs_file_key& a, const Cofs_file_key& b) {
    int c = compare_ci_then_exact(file_base_name(a), file_base_name(b));
    if (c == 0) c = compare_ci_then_exact(a.file.c_str(), b.file.c_str());
    if (c == 0) c = compare_ci_then_exact(a.directory.c_str(), b.directory.c_str());
    return c < 0;
}

// ---- name index ------------------------------------------------------------

bool Cofs_symbol_manager::is_filtered_out(const Cofs_symbol_record& r) {
    if (excluded_section_count == 0 || !section_number_passes(r.section_number)) return false;
    Cofs_section_info* section = section_of_number(r.section_number);
    return section != nullptr && section->is_excluded();
}

void Cofs_symbol_manager::build_name_index() {
    if (!name_index_dirty) return;
    try {
        const std::uint32_t total = get_num_records();
        if (name_index_count != total || !name_index) {
            name_index.reset(new Cofs_name_index_entry[total ? total : 1]);
        }
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < total; ++i) {
            const Cofs_symbol_record* r = record_at_index(i);
            if (r == nullptr || is_filtered_out(*r)) continue;
            name_index[n++] = {r->name, i};
        }
        name_index_count = n;
        std::stable_sort(name_index.get(), name_index.get() + n,
                         [](const Cofs_name_index_entry& a, const Cofs_name_index_entry& b) {
                             return name_index_less(a.name, b.name);
                         });
        name_index_dirty = 0;
    } catch (...) {
        name_index.reset();
        name_index_count = 0;
        name_index_dirty = 1;
        OFS_LOG(get_host() ? get_host()->get_logger_context() : nullptr, 1u,
                "Internal error: could not build the name index");
    }
}

std::uint64_t Cofs_symbol_manager::handle_at_name_slot(std::uint32_t i) {
    const std::uint32_t total = get_num_records();
    std::uint32_t index = i;
    if (excluded_section_count != 0) {
        // Built first: a stale index (from before a duplicate removal) could
        // name positions that no longer exist.
        build_name_index();
        if (i >= name_index_count) return 0;
        index = name_index[i].index;
    }
    if (index >= total) return 0;
    const Cofs_symbol_record* r = record_at_index(index);
    return r ? r->handle : 0;
}

std::uint32_t Cofs_symbol_manager::find_name_index_at_address(const char* name, std::uint64_t address) {
    build_name_index();
    if (name == nullptr || *name == '\0') return k_none;
    const Cofs_name_index_entry* first = name_index.get();
    const Cofs_name_index_entry* last = first + name_index_count;
    const Cofs_name_index_entry* it = std::lower_bound(
        first, last, name, [](const Cofs_name_index_entry& e, const char* n) { return name_index_less(e.name, n); });
    if (it == last || std::strcmp(text(it->name), name) != 0) return k_none;
    for (; it != last; ++it) {
        const Cofs_symbol_record* r = record_at_index(it->index);
        if (r == nullptr) return k_none;
        const Cofs_symbol_info_wrapper* info = symbol_info_of(r->handle);
        if (info == nullptr || std::strcmp(text(info->name), name) != 0) return k_none;
        std::uint64_t at = ~std::uint64_t(0);
        if (!info->first_address(at)) at = ~std::uint64_t(0);
        if (at == address) return it->index;
    }
    return k_none;
}

// ---- categories ------------------------------------------------------------

void Cofs_symbol_manager::drop_categories() {
    functions.clear();
    functions_by_mangled_name.clear();
    category_1.clear();
    category_2.clear();
    file_index_by_base_name.clear();
    file_index.clear();
}

void Cofs_symbol_manager::build_categories() {
    if (!categories_dirty) return;
    try {
        drop_categories();
        flagged_function_count = 0;
        flagged_cursor_position = k_none;
        flagged_cursor_ordinal = -1;
        const std::uint32_t total = get_num_records();
        for (std::uint32_t i = 0; i < total; ++i) {
            Cofs_symbol_record* r = record_at_index(i);
            if (r == nullptr || r->handle == 0 || is_filtered_out(*r)) continue;
            if (r->flags & SYMREC_FUNCTION) {
                functions.push_back(r);
                if (r->mangled_name) functions_by_mangled_name.push_back(r);
                if (r->flags & SYMREC_PRIORITY) ++flagged_function_count;
            } else if ((r->flags & SYMREC_CLASS1) && !(r->flags & SYMREC_VOID_TYPE)) {
                category_1.push_back(r);
            } else if (!is_code_marker(text(r->name))) {
                category_2.push_back(r);
            }
        }
        categories_dirty = 0;
        build_file_index();
        std::stable_sort(functions.begin(), functions.end(), category_less);
        std::stable_sort(functions_by_mangled_name.begin(), functions_by_mangled_name.end(), mangled_name_less);
        std::stable_sort(category_1.begin(), category_1.end(), category_less);
        std::stable_sort(category_2.begin(), category_2.end(), category_less);
    } catch (...) {
        drop_categories();
        flagged_function_count = 0;
        categories_dirty = 1;
        OFS_LOG(get_host() ? get_host()->get_logger_context() : nullptr, 1u,
                "Internal error: could not build the symbol tables");
    }
}

const std::vector<Cofs_symbol_record*>* Cofs_symbol_manager::category_vector(std::uint32_t category) const {
    switch (category) {
    case 0: return &functions;
    case 1: return &category_1;
    case 2: return &category_2;
    default: return nullptr;
    }
}

std::uint32_t Cofs_symbol_manager::find_by_name_in_category(const std::vector<Cofs_symbol_record*>& vector,
                                                            const char* name, const char* mangled_name,
                                                            std::uint64_t& handle) {
    if (name == nullptr || *name == '\0') return k_none;
    build_categories();
    auto it = std::lower_bound(vector.begin(), vector.end(), name, [](const Cofs_symbol_record* r, const char* n) {
        return compare_ci_then_exact(r->name, n) < 0;
    });
    for (; it != vector.end(); ++it) {
        if (std::strcmp(text((*it)->name), name) != 0) return k_none;
        if (mangled_name == nullptr || std::strcmp(text((*it)->mangled_name), mangled_name) == 0) {
            handle = (*it)->handle;
            return static_cast<std::uint32_t>(it - vector.begin());
        }
    }
    return k_none;
}

void Cofs_symbol_manager::find_prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                                            std::uint32_t& count) {
    prefix = text(prefix);
    const std::size_t n = std::strlen(prefix);
    if (category <= 2) {
        const std::vector<Cofs_symbol_record*>& v = *category_vector(category);
        auto lo = std::lower_bound(v.begin(), v.end(), prefix, [n](const Cofs_symbol_record* r, const char* p) {
            return ofs_strnicmp(r->name, p, n) < 0;
        });
        auto hi = std::upper_bound(lo, v.end(), prefix, [n](const char* p, const Cofs_symbol_record* r) {
            return ofs_strnicmp(p, r->name, n) < 0;
        });
        first = static_cast<std::uint32_t>(lo - v.begin());
        count = static_cast<std::uint32_t>(hi - lo);
    } else if (category == 3) {
        const auto& v = file_index_by_base_name;
        auto lo = std::lower_bound(v.begin(), v.end(), prefix, [n](const file_index_entry* e, const char* p) {
            return ofs_strnicmp(file_base_name(e->first), p, n) < 0;
        });
        auto hi = std::upper_bound(lo, v.end(), prefix, [n](const char* p, const file_index_entry* e) {
            return ofs_strnicmp(p, file_base_name(e->first), n) < 0;
        });
        first = static_cast<std::uint32_t>(lo - v.begin());
        count = static_cast<std::uint32_t>(hi - lo);
    }
}

void Cofs_symbol_manager::get_names_of_range(const std::vector<Cofs_symbol_record*>& vector, std::uint32_t first,
                                             std::uint32_t count, const char** out) {
    if (out == nullptr) return;
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint64_t at = std::uint64_t(first) + j;
        out[j] = at < vector.size() ? text(vector[static_cast<std::size_t>(at)]->name) : "";
    }
}

// ---- file index ------------------------------------------------------------

void Cofs_symbol_manager::add_file_index_entry(const Cofs_file_key& key, std::uint64_t handle) {
    if (key.file.is_null() && key.directory.is_null()) return;
    file_index[key].push_back(handle);
}

void Cofs_symbol_manager::add_file_index_entries(const std::vector<Cofs_file_key>& keys, std::uint64_t handle) {
    for (const Cofs_file_key& key : keys) add_file_index_entry(key, handle);
}

void Cofs_symbol_manager::build_file_index() {
    Cofs_target_reader_interface* reader = get_host() ? get_host()->get_reader() : nullptr;
    // The reader is asked for a file table's whole key list once per build.
    std::unordered_map<std::uint32_t, std::vector<Cofs_file_key>> tables;
    const Cofs_function_record missing;
    for (const Cofs_symbol_record* r : functions) {
        const std::uint64_t h = r->handle;
        // A function without a record of its own reads as a new record.
        auto found_record = function_records.find(h);
        Cofs_function_record local = missing;
        Cofs_function_record& rec = found_record != function_records.end() ? found_record->second : local;
        Cofs_file_key key;
        if (reader != nullptr && rec.file_table_index != k_none &&
            reader->get_extra_file_key(rec.file_table_index, 0, &rec.file_table_value, &key)) {
            auto found = tables.find(rec.file_table_index);
            if (found == tables.end()) {
                std::vector<Cofs_file_key>& list = tables[rec.file_table_index];
                std::uint32_t k = 0;
                do {
                    if (key.listed) {
                        list.push_back(key);
                        add_file_index_entry(key, h);
                    }
                    if (++k == k_none) break;
                } while (reader->get_extra_file_key(rec.file_table_index, k, &rec.file_table_value, &key));
            } else {
                add_file_index_entries(found->second, h);
            }
        } else if (rec.own_file.unset == 0) {
            add_file_index_entry(rec.own_file, h);
        }
    }
    file_index_by_base_name.clear();
    file_index_by_base_name.reserve(file_index.size());
    for (auto& entry : file_index) file_index_by_base_name.push_back(&entry);
    std::sort(file_index_by_base_name.begin(), file_index_by_base_name.end(),
              [](const file_index_entry* a, const file_index_entry* b) { return file_entry_less(a->first, b->first); });
}

void Cofs_symbol_manager::find_file_range(const char* path, std::uint32_t& first, std::uint32_t& end) {
    const char* b = file_base_name(path);
    const std::size_t n = std::strlen(b);
    const auto& v = file_index_by_base_name;
    auto lo = std::lower_bound(v.begin(), v.end(), b, [n](const file_index_entry* e, const char* p) {
        return ofs_strnicmp(file_base_name(e->first), p, n) < 0;
    });
    auto hi = std::upper_bound(lo, v.end(), b, [n](const char* p, const file_index_entry* e) {
        return ofs_strnicmp(p, file_base_name(e->first), n) < 0;
    });
    first = static_cast<std::uint32_t>(lo - v.begin());
    end = static_cast<std::uint32_t>(hi - v.begin());
}

bool Cofs_symbol_manager::enumerate_file_ranges(std::int32_t i, IFileInfo& info, Cofs_file_range_listener& listener) {
    build_categories();
    if (i < 0 || static_cast<std::size_t>(i) >= file_index_by_base_name.size()) return false;
    file_index_entry& e = *file_index_by_base_name[static_cast<std::size_t>(i)];
    Cofs_target_reader_interface* reader = get_host() ? get_host()->get_reader() : nullptr;
    listener.begin_ranges();
    std::vector<std::uint64_t>& handles = e.second;
    for (std::size_t k = 0; k < handles.size();) {
        const std::uint64_t h = handles[k];
        if (!select_symbol_info(h)) {
            handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        std::uint64_t bias = 0;
        if (apply_section_delta) {
            const std::uint32_t s = symbol_info_of(h)->section_number;
            const std::uint32_t top = info.has_no_load_sections() ? 65533u : 65279u;
            if (s >= 1 && s <= top) {
                if (Cofs_section_info* section = info.get_section(s - 1)) bias = section->get_run_address_delta();
            }
        }
        std::uint32_t index = 0, a = 0, b = 0;
        std::uint64_t start = 0, end = 0;
        const char* file = e.first.file.c_str();
        const char* directory = e.first.directory.c_str();
        bool more = reader != nullptr && reader->get_next_file_range(h, &file, &directory, &index, &a, &start, &end, &b);
        if (!more) {
            handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        while (more) {
            listener.report_range(a, b, start + bias, end + bias);
            if (++index == k_none) break;
            file = e.first.file.c_str();
            directory = e.first.directory.c_str();
            more = reader->get_next_file_range(h, &file, &directory, &index, &a, &start, &end, &b);
        }
        ++k;
    }
    listener.end_ranges();
    return true;
}

}  // namespace ofs
