// The symbol table of one object file: the records the reader commits (kept
// in a record source with what the commit keeps beside them), the current
// and cached symbol information and the frame locations. The sorted indexes
// over the records (address map, name index, categories with their file
// index) are classes of their own that read the record source; the manager
// owns them and marks them stale, and they are asked through address_map(),
// name_index(), categories() and file_index().
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <ofs/common_types.h>

#include "symdb/address_map.h"
#include "symdb/file_index.h"
#include "symdb/name_index.h"
#include "symdb/record_source.h"
#include "symdb/symbol_categories.h"
#include "symdb/symbol_info_cache.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager_host.h"
#include "symdb/symbol_store.h"

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_file_info;
class Cofs_globals;
class Cofs_location;
class Cofs_section_info;
class Cofs_symbol_func_info;
class Cofs_target_reader_interface;
class Cofs_file_range_listener;

class Cofs_symbol_manager {
public:
    // What the manager needs from its file info; the sections alone are
    // what the file-range enumeration reads.
    using IHost = Cofs_symbol_manager_host;
    using IFileInfo = Cofs_symbol_manager_file_info;

    enum State : std::uint32_t { STATE_LOADING = 0, STATE_SORTING = 1, STATE_SORTED = 2 };

    Cofs_symbol_manager(std::unique_ptr<IHost> host, Cofs_globals* globals);
    virtual ~Cofs_symbol_manager();
    Cofs_symbol_manager(const Cofs_symbol_manager&) = delete;
    Cofs_symbol_manager& operator=(const Cofs_symbol_manager&) = delete;

    // Takes ownership of the location; the one stored before for the handle
    // goes back to the file info.
    virtual void set_frame_location(std::uint64_t handle, Cofs_location* location);
    virtual Cofs_location* get_frame_location(std::uint64_t handle);

    // 1: the least-recently-used cache of 1000 entries; anything else: the
    // single-entry cache used while the reader reads. Drops the current
    // symbol information.
    void set_symbol_info_cache_kind(std::int32_t kind);
    std::int32_t get_symbol_info_cache_kind() const { return cache_kind; }
    // Forgets the current symbol information and empties the cache.
    void clear_symbol_info();

    // Stores the reader's description; the new information becomes current.
    Cofs_symbol_info_wrapper* store_symbol_info(const Cofs_symbol_description& description,
                                                const Cofs_symbol_location_range& first);
    // Makes the handle's information current, asking the reader when the
    // cache does not hold it; false when the reader could not load it.
    bool select_symbol_info(std::uint64_t handle);
    // The information every per-symbol query reads: the handle's, or the
    // default information when nothing holds it.
    const Cofs_symbol_info_wrapper* symbol_info_of(std::uint64_t handle);
    // Turns the handle's information into a record; its global symbol index,
    // or 0xFFFFFFFF when the first location gives no address.
    std::uint32_t commit_symbol(std::uint64_t handle);

    void add_extra_address_range(std::uint64_t handle, std::uint64_t low, std::uint64_t high);
    void get_extra_address_ranges(std::uint64_t handle,
                                  std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) const;
    bool symbol_contains_address(std::uint64_t handle, std::uint64_t address);

    void note_section_exclusion(bool excluded);
    void note_section_relocation();

    // The building callbacks' view. The current information, null when none.
    const Cofs_symbol_info_wrapper* get_current() const { return current; }
    // The current information, the default one made current when none is.
    const Cofs_symbol_info_wrapper* current_or_default();
    // The current information for writing; null when nothing or the default
    // information is current, which callers then leave alone.
    Cofs_symbol_info_wrapper* current_for_update();
    // Names the building callbacks use for the same rules.
    void make_default_current() { current_or_default(); }
    // The given information for writing; null for the default information.
    Cofs_symbol_info_wrapper* writable(const Cofs_symbol_info_wrapper* info);
    // The cache's wrapper of the handle for writing, without asking the
    // reader; null when the cache does not hold it.
    Cofs_symbol_info_wrapper* held_record(std::uint64_t handle) { return cache->held(handle); }
    // Whether a frame location or a held wrapper (its ranges or its function
    // information's register location) owns the location.
    bool holds_location(const Cofs_location* location) const;

    // The function information of a handle for reading (0 and the current
    // handle name the current symbol; others are taken from the cache
    // without asking the reader); the process-wide default when none.
    const Cofs_symbol_func_info* func_info_of_handle(std::uint64_t handle);
    // The same for writing; null where the default would be answered.
    Cofs_symbol_func_info* func_info_for_update(std::uint64_t handle);

    // Walks of function information that the reader links together; a chain
    // that comes back to a handle already visited ends there.
    // The last handle of the parent chain (the handle itself without parent).
    std::uint64_t outermost_function(std::uint64_t handle);
    // The innermost function of the nested lists, from the handle down, that
    // contains the address; 0 when none. A function the address map knows
    // to have no nested functions is answered without asking the reader.
    std::uint64_t find_nested_function(std::uint64_t handle, std::uint64_t address);
    // The same from what the address map's find_function answered for the
    // address.
    std::uint64_t find_nested_function(const Cofs_function_hit& hit, std::uint64_t address);

    // Records by global symbol index: the first bundle's, then the second's.
    std::uint32_t get_num_records() const { return m_records.size(); }
    Cofs_symbol_record* record_at_index(std::uint32_t index) const { return m_records.record_at(index); }
    // Through the handle indexes (filled by duplicate removal's rebuild).
    Cofs_symbol_record* find_record(std::uint64_t handle) const { return m_records.find_record(handle); }
    // The section delta of a record's section: 0 unless sections have moved,
    // and 0 for a number that names no section.
    std::uint64_t section_delta(std::uint32_t section_number) const { return m_records.section_delta(section_number); }

    const Cofs_function_record* find_function_record(std::uint64_t handle) const {
        return m_records.function_record(handle);
    }
    ISymbolInfoCache* get_cache() const { return cache.get(); }
    IHost* get_host() const { return host.get(); }
    // The records and the section facts the indexes read.
    Cofs_record_source& records() { return m_records; }
    const Cofs_record_source& records() const { return m_records; }
    std::uint32_t get_state() const { return state; }
    // Changes whenever a section is excluded, included or moved, so that
    // answers remembered outside the manager can tell they are stale.
    const std::uint32_t* placement_generation() const { return &m_placement_generation; }

    // The indexes over the records, each built on its first query after a
    // change marks it stale.
    Cofs_address_map& address_map() { return m_address_map; }
    Cofs_name_index& name_index() { return m_name_index; }
    Cofs_symbol_categories& categories() { return m_categories; }
    // Owned by the categories, which build it.
    Cofs_file_index& file_index() { return m_categories.file_index(); }
    // The handle at a slot of the symbol numbering: record order, or the
    // name index's order while a section is excluded; 0 outside.
    std::uint64_t handle_at_name_slot(std::uint32_t i);
    // How many slots that numbering has.
    std::uint32_t num_name_slots();

    // Duplicate removal (duplicate_removal.cpp).
    void sort_and_remove_duplicates();
    static bool names_match_ignoring_numeric_suffix(const char* a, const char* b);
    static bool records_match(const Cofs_symbol_record& a, const Cofs_symbol_record& b);
    // What a sorted manager is without going through the removal: the
    // bundles' handle indexes filled, the state sorted.
    void mark_sorted();

private:
    bool is_frame_location(const Cofs_location* location) const {
        return !frame_location_uses.empty() && frame_location_uses.find(location) != frame_location_uses.end();
    }
    void count_frame_location(const Cofs_location* location, bool added);
    void construct();
    // Every index goes: the records they point into are about to change.
    void release_indexes();
    // A write to the handle's function information outside its own load:
    // what the address map remembered of it no longer counts.
    void note_function_info_write(std::uint64_t handle);
    std::uint64_t find_nested_function(const Cofs_function_hit& hit, std::uint64_t handle, std::uint64_t address);

    // The caches' sink: a location a refilled wrapper lets go goes back to
    // the host's factory (during a read, the next symbol's location is then
    // the same object), unless a frame location is the same object.
    class Location_sink final : public Cofs_location_sink {
    public:
        explicit Location_sink(Cofs_symbol_manager& owner) : owner(owner) {}
        void take_back(Cofs_location* location) override;

    private:
        Cofs_symbol_manager& owner;
    };

    // The manager's answers to the name and file indexes' questions about a
    // handle's information.
    class Symbol_info_port final : public Cofs_symbol_info_source {
    public:
        explicit Symbol_info_port(Cofs_symbol_manager& owner) : owner(owner) {}
        bool select_symbol_info(std::uint64_t handle) override { return owner.select_symbol_info(handle); }
        const Cofs_symbol_info_wrapper* symbol_info_of(std::uint64_t handle) override {
            return owner.symbol_info_of(handle);
        }

    private:
        Cofs_symbol_manager& owner;
    };

    Cofs_globals* globals;
    std::uint32_t state;
    std::map<std::uint64_t, Cofs_location*> frame_locations;
    // How many frame locations each object is, so that asking whether a
    // location is one costs a look-up, not a walk (a read asks it for every
    // symbol whose location a wrapper lets go).
    std::unordered_map<const Cofs_location*, std::uint32_t> frame_location_uses;
    std::uint32_t m_placement_generation = 0;
    std::unique_ptr<IHost> host;
    Symbol_info_port symbol_port{*this};
    Cofs_record_source m_records{host.get(), symbol_port};
    std::shared_ptr<ISymbolInfoCache> cache;
    const Cofs_symbol_info_wrapper* current;  // into the cache, or the default; never deleted here
    // Handles whose load the reader is answering; a query of one of them
    // from inside that answer does not ask the reader again.
    std::vector<std::uint64_t> loading;
    std::int32_t cache_kind;
    Cofs_address_map m_address_map{m_records};
    Cofs_name_index m_name_index{m_records};
    Cofs_symbol_categories m_categories{m_records};
    // Last, so that the members the look-ups read keep their places; the
    // destructor empties the cache before any member goes.
    Location_sink location_sink{*this};
};

}  // namespace ofs
