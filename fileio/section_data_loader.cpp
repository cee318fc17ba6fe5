/*
 * Serves the bytes and texts of one section's range, from a paged file or from a contiguous
 * buffer. Reads look first at the writable copy, then at bytes already mapped or installed, and
 * the paged loader falls back to single pages. A text is measured first, and that length, with its
 * NUL counted, then drives copying or interning. Changing the range first drops pointers into the
 * old one and then rebuilds the writable copy if the size differs. Clones share the writable copy
 * and the source but start without mapped regions of their own.
 */
#include "fileio/section_data_loader.h"

#include "fileio/paged_file.h"
#include "fileio/range_check.h"
#include "platform/boundary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace ofs {

namespace {

// Texts up to this length that must be gathered are built on the stack.
const std::uint64_t k_stack_text = 512;

// Interns the len − 1 text bytes at `at` with a NUL after them, gathering them
// with the loader's ranged read (which reads nothing outside the range).
Cofs_string intern_gathered(SectionDataLoader& loader, Cofs_string_pool* pool, std::uint64_t at, std::uint64_t len) {
    // len counts the NUL, so a text of 511 characters still fits here, its NUL at index 511.
    char stack_buffer[k_stack_text];
    std::vector<char> heap_buffer;
    char* text = stack_buffer;
    if (len > k_stack_text) {
        heap_buffer.resize(static_cast<std::size_t>(len));
        text = heap_buffer.data();
    }
    if (len > 1) {
        const unsigned char* bytes = loader.get_data_at(at, text, len - 1);
        if (bytes == nullptr) return Cofs_string();
        // The read may answer a pointer straight into a page or the writable copy and leave the
        // buffer untouched; the bytes are copied only then.
        if (bytes != reinterpret_cast<unsigned char*>(text))
            std::memcpy(text, bytes, static_cast<std::size_t>(len - 1));
    }
    // For a text cut by the end of the range the NUL is not in the file: with 4 bytes left and
    // none of them zero, len is 5, 4 bytes are read and the NUL goes to index 4.
    text[len - 1] = '\0';
    return pool->intern(text);
}

// copy_string_at for both kinds, once the length is known.
std::uint64_t copy_text(SectionDataLoader& loader, std::uint64_t at, std::uint64_t len, std::uint64_t capacity,
                        char* buffer) {
    // The needed length is answered without writing anything, so a caller can ask with a null
    // buffer and come back with enough room. "abc" with capacity 3 answers 4 and is not truncated.
    if (len == 0 || len > capacity || buffer == nullptr) return len;
    if (len > 1) {
        const unsigned char* bytes = loader.get_data_at(at, buffer, len - 1);
        if (bytes == nullptr) return 0;
        if (bytes != reinterpret_cast<unsigned char*>(buffer))
            std::memcpy(buffer, bytes, static_cast<std::size_t>(len - 1));
    }
    // Written here rather than copied, so that a text cut by the end of the
    // range is terminated without reading past it.
    buffer[len - 1] = '\0';
    return len;
}

}  // namespace

SectionDataLoaderBase::Shadow::Shadow(std::uint64_t size_) : size(size_) {
    // The size is the plug-in's: one that no array can have gets no copy.
    const std::uint64_t largest = std::min<std::uint64_t>(SIZE_MAX, PTRDIFF_MAX);
    // Size 0 still gets one byte, so null data means just that no copy could be had. The limit
    // also keeps the cast honest where size_t has 32 bits: 0x100000001 would otherwise become an
    // array of 1 byte.
    if (size_ <= largest) data.reset(new (std::nothrow) unsigned char[size_ ? static_cast<std::size_t>(size_) : 1]());
}

SectionDataLoaderBase::Shadow::~Shadow() = default;

// The bytes "ab", NUL with 5 available give 3; four bytes without a NUL give 5. Callers compare
// the result with available to tell a terminated text from a cut one.
std::uint64_t SectionDataLoaderBase::text_length(const unsigned char* bytes, std::uint64_t available) {
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(available));
    if (nul == nullptr) return available + 1;
    return static_cast<std::uint64_t>(static_cast<const unsigned char*>(nul) - bytes) + 1;
}

// Answers null when the copy cannot be made, and the loader then goes on reading the original
// bytes. Once made, the copy is what later reads see, so edits through this pointer show up in
// them and in clones taken afterwards.
unsigned char* SectionDataLoaderBase::get_writable_data() {
    if (shadow) return shadow->data.get();
    unsigned char* copied = nullptr;
    const bool ran = at_boundary(nullptr, "get_writable_data", [&] {
        boost::shared_ptr<Shadow> copy(new Shadow(size));
        if (!copy->data) return;
        const unsigned char* bytes = map_data();
        // A section without file data gets a copy of zeros.
        if (bytes != nullptr && size != 0) std::memcpy(copy->data.get(), bytes, static_cast<std::size_t>(size));
        // Published only once it is filled, so a failure before this point leaves no half-made
        // copy behind.
        shadow = copy;
        unmap_data();
        copied = shadow->data.get();
    });
    if (!ran) unmap_data();
    return copied;
}

// The new range must be stored and the old pointers dropped before the copy is resized, because
// map_data works from the current offset and size. With an unchanged size the copy keeps its
// contents even if the offset moved.
void SectionDataLoaderBase::set_range(std::uint64_t new_offset, std::uint64_t new_size) {
    const bool size_changed = new_size != size;
    offset = new_offset;
    size = new_size;
    range_changed();
    if (shadow && size_changed) resize_shadow(new_size);
}

void SectionDataLoaderBase::resize_shadow(std::uint64_t new_size) {
    boost::shared_ptr<Shadow> old = shadow;
    // Must be cleared before map_data: the raw loader's map_data goes through get_data, which
    // would answer the old copy instead of the file's bytes. The local reference keeps the old
    // bytes alive for the merge below.
    shadow.reset();
    const bool ran = at_boundary(nullptr, "set_range", [&] {
        boost::shared_ptr<Shadow> copy(new Shadow(new_size));
        if (!copy->data) return;
        const unsigned char* bytes = map_data();
        if (bytes != nullptr && new_size != 0) std::memcpy(copy->data.get(), bytes, static_cast<std::size_t>(new_size));
        unmap_data();
        // Growing from 8 to 12 bytes keeps the 8 old ones and takes the last 4 from the new range;
        // shrinking to 4 keeps the first 4. Clones still holding the old copy are unaffected,
        // since a new one is built.
        const std::uint64_t kept = std::min(old->size, new_size);
        if (kept != 0) std::memcpy(copy->data.get(), old->data.get(), static_cast<std::size_t>(kept));
        shadow = copy;
    });
    // No copy of the new size can be had: the loader reads the file again.
    if (!ran) unmap_data();
}

// ---------------------------------------------------------------------------

PagedFileSectionDataLoader::PagedFileSectionDataLoader(const boost::shared_ptr<Cofs_paged_file>& paged_file_)
    : paged_file(paged_file_) {}

PagedFileSectionDataLoader::~PagedFileSectionDataLoader() = default;

// The page window stays: it is looked up by file position, not by section range, so it is still
// right for the new one.
void PagedFileSectionDataLoader::range_changed() {
    whole_mapping.reset();
    whole_data = nullptr;
    mapped = false;
}

// Unlike map_data, this keeps the mapping until release_data or a change of range, and mapped
// records that.
const unsigned char* PagedFileSectionDataLoader::get_data() {
    if (size == 0 || offset == 0) return nullptr;
    if (shadow) return shadow->data.get();
    if (!mapped) {
        if (!paged_file) return nullptr;
        paged_file->map_region(whole_mapping, offset, size);
        // A failed mapping comes back as an empty region, which is dropped with mapped still
        // false, so the next call tries again.
        if (!whole_mapping || whole_mapping->address == nullptr) {
            whole_mapping.reset();
            return nullptr;
        }
        whole_data = whole_mapping->address;
        mapped = true;
    }
    return whole_data;
}

void PagedFileSectionDataLoader::release_data() {
    whole_mapping.reset();
    whole_data = nullptr;
    mapped = false;
}

// Leaves mapped false, which is how unmap_data tells a momentary mapping from one that get_data
// handed out and that must survive. It does not look at the writable copy.
const unsigned char* PagedFileSectionDataLoader::map_data() {
    if (!mapped) {
        if (!paged_file || size == 0) return nullptr;
        paged_file->map_region(whole_mapping, offset, size);
    }
    return whole_mapping ? whole_mapping->address : nullptr;
}

void PagedFileSectionDataLoader::unmap_data() {
    if (!mapped) whole_mapping.reset();
}

// Needs a paged file. Position 0x12345 lies in page 0x12345 / 0x10000 = 1. The window is kept
// between calls, so neighbouring reads do not ask for the page again.
bool PagedFileSectionDataLoader::position_window(std::uint64_t p) {
    if (!window || !window->contains(p) || window->data_end == p)
        paged_file->get_page(window, p / Cofs_paged_file::k_page_size);
    return window && window->address != nullptr && window->contains(p);
}

// Answers a pointer into existing bytes where the range is contiguous, and fills buffer only when
// it crosses pages. A pointer into a page is held by window alone, as far as this loader goes, so
// use it before reading elsewhere.
const unsigned char* PagedFileSectionDataLoader::get_data_at(std::uint64_t at, void* buffer, std::uint64_t length) {
    // Checking at first keeps size - at from wrapping. With size 100 and at 90, a length of 20 is
    // refused because 10 bytes remain.
    if (at >= size || length > size - at) return nullptr;
    if (shadow) return shadow->data.get() + at;
    if (mapped) return whole_data + at;
    if (!paged_file || at > UINT64_MAX - offset) return nullptr;
    const std::uint64_t p = offset + at;
    if (!position_window(p)) return nullptr;
    const std::uint64_t in_window = window->data_end - p;
    const unsigned char* first = window->address + (p - window->offset);
    if (in_window >= length) return first;
    // Passing no buffer thus asks whether the bytes lie in one piece; intern_string_at relies on
    // this.
    if (buffer == nullptr) return nullptr;

    unsigned char* to = static_cast<unsigned char*>(buffer);
    std::memcpy(to, first, static_cast<std::size_t>(in_window));
    std::uint64_t copied = in_window;
    // For p = 0xFFF0 and length 0x30, the window gives 0x10 bytes and page 1 the other 0x20. Later
    // pages use a local region, so window stays on the first page.
    while (copied < length) {
        const std::uint64_t next = p + copied;
        boost::shared_ptr<Cofs_mapped_region> page;
        paged_file->get_page(page, next / Cofs_paged_file::k_page_size);
        if (!page || page->address == nullptr || !page->contains(next)) return nullptr;
        const std::uint64_t n = std::min(page->data_end - next, length - copied);
        std::memcpy(to + copied, page->address + (next - page->offset), static_cast<std::size_t>(n));
        copied += n;
    }
    return to;
}

std::uint64_t PagedFileSectionDataLoader::get_string_length_at(std::uint64_t at) {
    if (at >= size) return 0;
    // This probe checks the range and the sum offset + at, and leaves window on the page of that
    // position; the code after the two shortcuts depends on it.
    if (get_data_at(at, nullptr, 1) == nullptr) return 0;
    const std::uint64_t available = size - at;
    if (shadow) return text_length(shadow->data.get() + at, available);
    if (mapped) return text_length(whole_data + at, available);

    const std::uint64_t p = offset + at;
    // Capped at the section's end, since the page may go on with bytes of whatever follows in the
    // file.
    const std::uint64_t in_window = std::min(window->data_end - p, available);
    const unsigned char* first = window->address + (p - window->offset);
    if (const void* nul = std::memchr(first, 0, static_cast<std::size_t>(in_window)))
        return static_cast<std::uint64_t>(static_cast<const unsigned char*>(nul) - first) + 1;
    std::uint64_t counted = in_window;
    while (counted < available) {
        const std::uint64_t next = p + counted;
        boost::shared_ptr<Cofs_mapped_region> page;
        paged_file->get_page(page, next / Cofs_paged_file::k_page_size);
        if (!page || page->address == nullptr || !page->contains(next)) return 0;
        const unsigned char* from = page->address + (next - page->offset);
        const std::uint64_t n = std::min(page->data_end - next, available - counted);
        if (const void* nul = std::memchr(from, 0, static_cast<std::size_t>(n)))
            return counted + static_cast<std::uint64_t>(static_cast<const unsigned char*>(nul) - from) + 1;
        // If 16 bytes were counted in the first page and the NUL is at index 4 of the next, the
        // answer above is 16 + 4 + 1 = 21.
        counted += n;
    }
    return available + 1;
}

std::uint64_t PagedFileSectionDataLoader::copy_string_at(std::uint64_t at, std::uint64_t capacity, char* buffer) {
    return copy_text(*this, at, get_string_length_at(at), capacity, buffer);
}

std::uint64_t PagedFileSectionDataLoader::intern_string_at(Cofs_string_pool* pool, std::uint64_t at, Cofs_string& out) {
    if (pool == nullptr) return 0;
    const std::uint64_t len = get_string_length_at(at);
    if (len == 0) {
        out = Cofs_string();
        return 0;
    }
    // A terminated text inside one page (or inside the copy or the whole
    // mapping) is interned where it lies.
    const bool terminated = len <= size - at;
    // The pool is given no length here, so the text may be interned in place only when its NUL
    // lies inside the range.
    if (terminated) {
        if (const unsigned char* in_place = get_data_at(at, nullptr, len)) {
            out = pool->intern(reinterpret_cast<const char*>(in_place));
            return len;
        }
    }
    // Reached by texts that cross a page boundary and by texts cut by the end of the range.
    out = intern_gathered(*this, pool, at, len);
    return len;
}

SectionDataLoaderBase* PagedFileSectionDataLoader::clone() const {
    PagedFileSectionDataLoader* copy = new PagedFileSectionDataLoader(paged_file);
    // The fields are set directly: set_range on a loader that already holds the copy would see the
    // size change from 0 and build a separate one.
    copy->shadow = shadow;
    copy->size = size;
    copy->offset = offset;
    return copy;
}

// ---------------------------------------------------------------------------

RawPointerDataLoader::RawPointerDataLoader(const unsigned char* data_, const unsigned char* file_base_,
                                           std::uint64_t file_size_, const boost::shared_ptr<Cofs_raw_file>& owner_)
    : data(data_), file_base(file_base_), file_size(file_size_), data_installed(data_ != nullptr), owner(owner_) {}

RawPointerDataLoader::~RawPointerDataLoader() = default;

// A pointer worked out from file_base belongs to the old range and is found again on demand;
// installed bytes stay.
void RawPointerDataLoader::range_changed() {
    if (!data_installed) data = nullptr;
}

const unsigned char* RawPointerDataLoader::get_data() {
    if (shadow) return shadow->data.get();
    if (data != nullptr) return data;
    if (offset == 0 || file_base == nullptr) return nullptr;
    // A range that does not lie inside the file buffer has no bytes.
    if (!range_within(offset, size, file_size)) return nullptr;
    // Remembered until the range changes, so the bounds check is not repeated on each read.
    data = file_base + offset;
    return data;
}

// The buffer is never needed, because the bytes are contiguous.
const unsigned char* RawPointerDataLoader::get_data_at(std::uint64_t at, void*, std::uint64_t length) {
    if (at >= size || length > size - at) return nullptr;
    const unsigned char* base = get_data();
    return base == nullptr ? nullptr : base + at;
}

std::uint64_t RawPointerDataLoader::get_string_length_at(std::uint64_t at) {
    if (at >= size) return 0;
    const unsigned char* base = get_data();
    if (base == nullptr) return 0;
    return text_length(base + at, size - at);
}

std::uint64_t RawPointerDataLoader::copy_string_at(std::uint64_t at, std::uint64_t capacity, char* buffer) {
    return copy_text(*this, at, get_string_length_at(at), capacity, buffer);
}

std::uint64_t RawPointerDataLoader::intern_string_at(Cofs_string_pool* pool, std::uint64_t at, Cofs_string& out) {
    if (pool == nullptr) return 0;
    const std::uint64_t len = get_string_length_at(at);
    if (len == 0) {
        out = Cofs_string();
        return 0;
    }
    // get_data cannot be null here: a nonzero length was measured through it.
    if (len <= size - at) {
        out = pool->intern(reinterpret_cast<const char*>(get_data() + at));
        return len;
    }
    // Only a text cut by the end of the range gets here; it needs a gathered copy to hold the
    // added NUL.
    out = intern_gathered(*this, pool, at, len);
    return len;
}

SectionDataLoaderBase* RawPointerDataLoader::clone() const {
    RawPointerDataLoader* copy = new RawPointerDataLoader(data, file_base, file_size, owner);
    // The constructor takes any non-null data as installed. A pointer merely remembered by
    // get_data would then outlive a later set_range on the clone, so the flag is carried over.
    copy->data_installed = data_installed;
    copy->shadow = shadow;
    copy->size = size;
    copy->offset = offset;
    return copy;
}

}  // namespace ofs
