// Everything known about one symbol beyond its record: the reader's
// description, the location ranges, source-file keys, flags and function
// information. Wrappers are held by a symbol-information cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ofs/common_types.h>

namespace ofs {

class Cofs_location;
class Cofs_symbol_func_info;

// What Cofs_globals::add_symbol hands over for one symbol.
struct Cofs_symbol_description {
    std::uint64_t handle = 0;
    const char* name = nullptr;
    const char* mangled_name = nullptr;
    std::uint64_t type_id = 0;         // 16: void-typed
    std::uint32_t section_number = 0;  // 1-based
    std::uint32_t symbol_class = 0;    // 1, 4 (function) and 5 mean something here
    std::uint32_t subclass = 0;
    std::uint64_t value = 0;
    std::uint8_t second_bundle = 0;
};

// high all ones: open-ended. The location, when set, is owned by whoever
// holds the range (a wrapper).
struct Cofs_symbol_location_range {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    Cofs_location* location = nullptr;
};

// Where a wrapper's locations go when a refill lets go of them, so that the
// next symbol's location can be the same object; without a sink they are
// deleted.
class Cofs_location_sink {
public:
    virtual void take_back(Cofs_location* location) = 0;

protected:
    ~Cofs_location_sink() = default;
};

class Cofs_symbol_info_wrapper {
public:
    // init_from_description.
    Cofs_symbol_info_wrapper(const Cofs_symbol_description& description, const Cofs_symbol_location_range& first,
                             std::uint64_t bias);
    ~Cofs_symbol_info_wrapper();
    Cofs_symbol_info_wrapper(const Cofs_symbol_info_wrapper&) = delete;
    Cofs_symbol_info_wrapper& operator=(const Cofs_symbol_info_wrapper&) = delete;

    // The information of a symbol that nothing holds; made when the library
    // loads and never changed, hence only handed out as a const object.
    static const Cofs_symbol_info_wrapper* get_default();

    // Makes this a new wrapper of the description: every field as a freshly
    // made wrapper has it, the old locations (given to the sink when there
    // is one) and function information gone.
    void init_from_description(const Cofs_symbol_description& description, const Cofs_symbol_location_range& first,
                               std::uint64_t bias, Cofs_location_sink* sink = nullptr);
    // Reuses the wrapper. For another handle or bias it starts over as a new
    // wrapper would; for the same handle and bias it keeps the location
    // ranges, the function information and the file keys and appends the
    // range.
    void refill_from_description(const Cofs_symbol_description& description, const Cofs_symbol_location_range& range,
                                 std::uint64_t bias, Cofs_location_sink* sink = nullptr);
    // Shifts a range with a location by address_bias, then takes it over.
    void add_location_range(const Cofs_symbol_location_range& range);
    // Deletes the locations of every range (or gives them to the sink),
    // except keep, and empties the list.
    void clear_locations(Cofs_location_sink* sink = nullptr, const Cofs_location* keep = nullptr);
    // The address of the first location: an address location gives its
    // address, a constant location 0; anything else (or nothing) is false.
    bool first_address(std::uint64_t& out) const;

    // Whether one of the ranges, or the function information's register
    // location, is the location.
    bool owns_location(const Cofs_location* location) const;

    // The function information, or the process-wide empty one.
    const Cofs_symbol_func_info* get_func_info() const;
    // Takes ownership; a wrapper that already has one deletes the new one
    // (a second set_func_info changes nothing).
    void set_func_info(Cofs_symbol_func_info* info);

    std::uint64_t key;
    const char* name;
    const char* mangled_name;
    std::uint64_t type_id;
    std::uint32_t section_number;
    std::uint32_t symbol_class;
    std::uint32_t subclass;
    std::uint64_t value;
    std::uint8_t second_bundle;
    std::uint64_t address_bias;
    Cofs_file_key own_file;
    std::uint32_t file_table_index;
    std::uint64_t file_table_value;
    Cofs_file_key source_file;
    std::uint8_t flag_a;
    std::uint8_t counted;
    std::uint8_t flag_c;
    std::vector<Cofs_symbol_location_range> location_ranges;
    std::unique_ptr<Cofs_symbol_func_info> func_info;  // may be null

private:
    struct default_tag {};
    explicit Cofs_symbol_info_wrapper(default_tag);
    void copy_description(const Cofs_symbol_description& description, std::uint64_t bias);
    void reset_file_fields();
};

}  // namespace ofs
