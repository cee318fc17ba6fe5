/*
 * Keeps each cached page reachable in two ways: by its number in pages, and by recency in a doubly
 * linked list from newest to oldest. Adding a page enters it in both, touching moves it to the
 * newest end, and evicting deletes from the oldest end until the limit is met. The table owns its
 * Page objects, but a region can outlive its page, because callers may share it.
 */
#include "fileio/page_table.h"

#include "fileio/paged_file.h"

namespace ofs {

Cofs_page_table::Page::~Page() = default;

Cofs_page_table::~Cofs_page_table() { evict(0); }

void Cofs_page_table::reset(std::uint64_t page_count) {
    // Runs before assign, which would clear the slots while the list and count still held the old
    // pages.
    evict(0);
    pages.assign(static_cast<std::size_t>(page_count), nullptr);
}

// Leaves pages and count alone: evict updates both itself, and touch relinks the page at once.
void Cofs_page_table::unlink(Page* page) {
    if (page->newer != nullptr)
        page->newer->older = page->older;
    else
        newest = page->older;
    if (page->older != nullptr)
        page->older->newer = page->newer;
    else
        oldest = page->newer;
    page->newer = page->older = nullptr;
}

void Cofs_page_table::link_newest(Page* page) {
    page->newer = nullptr;
    page->older = newest;
    if (newest != nullptr) newest->newer = page;
    newest = page;
    if (oldest == nullptr) oldest = page;
}

Cofs_page_table::Page* Cofs_page_table::touch(std::uint64_t number) {
    if (number >= pages.size()) return nullptr;
    Page* page = pages[static_cast<std::size_t>(number)];
    if (page != nullptr && page != newest) {
        unlink(page);
        link_newest(page);
    }
    return page;
}

void Cofs_page_table::add(std::uint64_t number, const boost::shared_ptr<Cofs_mapped_region>& region) {
    if (number >= pages.size() || pages[static_cast<std::size_t>(number)] != nullptr) return;
    Page* page = new Page(number, region);
    pages[static_cast<std::size_t>(number)] = page;
    link_newest(page);
    ++count;
}

void Cofs_page_table::evict(std::uint64_t limit) {
    while (oldest != nullptr && count > limit) {
        Page* page = oldest;
        unlink(page);
        pages[static_cast<std::size_t>(page->number)] = nullptr;
        delete page;
        --count;
    }
}

std::vector<std::uint64_t> Cofs_page_table::numbers_newest_first() const {
    std::vector<std::uint64_t> numbers;
    for (const Page* page = newest; page != nullptr; page = page->older) numbers.push_back(page->number);
    return numbers;
}

}  // namespace ofs
