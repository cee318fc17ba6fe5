#include "symdb/file_index.h"

#include "symdb/name_order.h"
#include "symdb/record_source.h"
#include "symdb/symbol_categories.h"
#include "symdb/symbol_info_wrapper.h"

#include <ofs/file_range_listener.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace ofs {

namespace {

constexpr std::uint32_t k_none = 0xFFFFFFFFu;

const char kEmptyText[] = "";

// Keys are compared by address, so null strings need one fixed address; the literal in text need
// not share it.
const char* key_text(const Cofs_string& s) { return s.c_str() ? s.c_str() : kEmptyText; }

const char* text(const char* s) { return s ? s : ""; }

}  // namespace

bool Cofs_file_key_less::operator()(const Cofs_file_key& a, const Cofs_file_key& b) const {
    const char* af = key_text(a.file);
    const char* bf = key_text(b.file);
    if (af != bf) return std::less<const char*>()(af, bf);
    return std::less<const char*>()(key_text(a.directory), key_text(b.directory));
}

void Cofs_file_index::add(const Cofs_file_key& key, std::uint64_t handle) {
    // A key with just one part null is still kept.
    if (key.file.is_null() && key.directory.is_null()) return;
    files[key].push_back(handle);
}

void Cofs_file_index::add_all(const std::vector<Cofs_file_key>& keys, std::uint64_t handle) {
    for (const Cofs_file_key& key : keys) add(key, handle);
}

void Cofs_file_index::release() {
    // The pointers go first, as they point into files.
    by_base_name.clear();
    files.clear();
}

void Cofs_file_index::rebuild(const Cofs_record_table& functions) {
    Cofs_target_reader_interface* reader = records.reader();
    // The reader is asked for a file table's whole key list once per build.
    std::unordered_map<std::uint32_t, std::vector<Cofs_file_key>> tables;
    const Cofs_function_record missing;
    for (const Cofs_symbol_record* r : functions) {
        const std::uint64_t h = r->handle;
        // A function without a record of its own reads as a new record.
        Cofs_function_record* found_record = records.function_record(h);
        Cofs_function_record local = missing;
        Cofs_function_record& rec = found_record != nullptr ? *found_record : local;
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
                        add(key, h);
                    }
                    if (++k == k_none) break;
                } while (reader->get_extra_file_key(rec.file_table_index, k, &rec.file_table_value, &key));
            } else {
                add_all(found->second, h);
            }
        } else if (rec.own_file.unset == 0) {
            add(rec.own_file, h);
        }
    }
    by_base_name.clear();
    by_base_name.reserve(files.size());
    for (auto& entry : files) by_base_name.push_back(&entry);
    std::sort(by_base_name.begin(), by_base_name.end(), [](const Files::value_type* a, const Files::value_type* b) {
        return file_entry_less(a->first, b->first);
    });
}

Cofs_file_index::Files::value_type* Cofs_file_index::entry(std::int64_t i) {
    tables.build();
    if (i < 0 || static_cast<std::uint64_t>(i) >= by_base_name.size()) return nullptr;
    return by_base_name[static_cast<std::size_t>(i)];
}

std::uint32_t Cofs_file_index::size() {
    tables.build();
    return static_cast<std::uint32_t>(by_base_name.size());
}

const Cofs_file_key* Cofs_file_index::file_at(std::int64_t i) {
    Files::value_type* e = entry(i);
    return e ? &e->first : nullptr;
}

const std::vector<std::uint64_t>* Cofs_file_index::functions_of(std::int64_t i) {
    Files::value_type* e = entry(i);
    return e ? &e->second : nullptr;
}

int Cofs_file_index::find(const Cofs_string& file, const Cofs_string& directory) {
    tables.build();
    for (std::size_t i = 0; i < by_base_name.size() && i <= 0x7FFFFFFFu; ++i)
        if (by_base_name[i]->first.file == file && by_base_name[i]->first.directory == directory)
            return static_cast<int>(i);
    return -1;
}

namespace {

template <typename Entries>
void base_name_range(const Entries& v, const char* prefix, std::uint32_t& first, std::uint32_t& end) {
    const std::size_t n = std::strlen(prefix);
    using Entry = typename Entries::value_type;
    auto lo = std::lower_bound(v.begin(), v.end(), prefix, [n](Entry e, const char* p) {
        return ofs_strnicmp(file_base_name(e->first), p, n) < 0;
    });
    auto hi = std::upper_bound(
        lo, v.end(), prefix, [n](const char* p, Entry e) { return ofs_strnicmp(p, file_base_name(e->first), n) < 0; });
    first = static_cast<std::uint32_t>(lo - v.begin());
    end = static_cast<std::uint32_t>(hi - v.begin());
}

}  // namespace

void Cofs_file_index::find_range(const char* path, std::uint32_t& first, std::uint32_t& end) const {
    base_name_range(by_base_name, file_base_name(path), first, end);
}

void Cofs_file_index::prefix_range(const char* prefix, std::uint32_t& first, std::uint32_t& count) const {
    std::uint32_t end = 0;
    base_name_range(by_base_name, text(prefix), first, end);
    count = end - first;
}

void Cofs_file_index::names(std::uint32_t kind, std::uint32_t first, std::uint32_t count, const char** out) const {
    if (out == nullptr || kind < 3 || kind > 5) return;
    for (std::uint32_t j = 0; j < count; ++j) {
        // Added in 64 bits: first 0xFFFFFFFF and j 1 give 0x100000000, past the end, where 32 bits
        // would wrap to entry 0.
        const std::uint64_t at = std::uint64_t(first) + j;
        if (at >= by_base_name.size()) {
            out[j] = "";
            continue;
        }
        const Cofs_file_key& key = by_base_name[static_cast<std::size_t>(at)]->first;
        out[j] = kind == 3 ? file_base_name(key) : kind == 4 ? text(key.file.c_str()) : text(key.directory.c_str());
    }
}

bool Cofs_file_index::enumerate_ranges(std::int32_t i, Cofs_file_range_listener& listener) {
    Files::value_type* found = entry(i);
    if (found == nullptr) return false;
    Files::value_type& e = *found;
    Cofs_target_reader_interface* reader = records.reader();
    Cofs_symbol_info_source& symbols = records.symbol_info();
    listener.begin_ranges();
    std::vector<std::uint64_t>& handles = e.second;
    for (std::size_t k = 0; k < handles.size();) {
        const std::uint64_t h = handles[k];
        if (!symbols.select_symbol_info(h)) {
            handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        const std::uint64_t bias =
            records.apply_section_delta() ? records.section_delta(symbols.symbol_info_of(h)->section_number) : 0;
        std::uint32_t index = 0, a = 0, b = 0;
        std::uint64_t start = 0, end = 0;
        const char* file = e.first.file.c_str();
        const char* directory = e.first.directory.c_str();
        bool more =
            reader != nullptr && reader->get_next_file_range(h, &file, &directory, &index, &a, &start, &end, &b);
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
