// The location factory with the server's pool, the register map, the
// memory-page tables and the frame blocks of the current function.
#include "symdb/file_info_impl.h"

#include "symdb/location_pool.h"
#include "platform/boundary.h"
#include "platform/log.h"
#include "symdb/location.h"
#include "symdb/func_info.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager.h"

#include <exception>
#include <typeinfo>

namespace ofs {

// Uses the pool table as a stack whose top is at count - 1. The object comes back with its kind
// and range set but without contents, so the caller must fill those in before handing it out. A
// null result sends the caller to the heap.
Cofs_priv_location* Cofs_file_info_impl::take_pooled(Debugger::Address low_pc, Debugger::Address high_pc,
                                                     std::uint32_t kind) {
    Cofs_location_pool* pool = location_pool();
    if (!pool || pool->count <= 0) return nullptr;
    // Lowering the count first makes it the index of the last filled slot: with a count of 3 it
    // becomes 2, and table[2] is taken.
    --pool->count;
    // Only objects of this class ever enter the pool (keep_in_pool), and
    // they are reset as they enter.
    Cofs_priv_location* location = static_cast<Cofs_priv_location*>(pool->table[pool->count]);
    // The pool gives up its pointer here, so the object has one holder from now on. Leaving it
    // would keep a stale pointer to an object in use.
    pool->table[pool->count] = nullptr;
    location->set_kind(static_cast<Cofs_location::Type>(kind));
    location->set_loc_pc_range(low_pc, high_pc);
    return location;
}

Cofs_location* Cofs_file_info_impl::make_location(Debugger::Address low_pc, Debugger::Address high_pc,
                                                  std::uint32_t kind, std::uint64_t first, std::uint64_t second,
                                                  std::uint32_t third) {
    return at_boundary(logger_context(), "make_location", static_cast<Cofs_location*>(nullptr),
                       [&]() -> Cofs_location* {
                           if (Cofs_priv_location* location = take_pooled(low_pc, high_pc, kind)) {
                               location->set_values(first, second, third);
                               return location;
                           }
                           return new Cofs_priv_location(low_pc, high_pc, static_cast<Cofs_location::Type>(kind), first,
                                                         second, third);
                       });
}

Cofs_location* Cofs_file_info_impl::create_address_location(Debugger::Address address, Debugger::Address low_pc,
                                                            Debugger::Address high_pc) {
    return make_location(low_pc, high_pc, Cofs_location::LOC_ADDRESS, address, 0, 0);
}

Cofs_location* Cofs_file_info_impl::create_register_location(std::uint64_t register_number, Debugger::Address low_pc,
                                                             Debugger::Address high_pc) {
    return make_location(low_pc, high_pc, Cofs_location::LOC_REGISTER, register_number, 0, 0);
}

Cofs_location* Cofs_file_info_impl::create_offset_location(std::uint64_t register_number, std::uint64_t offset,
                                                           std::uint32_t value, Debugger::Address low_pc,
                                                           Debugger::Address high_pc) {
    return make_location(low_pc, high_pc, Cofs_location::LOC_OFFSET, register_number, offset, value);
}

Cofs_location* Cofs_file_info_impl::create_CFA_based_location(std::uint64_t offset, Debugger::Address low_pc,
                                                              Debugger::Address high_pc) {
    // The offset goes in second and the first value is 0, so code that reads an offset finds it in
    // the same slot for this kind and for LOC_OFFSET.
    return make_location(low_pc, high_pc, Cofs_location::LOC_CFA_BASED, 0, offset, 0);
}

Cofs_location* Cofs_file_info_impl::create_composite_location(Cofs_location_composite_inf* pieces,
                                                              Debugger::Address low_pc, Debugger::Address high_pc) {
    return at_boundary(
        logger_context(), "create_composite_location", static_cast<Cofs_location*>(nullptr), [&]() -> Cofs_location* {
            if (Cofs_priv_location* location = take_pooled(low_pc, high_pc, Cofs_location::LOC_COMPOSITE)) {
                location->set_composite(pieces);
                return location;
            }
            return new Cofs_priv_location(low_pc, high_pc, pieces);
        });
}

Cofs_location* Cofs_file_info_impl::create_const_value_location(std::uint64_t value, Debugger::Address low_pc,
                                                                Debugger::Address high_pc) {
    return at_boundary(logger_context(), "create_const_value_location", static_cast<Cofs_location*>(nullptr),
                       [&]() -> Cofs_location* {
                           if (Cofs_priv_location* location = take_pooled(low_pc, high_pc, Cofs_location::LOC_CONST)) {
                               location->get_constant().set_value(value);
                               return location;
                           }
                           return new Cofs_priv_location(low_pc, high_pc, value);
                       });
}

Cofs_location* Cofs_file_info_impl::create_const_string_location(Cofs_string text, Debugger::Address low_pc,
                                                                 Debugger::Address high_pc) {
    return at_boundary(logger_context(), "create_const_string_location", static_cast<Cofs_location*>(nullptr),
                       [&]() -> Cofs_location* {
                           if (Cofs_priv_location* location = take_pooled(low_pc, high_pc, Cofs_location::LOC_CONST)) {
                               location->get_constant().set_string(text);
                               return location;
                           }
                           return new Cofs_priv_location(low_pc, high_pc, text);
                       });
}

Cofs_location* Cofs_file_info_impl::create_const_buffer_location(const void* bytes, std::uint64_t size,
                                                                 Debugger::Address low_pc, Debugger::Address high_pc) {
    // A size without bytes cannot be copied; it is an empty constant.
    if (!bytes) size = 0;
    return at_boundary(logger_context(), "create_const_buffer_location", static_cast<Cofs_location*>(nullptr),
                       [&]() -> Cofs_location* {
                           if (Cofs_priv_location* location = take_pooled(low_pc, high_pc, Cofs_location::LOC_CONST)) {
                               location->get_constant().set_buffer(size, bytes);
                               return location;
                           }
                           return new Cofs_priv_location(low_pc, high_pc, size, bytes);
                       });
}

bool Cofs_file_info_impl::is_owned_elsewhere(const Cofs_location* location) const {
    return symbol_manager && symbol_manager->holds_location(location);
}

// Only objects the factory could have made are pooled, and only when nothing
// in this file still owns them and the pool does not hold them already: any
// other object is left to its owner, so nothing is ever deleted twice.
void Cofs_file_info_impl::release_location(Cofs_location* location) {
    // Without a pool the object stays untouched, whereas recycle_location would delete it.
    if (!location || !location_pool()) return;
    Cofs_priv_location* own = dynamic_cast<Cofs_priv_location*>(location);
    // The cast gives null for an object of another class, which ends the call before the symbol
    // manager is asked. A location that a symbol still holds must not enter the pool, or a later
    // create_ call would overwrite it in use.
    if (!own || is_owned_elsewhere(own)) return;
    if (!keep_in_pool(own)) delete own;
}

// Skips the search for owners that release_location makes, so it is cheaper but demands that the
// caller really is the last holder. Otherwise an object still in use would be reset or deleted.
void Cofs_file_info_impl::recycle_location(Cofs_location* location) {
    if (location == nullptr) return;
    // The factory's class is final: an exact type match is the whole test.
    if (location_pool() == nullptr || typeid(*location) != typeid(Cofs_priv_location) ||
        !keep_in_pool(static_cast<Cofs_priv_location*>(location)))
        delete location;
}

// Needs a pool, because the pointer is used without a test; both callers check for one first. On
// true the pool holds the object and the caller must not delete it; on false it still belongs to
// the caller.
bool Cofs_file_info_impl::keep_in_pool(Cofs_priv_location* own) {
    Cofs_location_pool* pool = location_pool();
    // Looks through the filled slots for the same pointer. Without this, a second release would
    // store the object twice, and two later create_ calls would hand out one object as two
    // locations.
    for (std::int32_t i = 0; i < pool->count; ++i)
        if (pool->table[i] == own) return true;
    // The count is signed, so its sign is tested before it is converted. The smaller of the two
    // limits wins: with a capacity of 10 the eleventh object is refused even if k_capacity is
    // larger.
    if (pool->count >= 0 && static_cast<std::uint32_t>(pool->count) < pool->capacity &&
        static_cast<std::uint32_t>(pool->count) < Cofs_location_pool::k_capacity) {
        // The reset belongs before the store, since take_pooled relies on finding clean objects
        // and sets only the kind and range itself.
        own->reset_for_reuse();
        // Stores at the old count and then raises it: with a count of 2 the object goes to
        // table[2] and the count becomes 3, which is the state take_pooled undoes.
        pool->table[pool->count++] = own;
        return true;
    }
    return false;
}

void Cofs_file_info_impl::add_register(std::uint64_t number, Cofs_string name) {
    at_boundary(logger_context(), "add_register", [&] { register_map.add_register(number, name); });
}

std::uint32_t Cofs_file_info_impl::get_num_registers() {
    return static_cast<std::uint32_t>(register_map.names_by_number.size());
}

bool Cofs_file_info_impl::get_register(std::uint32_t i, Cofs_string& name, std::uint64_t& number) {
    if (i >= register_map.names_by_number.size()) return false;
    auto it = register_map.names_by_number.begin();
    // Unless the iterators allow random access, this walks i steps from the start, so listing the
    // registers by index costs more with each position.
    std::advance(it, i);
    number = it->first;
    name = it->second;
    return true;
}

bool Cofs_file_info_impl::get_register_name(std::uint64_t number, Cofs_string& name) {
    auto it = register_map.names_by_number.find(number);
    if (it == register_map.names_by_number.end()) return false;
    name = it->second;
    return true;
}

bool Cofs_file_info_impl::get_register_number(const char* name, std::uint64_t& number) {
    // The map of numbers is keyed by pooled handles, so the raw text must first become one. An
    // empty handle ends the search at once.
    Cofs_string pooled = strings.find(name);
    if (!pooled) return false;
    auto it = register_map.numbers_by_name.find(pooled);
    if (it == register_map.numbers_by_name.end()) return false;
    number = it->second;
    return true;
}

const char* Cofs_file_info_impl::page_string(const std::map<int, Cofs_string>& table, int page) const {
    auto it = table.find(page);
    if (it == table.end()) return nullptr;
    // The pointer comes from the stored handle and is not a copy, so the caller must not free it.
    return it->second ? it->second.c_str() : "";
}

// Memory-page entries never change once set: the first text given stays.
void Cofs_file_info_impl::set_page_string(std::map<int, Cofs_string>& table, int page, const char* text) {
    at_boundary(logger_context(), "set_page_string", [&] {
        // The text is interned whether or not the page already has one.
        Cofs_string handle = text && *text ? strings.intern(text) : Cofs_string();
        table.emplace(page, handle);
    });
}

const char* Cofs_file_info_impl::get_page_string1(int page) { return page_string(page_strings_1, page); }
const char* Cofs_file_info_impl::get_page_string2(int page) { return page_string(page_strings_2, page); }
const char* Cofs_file_info_impl::get_page_string3(int page) { return page_string(page_strings_3, page); }
void Cofs_file_info_impl::set_page_string1(int page, const char* text) { set_page_string(page_strings_1, page, text); }
void Cofs_file_info_impl::set_page_string2(int page, const char* text) { set_page_string(page_strings_2, page, text); }
void Cofs_file_info_impl::set_page_string3(int page, const char* text) { set_page_string(page_strings_3, page, text); }

std::uint32_t Cofs_file_info_impl::get_page_value(int page) {
    auto it = page_values.find(page);
    return it == page_values.end() ? 0xFFFFFFFFu : it->second;
}

void Cofs_file_info_impl::set_page_value(int page, std::uint32_t value) {
    at_boundary(logger_context(), "set_page_value", [&] { page_values.emplace(page, value); });
}

void Cofs_file_info_impl::set_frame_block_callback(void* context, Cofs_frame_block_callback callback) {
    frame_block_context = context;
    frame_block_callback = callback;
}

// Supplies the stored callback and context, so that callers with a function information at hand
// need not know of either.
bool Cofs_file_info_impl::refresh_frame_block(Cofs_symbol_func_info& info, Debugger::Address address) {
    return info.refresh_frame_block(address, frame_block_callback, frame_block_context);
}

// The current symbol's function information, refreshed for the address; null
// when there is none or the refill failed. The process-wide default function
// information is never refreshed: it must stay empty.
Cofs_symbol_func_info* Cofs_file_info_impl::frame_block_for(Debugger::Address address) {
    if (!symbol_manager) return nullptr;
    Cofs_symbol_info_wrapper* current = symbol_manager->writable(symbol_manager->current_or_default());
    if (!current || !current->func_info || !current->func_info->has_owner()) return nullptr;
    return at_boundary(logger_context(), "frame_block_for", static_cast<Cofs_symbol_func_info*>(nullptr),
                       [&]() -> Cofs_symbol_func_info* {
                           return refresh_frame_block(*current->func_info, address) ? current->func_info.get()
                                                                                    : nullptr;
                       });
}

bool Cofs_file_info_impl::get_frame_block_at(Debugger::Address address, Cofs_frame_record& out) {
    Cofs_symbol_func_info* info = frame_block_for(address);
    if (!info) return false;
    // The record is copied, so a later refresh for another address does not change what the caller
    // holds.
    out = info->frame_record;
    return true;
}

std::uint32_t Cofs_file_info_impl::get_num_func_addresses_at(Debugger::Address address) {
    Cofs_symbol_func_info* info = frame_block_for(address);
    return info ? static_cast<std::uint32_t>(info->address_list.size()) : 0;
}

std::uint64_t Cofs_file_info_impl::get_func_address_at(Debugger::Address address, std::uint32_t i) {
    Cofs_symbol_func_info* info = frame_block_for(address);
    // The index is tested again after this call's own refresh, because the list may have another
    // length than when the caller asked for the count.
    if (!info || i >= info->address_list.size()) return 0;
    return info->address_list[i];
}

std::uint32_t Cofs_file_info_impl::get_num_func_address_pairs_at(Debugger::Address address) {
    Cofs_symbol_func_info* info = frame_block_for(address);
    return info ? static_cast<std::uint32_t>(info->address_pairs.size()) : 0;
}

bool Cofs_file_info_impl::get_func_address_pair_at(Debugger::Address address, std::uint32_t i, std::uint64_t& first,
                                                   std::uint64_t& second) {
    Cofs_symbol_func_info* info = frame_block_for(address);
    // Same order as above: refresh, then test the index against the refreshed list, then read.
    // Testing before the refresh would check the index against old contents.
    if (!info || i >= info->address_pairs.size()) return false;
    first = info->address_pairs[i].first;
    second = info->address_pairs[i].second;
    return true;
}

}  // namespace ofs
