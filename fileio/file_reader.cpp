#include "fileio/file_reader.h"

#include "fileio/file_registry.h"
#include "fileio/paged_file.h"
#include "fileio/range_check.h"
#include "fileio/section_data_loader.h"

#include <cstring>

namespace ofs {

namespace {

// A whole-file read may reach this many bytes past the end of the file.
const std::uint64_t k_read_slack = 5;

}  // namespace

FileReader::~FileReader() = default;
bool FileReader::is_bad() { return true; }
std::uint64_t FileReader::get_file_size() { return get_size(); }
const unsigned char* FileReader::get_file_data_a(std::uint64_t offset, std::uint64_t) {
    return get_data_pointer(offset);
}
const unsigned char* FileReader::get_file_data_b(std::uint64_t offset, std::uint64_t) {
    return get_data_pointer(offset);
}
void FileReader::release() {}

void FileReader::give_back_windows() {
    if (PagedFileReader* paged = dynamic_cast<PagedFileReader*>(this)) paged->give_back_window_pages();
}

bool FileReader::read_data(std::uint64_t offset, std::uint64_t size, void* destination) {
    // The request's last byte may lie up to five bytes past the end of the
    // file. A request of no bytes at offset 0 fails, as it always has.
    const std::uint64_t file_size = get_size();
    const std::uint64_t limit = file_size + k_read_slack;
    if (destination == nullptr) return true;
    if (size == 0) {
        if (offset == 0 || offset > limit) return true;
        return false;
    }
    if (!range_within(offset, size, limit)) return true;
    const unsigned char* base = get_data_pointer(0);
    if (base == nullptr) return true;
    // Copy what the buffer holds; the bytes past its end read as zero.
    unsigned char* to = static_cast<unsigned char*>(destination);
    const std::uint64_t inside = offset < file_size ? std::min(size, file_size - offset) : 0;
    if (inside != 0) std::memcpy(to, base + offset, static_cast<std::size_t>(inside));
    if (inside < size) std::memset(to + inside, 0, static_cast<std::size_t>(size - inside));
    return false;
}

// ---------------------------------------------------------------------------

RawFileReader::RawFileReader(const Logging::ILoggerContext* context, const archive_member_path& path) {
    Cofs_file_registry::get_raw_file(raw_file, context, path);
    if (raw_file) {
        data = raw_file->data.get();
        size = raw_file->size;
    }
}

RawFileReader::RawFileReader(const Logging::ILoggerContext*, std::unique_ptr<unsigned char[]> buffer,
                             std::uint64_t size_) {
    if (buffer) {
        raw_file.reset(new Cofs_raw_file(std::move(buffer), size_));
        data = raw_file->data.get();
        size = size_;
    }
}

RawFileReader::~RawFileReader() { release(); }

void RawFileReader::create_data_loader(boost::shared_ptr<SectionDataLoader>& out, Cofs_section_info*) {
    // A section asks its factory only while it has neither installed bytes
    // nor a loader, so its own data is always null at this moment; the
    // range's bytes are found in the file buffer once the range is set.
    out.reset(new RawPointerDataLoader(nullptr, data, size, raw_file));
}

bool RawFileReader::is_bad() { return data == nullptr; }
std::uint64_t RawFileReader::get_file_size() { return size; }
// The plug-in reads size bytes through the pointer: a range that does not
// lie inside the buffer gets none.
const unsigned char* RawFileReader::get_file_data_a(std::uint64_t offset, std::uint64_t size_) {
    return range_within(offset, size_, size) ? get_data_pointer(offset) : nullptr;
}
const unsigned char* RawFileReader::get_file_data_b(std::uint64_t offset, std::uint64_t size_) {
    return range_within(offset, size_, size) ? get_data_pointer(offset) : nullptr;
}
bool RawFileReader::read_data(std::uint64_t offset, std::uint64_t size_, void* destination) {
    return FileReader::read_data(offset, size_, destination);
}

void RawFileReader::release() {
    raw_file.reset();
    data = nullptr;
    size = 0;
}

const unsigned char* RawFileReader::get_data_pointer(std::uint64_t offset) {
    // The caller keeps the range inside the file; an offset past the end
    // gets no pointer at all rather than one outside the buffer.
    if (data == nullptr || offset > size) return nullptr;
    return data + offset;
}

std::uint64_t RawFileReader::get_size() { return size; }
const unsigned char* RawFileReader::get_entire_data() { return get_data_pointer(0); }

// ---------------------------------------------------------------------------

PagedFileReader::PagedFileReader(const Logging::ILoggerContext* context, const std::string& path) {
    Cofs_file_registry::get_paged_file(paged_file, context, path);
    if (paged_file) {
        file_loader.reset(new PagedFileSectionDataLoader(paged_file));
        file_loader->set_range(0, paged_file->get_file_size());
    }
}

PagedFileReader::~PagedFileReader() {
    release();
    file_loader.reset();
    paged_file.reset();
}

void PagedFileReader::create_data_loader(boost::shared_ptr<SectionDataLoader>& out, Cofs_section_info*) {
    out.reset(new PagedFileSectionDataLoader(paged_file));
}

bool PagedFileReader::is_bad() { return !paged_file; }
std::uint64_t PagedFileReader::get_file_size() { return get_size(); }

const unsigned char* PagedFileReader::window_address(boost::shared_ptr<Cofs_mapped_region>& window,
                                                     std::uint64_t offset, std::uint64_t size) {
    if (!paged_file) return nullptr;
    // A window whose mapping failed is tried again rather than kept empty.
    if (!window || window->address == nullptr) paged_file->map_region(window, offset, size);
    if (!window || window->address == nullptr) return nullptr;
    // The window stays until release, because the plug-in may still read
    // through the pointer it got first. A later request is answered from it
    // only when its bytes lie inside: any other answer would be wrong bytes,
    // or bytes past the end of the mapping.
    if (offset < window->offset || !range_within(offset - window->offset, size, window->size)) return nullptr;
    return window->address + (offset - window->offset);
}

const unsigned char* PagedFileReader::get_file_data_a(std::uint64_t offset, std::uint64_t size) {
    return window_address(window_a, offset, size);
}

const unsigned char* PagedFileReader::get_file_data_b(std::uint64_t offset, std::uint64_t size) {
    return window_address(window_b, offset, size);
}

bool PagedFileReader::read_data(std::uint64_t offset, std::uint64_t size, void* destination) {
    if (!file_loader || destination == nullptr) return true;
    const unsigned char* bytes = file_loader->get_data_at(offset, destination, size);
    if (bytes == nullptr) return true;
    if (bytes != destination && size != 0) std::memcpy(destination, bytes, static_cast<std::size_t>(size));
    return false;
}

void PagedFileReader::release() {
    window_a.reset();
    window_b.reset();
}

void PagedFileReader::give_back_window_pages() {
    // Windows are whole views made by map_region; one whose mapping failed
    // is an empty region with nothing to give back.
    for (const boost::shared_ptr<Cofs_mapped_region>* window : {&window_a, &window_b}) {
        if (const auto* view = dynamic_cast<const Cofs_mapped_region_boost_impl*>(window->get())) view->advise_cold();
    }
}

const unsigned char* PagedFileReader::get_data_pointer(std::uint64_t) { return nullptr; }
std::uint64_t PagedFileReader::get_size() { return paged_file ? paged_file->get_file_size() : 0; }

}  // namespace ofs
