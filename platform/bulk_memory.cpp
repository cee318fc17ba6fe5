#include "platform/bulk_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define OFS_BULK_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OFS_BULK_FROM_HEAP 1
#endif
#endif
#ifndef OFS_BULK_FROM_HEAP
#define OFS_BULK_FROM_HEAP 0
#endif

namespace ofs_platform {
namespace {

// Under the address sanitizer every block and piece comes from the heap, so
// that it keeps its guard zones and a write past its end is reported.
constexpr bool k_from_heap = OFS_BULK_FROM_HEAP != 0;

constexpr std::size_t k_huge_page = std::size_t(2) << 20;
constexpr std::size_t k_region_bytes = k_huge_page;
constexpr unsigned k_pieces_per_region = static_cast<unsigned>(k_region_bytes / k_bulk_piece_bytes);
static_assert(k_pieces_per_region == 32, "a region's pieces are the bits of one 32-bit mask");
constexpr std::uint32_t k_all_free = 0xffffffffu;

std::size_t system_page() {
    static const std::size_t page = [] {
        const long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<std::size_t>(p) : std::size_t(4096);
    }();
    return page;
}

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The bytes of every block and region mapped now.
std::atomic<std::size_t> g_mapped_bytes{0};

// A mapping of bytes (rounded up to whole pages) that starts on a huge-page
// boundary, with the huge pages it covers whole advised as huge. Null when
// the system has no room.
void* map_aligned(std::size_t bytes) {
    const std::size_t length = round_up(bytes, system_page());
    if (length < bytes || length > SIZE_MAX - k_huge_page) return nullptr;
    void* raw = mmap(nullptr, length + k_huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = round_up(start, k_huge_page);
    if (aligned != start) munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + length;
    const std::uintptr_t end = start + length + k_huge_page;
    if (end != tail) munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    const std::size_t whole = length / k_huge_page * k_huge_page;
    if (whole != 0) madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
#endif
    g_mapped_bytes += length;
    return reinterpret_cast<void*>(aligned);
}

void unmap(void* block, std::size_t bytes) {
    const std::size_t length = round_up(bytes, system_page());
    munmap(block, length);
    g_mapped_bytes -= length;
}

// The pieces' regions. A region is found from any of its pieces by
// rounding the piece's address down to the region size; its mask has a bit
// set for every free piece.
class piece_stock {
public:
    void* take() {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_with_room.empty()) {
            std::uintptr_t region = m_spare;
            m_spare = 0;
            if (region == 0) {
                void* mapped = map_aligned(k_region_bytes);
                if (mapped == nullptr) throw std::bad_alloc();
                region = reinterpret_cast<std::uintptr_t>(mapped);
            }
            m_free[region] = k_all_free;
            m_with_room.insert(region);
        }
        // The lowest region first, so that pieces stay packed in few regions
        // and the others can empty.
        const std::uintptr_t region = *m_with_room.begin();
        std::uint32_t& mask = m_free[region];
        const unsigned index = static_cast<unsigned>(__builtin_ctz(mask));
        mask &= ~(std::uint32_t(1) << index);
        if (mask == 0) m_with_room.erase(region);
        return reinterpret_cast<void*>(region + index * k_bulk_piece_bytes);
    }

    void give_back(void* piece) noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(piece);
        const std::uintptr_t region = address / k_region_bytes * k_region_bytes;
        const auto index = static_cast<unsigned>((address - region) / k_bulk_piece_bytes);
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_free.find(region);
        if (it == m_free.end()) return;  // not a piece of ours: leave it alone
        it->second |= std::uint32_t(1) << index;
        if (it->second != k_all_free) {
            m_with_room.insert(region);
            return;
        }
        m_free.erase(it);
        m_with_room.erase(region);
        if (m_spare == 0)
            m_spare = region;
        else
            unmap(reinterpret_cast<void*>(region), k_region_bytes);
    }

    std::size_t regions() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_free.size() + (m_spare != 0 ? 1 : 0);
    }

private:
    std::mutex m_lock;
    std::unordered_map<std::uintptr_t, std::uint32_t> m_free;
    std::set<std::uintptr_t> m_with_room;
    std::uintptr_t m_spare = 0;
};

// Never destroyed: pieces may be given back by thread-local stocks and
// static objects torn down after any static of this file.
piece_stock& pieces() {
    static piece_stock* stock = new piece_stock();
    return *stock;
}

}  // namespace

const bool k_bulk_memory_mapped = !k_from_heap;

namespace {

// Whether a block of bytes is a mapping of its own, or heap memory.
bool mapped_block(std::size_t bytes) { return !k_from_heap && bytes >= k_bulk_block_bytes; }

}  // namespace

void* bulk_allocate(std::size_t bytes) {
    if (!mapped_block(bytes)) return ::operator new(bytes);
    void* block = map_aligned(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* bulk_allocate_zeroed(std::size_t bytes) {
    void* block = bulk_allocate(bytes);
    // A fresh mapping reads as zero already.
    if (!mapped_block(bytes)) std::memset(block, 0, bytes);
    return block;
}

void bulk_free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (mapped_block(bytes))
        unmap(block, bytes);
    else
        ::operator delete(block);
}

void* take_bulk_piece() { return k_from_heap ? ::operator new(k_bulk_piece_bytes) : pieces().take(); }

void give_back_bulk_piece(void* piece) noexcept {
    if (piece == nullptr) return;
    if (k_from_heap)
        ::operator delete(piece);
    else
        pieces().give_back(piece);
}

std::size_t bulk_piece_regions() { return pieces().regions(); }

std::size_t bulk_mapped_bytes() { return g_mapped_bytes.load(); }

}  // namespace ofs_platform
