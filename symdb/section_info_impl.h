// The one implementation of a section. Bytes are never stored here: they come
// from a data loader, made on demand by the file reader that was current when
// the section was created, or installed over caller-supplied bytes.
#pragma once

#include <ofs/contract_numbers.h>
#include <ofs/property.h>
#include <ofs/section_info.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ofs {

class SectionDataLoader;
class SectionDataLoaderFactory;
class RawPointerDataLoader;

// One entry of the attribute table, reached by index through the get_attr_pair and set_attr_pair
// methods; entries added by resize_attr_pairs start as 0, 0.
struct Cofs_section_attr_pair {
    std::uint32_t first;
    std::uint64_t second;
};

// One accepted write, covering [offset, offset + length) counted from the start of the section;
// the length may be 0.
struct Cofs_section_written_range {
    std::uint64_t offset;
    std::uint64_t length;
};

// A state value and the run address at which it starts. set_run_address shifts the start by the
// same distance as the section.
struct Cofs_section_code_state {
    Debugger::Address start;
    std::uint32_t state;
};

class Cofs_section_info_impl : public Cofs_section_info {
public:
    // The factory may be empty: such a section has bytes only through set_data
    // or share_data_from.
    explicit Cofs_section_info_impl(const boost::shared_ptr<SectionDataLoaderFactory>& loader_factory);
    ~Cofs_section_info_impl() override;

    const char* get_name() const override { return m_name.c_str(); }
    void set_name(const char* name) override;
    std::uint64_t get_size() const override { return m_size; }
    void set_size(std::uint64_t size) override;
    bool has_data() const override;
    const void* get_data() override;
    void release_data() override;
    DataLoader* get_data_loader() override;
    void set_data(const void* bytes, bool shared) override;
    bool is_data_shared() const override { return m_data_shared != 0; }
    void set_file_offset(std::uint64_t offset) override;
    std::uint64_t get_file_offset() const override { return m_file_offset; }
    void share_data_from(Cofs_section_info* other) override;
    Debugger::Address get_run_address() const override { return m_run_address; }
    void set_run_address(Debugger::Address address) override;
    Debugger::Address get_load_address() const override { return m_load_address; }
    void set_load_address(Debugger::Address address) override { m_load_address = address; }
    int get_memory_page() const override { return m_memory_page; }
    void set_memory_page(int page) override { m_memory_page = page; }
    std::uint32_t get_attr_4() const override { return m_attr_4; }
    void set_attr_4(std::uint32_t value) override { m_attr_4 = value; }
    std::uint32_t get_attr_1() const override { return m_attr_1; }
    void set_attr_1(std::uint32_t value) override { m_attr_1 = value; }
    std::uint32_t get_attr_2() const override { return m_attr_2; }
    void set_attr_2(std::uint32_t value) override { m_attr_2 = value; }
    bool get_attr_flag() const override { return m_attr_flag != 0; }
    void set_attr_flag(bool value) override { m_attr_flag = value; }
    std::uint32_t get_num_attr_pairs() const override;
    void resize_attr_pairs(std::uint32_t count) override;
    std::uint32_t get_attr_pair_first(std::uint32_t index) const override;
    void set_attr_pair_first(std::uint32_t index, std::uint32_t value) override;
    std::uint64_t get_attr_pair_second(std::uint32_t index) const override;
    void set_attr_pair_second(std::uint32_t index, std::uint64_t value) override;
    std::uint32_t get_num_relocs() const override;
    Cofs_relocation_entry* get_reloc(std::uint32_t index) const override;
    Cofs_relocation_entry* find_reloc(Debugger::Address address) const override;
    std::uint32_t add_reloc(Cofs_relocation_entry* entry) override;
    std::uint32_t get_fill_value() const override { return m_fill_value; }
    Cofs_section_info* get_linked_section() const override { return m_linked_section; }
    void set_linked_section(Cofs_section_info* section) override { m_linked_section = section; }
    void set_fill_value(std::uint32_t value) override { m_fill_value = value; }
    void fill_gaps(bool swap) override;
    bool is_data_memory() const override;
    bool is_loaded() const override;
    bool is_code() const override { return (m_flags & OFS_SECTION_CODE) != 0; }
    bool is_data() const override;
    std::uint64_t get_flags() const override { return m_flags; }
    void set_flags(std::uint64_t flags) override { m_flags = flags; }
    std::uint8_t get_aux_flag() const override { return m_aux_flag; }
    void set_aux_flag(std::uint8_t value) override { m_aux_flag = value; }
    void set_aux_word(std::uint32_t value) override { m_aux_word = value; }
    std::uint32_t get_aux_word() const override { return m_aux_word; }
    void set_aux_word_2(std::uint32_t value) override { m_aux_word_2 = value; }
    std::uint32_t get_aux_word_2() const override { return m_aux_word_2; }
    void set_range_base(std::uint64_t base) override { m_range_base.set(base); }
    std::uint64_t get_range_base() const override { return m_range_base.value; }
    void set_u32_property(std::uint32_t value) override { m_u32_property.set(value); }
    std::uint32_t get_u32_property() const override { return m_u32_property.value; }
    bool has_properties() const override;
    void set_aux_byte(std::uint8_t value) override { m_aux_byte = value; }
    std::uint8_t get_aux_byte() const override { return m_aux_byte; }
    void clear_relocs() override;
    std::uint64_t get_aux_value() const override { return m_aux_value; }
    void set_aux_value(std::uint64_t value) override { m_aux_value = value; }
    std::uint32_t get_index() const override { return m_index; }
    void set_index(std::uint32_t index) override { m_index = index; }
    bool write_data(std::uint64_t offset, std::uint64_t length, const void* bytes) override;
    std::uint32_t get_attr_0() const override { return m_attr_0; }
    void set_attr_0(std::uint32_t value) override { m_attr_0 = value; }
    Debugger::Address get_initial_run_address() const override { return m_initial_run_address.value; }
    Debugger::Address get_run_address_delta() const override;
    void clear_data_memory() override { m_data_memory_override = 1; }
    void set_loaded(bool loaded) override { m_loaded.set(loaded); }
    bool is_loadable() const override;
    bool is_excluded() const override { return m_excluded != 0; }
    bool is_padding() const override;
    Debugger::Address get_address_delta() const override { return get_run_address_delta(); }
    bool contains_address(Debugger::Address address) const override;
    void set_data_memory() override { m_data_memory_override = 2; }

    // Added after the exported operations.
    virtual std::vector<Cofs_section_code_state>& get_code_states() { return m_code_states; }

    // Written by the file info's placement operations.
    void set_excluded(bool excluded) { m_excluded = excluded; }
    const std::vector<Cofs_section_written_range>& get_written_ranges() const { return m_written_ranges; }

    // The returned pointer owns the loader, so the caller must not delete it.
    static boost::shared_ptr<SectionDataLoader> make_raw_pointer_loader(RawPointerDataLoader* loader);

    // The bytes last handed to set_data. Once write_data has run, get_data
    // answers the loader's private copy instead, so whoever frees unshared
    // bytes must free these.
    const void* get_installed_bytes() const { return m_installed_bytes; }

private:
    // After a change of size or file offset: make the loader when there is
    // none yet, and bind it to the section's range.
    void bind_data();
    // The first two conditions of has_data; the loader's presence is the third.
    bool has_data_range() const;
    // The limit for writes and fills: the smaller of the section's size and the loader's, where
    // the loader can tell its size.
    std::uint64_t writable_size() const;

    std::string m_name;
    std::uint32_t m_index = 0;
    std::uint64_t m_flags = 0;
    std::uint32_t m_aux_word_2 = 0;
    std::uint8_t m_aux_byte = 0;
    std::uint64_t m_aux_value = 0;
    Cofs_section_info* m_linked_section = nullptr;
    std::uint32_t m_attr_0 = 0;
    Cofs_property<unsigned int> m_u32_property;
    std::uint8_t m_excluded = 0;
    std::uint8_t m_attr_flag = 0;
    // 0 none, 1 not data memory, 2 data memory.
    std::int32_t m_data_memory_override = 0;
    // Three outcomes: not set, where the flag bit decides, or set to true or false.
    Cofs_property<bool> m_loaded;
    // Counts in bytes and also bounds contains_address, so a resize changes which addresses belong
    // to the section.
    std::uint64_t m_size = 0;
    // 0 stands for no place in the file, so bytes then count only if they were installed.
    std::uint64_t m_file_offset = 0;
    boost::shared_ptr<SectionDataLoaderFactory> m_loader_factory;
    // Set by set_data and copied by share_data_from; while it is 1 the factory is not asked for a
    // loader and a file offset of 0 still allows data.
    std::uint8_t m_data_installed = 0;
    std::uint8_t m_data_shared = 1;
    // Null before the first set_data and after share_data_from.
    const void* m_installed_bytes = nullptr;
    // May be held by several sections at once and lives until the last of them lets go.
    boost::shared_ptr<SectionDataLoader> m_data_loader;
    Debugger::Address m_load_address;
    Debugger::Address m_run_address;
    // Set by the first set_run_address and left alone afterwards, so it stays the reference for
    // the delta.
    Cofs_property<Debugger::Address> m_initial_run_address;
    Cofs_property<unsigned long long> m_range_base{1, 0};
    std::uint32_t m_attr_4 = 0;
    // A negative page keeps the section from being loadable.
    std::int32_t m_memory_page = 0;
    std::uint32_t m_attr_2 = 0;
    std::uint32_t m_attr_1 = 0;
    std::vector<Cofs_section_attr_pair> m_attr_pairs;
    std::uint8_t m_aux_flag = 0;
    std::uint32_t m_aux_word = 0;
    // Entries live in the server's arena; the section never frees them.
    std::vector<Cofs_relocation_entry*> m_relocs;
    // Maps an address to a position in m_relocs. Where several entries have the same address, only
    // the last one added is found here, while the others stay reachable by position.
    std::map<Debugger::Address, std::uint32_t> m_reloc_index;
    // Repeated as a four-byte pattern over unwritten bytes by fill_gaps, so it must be set before
    // that call.
    std::uint32_t m_fill_value = 0;
    // Grows by one with each successful write_data; changing the size or the loader does not clear
    // it.
    std::vector<Cofs_section_written_range> m_written_ranges;
    std::vector<Cofs_section_code_state> m_code_states;
};

}  // namespace ofs
