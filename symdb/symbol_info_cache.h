// The caches of symbol information: one wrapper refilled for every symbol
// while a whole file is read, and up to 1000 wrappers in order of use after
// the read.
#pragma once

#include <cstdint>
#include <memory>

#include "symdb/symbol_info_wrapper.h"

namespace ofs {

// The default information is handed out only as a const object; writers
// use held(), which answers only the cache's own wrappers.
class ISymbolInfoCache {
public:
    virtual ~ISymbolInfoCache() = default;
    // Whether a wrapper for the handle is held; the order of use stays.
    virtual bool contains(std::uint64_t handle) = 0;
    // Stores or refreshes the wrapper of the description's handle.
    virtual void fill(const Cofs_symbol_description& description, const Cofs_symbol_location_range& first,
                      std::uint64_t bias) = 0;
    // The held wrapper of the handle, else get_default().
    virtual const Cofs_symbol_info_wrapper* get(std::uint64_t handle) = 0;
    // Deletes every held wrapper.
    virtual void clear() = 0;
    virtual const Cofs_symbol_info_wrapper* get_default() { return Cofs_symbol_info_wrapper::get_default(); }
    // The held wrapper of the handle for writing (as get does otherwise),
    // null when none is held.
    virtual Cofs_symbol_info_wrapper* held(std::uint64_t handle) = 0;
    // Whether a held wrapper owns the location (in a range, or as its
    // function information's register location).
    virtual bool holds_location(const Cofs_location* location) const = 0;

    // Where refilled wrappers give their locations; null: they delete them.
    // The sink outlives the cache.
    void set_location_sink(Cofs_location_sink* sink) { location_sink = sink; }

protected:
    Cofs_location_sink* location_sink = nullptr;
};

class Cofs_symbol_info_cache_single : public ISymbolInfoCache {
public:
    Cofs_symbol_info_cache_single();
    ~Cofs_symbol_info_cache_single() override;
    bool contains(std::uint64_t handle) override;
    void fill(const Cofs_symbol_description& description, const Cofs_symbol_location_range& first,
              std::uint64_t bias) override;
    const Cofs_symbol_info_wrapper* get(std::uint64_t handle) override;
    void clear() override;
    Cofs_symbol_info_wrapper* held(std::uint64_t handle) override;
    bool holds_location(const Cofs_location* location) const override;

private:
    std::unique_ptr<Cofs_symbol_info_wrapper> wrapper;
};

class Cofs_symbol_info_cache_multi : public ISymbolInfoCache {
public:
    static constexpr std::uint32_t default_capacity = 1000;

    explicit Cofs_symbol_info_cache_multi(std::uint32_t capacity = default_capacity);
    ~Cofs_symbol_info_cache_multi() override;
    bool contains(std::uint64_t handle) override;
    void fill(const Cofs_symbol_description& description, const Cofs_symbol_location_range& first,
              std::uint64_t bias) override;
    const Cofs_symbol_info_wrapper* get(std::uint64_t handle) override;
    void clear() override;
    Cofs_symbol_info_wrapper* held(std::uint64_t handle) override;
    bool holds_location(const Cofs_location* location) const override;

    std::size_t size() const;

private:
    void release_location(Cofs_location* location);

    // The least-recently-used table (Boost.MultiIndex) stays out of this
    // header, which most of the symbol database includes.
    struct Lru;
    std::unique_ptr<Lru> lru;
};

}  // namespace ofs
