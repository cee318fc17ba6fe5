// Memory for the bulk arrays a read and an index build fill front to back
// once: symbol records, stored texts, hash slots, sort keys, address maps.
// Each of their pages is touched for the first time by one write, so what
// they cost is mostly the system's first-touch faults, one per 4 KiB page.
// Bulk memory asks the system to back it with huge pages where it can (a
// 2 MiB page faults once instead of 512 times, and look-ups over a table of
// many megabytes miss the address caches far less), without asking for more
// resident memory than the bytes used:
//
//  - A block of at least `k_bulk_block_bytes` is its own mapping, starting on
//    a huge-page boundary; only the huge pages it covers whole are advised as
//    huge, so its resident size stays that of the pages it touches.
//  - Smaller blocks come from the ordinary heap.
//  - Pieces of `k_bulk_piece_bytes` (the fixed-size chunks the symbol store
//    and the string pool fill) are cut out of huge-page regions shared by the
//    whole process; a region goes back to the system when its last piece
//    does, except one empty region kept for the next pieces asked for.
//
// Under the address sanitizer all of it comes from the heap instead, so that
// every block and piece keeps the sanitizer's guards.
//
// Where the system has no huge pages, or keeps them for mappings that do not
// ask, the advice is ignored and the memory behaves like any other. Every
// function is safe to call from any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace ofs_platform {

constexpr std::size_t k_bulk_block_bytes = std::size_t(2) << 20;
constexpr std::size_t k_bulk_piece_bytes = std::size_t(64) << 10;

// False when blocks and pieces come from the heap (the sanitizer's builds).
extern const bool k_bulk_memory_mapped;

// bytes of memory aligned for any object; throws std::bad_alloc.
void* bulk_allocate(std::size_t bytes);
// The same, its bytes zero (a fresh mapping is zero already, and is not
// written again).
void* bulk_allocate_zeroed(std::size_t bytes);
// Gives back a block bulk_allocate or bulk_allocate_zeroed answered for the same bytes.
void bulk_free(void* block, std::size_t bytes) noexcept;

// One piece of k_bulk_piece_bytes, aligned for any object, its bytes
// unspecified; throws std::bad_alloc.
void* take_bulk_piece();
// Gives back a piece take_bulk_piece answered; null is ignored.
void give_back_bulk_piece(void* piece) noexcept;

// The bytes of the blocks and piece regions mapped now (for measurements:
// the ordinary heap does not count them).
std::size_t bulk_mapped_bytes();

// The regions the pieces are cut from that are mapped now, empty ones
// included (for tests: a region goes when its last piece does).
std::size_t bulk_piece_regions();

// A standard allocator over bulk_allocate, for the vectors that hold bulk
// arrays.
template <typename T>
struct bulk_allocator {
    using value_type = T;
    bulk_allocator() noexcept = default;
    template <typename U>
    bulk_allocator(const bulk_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(bulk_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { bulk_free(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const bulk_allocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const bulk_allocator<U>&) const noexcept {
        return false;
    }
};

// An array of n elements in bulk memory, left uninitialised: for elements
// that need no destruction, written before they are read.
template <typename T>
class bulk_array {
public:
    explicit bulk_array(std::size_t n) : m_count(n), m_data(bulk_allocator<T>().allocate(n)) {}
    ~bulk_array() { bulk_allocator<T>().deallocate(m_data, m_count); }
    bulk_array(const bulk_array&) = delete;
    bulk_array& operator=(const bulk_array&) = delete;

    T* get() const { return m_data; }
    T& operator[](std::size_t i) const { return m_data[i]; }

private:
    std::size_t m_count;
    T* m_data;
};

// A vector whose array is bulk memory.
template <typename T>
using bulk_vector = std::vector<T, bulk_allocator<T>>;

}  // namespace ofs_platform
