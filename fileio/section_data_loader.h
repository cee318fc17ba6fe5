// Section data loaders: the bytes of one section's range of the file, reads
// of parts of it, NUL-terminated texts in it, and a private writable copy.
// Sections keep one loader each and hand it out as the exported
// Cofs_section_info::DataLoader. Two kinds: over one contiguous buffer
// (RawPointerDataLoader) and over a paged file (PagedFileSectionDataLoader).
//
// Offsets and sizes are the plug-in's: every read is checked against the
// section's range (and a raw loader's range against its file buffer) before
// any pointer is formed, and no text is read past the end of the range.
#pragma once

#include <ofs/section_info.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

namespace ofs {

class Cofs_paged_file;
class Cofs_mapped_region;
class Cofs_raw_file;

class SectionDataLoader : public Cofs_section_info::DataLoader {
public:
    // The private writable copy of the range, made on the first call.
    virtual unsigned char* get_writable_data() = 0;
    // Binds the loader to a range of the file.
    virtual void set_range(std::uint64_t offset, std::uint64_t size) = 0;
};

class SectionDataLoaderBase : public SectionDataLoader {
public:
    // The writable copy; clones share it. Its size is always the size of the
    // range of every loader that holds it.
    class Shadow {
    public:
        // data stays null when no zeroed array of size_ bytes can be had.
        explicit Shadow(std::uint64_t size_);
        virtual ~Shadow();
        std::unique_ptr<unsigned char[]> data;
        std::uint64_t size;
    };

    // A new loader of the same kind over the same range, sharing the copy;
    // the caller owns it.
    virtual SectionDataLoaderBase* clone() const = 0;
    // The whole range, mapped for a moment (until unmap_data).
    virtual const unsigned char* map_data() = 0;
    virtual void unmap_data() = 0;

    unsigned char* get_writable_data() override;
    void set_range(std::uint64_t offset, std::uint64_t size) override;

    std::uint64_t get_offset() const { return offset; }
    std::uint64_t get_size() const { return size; }

protected:
    // The copy survives a change of the range's size only as a copy of the
    // new size: what was written stays, the rest comes from the new range.
    void resize_shadow(std::uint64_t new_size);
    // Called when the range changes, to drop pointers into the old one.
    virtual void range_changed() = 0;
    // Length of the text that starts at bytes and may run over at most
    // available bytes (up to the end of the range): the NUL counts; a text
    // cut by the end of the range counts one more than the bytes it has.
    static std::uint64_t text_length(const unsigned char* bytes, std::uint64_t available);

    boost::shared_ptr<Shadow> shadow;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

class PagedFileSectionDataLoader final : public SectionDataLoaderBase {
public:
    explicit PagedFileSectionDataLoader(const boost::shared_ptr<Cofs_paged_file>& paged_file);
    ~PagedFileSectionDataLoader() override;

    const unsigned char* get_data() override;
    void release_data() override;
    const unsigned char* get_data_at(std::uint64_t at, void* buffer, std::uint64_t length) override;
    std::uint64_t copy_string_at(std::uint64_t at, std::uint64_t capacity, char* buffer) override;
    std::uint64_t intern_string_at(Cofs_string_pool* pool, std::uint64_t at, Cofs_string& out) override;
    std::uint64_t get_string_length_at(std::uint64_t at) override;
    SectionDataLoaderBase* clone() const override;
    const unsigned char* map_data() override;
    void unmap_data() override;

private:
    void range_changed() override;
    // Points window at the page holding file position p; false without one.
    bool position_window(std::uint64_t p);

    bool mapped = false;
    boost::shared_ptr<Cofs_paged_file> paged_file;
    boost::shared_ptr<Cofs_mapped_region> window;
    boost::shared_ptr<Cofs_mapped_region> whole_mapping;
    const unsigned char* whole_data = nullptr;
};

class RawPointerDataLoader final : public SectionDataLoaderBase {
public:
    // Over a file buffer of file_size bytes: the range's bytes are found at
    // file_base + offset once the range is set and lies inside the buffer.
    // With data not null, data is the range's first byte (bytes installed by
    // the caller) and stays so whatever range is set. owner, when given, is
    // the buffer at file_base, kept alive for as long as the loader.
    RawPointerDataLoader(const unsigned char* data, const unsigned char* file_base, std::uint64_t file_size,
                         const boost::shared_ptr<Cofs_raw_file>& owner = boost::shared_ptr<Cofs_raw_file>());
    ~RawPointerDataLoader() override;

    const unsigned char* get_data() override;
    void release_data() override {}
    const unsigned char* get_data_at(std::uint64_t at, void* buffer, std::uint64_t length) override;
    std::uint64_t copy_string_at(std::uint64_t at, std::uint64_t capacity, char* buffer) override;
    std::uint64_t intern_string_at(Cofs_string_pool* pool, std::uint64_t at, Cofs_string& out) override;
    std::uint64_t get_string_length_at(std::uint64_t at) override;
    SectionDataLoaderBase* clone() const override;
    const unsigned char* map_data() override { return get_data(); }
    void unmap_data() override {}

private:
    void range_changed() override;

    const unsigned char* data;
    const unsigned char* file_base;
    std::uint64_t file_size;
    bool data_installed;
    boost::shared_ptr<Cofs_raw_file> owner;
};

}  // namespace ofs
