// The package's cache of type records: at most 10000 records keyed by type
// id, least recently used first out, loading a missing type through the
// reader plug-in.
#pragma once

#include "fileio/lru_cache.h"
#include "types/type_record.h"
#include "types/work_budget.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ofs {

class OFSTypePkgImpl;
struct Ctype_package_host;

// The last answer a reader gave to a member query through a setter.
struct ofs_member_answer {
    Cofs_string name;
    std::uint64_t type = 0;
    std::uint32_t values[5] = {};
    std::uint8_t flags[5] = {};
};

class ofs_type_cache {
public:
    static constexpr std::uint32_t k_capacity = 10000;
    // A reader whose loads ask for further types nests loads on the stack;
    // deeper than this a load fails instead of overflowing it.
    static constexpr std::size_t k_max_nested_loads = 256;

    ofs_type_cache(Ctype_package_host* host, OFSTypePkgImpl* package);
    ofs_type_cache(const ofs_type_cache&) = delete;
    ofs_type_cache& operator=(const ofs_type_cache&) = delete;

    // Ids the reader answered with another type's record; far more than one
    // operation makes, and forgotten all at once when full.
    static constexpr std::size_t k_max_substitutes = 1u << 14;

    // Makes current the record of the id, loading it when needed; false when
    // the type cannot be had. A fetch of an id whose load is still running
    // on this package fails, so a reader that asks for the type it is
    // building gets default answers instead of recursing. An id that the
    // reader answered with another type's record keeps that answer while
    // the record is cached: it is not asked for again.
    bool fetch_type(std::uint64_t id);
    // The lighter fetch of name building: no substitution of another record.
    bool load_type_record(std::uint64_t id);
    // Enters a record just built; it becomes current.
    void save_record(std::unique_ptr<Csingle_type> record);
    // The cached record of the id, made current and most recent; null when
    // the cache does not hold it. The reader is not asked.
    Csingle_type* find_cached(std::uint64_t id);
    bool holds(std::uint64_t id) const { return lru.contains(id); }
    // Whether a fetch of the id was answered with another type's record.
    bool substituted(std::uint64_t id) const { return substitutes.count(id) != 0; }

    Csingle_type* current_record() const { return current; }
    std::size_t size() const { return lru.size(); }
    template <typename F>
    void for_each_in_order_of_use(F f) const {
        lru.for_each_in_order_of_use(f);
    }

    std::uint8_t param_answered = 0;
    std::uint8_t enumerator_answered = 0;
    std::uint8_t member_a_answered = 0;
    std::uint8_t data_member_answered = 0;
    std::uint8_t member_b_answered = 0;
    ofs_member_answer answer;
    Cwork_budget budget;

private:
    // Asks the reader for the id, keeping the id on the loading list while
    // the reader runs; false when no reader, a re-entrant ask, or its answer.
    bool ask_reader(std::uint64_t id);

    Ctype_package_host* host;
    OFSTypePkgImpl* package;
    // Always a record held by lru, or null before the first fetch.
    Csingle_type* current = nullptr;
    Cofs_LRU_cache<std::uint64_t, Csingle_type*> lru;
    std::vector<std::uint64_t> loading;
    // Requested id to the id of the record that answered for it.
    std::unordered_map<std::uint64_t, std::uint64_t> substitutes;
};

}  // namespace ofs
