// The cached pages of one paged file: indexed by page number, and linked in
// one recency list so that touching a page and evicting the oldest are both
// constant-time.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace ofs {

class Cofs_mapped_region;

class Cofs_page_table {
public:
    class Page {
    public:
        Page(std::uint64_t number_, const boost::shared_ptr<Cofs_mapped_region>& region_)
            : number(number_), region(region_) {}
        virtual ~Page();

        std::uint64_t number;
        boost::shared_ptr<Cofs_mapped_region> region;
        Page* newer = nullptr;
        Page* older = nullptr;
    };

    Cofs_page_table() = default;
    virtual ~Cofs_page_table();
    Cofs_page_table(const Cofs_page_table&) = delete;
    Cofs_page_table& operator=(const Cofs_page_table&) = delete;

    // Must be called once, before any page is added.
    void reset(std::uint64_t page_count);
    // The cached page of that number (made the newest), or null.
    Page* touch(std::uint64_t number);
    // Caches a page that is not cached yet as the newest.
    void add(std::uint64_t number, const boost::shared_ptr<Cofs_mapped_region>& region);
    void evict(std::uint64_t limit);
    std::uint64_t get_count() const { return count; }
    std::vector<std::uint64_t> numbers_newest_first() const;

private:
    void unlink(Page* page);
    void link_newest(Page* page);

    std::vector<Page*> pages;
    std::uint64_t count = 0;
    Page* newest = nullptr;
    Page* oldest = nullptr;
};

}  // namespace ofs
