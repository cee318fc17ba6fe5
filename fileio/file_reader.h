// File readers: how a reader plug-in sees the bytes of the file it parses.
// A whole-file reader (RawFileReader) holds the file or archive member in one
// buffer; a paged reader (PagedFileReader) reads a large file through the
// shared paged file of the registry of open files. Each reader also makes the
// section data loaders of the sections created while it is current.
//
// The order of the virtual operations below is kept as the plug-in contract
// has it; signatures it leaves open use plain 64-bit offsets and sizes.
#pragma once

#include "fileio/path_utils.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_section_info;
class Cofs_paged_file;
class Cofs_mapped_region;
class Cofs_raw_file;
class SectionDataLoader;
class PagedFileSectionDataLoader;

class SectionDataLoaderFactory {
public:
    // A new loader without a range; the section sets it with set_range.
    virtual void create_data_loader(boost::shared_ptr<SectionDataLoader>& out, Cofs_section_info* section) = 0;

protected:
    ~SectionDataLoaderFactory() = default;
};

class FileReader : public SectionDataLoaderFactory {
public:
    virtual ~FileReader();
    virtual bool is_bad();
    virtual std::uint64_t get_file_size();
    virtual const unsigned char* get_file_data_a(std::uint64_t offset, std::uint64_t size);
    virtual const unsigned char* get_file_data_b(std::uint64_t offset, std::uint64_t size);
    // Copies size bytes at offset; answers true when it failed. A whole-file
    // read may reach up to five bytes past the end of the file; those bytes
    // read as zero.
    virtual bool read_data(std::uint64_t offset, std::uint64_t size, void* destination);
    // Lets the file's bytes go; safe to call more than once.
    virtual void release();
    virtual const unsigned char* get_data_pointer(std::uint64_t offset) = 0;
    virtual std::uint64_t get_size() = 0;

    // Called once a read is done: the resident pages of the windows a paged
    // reader keeps go back to the system, and come back from the segment or
    // the file when the plug-in reads them again (a symbol asked anew). The
    // windows themselves stay, and so do the pointers into them. A
    // whole-file reader's buffer is the file's only copy in memory and is
    // kept. Not virtual: the order of the operations above is a contract.
    void give_back_windows();
};

class EntireFileReader : public FileReader {
public:
    virtual const unsigned char* get_entire_data() = 0;
};

class RawFileReader final : public EntireFileReader {
public:
    // The registry's whole-file buffer of the file or archive member; bad
    // (no data) when it cannot be had.
    RawFileReader(const Logging::ILoggerContext* context, const archive_member_path& path);
    // A private buffer of size bytes (bytes read from a stream); a null
    // buffer makes a bad reader.
    RawFileReader(const Logging::ILoggerContext* context, std::unique_ptr<unsigned char[]> buffer, std::uint64_t size);
    ~RawFileReader() override;

    void create_data_loader(boost::shared_ptr<SectionDataLoader>& out, Cofs_section_info* section) override;
    bool is_bad() override;
    std::uint64_t get_file_size() override;
    const unsigned char* get_file_data_a(std::uint64_t offset, std::uint64_t size) override;
    const unsigned char* get_file_data_b(std::uint64_t offset, std::uint64_t size) override;
    bool read_data(std::uint64_t offset, std::uint64_t size, void* destination) override;
    void release() override;
    const unsigned char* get_data_pointer(std::uint64_t offset) override;
    std::uint64_t get_size() override;
    const unsigned char* get_entire_data() override;

private:
    // The registry's buffer, or the private one (which the registry does not
    // know). The loaders made here share it, so that a section read after the
    // reader was released finds its bytes instead of freed memory.
    boost::shared_ptr<Cofs_raw_file> raw_file;
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
};

class PagedFileReader final : public FileReader {
public:
    // path names a plain file (paged readers are not made for members).
    PagedFileReader(const Logging::ILoggerContext* context, const std::string& path);
    ~PagedFileReader() override;

    void create_data_loader(boost::shared_ptr<SectionDataLoader>& out, Cofs_section_info* section) override;
    bool is_bad() override;
    std::uint64_t get_file_size() override;
    // Each keeps one mapping, made by its first call, until release: a
    // plug-in that needs another range releases first. Requests that lie
    // inside the mapping are answered from it, any other with null.
    const unsigned char* get_file_data_a(std::uint64_t offset, std::uint64_t size) override;
    const unsigned char* get_file_data_b(std::uint64_t offset, std::uint64_t size) override;
    bool read_data(std::uint64_t offset, std::uint64_t size, void* destination) override;
    void release() override;
    const unsigned char* get_data_pointer(std::uint64_t offset) override;
    std::uint64_t get_size() override;

    const boost::shared_ptr<Cofs_paged_file>& get_paged_file() const { return paged_file; }
    void give_back_window_pages();

private:
    const unsigned char* window_address(boost::shared_ptr<Cofs_mapped_region>& window, std::uint64_t offset,
                                        std::uint64_t size);

    boost::shared_ptr<Cofs_paged_file> paged_file;
    boost::shared_ptr<PagedFileSectionDataLoader> file_loader;
    boost::shared_ptr<Cofs_mapped_region> window_a;
    boost::shared_ptr<Cofs_mapped_region> window_b;
};

}  // namespace ofs
