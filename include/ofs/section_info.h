// One section of an object file as reader plug-ins and the debugger see it:
// name, size, addresses, placement state, the plug-in's attributes,
// relocations, and access to the bytes through a data loader.
//
// The order of the virtual operations of both classes is part of the binary
// contract with separately built plug-ins: never reorder, insert or remove.
// Where the contract leaves argument types open, the plain ones below are
// used: sizes and offsets are 64-bit unsigned, attribute words 32-bit
// unsigned, bytes are handed out as const unsigned char pointers.
#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>

namespace ofs {

class Cofs_relocation_entry;

class OFS_API Cofs_section_info {
public:
    // The bytes of one section's range of the file.
    class OFS_API DataLoader {
    public:
        DataLoader();
        DataLoader(const DataLoader&);
        DataLoader& operator=(const DataLoader&);
        virtual ~DataLoader();

        // The range's first byte, or null.
        virtual const unsigned char* get_data() = 0;
        // Lets a mapping made by get_data go.
        virtual void release_data() = 0;
        // length bytes at offset within the range: a pointer into a mapping,
        // or buffer filled by copying; null when the bytes are not all inside.
        virtual const unsigned char* get_data_at(std::uint64_t offset, void* buffer, std::uint64_t length) = 0;
        // The length of the text at offset including its NUL; the text is
        // copied only when that length is at most capacity.
        virtual std::uint64_t copy_string_at(std::uint64_t offset, std::uint64_t capacity, char* buffer) = 0;
        // As copy_string_at, interning the text in pool; 0 without a pool.
        virtual std::uint64_t intern_string_at(Cofs_string_pool* pool, std::uint64_t offset, Cofs_string& out) = 0;
        virtual std::uint64_t get_string_length_at(std::uint64_t offset) = 0;
    };

    Cofs_section_info();
    Cofs_section_info(const Cofs_section_info&);
    Cofs_section_info& operator=(const Cofs_section_info&);
    virtual ~Cofs_section_info();

    // Never null: a section without a name reads as "".
    virtual const char* get_name() const = 0;
    virtual void set_name(const char* name) = 0;
    virtual std::uint64_t get_size() const = 0;
    virtual void set_size(std::uint64_t size) = 0;
    virtual bool has_data() const = 0;
    virtual const void* get_data() = 0;
    virtual void release_data() = 0;
    virtual DataLoader* get_data_loader() = 0;
    // The caller's bytes become the section's; with shared false they are
    // freed (with free(), so they must come from malloc) by the server's release step.
    virtual void set_data(const void* bytes, bool shared) = 0;
    virtual bool is_data_shared() const = 0;
    virtual void set_file_offset(std::uint64_t offset) = 0;
    virtual std::uint64_t get_file_offset() const = 0;
    // Takes the other section's bytes (not its size).
    virtual void share_data_from(Cofs_section_info* other) = 0;
    virtual Debugger::Address get_run_address() const = 0;
    virtual void set_run_address(Debugger::Address address) = 0;
    virtual Debugger::Address get_load_address() const = 0;
    virtual void set_load_address(Debugger::Address address) = 0;
    // Negative: not loadable.
    virtual int get_memory_page() const = 0;
    virtual void set_memory_page(int page) = 0;
    virtual std::uint32_t get_attr_4() const = 0;
    virtual void set_attr_4(std::uint32_t value) = 0;
    virtual std::uint32_t get_attr_1() const = 0;
    virtual void set_attr_1(std::uint32_t value) = 0;
    virtual std::uint32_t get_attr_2() const = 0;
    virtual void set_attr_2(std::uint32_t value) = 0;
    virtual bool get_attr_flag() const = 0;
    virtual void set_attr_flag(bool value) = 0;
    virtual std::uint32_t get_num_attr_pairs() const = 0;
    virtual void resize_attr_pairs(std::uint32_t count) = 0;
    // Out-of-range indexes read 0 and are ignored by the setters.
    virtual std::uint32_t get_attr_pair_first(std::uint32_t index) const = 0;
    virtual void set_attr_pair_first(std::uint32_t index, std::uint32_t value) = 0;
    virtual std::uint64_t get_attr_pair_second(std::uint32_t index) const = 0;
    virtual void set_attr_pair_second(std::uint32_t index, std::uint64_t value) = 0;
    virtual std::uint32_t get_num_relocs() const = 0;
    virtual Cofs_relocation_entry* get_reloc(std::uint32_t index) const = 0;
    // The entry last added for exactly this address, or null.
    virtual Cofs_relocation_entry* find_reloc(Debugger::Address address) const = 0;
    // The entry's position; 0xFFFFFFFF for a null entry, which is not added.
    virtual std::uint32_t add_reloc(Cofs_relocation_entry* entry) = 0;
    virtual std::uint32_t get_fill_value() const = 0;
    virtual Cofs_section_info* get_linked_section() const = 0;
    virtual void set_linked_section(Cofs_section_info* section) = 0;
    virtual void set_fill_value(std::uint32_t value) = 0;
    // Fills every byte that no write_data covered with the fill value.
    virtual void fill_gaps(bool swap) = 0;
    virtual bool is_data_memory() const = 0;
    virtual bool is_loaded() const = 0;
    virtual bool is_code() const = 0;
    virtual bool is_data() const = 0;
    virtual std::uint64_t get_flags() const = 0;
    virtual void set_flags(std::uint64_t flags) = 0;
    virtual std::uint8_t get_aux_flag() const = 0;
    virtual void set_aux_flag(std::uint8_t value) = 0;
    virtual void set_aux_word(std::uint32_t value) = 0;
    virtual std::uint32_t get_aux_word() const = 0;
    virtual void set_aux_word_2(std::uint32_t value) = 0;
    virtual std::uint32_t get_aux_word_2() const = 0;
    virtual void set_range_base(std::uint64_t base) = 0;
    virtual std::uint64_t get_range_base() const = 0;
    virtual void set_u32_property(std::uint32_t value) = 0;
    virtual std::uint32_t get_u32_property() const = 0;
    virtual bool has_properties() const = 0;
    virtual void set_aux_byte(std::uint8_t value) = 0;
    virtual std::uint8_t get_aux_byte() const = 0;
    virtual void clear_relocs() = 0;
    virtual std::uint64_t get_aux_value() const = 0;
    virtual void set_aux_value(std::uint64_t value) = 0;
    virtual std::uint32_t get_index() const = 0;
    virtual void set_index(std::uint32_t index) = 0;
    // False, writing nothing, unless [offset, offset + length) lies inside the
    // section and the section has data.
    virtual bool write_data(std::uint64_t offset, std::uint64_t length, const void* bytes) = 0;
    virtual std::uint32_t get_attr_0() const = 0;
    virtual void set_attr_0(std::uint32_t value) = 0;
    virtual Debugger::Address get_initial_run_address() const = 0;
    virtual Debugger::Address get_run_address_delta() const = 0;
    virtual void clear_data_memory() = 0;
    virtual void set_loaded(bool loaded) = 0;
    virtual bool is_loadable() const = 0;
    virtual bool is_excluded() const = 0;
    virtual bool is_padding() const = 0;
    virtual Debugger::Address get_address_delta() const = 0;
    virtual bool contains_address(Debugger::Address address) const = 0;
    virtual void set_data_memory() = 0;
};

}  // namespace ofs
