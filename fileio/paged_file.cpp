/*
 * Serves byte ranges and numbered pages of one read-only file, from a shared memory segment, from
 * private copies or straight from the file mapping. The constructor records the file's stamp,
 * works out the page counts and picks the source. map_region and get_page take m_lock and reach
 * the bytes through map_view, which checks the range and fills the segment where needed. When the
 * segment fails, give_up_segment switches to private copies, and nothing switches back. Regions
 * share ownership of the view beneath them, so one that a caller holds stays usable after its page
 * is evicted.
 */
#include "fileio/paged_file.h"

#include "fileio/range_check.h"
#include "platform/environment.h"
#include "platform/file_mapping.h"
#include "platform/shared_memory.h"
#include "platform/log.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace ofs {

namespace {

// The log lines carry offsets and sizes as 32-bit values.
unsigned long as_u32(std::uint64_t value) { return static_cast<unsigned long>(static_cast<std::uint32_t>(value)); }

const int k_segment_attempts = 100;
const char k_segment_prefix[] = "OFS_";
// n = process id * k_process_factor + the process's own count.
const std::uint64_t k_process_factor = 1000000;

// Shared by all paged files of the process, so two files with the same name still get different
// segment names. Atomic because m_lock guards one object only.
std::atomic<std::uint64_t> g_segment_count{0};

}  // namespace

Cofs_mapped_region::~Cofs_mapped_region() = default;

// The base is initialised before m_view, so size and address are read from the view before it is
// moved away.
Cofs_mapped_region_boost_impl::Cofs_mapped_region_boost_impl(std::uint64_t offset,
                                                             std::unique_ptr<ofs_platform::mapped_view> view)
    : Cofs_mapped_region(offset, view->size(), view->address()), m_view(std::move(view)) {}

// For a page inside a larger view: address points into the view, and the shared pointer keeps the
// whole view mapped while any of its pages is in use.
Cofs_mapped_region_boost_impl::Cofs_mapped_region_boost_impl(std::uint64_t offset, std::uint64_t size,
                                                             const unsigned char* address,
                                                             const boost::shared_ptr<ofs_platform::mapped_view>& view)
    : Cofs_mapped_region(offset, size, address), m_view(view) {}

Cofs_mapped_region_boost_impl::~Cofs_mapped_region_boost_impl() = default;

bool Cofs_mapped_region_boost_impl::advise_cold() const { return m_view && m_view->advise_cold(); }

Cofs_mapped_file::~Cofs_mapped_file() = default;

Cofs_paged_file_impl::Cofs_paged_file_impl(const Logging::ILoggerContext* logger_context_,
                                           const boost::filesystem::path& path_, bool allow_shared_memory)
    : logger_context(logger_context_), path(path_), file_name(path_.string()) {
    boost::system::error_code ec;
    boost::filesystem::file_size(path, ec);  // also refuses what is not a regular file
    if (ec) return;
    try {
        file_mapping.reset(new ofs_platform::read_only_file(file_name));
        opened_stamp = file_mapping->stamp();
    } catch (const std::exception& e) {
        OFS_LOG(logger_context, 5, "Paged file: failed to create file mapping %s what=%s", file_name.c_str(), e.what());
        file_mapping.reset();
        return;
    }
    // Taken from the stamp, so the size used in every range check belongs to the same version that
    // later stamps are compared with.
    file_size = opened_stamp.size;
    // Rounds up without adding to file_size, so the sum cannot wrap: two and a half pages of data
    // give 3, exactly two give 2, an empty file gives 0.
    page_count = file_size / page_size + (file_size % page_size != 0 ? 1 : 0);
    try {
        page_table.reset(page_count);
        const std::uint64_t groups = (page_count + k_pages_per_view - 1) / k_pages_per_view;
        page_views.resize(static_cast<std::size_t>(groups));
        group_filled.assign(static_cast<std::size_t>(groups), false);
    } catch (const std::exception&) {
        return;
    }
    use_shm = ofs_platform::env_number("QZ_WX_OFS_USE_SHM", allow_shared_memory ? 1 : 0) != 0;
    trace = ofs_platform::env_number("QZ_WX_OFS_TRACE", 0) != 0;
    if (trace)
        OFS_LOG(logger_context, 1, "Paged file: init T:c=%u:%u Shm %s", static_cast<unsigned>(page_count),
                static_cast<unsigned>(cache_limit), use_shm ? "on" : "off");

    // The environment can turn sharing off, but cannot turn it on against the caller.
    if (!allow_shared_memory) use_shm = false;
    if (use_shm && !create_segment()) {
        use_shm = false;
        private_copies = true;
    }
    // The result is not needed: on failure size_segment has already switched to private copies,
    // and the file still opens.
    if (use_shm) size_segment();
    // Set last, so that map_view accepts requests only after every step above has gone through.
    open = true;
}

Cofs_paged_file_impl::~Cofs_paged_file_impl() {
    // After give_up_segment the pointer is null and the name already removed, so it is not removed
    // a second time here.
    if (segment) ofs_platform::shared_segment::remove(segment->name());
}

// Recovers the process id from a name built by create_segment, or returns 0 when the name does not
// fit that pattern. For example, OFS_a.lib_1234000007 ends in 1234000007, and dividing by 1000000
// gives process 1234. The last underscore is the one that counts, since the file name may contain
// others.
long Cofs_paged_file_impl::segment_creator(const std::string& name) {
    const std::size_t cut = name.rfind('_');
    if (name.compare(0, sizeof k_segment_prefix - 1, k_segment_prefix) != 0 || cut == std::string::npos) return 0;
    const std::string digits = name.substr(cut + 1);
    // Nineteen decimal digits always fit in 64 unsigned bits, so strtoull cannot overflow.
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<long>(std::strtoull(digits.c_str(), nullptr, 10) / k_process_factor);
}

void Cofs_paged_file_impl::remove_segments_of_dead_processes(const Logging::ILoggerContext* logger_context) {
    for (const std::string& name : ofs_platform::shared_segment::names_starting_with(k_segment_prefix)) {
        const long creator = segment_creator(name);
        // Names that do not parse are left alone, and so are the segments of running processes,
        // this one included.
        if (creator == 0 || ofs_platform::process_exists(creator)) continue;
        ofs_platform::shared_segment::remove(name);
        OFS_LOG(logger_context, 1, "Paged file: removed shm %s left by process %ld", name.c_str(), creator);
    }
}

bool Cofs_paged_file_impl::create_segment() {
    remove_segments_of_dead_processes(logger_context);
    const std::uint64_t process = static_cast<std::uint64_t>(ofs_platform::current_process_id());
    const std::string base = path.filename().string();
    for (int attempt = 1; attempt <= k_segment_attempts; ++attempt) {
        // A name in use (by this process, or left by a dead one whose id this
        // process now has) is never taken over: the next number is tried.
        const std::uint64_t n = process * k_process_factor + (++g_segment_count % k_process_factor);
        const std::string name = k_segment_prefix + base + "_" + std::to_string(n);
        try {
            segment.reset(new ofs_platform::shared_segment(name));
            OFS_LOG(logger_context, 1, "Paged file: Create shm %s in %u attempt", name.c_str(),
                    static_cast<unsigned>(attempt));
            return true;
        } catch (const std::exception& e) {
            OFS_LOG(logger_context, 5, "Paged file: failed to create shm %s what=%s", name.c_str(), e.what());
        }
    }
    OFS_LOG(logger_context, 5, "Paged file: too many failures in creating shm => give up using shm");
    return false;
}

// Reserves room for the whole file at once, so that offsets in the segment equal offsets in the
// file.
bool Cofs_paged_file_impl::size_segment() {
    try {
        segment->resize(file_size);
        return true;
    } catch (const std::exception& e) {
        give_up_segment(e.what());
        return false;
    }
}

void Cofs_paged_file_impl::give_up_segment(const char* what) {
    OFS_LOG(logger_context, 5, "Paged file: cannot reserve shm %s what=%s => pages come from the file",
            segment->name().c_str(), what);
    // The name is still needed here, so the segment object is released only afterwards.
    ofs_platform::shared_segment::remove(segment->name());
    segment.reset();
    // map_view tests this flag again after each step that can end here, and then falls through to
    // private copies.
    use_shm = false;
    private_copies = true;
}

// Copies into the segment each group of pages that the range touches and that is not there yet. It
// may return with the segment given up, so the caller must look at use_shm again. A changed or
// shrunken file throws instead and leaves the segment in use.
void Cofs_paged_file_impl::fill_segment(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t group_bytes = k_pages_per_view * page_size;
    // The range must not be empty, or the subtraction would name the wrong group; map_view refuses
    // size 0 beforehand.
    const std::uint64_t last = (offset + size - 1) / group_bytes;
    for (std::uint64_t group = offset / group_bytes; group <= last; ++group) {
        if (group_filled[static_cast<std::size_t>(group)]) continue;
        const std::uint64_t from = group * group_bytes;
        // The last group may be short: in a file of two and a half groups, the third fill copies
        // half a group.
        const std::uint64_t length = std::min(group_bytes, file_size - from);
        // The segment holds one version of the file: bytes of a later one
        // are not mixed in.
        if (!file_mapping->stamp().same_contents(opened_stamp))
            throw std::runtime_error("the file changed since it was opened");
        bool complete = false;
        try {
            complete = segment->fill(from, length, *file_mapping);
        } catch (const std::exception& e) {
            give_up_segment(e.what());
            return;
        }
        if (!complete) throw std::runtime_error("the file shrank since it was opened");
        // Marked only after a complete fill, so a group whose fill failed is tried again on the
        // next request.
        group_filled[static_cast<std::size_t>(group)] = true;
        filled_bytes += length;
    }
}

std::unique_ptr<ofs_platform::mapped_view> Cofs_paged_file_impl::map_view(std::uint64_t offset, std::uint64_t size) {
    // Refused before anything is mapped: a view past the end of the file
    // would fault when touched.
    if (!open || size == 0 || !range_within(offset, size, file_size))
        throw std::runtime_error("range lies outside the file");
    if (use_shm) fill_segment(offset, size);
    // Tested a second time because fill_segment may just have given the segment up.
    if (use_shm) {
        try {
            return segment->map(offset, size);
        } catch (const std::exception& e) {
            give_up_segment(e.what());
        }
    }
    if (private_copies) return copy_view(offset, size);
    return file_mapping->map(offset, size);
}

std::unique_ptr<ofs_platform::mapped_view> Cofs_paged_file_impl::copy_view(std::uint64_t offset, std::uint64_t size) {
    // As with the segment: one version of the file, the one opened. A change
    // while the bytes are read shows in the stamp afterwards.
    if (!file_mapping->stamp().same_contents(opened_stamp))
        throw std::runtime_error("the file changed since it was opened");
    std::unique_ptr<ofs_platform::mapped_view> view = file_mapping->copy(offset, size);
    if (!file_mapping->stamp().same_contents(opened_stamp))
        throw std::runtime_error("the file changed since it was opened");
    return view;
}

void Cofs_paged_file_impl::map_region(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t offset,
                                      std::uint64_t size) {
    // Held while mapping too, so two threads asking for the same range get one region rather than
    // two. The mutex is not recursive: code running under it must not call a method that locks it.
    boost::mutex::scoped_lock guard(m_lock);
    const std::pair<std::uint64_t, std::uint64_t> key(offset, size);
    auto found = regions.find(key);
    if (found != regions.end()) {
        // The table does not keep regions alive. Once the last user lets go, lock returns null and
        // the range is mapped anew, replacing the entry.
        boost::shared_ptr<Cofs_mapped_region> alive = found->second.lock();
        if (alive) {
            out = alive;
            return;
        }
    }
    try {
        boost::shared_ptr<Cofs_mapped_region> region(new Cofs_mapped_region_boost_impl(offset, map_view(offset, size)));
        regions[key] = region;
        out = region;
    } catch (const std::exception& e) {
        OFS_LOG(logger_context, 5, "Paged file: failed to map region  file=%s offset=%lu size=%lu  what=%s",
                file_name.c_str(), as_u32(offset), as_u32(size), e.what());
        // A failure gives the caller a region of size 0 with a null address, not a null pointer.
        // It is not entered in regions, so the next call tries again.
        out.reset(new Cofs_mapped_region(offset, 0, nullptr));
    }
}

// Takes no lock, because get_page calls it with m_lock held.
std::uint64_t Cofs_paged_file_impl::get_page_size(std::uint64_t n) const {
    if (page_count == 0) return 0;
    if (n + 1 < page_count) return page_size;
    // The last page holds what the full pages before it leave over; when the file ends on a page
    // boundary, that is a full page.
    return file_size - (page_count - 1) * page_size;
}

std::uint64_t Cofs_paged_file_impl::get_cache_limit() const {
    boost::mutex::scoped_lock guard(m_lock);
    return cache_limit;
}

std::uint64_t Cofs_paged_file_impl::get_num_cached_pages() const {
    boost::mutex::scoped_lock guard(m_lock);
    return page_table.get_count();
}

// Leaves out null when the number is past the end or the page cannot be read, unlike map_region. A
// miss maps the whole group around the page, so that its neighbours can share the view.
void Cofs_paged_file_impl::get_page(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t n) {
    out.reset();
    boost::mutex::scoped_lock guard(m_lock);
    if (n >= page_count) return;
    if (Cofs_page_table::Page* page = page_table.touch(n)) {
        out = page->region;
    } else {
        try {
            const std::uint64_t group = n / k_pages_per_view;
            const std::uint64_t group_offset = group * k_pages_per_view * page_size;
            // Null once no region of the group is left. A view that is still alive is used even
            // after the switch to private copies.
            boost::shared_ptr<ofs_platform::mapped_view> view = page_views[static_cast<std::size_t>(group)].lock();
            const std::uint64_t offset = n * page_size;
            if (!view && private_copies) {
                // A copy is read, not mapped: the page alone costs a sixteenth
                // of its group, and the copies follow the cache limit.
                out.reset(new Cofs_mapped_region_boost_impl(offset, map_view(offset, get_page_size(n))));
            } else if (!view) {
                const std::uint64_t group_size = std::min(k_pages_per_view * page_size, file_size - group_offset);
                try {
                    // If the segment is given up during this call, the view that comes back is a
                    // private copy of the whole group, and the page is cut from it in the same
                    // way.
                    view.reset(map_view(group_offset, group_size).release());
                    page_views[static_cast<std::size_t>(group)] = view;
                } catch (const std::exception&) {
                    // The group may no longer lie inside the file (it shrank):
                    // the page alone may still.
                    out.reset(new Cofs_mapped_region_boost_impl(offset, map_view(offset, get_page_size(n))));
                }
            }
            // Still null when the page was fetched alone, in which case out is already set.
            if (view)
                out.reset(new Cofs_mapped_region_boost_impl(offset, get_page_size(n),
                                                            view->address() + (offset - group_offset), view));
        } catch (const std::exception& e) {
            OFS_LOG(logger_context, 5, "Paged file: failed to get page  file=%s page num=%u  what=%s",
                    file_name.c_str(), static_cast<unsigned>(n), e.what());
            out.reset();
            return;
        }
        // Reached only after success, so a failed page is not cached and will be tried again.
        page_table.add(n, out);
    }
    // Runs after the add, so the page just served is the last to go. With a limit of 0 even that
    // page is dropped from the cache, but out still holds its region.
    page_table.evict(cache_limit);
}

void Cofs_paged_file_impl::set_cache_percent(std::uint64_t percent) {
    boost::mutex::scoped_lock guard(m_lock);
    // The product is formed in 128 bits so that no percentage can wrap it.
    const unsigned __int128 wide = static_cast<unsigned __int128>(percent) * page_count / 100;
    // The division rounds down: 50 percent of 3 pages is 1, and 10 percent of 9 pages is 0, which
    // keeps nothing cached. Results too large for 64 bits are capped.
    const std::uint64_t limit = wide > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(wide);
    if (limit == cache_limit) return;
    cache_limit = limit;
    // A lower limit takes effect at once, without waiting for the next get_page.
    page_table.evict(cache_limit);
}

bool Cofs_paged_file_impl::uses_shared_memory() const {
    boost::mutex::scoped_lock guard(m_lock);
    return use_shm;
}

bool Cofs_paged_file_impl::uses_private_copies() const {
    boost::mutex::scoped_lock guard(m_lock);
    return private_copies;
}

// Empty when pages do not come from a segment, including after it has been given up.
std::string Cofs_paged_file_impl::get_segment_name() const {
    boost::mutex::scoped_lock guard(m_lock);
    return use_shm && segment ? segment->name() : std::string();
}

std::uint64_t Cofs_paged_file_impl::get_filled_bytes() const {
    boost::mutex::scoped_lock guard(m_lock);
    return filled_bytes;
}

std::vector<std::uint64_t> Cofs_paged_file_impl::get_cached_page_numbers() const {
    boost::mutex::scoped_lock guard(m_lock);
    return page_table.numbers_newest_first();
}

}  // namespace ofs
