#include "symdb/symbol_manager.h"

#include <unordered_set>

#include <ofs/contract_numbers.h>
#include <ofs/file_info.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include "platform/boundary.h"
#include "symdb/func_info.h"

namespace ofs {

namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

}  // namespace

Cofs_symbol_manager::Cofs_symbol_manager(std::unique_ptr<IHost> host, Cofs_globals* globals)
    : globals(globals), host(std::move(host)) {
    construct();
}

void Cofs_symbol_manager::construct() {
    state = STATE_LOADING;
    current = nullptr;
    cache_kind = -1;
    set_symbol_info_cache_kind(OFS_SYMBOL_INFO_CACHE_MULTI);
}

Cofs_symbol_manager::~Cofs_symbol_manager() {
    m_address_map.release();
    m_name_index.release();
    current = nullptr;
    // The frame locations came from the file info's factory and go back to
    // it, so the file info and its location pool must still exist here. They
    // leave the map first, so that nothing here counts as their owner while
    // the file info takes them back.
    std::map<std::uint64_t, Cofs_location*> locations;
    locations.swap(frame_locations);
    frame_location_uses.clear();
    // Without a host there is no factory to take them back: they are the
    // manager's own then.
    for (auto& entry : locations) {
        if (entry.second && host)
            host->release_location(entry.second);
        else
            delete entry.second;
    }
    cache.reset();
}

void Cofs_symbol_manager::set_symbol_info_cache_kind(std::int32_t kind) {
    current = nullptr;
    std::shared_ptr<ISymbolInfoCache> next;
    if (kind == OFS_SYMBOL_INFO_CACHE_MULTI)
        next = std::make_shared<Cofs_symbol_info_cache_multi>();
    else
        next = std::make_shared<Cofs_symbol_info_cache_single>();
    next->set_location_sink(&location_sink);
    cache = next;  // the previous cache deletes its wrappers
    cache_kind = kind;
}

void Cofs_symbol_manager_host::recycle_location(Cofs_location* location) { delete location; }

void Cofs_symbol_manager::Location_sink::take_back(Cofs_location* location) {
    if (owner.is_frame_location(location)) {
        // Shared with a frame location, which a reused object would
        // silently change: deleted, as a wrapper always did.
        delete location;
        return;
    }
    if (owner.host)
        owner.host->recycle_location(location);
    else
        delete location;
}

void Cofs_symbol_manager::clear_symbol_info() {
    current = nullptr;
    cache->clear();
}

Cofs_symbol_info_wrapper* Cofs_symbol_manager::store_symbol_info(const Cofs_symbol_description& description,
                                                                 const Cofs_symbol_location_range& first) {
    Cofs_symbol_description copy = description;
    std::uint64_t bias = 0;
    if (state == STATE_SORTED) {
        const Cofs_symbol_record* record = find_record(copy.handle);
        if (record && m_records.section_number_passes(record->section_number))
            copy.section_number = record->section_number;
        bias = m_records.section_delta(copy.section_number);
    }
    note_function_info_write(copy.handle);
    cache->fill(copy, first, bias);
    Cofs_symbol_info_wrapper* stored = cache->held(copy.handle);
    current = stored ? stored : cache->get(copy.handle);
    return stored;
}

bool Cofs_symbol_manager::select_symbol_info(std::uint64_t handle) {
    if (handle == 0) {
        current = cache->get(0);
        return true;
    }
    if (current && current->key == handle) return true;
    if (cache->contains(handle)) {
        current = cache->get(handle);
        return true;
    }
    Cofs_target_reader_interface* reader = host ? host->reader() : nullptr;
    if (!reader) return false;
    for (std::uint64_t h : loading)
        if (h == handle) return false;
    // The reader answers by calling back into the globals, which store the
    // symbol here (and may select other symbols) before it returns; the
    // cache may have been replaced meanwhile, so everything is read again.
    bool loaded = false;
    loading.push_back(handle);
    loaded = at_boundary(host->logger_context(), "load_symbol", false, [&] { return reader->load_symbol(handle); });
    loading.pop_back();
    if (!loaded) return false;
    if (cache->contains(handle) && current && current->key == handle) return true;
    current = cache->get(handle);
    return true;
}

const Cofs_symbol_info_wrapper* Cofs_symbol_manager::symbol_info_of(std::uint64_t handle) {
    // The usual case of a read: the symbol just described is asked for.
    if (handle != 0 && current != nullptr && current->key == handle) return current;
    if (handle != 0 && select_symbol_info(handle)) {
        if (!current) current = cache->get_default();
        return current;
    }
    return cache->get_default();
}

std::uint32_t Cofs_symbol_manager::commit_symbol(std::uint64_t handle) {
    Cofs_symbol_bundle& first_bundle = m_records.first_bundle();
    Cofs_symbol_bundle& second_bundle = m_records.second_bundle();
    const std::uint64_t first_count = first_bundle.get_count();
    const std::uint64_t second_count = second_bundle.get_count();

    const Cofs_symbol_info_wrapper* w = symbol_info_of(handle);
    std::uint64_t address = 0;
    if (!w->first_address(address)) return kNoIndex;

    Cofs_symbol_record record;
    record.start = address;
    record.end = address;
    record.handle = handle;
    record.name = w->name;
    record.mangled_name = w->mangled_name;
    record.section_number = w->section_number;
    record.flags = 0;

    if (w->symbol_class == OFS_SYMBOL_CLASS_5 && w->subclass == OFS_SYMBOL_SUBCLASS_3)
        record.flags |= SYMREC_CLASS5_SUBCLASS3;
    if (w->counted) record.flags |= SYMREC_COUNTED;
    if (w->flag_c) record.flags |= SYMREC_FLAG_C;
    if (w->symbol_class == OFS_SYMBOL_CLASS_FUNCTION) {
        record.flags |= SYMREC_FUNCTION;
        const Cofs_symbol_func_info* info = w->get_func_info();
        if (info->default_attrs_flag == 0) {
            // A record that would hold only what a missing one means (no
            // file, no file table) is not kept: most functions have none,
            // and the file index treats both alike.
            if (w->own_file.file.is_null() && w->own_file.directory.is_null() && w->file_table_index == kNoIndex)
                m_records.drop_function_record(handle);
            else
                m_records.keep_function_record(handle, w->own_file, w->file_table_index, w->file_table_value);
        }
        if (info->priority_mark) record.flags |= SYMREC_PRIORITY;
        if (!w->location_ranges.empty()) {
            record.start = w->location_ranges.front().low;
            record.end = w->location_ranges.front().high;
        }
    }
    if (w->type_id == k_void_type_id) record.flags |= SYMREC_VOID_TYPE;
    if (w->symbol_class == OFS_SYMBOL_CLASS_5) {
        record.flags |= SYMREC_CLASS5;
        if (w->section_number == k_no_section_number) record.flags |= SYMREC_CLASS5_NO_SECTION;
    }
    if (w->symbol_class == OFS_SYMBOL_CLASS_OBJECT) record.flags |= SYMREC_CLASS1;

    if (w != current) w = symbol_info_of(handle);
    // Tables built before (by a query during the read) no longer cover
    // every record.
    m_address_map.mark_stale();
    m_name_index.mark_stale();
    m_categories.mark_stale();
    // The global index numbers the first bundle's records before the
    // second's, so a record added to the first bundle takes the place right
    // after the first bundle's records; the second bundle's records move up
    // by one.
    std::uint64_t index;
    if (w->second_bundle) {
        index = first_count + second_count;
        second_bundle.add_record(record);
    } else {
        index = first_count;
        first_bundle.add_record(record);
    }
    return index < kNoIndex ? static_cast<std::uint32_t>(index) : kNoIndex;
}

void Cofs_symbol_manager::set_frame_location(std::uint64_t handle, Cofs_location* location) {
    auto it = frame_locations.find(handle);
    if (it == frame_locations.end()) {
        frame_locations.emplace(handle, location);
        count_frame_location(location, true);
        return;
    }
    Cofs_location* old = it->second;
    if (old == location) return;
    count_frame_location(location, true);
    it->second = location;
    count_frame_location(old, false);
    if (old == nullptr) return;
    if (host)
        host->release_location(old);
    else
        delete old;
}

void Cofs_symbol_manager::count_frame_location(const Cofs_location* location, bool added) {
    if (location == nullptr) return;
    if (added) {
        ++frame_location_uses[location];
        return;
    }
    auto it = frame_location_uses.find(location);
    if (it != frame_location_uses.end() && --it->second == 0) frame_location_uses.erase(it);
}

Cofs_location* Cofs_symbol_manager::get_frame_location(std::uint64_t handle) {
    auto it = frame_locations.find(handle);
    return it == frame_locations.end() ? nullptr : it->second;
}

void Cofs_symbol_manager::add_extra_address_range(std::uint64_t handle, std::uint64_t low, std::uint64_t high) {
    m_records.add_extra_range(handle, low, high);
}

void Cofs_symbol_manager::get_extra_address_ranges(std::uint64_t handle,
                                                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) const {
    m_records.extra_ranges(handle, out);
}

bool Cofs_symbol_manager::symbol_contains_address(std::uint64_t handle, std::uint64_t address) {
    if (state != STATE_SORTED) return false;
    const Cofs_symbol_record* record = find_record(handle);
    if (!record) return false;
    const std::uint64_t delta = m_records.section_delta(record->section_number);
    if (record->start != record->end && record->end != kAllOnes) {
        if (record->start + delta <= address && address < record->end + delta) return true;
    } else if (record->start + delta <= address) {
        return true;
    }
    return m_records.any_extra_range(handle, [delta, address](std::uint64_t low, std::uint64_t high) {
        return low + delta <= address && address < high + delta;
    });
}

void Cofs_symbol_manager::release_indexes() {
    m_address_map.release();
    m_categories.release();
    m_name_index.release();
}

std::uint64_t Cofs_symbol_manager::handle_at_name_slot(std::uint32_t i) {
    const std::uint32_t total = get_num_records();
    std::uint32_t index = i;
    if (m_records.excluded_section_count() != 0) {
        // Built first: a stale index (from before a duplicate removal) could
        // name positions that no longer exist.
        index = m_name_index.symbol_index_at(i);
        if (index == kNoIndex) return 0;
    }
    if (index >= total) return 0;
    const Cofs_symbol_record* r = record_at_index(index);
    return r ? r->handle : 0;
}

std::uint32_t Cofs_symbol_manager::num_name_slots() {
    return m_records.excluded_section_count() != 0 ? m_name_index.size() : get_num_records();
}

void Cofs_symbol_manager::note_section_exclusion(bool excluded) {
    m_records.note_exclusion(excluded);
    ++m_placement_generation;
    clear_symbol_info();
    release_indexes();
}

void Cofs_symbol_manager::note_section_relocation() {
    ++m_placement_generation;
    clear_symbol_info();
    m_address_map.release();
    m_records.note_relocation();
}

const Cofs_symbol_info_wrapper* Cofs_symbol_manager::current_or_default() {
    if (!current) current = cache->get_default();
    return current;
}

Cofs_symbol_info_wrapper* Cofs_symbol_manager::current_for_update() { return writable(current); }

Cofs_symbol_info_wrapper* Cofs_symbol_manager::writable(const Cofs_symbol_info_wrapper* info) {
    if (!info || info == Cofs_symbol_info_wrapper::get_default() || info == cache->get_default()) return nullptr;
    // Everything but the default information is a wrapper that a cache made
    // and owns, so writing to it is allowed.
    note_function_info_write(info->key);
    return const_cast<Cofs_symbol_info_wrapper*>(info);
}

bool Cofs_symbol_manager::holds_location(const Cofs_location* location) const {
    if (!location) return false;
    if (is_frame_location(location)) return true;
    return cache && cache->holds_location(location);
}

const Cofs_symbol_func_info* Cofs_symbol_manager::func_info_of_handle(std::uint64_t handle) {
    if (handle == 0 || (current && current->key == handle)) return current_or_default()->get_func_info();
    return cache->get(handle)->get_func_info();
}

Cofs_symbol_func_info* Cofs_symbol_manager::func_info_for_update(std::uint64_t handle) {
    Cofs_symbol_info_wrapper* w;
    if (handle == 0 || (current && current->key == handle)) {
        current_or_default();
        w = current_for_update();
    } else {
        w = cache->held(handle);
        if (w) note_function_info_write(w->key);
    }
    return w ? w->func_info.get() : nullptr;
}

std::uint64_t Cofs_symbol_manager::outermost_function(std::uint64_t handle) {
    std::unordered_set<std::uint64_t> visited{handle};
    std::uint64_t at = handle;
    for (;;) {
        std::uint64_t parent = symbol_info_of(at)->get_func_info()->parent;
        if (parent == 0 || !visited.insert(parent).second) return at;
        at = parent;
    }
}

void Cofs_symbol_manager::note_function_info_write(std::uint64_t handle) {
    if (handle == 0 || !m_address_map.knows_any_without_nested()) return;
    // A load answers for its own handle: what it writes is what is
    // remembered once it is complete.
    for (std::uint64_t h : loading)
        if (h == handle) return;
    m_address_map.forget_without_nested(handle);
}

std::uint64_t Cofs_symbol_manager::find_nested_function(std::uint64_t handle, std::uint64_t address) {
    // A map that is not built is not built for this: during the read every
    // commit would make it build again.
    Cofs_function_hit hit;
    if (!m_address_map.is_stale()) hit = m_address_map.find_function(address);
    if (hit.handle != handle) hit = Cofs_function_hit();
    return find_nested_function(hit, handle, address);
}

std::uint64_t Cofs_symbol_manager::find_nested_function(const Cofs_function_hit& hit, std::uint64_t address) {
    return find_nested_function(hit, hit.handle, address);
}

std::uint64_t Cofs_symbol_manager::find_nested_function(const Cofs_function_hit& hit, std::uint64_t handle,
                                                        std::uint64_t address) {
    if (hit.found() && hit.without_nested) return 0;
    std::unordered_set<std::uint64_t> visited{handle};
    std::uint64_t at = handle;
    std::uint64_t found = 0;
    for (;;) {
        const Cofs_symbol_info_wrapper* info = symbol_info_of(at);
        // The handle's own information, complete once the read is over (the
        // multi cache is in use then) or once loaded: a function without
        // nested functions is remembered for the look-up's segment.
        if (at == handle && hit.found() && cache_kind == OFS_SYMBOL_INFO_CACHE_MULTI && info->key == handle &&
            loading.empty() && info->get_func_info()->nested_functions.empty())
            m_address_map.remember_without_nested(address, handle);
        // A copy: looking at the entries may load other symbols and reuse the
        // wrapper that holds this list.
        std::vector<std::uint64_t> nested = info->get_func_info()->nested_functions;
        std::uint64_t next = 0;
        for (std::uint64_t e : nested) {
            if (symbol_contains_address(e, address)) {
                next = e;
                break;
            }
        }
        if (next == 0) return found;
        found = next;
        if (!visited.insert(next).second) return found;
        at = next;
    }
}

void Cofs_symbol_manager::mark_sorted() {
    m_records.first_bundle().rebuild_index();
    m_records.second_bundle().rebuild_index();
    state = STATE_SORTED;
}

}  // namespace ofs
