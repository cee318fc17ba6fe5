#include "fileio/paged_file.h"

#include "fileio/range_check.h"
#include "platform/file_mapping.h"
#include "platform/shared_memory.h"
#include "platform/log.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <cstring>
#include <random>

namespace ofs {

namespace {

// getenv then a decimal conversion; absent is "unset".
bool env_number(const char* name, long& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    value = std::strtol(text, nullptr, 10);
    return true;
}

// The log lines carry offsets and sizes as 32-bit values.
unsigned long as_u32(std::uint64_t value) { return static_cast<unsigned long>(static_cast<std::uint32_t>(value)); }

const int k_segment_attempts = 100;

}  // namespace

Cofs_mapped_region::~Cofs_mapped_region() = default;

Cofs_mapped_region_boost_impl::Cofs_mapped_region_boost_impl(std::uint64_t offset,
                                                             std::unique_ptr<ofs_platform::mapped_view> view)
    : Cofs_mapped_region(offset, view->size(), view->address()), m_view(std::move(view)) {}

Cofs_mapped_region_boost_impl::Cofs_mapped_region_boost_impl(std::uint64_t offset, std::uint64_t size,
                                                             const unsigned char* address,
                                                             const boost::shared_ptr<ofs_platform::mapped_view>& view)
    : Cofs_mapped_region(offset, size, address), m_view(view) {}

Cofs_mapped_region_boost_impl::~Cofs_mapped_region_boost_impl() = default;

Cofs_mapped_file::~Cofs_mapped_file() = default;

Cofs_paged_file_impl::Cofs_paged_file_impl(const Logging::ILoggerContext* logger_context_,
                                           const boost::filesystem::path& path_, bool allow_shared_memory)
    : logger_context(logger_context_), path(path_), file_name(path_.string()) {
    boost::system::error_code ec;
    const std::uintmax_t size = boost::filesystem::file_size(path, ec);
    if (ec) return;
    file_size = size;
    page_count = file_size / page_size + (file_size % page_size != 0 ? 1 : 0);
    try {
        page_table.reset(page_count);
        page_views.resize(static_cast<std::size_t>((page_count + k_pages_per_view - 1) / k_pages_per_view));
    } catch (const std::exception&) {
        return;
    }
    use_shm = allow_shared_memory;

    long value = 0;
    if (env_number("QZ_WX_OFS_USE_SHM", value)) use_shm = value != 0;
    trace = env_number("QZ_WX_OFS_TRACE", value) && value != 0;
    if (trace)
        OFS_LOG(logger_context, 1, "Paged file: init T:c=%u:%u Shm %s", static_cast<unsigned>(page_count),
                static_cast<unsigned>(cache_limit), use_shm ? "on" : "off");

    if (!allow_shared_memory) use_shm = false;
    if (use_shm) use_shm = create_segment();
    open = use_shm ? copy_into_segment() : open_file_mapping();
}

Cofs_paged_file_impl::~Cofs_paged_file_impl() {
    if (use_shm && segment) ofs_platform::shared_segment::remove(segment->name());
}

bool Cofs_paged_file_impl::create_segment() {
    // The same seed in every process: the first name tried for a file is
    // always the same, so a segment left behind under it is replaced.
    std::mt19937 generator;
    std::uniform_int_distribution<std::uint32_t> numbers(1, 65536);
    const std::string base = path.filename().string();
    for (int attempt = 1; attempt <= k_segment_attempts; ++attempt) {
        const std::string name = "OFS_" + base + "_" + std::to_string(numbers(generator));
        try {
            ofs_platform::shared_segment::remove(name);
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

bool Cofs_paged_file_impl::copy_into_segment() {
    std::unique_ptr<ofs_platform::read_only_file> source;
    try {
        segment->reserve(file_size);
        source.reset(new ofs_platform::read_only_file(file_name));
    } catch (const std::exception& e) {
        OFS_LOG(logger_context, 5, "Paged file: failed to create file mapping %s what=%s", file_name.c_str(),
                e.what());
        return false;
    }
    try {
        for (std::uint64_t offset = 0; offset < file_size; offset += page_size) {
            const std::uint64_t chunk = std::min(file_size - offset, page_size);
            std::unique_ptr<ofs_platform::mapped_view> from;
            std::unique_ptr<ofs_platform::mapped_view> to;
            try {
                from = source->map(offset, chunk);
            } catch (const std::exception& e) {
                OFS_LOG(logger_context, 5, "Paged file: failed to map file mapping %s off=%lu size=%lu what=%s",
                        file_name.c_str(), as_u32(offset), as_u32(chunk), e.what());
                return false;
            }
            try {
                to = segment->map(offset, chunk, true);
            } catch (const std::exception& e) {
                OFS_LOG(logger_context, 5, "Paged file: failed to map shared memory %s off=%lu size=%lu what=%s",
                        segment->name().c_str(), as_u32(offset), as_u32(chunk), e.what());
                return false;
            }
            std::memcpy(to->address(), from->address(), static_cast<std::size_t>(chunk));
        }
    } catch (const std::exception& e) {
        OFS_LOG(logger_context, 5, "Paged file: interprocess shared memory error what=%s", e.what());
        return false;
    }
    // The temporary mapping goes here: the file itself is not held open.
    return true;
}

bool Cofs_paged_file_impl::open_file_mapping() {
    try {
        file_mapping.reset(new ofs_platform::read_only_file(file_name));
        return true;
    } catch (const std::exception& e) {
        OFS_LOG(logger_context, 5, "Paged file: failed to create file mapping %s what=%s", file_name.c_str(),
                e.what());
        return false;
    }
}

std::unique_ptr<ofs_platform::mapped_view> Cofs_paged_file_impl::map_view(std::uint64_t offset,
                                                                          std::uint64_t size) const {
    // Refused before anything is mapped: a view past the end of the file
    // would fault when touched.
    if (!open || size == 0 || !range_within(offset, size, file_size))
        throw std::runtime_error("range lies outside the file");
    if (use_shm) return segment->map(offset, size, false);
    return file_mapping->map(offset, size);
}

void Cofs_paged_file_impl::map_region(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t offset,
                                      std::uint64_t size) {
    boost::mutex::scoped_lock guard(m_lock);
    const std::pair<std::uint64_t, std::uint64_t> key(offset, size);
    auto found = regions.find(key);
    if (found != regions.end()) {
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
        out.reset(new Cofs_mapped_region(offset, 0, nullptr));
    }
}

std::uint64_t Cofs_paged_file_impl::get_page_size(std::uint64_t n) const {
    if (page_count == 0) return 0;
    if (n + 1 < page_count) return page_size;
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
            boost::shared_ptr<ofs_platform::mapped_view> view = page_views[static_cast<std::size_t>(group)].lock();
            const std::uint64_t offset = n * page_size;
            if (!view) {
                const std::uint64_t group_size = std::min(k_pages_per_view * page_size, file_size - group_offset);
                try {
                    view.reset(map_view(group_offset, group_size).release());
                    page_views[static_cast<std::size_t>(group)] = view;
                } catch (const std::exception&) {
                    // The group may no longer lie inside the file (it shrank):
                    // the page alone may still.
                    out.reset(new Cofs_mapped_region_boost_impl(offset, map_view(offset, get_page_size(n))));
                }
            }
            if (view)
                out.reset(new Cofs_mapped_region_boost_impl(offset, get_page_size(n),
                                                            view->address() + (offset - group_offset), view));
        } catch (const std::exception& e) {
            OFS_LOG(logger_context, 5, "Paged file: failed to get page  file=%s page num=%u  what=%s",
                    file_name.c_str(), static_cast<unsigned>(n), e.what());
            out.reset();
            return;
        }
        page_table.add(n, out);
    }
    page_table.evict(cache_limit);
}

void Cofs_paged_file_impl::set_cache_percent(std::uint64_t percent) {
    boost::mutex::scoped_lock guard(m_lock);
    // The product is formed in 128 bits so that no percentage can wrap it.
    const unsigned __int128 wide = static_cast<unsigned __int128>(percent) * page_count / 100;
    const std::uint64_t limit = wide > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(wide);
    if (limit == cache_limit) return;
    cache_limit = limit;
    page_table.evict(cache_limit);
}

std::string Cofs_paged_file_impl::get_segment_name() const {
    return use_shm && segment ? segment->name() : std::string();
}

std::vector<std::uint64_t> Cofs_paged_file_impl::get_cached_page_numbers() const {
    boost::mutex::scoped_lock guard(m_lock);
    return page_table.numbers_newest_first();
}

}  // namespace ofs
