#include "fileio/file_registry.h"

#include "fileio/paged_file.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "platform/zip_archive.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace ofs {

namespace {

// The registry: made when the library is loaded, gone when it is unloaded.
// The lock is taken before a paged file's own lock, never after.
std::vector<Cofs_file_registry_entry> g_entries;
boost::mutex g_lock;

bool entry_matches(const Cofs_file_registry_entry& entry, const archive_member_path& request,
                   const ofs_platform::file_stamp& now) {
    if (entry.member != request.member_name || entry.file_time != now) return false;
    return paths_equivalent(archive_member_path{entry.path, entry.member}, request);
}

bool entry_unheld(const Cofs_file_registry_entry& entry) {
    return entry.paged_file.expired() && entry.raw_file.expired();
}

// Lock held. Entries no reader holds any longer (files closed, rewritten or
// gone) are dropped first, keeping the order of the others: the vector
// follows the files in use, not every file or version ever opened.
Cofs_file_registry_entry& find_or_add_entry(const archive_member_path& request, const ofs_platform::file_stamp& now) {
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), entry_unheld), g_entries.end());
    for (Cofs_file_registry_entry& entry : g_entries) {
        if (entry_matches(entry, request, now)) return entry;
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

boost::shared_ptr<Cofs_raw_file> changed_while_read(const Logging::ILoggerContext* context, const std::string& path) {
    OFS_LOG(context, 5, "Get raw file: %s changed while it was read", path.c_str());
    return boost::shared_ptr<Cofs_raw_file>();
}

// A plain file read whole. The bytes are copied with reads, not through a
// mapping, so a file that shrinks meanwhile fails the read instead of
// faulting; stamp becomes the version that was read.
boost::shared_ptr<Cofs_raw_file> read_whole_file(const Logging::ILoggerContext* context, const std::string& path,
                                                 ofs_platform::file_stamp& stamp) {
    std::unique_ptr<ofs_platform::read_only_file> file;
    try {
        file.reset(new ofs_platform::read_only_file(path));
        stamp = file->stamp();
    } catch (const std::exception&) {
        return boost::shared_ptr<Cofs_raw_file>();
    }
    const std::uint64_t size = stamp.size;
    if (size == 0) {
        OFS_LOG(context, 5, "Get raw file: zero page size returned by internal library");
        return boost::shared_ptr<Cofs_raw_file>();
    }
    if (size > Cofs_file_registry::k_max_whole_size) return boost::shared_ptr<Cofs_raw_file>();
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer) return boost::shared_ptr<Cofs_raw_file>();
    if (!file->read_exact(0, size, buffer.get()) || !file->stamp().same_contents(stamp))
        return changed_while_read(context, path);
    return boost::shared_ptr<Cofs_raw_file>(new Cofs_raw_file(std::move(buffer), size));
}

std::string member_refusal(std::uint64_t size, std::uint64_t limit) {
    return "member of " + std::to_string(size) + " bytes exceeds the limit of " + std::to_string(limit) +
           " bytes (QZ_WX_OFS_ZIP_MAX_SIZE)";
}

// A member of a ZIP archive, decompressed whole. A member that cannot be
// had in full (missing, encrypted, cut short, running past its recorded
// size, failing its check, 4 GiB or more) gives null rather than a buffer
// with a tail nobody wrote. So does one larger than the bound, found before
// anything is allocated for it, and one that inflates far more than its
// compressed bytes would let a real file, found as it inflates: a small
// archive cannot make the host spend gigabytes and seconds on it.
boost::shared_ptr<Cofs_raw_file> extract_zip_member(const Logging::ILoggerContext* context,
                                                    const archive_member_path& path,
                                                    const ofs_platform::file_stamp& stamp) {
    try {
        ofs_platform::zip_archive archive(path.file_path);
        if (!archive.find_entry(path.member_name)) return boost::shared_ptr<Cofs_raw_file>();
        const std::uint64_t size = archive.entry_size();
        if (size > Cofs_file_registry::k_max_whole_size) throw std::runtime_error("member too large to read whole");
        const std::uint64_t limit =
            ofs_platform::env_number("QZ_WX_OFS_ZIP_MAX_SIZE", Cofs_file_registry::k_default_member_limit);
        if (size > limit) throw std::runtime_error(member_refusal(size, limit));
        const ofs_platform::zip_archive::inflation_limit inflation{Cofs_file_registry::k_max_inflation_ratio,
                                                                   Cofs_file_registry::k_inflation_grace};
        std::unique_ptr<unsigned char[]> buffer;
        switch (archive.read_entry(buffer, size, inflation)) {
        case ofs_platform::zip_archive::read_result::ok:
            if (ofs_platform::stamp_of(path.file_path) != stamp) return changed_while_read(context, path.file_path);
            return boost::shared_ptr<Cofs_raw_file>(new Cofs_raw_file(std::move(buffer), size));
        case ofs_platform::zip_archive::read_result::no_stream: return boost::shared_ptr<Cofs_raw_file>();
        case ofs_platform::zip_archive::read_result::inflates_too_far:
            throw std::runtime_error("member inflates to more than " +
                                     std::to_string(Cofs_file_registry::k_max_inflation_ratio) +
                                     " times its compressed size");
        case ofs_platform::zip_archive::read_result::failed: break;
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

void Cofs_file_registry::get_paged_file(boost::shared_ptr<Cofs_paged_file>& out, const Logging::ILoggerContext* context,
                                        const std::string& path_string) {
    out.reset();
    try {
        boost::mutex::scoped_lock guard(g_lock);
        const archive_member_path request = split_archive_member_path(path_string);
        try {
            // Opening copies no bytes (the pages are filled as they are
            // used), so it is done under the lock: two servers opening one
            // file at once share one paged file.
            Cofs_file_registry_entry& entry = find_or_add_entry(request, ofs_platform::stamp_of(request.file_path));
            boost::shared_ptr<Cofs_paged_file_impl> paged = entry.paged_file.lock();
            if (!paged) {
                paged.reset(new Cofs_paged_file_impl(context, request.file_path, true));
                if (paged->is_open())
                    entry.paged_file = paged;
                else
                    paged.reset();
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
        ofs_platform::file_stamp stamp = ofs_platform::stamp_of(path.file_path);
        {
            boost::mutex::scoped_lock guard(g_lock);
            out = find_or_add_entry(path, stamp).raw_file.lock();
            if (out) {
                rebalance_cache();
                return;
            }
        }
        // Read or decompressed unlocked: a large file or member does not hold
        // up every other opening of the process. Two servers asking at once
        // may both read; the first to come back is kept and shared.
        boost::shared_ptr<Cofs_raw_file> raw = path.member_name.empty()
                                                   ? read_whole_file(context, path.file_path, stamp)
                                                   : extract_zip_member(context, path, stamp);
        if (!raw) return;
        boost::mutex::scoped_lock guard(g_lock);
        Cofs_file_registry_entry& entry = find_or_add_entry(path, stamp);
        out = entry.raw_file.lock();
        if (!out) {
            entry.raw_file = raw;
            out = raw;
        }
        rebalance_cache();
    } catch (const std::exception&) {
        out.reset();
    }
}

std::size_t Cofs_file_registry::get_num_entries() {
    boost::mutex::scoped_lock guard(g_lock);
    return static_cast<std::size_t>(
        std::count_if(g_entries.begin(), g_entries.end(),
                      [](const Cofs_file_registry_entry& entry) { return !entry_unheld(entry); }));
}

std::size_t Cofs_file_registry::get_num_stored_entries() {
    boost::mutex::scoped_lock guard(g_lock);
    return g_entries.size();
}

}  // namespace ofs
