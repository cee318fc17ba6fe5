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
    Cofs_raw_file(std::unique_ptr<unsigned char[]> data_, std::uint64_t size_) : data(std::move(data_)), size(size_) {}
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
    // nanosecond and size, so a rewrite within one second still shows, and
    // device, inode and change time, so a file replaced by one of the same
    // size and write time shows too.
    ofs_platform::file_stamp file_time;
};

class Cofs_file_registry {
public:
    // Whole-file buffers and cached pages of all paged files share this.
    static constexpr std::uint64_t k_page_budget = 0xA00000;
    // Counts are 32-bit: nothing of 4 GiB or more is read whole.
    static constexpr std::uint64_t k_max_whole_size = 0xFFFFFFFFu;
    // ZIP members larger than this many bytes are refused before anything is
    // allocated for them; QZ_WX_OFS_ZIP_MAX_SIZE, a decimal number of bytes,
    // sets another bound (never above k_max_whole_size).
    static constexpr std::uint64_t k_default_member_limit = 0x40000000;
    // A member stops once it has inflated more than this many times the
    // compressed bytes read for it, plus k_inflation_grace. Deflate never
    // passes about 1032 to 1, so the ratio only ever stops the other methods,
    // whose ratio has no such ceiling; small members always pass.
    static constexpr std::uint64_t k_max_inflation_ratio = 2048;
    static constexpr std::uint64_t k_inflation_grace = 0x100000;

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

    // The entries some reader still holds: an entry nobody holds goes at the
    // next request, so these are all the registry keeps between requests.
    static std::size_t get_num_entries();
    // Every entry kept at this moment, held or not.
    static std::size_t get_num_stored_entries();
};

}  // namespace ofs
