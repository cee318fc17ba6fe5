// The process-wide registry of open files: servers that read the same file
// share one paged file and one whole-file buffer per file or archive member.
// It holds weak pointers only, so a shared object lives exactly as long as
// some reader uses it, and it shares one budget of cached pages among all
// paged files that are alive.
#pragma once

#include "fileio/path_utils.h"
#include "platform/file_mapping.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_paged_file;
class Cofs_paged_file_impl;

// A whole file, or an archive member, in memory.
class Cofs_raw_file {
public:
    Cofs_raw_file(std::unique_ptr<unsigned char[]> data_, std::uint64_t size_)
        : data(std::move(data_)), size(size_) {}
    virtual ~Cofs_raw_file();

    std::unique_ptr<unsigned char[]> data;
    std::uint64_t size;
};

struct Cofs_file_registry_entry {
    std::string path;
    std::string member;
    boost::weak_ptr<Cofs_paged_file_impl> paged_file;
    boost::weak_ptr<Cofs_raw_file> raw_file;
    // The version of path the entry was made for: write time to the
    // nanosecond and size, so a rewrite within one second still shows.
    ofs_platform::file_stamp file_time;
};

class Cofs_file_registry {
public:
    // Whole-file buffers and cached pages of all paged files share this.
    static constexpr std::uint64_t k_page_budget = 0xA00000;
    // Counts are 32-bit: nothing of 4 GiB or more is read whole.
    static constexpr std::uint64_t k_max_whole_size = 0xFFFFFFFFu;

    // The open paged file of the plain file named by path_string, or null.
    static void get_paged_file(boost::shared_ptr<Cofs_paged_file>& out, const Logging::ILoggerContext* context,
                               const std::string& path_string);
    // The whole-file buffer of the file or of the ZIP member, or null. The
    // bytes are read or decompressed without the registry's lock held.
    static void get_raw_file(boost::shared_ptr<Cofs_raw_file>& out, const Logging::ILoggerContext* context,
                             const archive_member_path& path);

    // The percentage of its pages each paged file may keep cached, given the
    // total size of the live paged files and of the live whole-file buffers.
    static std::uint64_t cache_percent_for(std::uint64_t paged_bytes, std::uint64_t raw_bytes);

    static std::size_t get_num_entries();
};

}  // namespace ofs
