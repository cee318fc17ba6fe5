#include "fileio/file_registry.h"

#include "fileio/paged_file.h"
#include "platform/zip_archive.h"
#include "platform/log.h"

#include <boost/filesystem/operations.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include <cstring>
#include <new>
#include <stdexcept>

namespace ofs {

namespace {

// The registry: made when the library is loaded, gone when it is unloaded.
// The lock is taken before a paged file's own lock, never after.
std::vector<Cofs_file_registry_entry> g_entries;
boost::mutex g_lock;

std::uint64_t last_write_time(const std::string& path) {
    return static_cast<std::uint64_t>(boost::filesystem::last_write_time(path));
}

bool entry_matches(const Cofs_file_registry_entry& entry, const archive_member_path& request, std::uint64_t now) {
    if (entry.member != request.member_name || entry.file_time != now) return false;
    return paths_equivalent(archive_member_path{entry.path, entry.member}, request);
}

// Lock held. Throws the file system's error when the file cannot be asked.
Cofs_file_registry_entry& find_or_add_entry(const archive_member_path& request) {
    const std::uint64_t now = last_write_time(request.file_path);
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
        if (!entry_matches(*it, request, now)) continue;
        if (!it->paged_file.expired() || !it->raw_file.expired()) return *it;
        g_entries.erase(it);
        break;
    }
    Cofs_file_registry_entry entry;
    entry.path = request.file_path;
    entry.member = request.member_name;
    entry.file_time = now;
    g_entries.push_back(entry);
    return g_entries.back();
}

void rebalance_cache() {
    std::uint64_t paged_bytes = 0;
    std::uint64_t raw_bytes = 0;
    std::vector<boost::shared_ptr<Cofs_paged_file_impl>> alive;
    for (const Cofs_file_registry_entry& entry : g_entries) {
        if (boost::shared_ptr<Cofs_paged_file_impl> paged = entry.paged_file.lock()) {
            paged_bytes += paged->get_file_size();
            alive.push_back(paged);
        }
        if (boost::shared_ptr<Cofs_raw_file> raw = entry.raw_file.lock()) raw_bytes += raw->size;
    }
    if (paged_bytes == 0) return;
    const std::uint64_t percent = Cofs_file_registry::cache_percent_for(paged_bytes, raw_bytes);
    for (const boost::shared_ptr<Cofs_paged_file_impl>& paged : alive) paged->set_cache_percent(percent);
}

std::unique_ptr<unsigned char[]> allocate(std::uint64_t size) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size ? size : 1]);
}

// A plain file read whole, through a temporary paged file that keeps its
// pages out of shared memory.
boost::shared_ptr<Cofs_raw_file> read_whole_file(const Logging::ILoggerContext* context, const std::string& path) {
    Cofs_paged_file_impl paged(context, path, false);
    const std::uint64_t chunk = paged.get_page_size(0);
    if (chunk == 0) {
        OFS_LOG(context, 5, "Get raw file: zero page size returned by internal library");
        return boost::shared_ptr<Cofs_raw_file>();
    }
    const std::uint64_t size = paged.get_file_size();
    if (!paged.is_open() || size > Cofs_file_registry::k_max_whole_size) return boost::shared_ptr<Cofs_raw_file>();
    std::unique_ptr<unsigned char[]> buffer = allocate(size);
    if (!buffer) return boost::shared_ptr<Cofs_raw_file>();
    for (std::uint64_t offset = 0; offset < size; offset += chunk) {
        const std::uint64_t length = std::min(chunk, size - offset);
        boost::shared_ptr<Cofs_mapped_region> region;
        paged.map_region(region, offset, length);
        if (!region || region->address == nullptr || region->size < length) return boost::shared_ptr<Cofs_raw_file>();
        std::memcpy(buffer.get() + offset, region->address, static_cast<std::size_t>(length));
    }
    return boost::shared_ptr<Cofs_raw_file>(new Cofs_raw_file(std::move(buffer), size));
}

// A member of a ZIP archive, decompressed whole. A member that cannot be
// had in full (missing, encrypted, cut short, failing its check, 4 GiB or
// more) gives null rather than a buffer with a tail nobody wrote.
boost::shared_ptr<Cofs_raw_file> extract_zip_member(const Logging::ILoggerContext* context,
                                                    const archive_member_path& path) {
    try {
        ofs_platform::zip_archive archive(path.file_path);
        if (!archive.find_entry(path.member_name)) return boost::shared_ptr<Cofs_raw_file>();
        const std::uint64_t size = archive.entry_size();
        if (size > Cofs_file_registry::k_max_whole_size) throw std::runtime_error("member too large to read whole");
        std::unique_ptr<unsigned char[]> buffer = allocate(size);
        if (!buffer) throw std::bad_alloc();
        switch (archive.read_entry(buffer.get(), size)) {
            case ofs_platform::zip_archive::read_result::ok:
                return boost::shared_ptr<Cofs_raw_file>(new Cofs_raw_file(std::move(buffer), size));
            case ofs_platform::zip_archive::read_result::no_stream:
                return boost::shared_ptr<Cofs_raw_file>();
            case ofs_platform::zip_archive::read_result::failed:
                break;
        }
        throw std::runtime_error("member data is damaged or incomplete");
    } catch (const std::exception& e) {
        OFS_LOG(context, 5, "Exception extracting %s from %s: %s", path.member_name.c_str(), path.file_path.c_str(),
                e.what());
        return boost::shared_ptr<Cofs_raw_file>();
    }
}

}  // namespace

Cofs_raw_file::~Cofs_raw_file() = default;

std::uint64_t Cofs_file_registry::cache_percent_for(std::uint64_t paged_bytes, std::uint64_t raw_bytes) {
    const std::uint64_t budget = k_page_budget;
    if (raw_bytes >= budget) return 5;
    if (paged_bytes <= budget - raw_bytes) return 100;
    const std::uint64_t percent = (budget - raw_bytes) * 100 / paged_bytes;
    return percent < 5 ? 5 : percent;
}

void Cofs_file_registry::get_paged_file(boost::shared_ptr<Cofs_paged_file>& out,
                                        const Logging::ILoggerContext* context, const std::string& path_string) {
    out.reset();
    try {
        boost::mutex::scoped_lock guard(g_lock);
        const archive_member_path request = split_archive_member_path(path_string);
        try {
            Cofs_file_registry_entry& entry = find_or_add_entry(request);
            boost::shared_ptr<Cofs_paged_file_impl> paged = entry.paged_file.lock();
            if (!paged) {
                paged.reset(new Cofs_paged_file_impl(context, request.file_path, true));
                if (paged->is_open()) entry.paged_file = paged;
                else paged.reset();
            }
            out = paged;
        } catch (const std::exception&) {
            out.reset();
        }
        rebalance_cache();
    } catch (const std::exception&) {
        out.reset();
    }
}

void Cofs_file_registry::get_raw_file(boost::shared_ptr<Cofs_raw_file>& out, const Logging::ILoggerContext* context,
                                      const archive_member_path& path) {
    out.reset();
    try {
        boost::mutex::scoped_lock guard(g_lock);
        Cofs_file_registry_entry& entry = find_or_add_entry(path);
        boost::shared_ptr<Cofs_raw_file> raw = entry.raw_file.lock();
        if (!raw) {
            raw = path.member_name.empty() ? read_whole_file(context, path.file_path)
                                           : extract_zip_member(context, path);
            if (raw) entry.raw_file = raw;
        }
        out = raw;
        if (out) rebalance_cache();
    } catch (const std::exception&) {
        out.reset();
    }
}

std::size_t Cofs_file_registry::get_num_entries() {
    boost::mutex::scoped_lock guard(g_lock);
    return g_entries.size();
}

}  // namespace ofs
