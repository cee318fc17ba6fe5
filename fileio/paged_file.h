// A file that is not read into memory as a whole: it hands out mapped
// regions, a 64 KiB page at a time from a small per-file cache of recently
// used pages, or an arbitrary range at once. Pages come from a copy of the
// file in a named shared-memory segment, filled from the file as its pages
// are first used; from copies read into private memory when the segment
// cannot be had; or, when shared memory is not to be used, from a read-only
// mapping of the file itself.
#pragma once

#include "fileio/page_table.h"
#include "platform/file_mapping.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs_platform {
class shared_segment;
}  // namespace ofs_platform

namespace ofs {

// A mapped range of a file. An empty region (null address, size 0,
// end = data_end = offset) stands for a mapping that failed.
class Cofs_mapped_region {
public:
    Cofs_mapped_region(std::uint64_t offset_, std::uint64_t size_, const unsigned char* address_)
        : offset(offset_), end(offset_ + size_), size(size_), data_end(offset_ + size_), address(address_) {}
    virtual ~Cofs_mapped_region();

    bool contains(std::uint64_t position) const { return offset <= position && position < end; }

    std::uint64_t offset;
    std::uint64_t end;
    std::uint64_t size;
    std::uint64_t data_end;
    const unsigned char* address;
};

// A region that holds its view: when the last region of a view goes, the
// bytes are unmapped. It stays valid after the paged file that made it is
// gone.
class Cofs_mapped_region_boost_impl final : public Cofs_mapped_region {
public:
    // The whole view.
    Cofs_mapped_region_boost_impl(std::uint64_t offset, std::unique_ptr<ofs_platform::mapped_view> view);
    // size bytes at address, a part of a view shared with other regions.
    Cofs_mapped_region_boost_impl(std::uint64_t offset, std::uint64_t size, const unsigned char* address,
                                  const boost::shared_ptr<ofs_platform::mapped_view>& view);
    ~Cofs_mapped_region_boost_impl() override;

    // The resident pages of the whole view the region lies in go back to the
    // system; they are read again from the segment or the file when touched.
    // False (nothing given back) for a view of private copies.
    bool advise_cold() const;

private:
    boost::shared_ptr<ofs_platform::mapped_view> m_view;
};

class Cofs_mapped_file {
public:
    virtual ~Cofs_mapped_file();
    virtual const std::string& get_file_name() const = 0;
    virtual std::uint64_t get_file_size() const = 0;
    // Always answers a region: an empty one when the range cannot be mapped
    // (it reaches past the end of the file, or the mapping failed).
    virtual void map_region(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t offset, std::uint64_t size) = 0;
};

class Cofs_paged_file : public Cofs_mapped_file {
public:
    static constexpr std::uint64_t k_page_size = 0x10000;
    // Pages are mapped this many at a time: one view serves the pages of an
    // aligned group while any of them is cached or held, so that reading a
    // file page by page costs one mapping per group, not one per page. The
    // cache limit counts pages; the address space mapped for them is up to
    // this many times larger (the bytes themselves are read in as touched).
    // Pages read into private memory are read one by one.
    static constexpr std::uint64_t k_pages_per_view = 16;

    virtual bool is_open() const = 0;
    // The number of bytes of page n (the last page may be shorter).
    virtual std::uint64_t get_page_size(std::uint64_t n) const = 0;
    virtual std::uint64_t get_cache_limit() const = 0;
    virtual std::uint64_t get_num_cached_pages() const = 0;
    // Null for a page past the end or when mapping failed.
    virtual void get_page(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t n) = 0;
    virtual void set_cache_percent(std::uint64_t percent) = 0;
};

// One paged file may be shared by servers on different threads (through the
// registry of open files), so its page table, its map of regions, its cache
// limit and the filling of its segment are guarded by a lock of its own.
// Lock order: the registry's lock first, then this one; this one is never
// held while taking another.
//
// A segment is filled an aligned group of pages at a time, when a page or
// range of the group is first asked for; the file stays open for that. Bytes
// are copied with reads, never through a mapping of the file, so a file that
// shrank or changed since it was opened fails the page (logged) instead of
// faulting.
//
// When shared memory was allowed but a segment cannot be had (it cannot be
// created, sized, filled or mapped: a full or missing memory file system),
// the file does not turn to a mapping of itself, which a truncation would
// make fault under a caller holding its bytes: from then on each page, and
// each range, is read into private memory when it is asked for, with the
// same checks, and lives while it is cached or held. Views handed out
// from the segment before stay valid. Only a file whose opener, or the
// QZ_WX_OFS_USE_SHM=0 setting, keeps shared memory out is served from a
// mapping of the file.
//
// Segments are named "OFS_<file name>_<n>", n = process id * 1000000 + a
// number counted per process, so no two live processes choose one name and a
// segment left by a process that died can be told and removed.
class Cofs_paged_file_impl final : public Cofs_paged_file {
public:
    Cofs_paged_file_impl(const Logging::ILoggerContext* logger_context, const boost::filesystem::path& path,
                         bool allow_shared_memory);
    ~Cofs_paged_file_impl() override;
    Cofs_paged_file_impl(const Cofs_paged_file_impl&) = delete;
    Cofs_paged_file_impl& operator=(const Cofs_paged_file_impl&) = delete;

    const std::string& get_file_name() const override { return file_name; }
    std::uint64_t get_file_size() const override { return file_size; }
    void map_region(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t offset, std::uint64_t size) override;
    bool is_open() const override { return open; }
    std::uint64_t get_page_size(std::uint64_t n) const override;
    std::uint64_t get_cache_limit() const override;
    std::uint64_t get_num_cached_pages() const override;
    void get_page(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t n) override;
    void set_cache_percent(std::uint64_t percent) override;

    bool uses_shared_memory() const;
    // The pages are read into private memory: shared memory was allowed but
    // could not be had.
    bool uses_private_copies() const;
    // Empty unless the pages come from a segment.
    std::string get_segment_name() const;
    // The cached page numbers, most recently used first.
    std::vector<std::uint64_t> get_cached_page_numbers() const;
    // The bytes of the file copied into the segment so far: the groups of
    // pages that some page or range was asked of.
    std::uint64_t get_filled_bytes() const;

private:
    // The id of the process that made a segment of that name; 0 when the
    // name is not one of this scheme.
    static long segment_creator(const std::string& name);
    static void remove_segments_of_dead_processes(const Logging::ILoggerContext* logger_context);

    bool create_segment();
    bool size_segment();
    // Lock held. Fills the groups of the range not yet filled; throws when the
    // file no longer holds their bytes. Turns to private copies when their
    // memory cannot be reserved.
    void fill_segment(std::uint64_t offset, std::uint64_t size);
    // Lock held (or constructing). Removes the segment; the pages are read
    // into private memory from now on.
    void give_up_segment(const char* what);
    // Lock held. The range read into private memory, of the version of the
    // file that was opened; throws when the file changed or shrank.
    std::unique_ptr<ofs_platform::mapped_view> copy_view(std::uint64_t offset, std::uint64_t size);
    std::unique_ptr<ofs_platform::mapped_view> map_view(std::uint64_t offset, std::uint64_t size);

    const std::uint64_t page_size = k_page_size;
    const Logging::ILoggerContext* logger_context;
    boost::filesystem::path path;
    std::string file_name;
    std::uint64_t file_size = 0;
    // The file, open for the paged file's life: pages are mapped from it, or
    // the segment is filled from it.
    std::unique_ptr<ofs_platform::read_only_file> file_mapping;
    ofs_platform::file_stamp opened_stamp;
    std::unique_ptr<ofs_platform::shared_segment> segment;
    bool open = false;
    bool use_shm = false;
    // Shared memory was allowed and could not be had: pages are copied.
    bool private_copies = false;
    bool trace = false;
    Cofs_page_table page_table;
    std::map<std::pair<std::uint64_t, std::uint64_t>, boost::weak_ptr<Cofs_mapped_region>> regions;
    // The live view of each group of pages, by group number.
    std::vector<boost::weak_ptr<ofs_platform::mapped_view>> page_views;
    // Per group of pages: its bytes are in the segment.
    std::vector<bool> group_filled;
    std::uint64_t filled_bytes = 0;
    std::uint64_t page_count = 0;
    std::uint64_t cache_limit = 10;
    mutable boost::mutex m_lock;
};

}  // namespace ofs
