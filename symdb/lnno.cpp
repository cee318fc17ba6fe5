/*
 * Keeps a line table: entries in order of addition, a list of distinct sources and a running line
 * range. Adding an entry feeds all three; once a named source has set the range, a new entry from
 * another source no longer stretches it. Searches scan the entries from the front and copy what
 * they find into reference arguments. Adding and the path searches run inside at_boundary, which
 * turns running out of memory into a plain failure.
 */
#include "symdb/lnno_impl.h"

#include "platform/boundary.h"
#include "fileio/path_utils.h"

#include <cstring>
#include <string>

namespace ofs {

namespace {

const char* text_or_empty(Cofs_string name) { return name ? name.c_str() : ""; }

std::string full_path(Cofs_string file, Cofs_string dir) {
    return make_full_path(text_or_empty(file), text_or_empty(dir));
}

}  // namespace

bool lnno_names_equal(Cofs_string a, Cofs_string b) {
    if (!a || !b) return !a && !b;
    return a == b || std::strcmp(a.c_str(), b.c_str()) == 0;
}

// With no first source recorded every source counts, so entries without names still move the
// range.
bool Clnno::Impl::belongs_to_first_file(Cofs_string file, Cofs_string dir) const {
    if (!first_file && !first_dir) return true;
    return lnno_names_equal(file, first_file) && lnno_names_equal(dir, first_dir);
}

void Clnno::Impl::add(int line, Debugger::Address address, int column, Cofs_string file, Cofs_string dir) {
    if (mode && !entries.empty()) {
        Entry& last = entries.back();
        const bool same_source = lnno_names_equal(last.file, file) && lnno_names_equal(last.dir, dir);
        if (last.address == address) {
            // A second line at one address refines the first, unless it names
            // another source; then the first one stands.
            if (same_source) {
                last.line = line;
                last.column = column;
                if (line > end_line) end_line = line;
            }
            return;
        }
        if (same_source && last.line == line && last.column == column) return;
    }

    entries.push_back(Entry{address, line, column, file, dir});

    if (file) {
        bool known = false;
        for (const auto& pair : files) {
            if (lnno_names_equal(pair.first, file) && lnno_names_equal(pair.second, dir)) {
                known = true;
                break;
            }
        }
        if (!known) files.emplace_back(file, dir);
    }

    bool start_assigned = false;
    if (start_line == -1) {
        start_line = line;
        start_assigned = true;
    } else if (line < start_line && !first_line_must_be_lowest && belongs_to_first_file(file, dir)) {
        start_line = line;
        start_assigned = true;
    }
    // Recorded once, by an entry that set start_line. This has to precede the end_line test below,
    // which asks about the first source.
    if (start_assigned && !first_file && !first_dir) {
        first_file = file;
        first_dir = dir;
    }

    if (belongs_to_first_file(file, dir) && (end_line == -1 || end_line < line)) end_line = line;
}

// ---- Clnno -------------------------------------------------------------------

Clnno::Clnno() : m_impl(new Impl) {}

Clnno::Clnno(const Clnno& other) : m_impl(new Impl(*other.m_impl)) {}

Clnno& Clnno::operator=(const Clnno& other) {
    if (this != &other) *m_impl = *other.m_impl;
    return *this;
}

Clnno::~Clnno() { delete m_impl; }

void Clnno::set_mode(bool mode) { m_impl->mode = mode; }

// Resets every field, mode, first_line_must_be_lowest and ofs_sym included, so set those after
// this call.
void Clnno::init() { m_impl->init(); }

unsigned long long Clnno::get_ofs_sym() const { return m_impl->ofs_sym; }

void Clnno::set_ofs_sym(unsigned long long sym) { m_impl->ofs_sym = sym; }

void Clnno::add_lnno(int line, Debugger::Address address, int column, Cofs_string file, Cofs_string dir) {
    // Out of memory: the entry is lost, the table stays as it was.
    at_boundary(nullptr, "add_lnno", [&] { m_impl->add(line, address, column, file, dir); });
}

// Takes back at most the last entry, and only if it lies at this address; the line range and the
// list of files stay as they are.
void Clnno::remove_prev_lnno(Debugger::Address address) {
    if (!m_impl->entries.empty() && m_impl->entries.back().address == address) m_impl->entries.pop_back();
}

int Clnno::get_num_lnnos() const { return static_cast<int>(m_impl->entries.size()); }

bool Clnno::get_lnno_info(int index, int& line, Debugger::Address& address, int& column, Cofs_string& file,
                          Cofs_string& dir) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_impl->entries.size()) return false;
    const Impl::Entry& entry = m_impl->entries[static_cast<std::size_t>(index)];
    line = entry.line;
    address = entry.address;
    column = entry.column;
    file = entry.file;
    dir = entry.dir;
    return true;
}

// On entry index says where the scan starts, on success where the match is: after a match at 2,
// pass 3 to find the next. A miss moves index up to the entry count and leaves the other outputs
// untouched.
bool Clnno::find_lnno_info(Cofs_string file, Cofs_string dir, int& index, int& line, Debugger::Address& address,
                           Debugger::Address& next_address, int& column) const {
    if (index < 0) return false;
    // Out of memory while building a path: nothing found.
    return at_boundary(nullptr, "find_lnno_info", false, [&]() -> bool {
        const std::vector<Impl::Entry>& entries = m_impl->entries;
        const std::string wanted = full_path(file, dir);
        for (std::size_t i = static_cast<std::size_t>(index); i < entries.size(); ++i) {
            if (full_path(entries[i].file, entries[i].dir) != wanted) continue;
            index = static_cast<int>(i);
            line = entries[i].line;
            address = entries[i].address;
            column = entries[i].column;
            // The entry added next, which need not have the next higher address; the last entry
            // gets an address of all one bits.
            next_address = i + 1 < entries.size() ? entries[i + 1].address : Debugger::Address(~std::uint64_t{0});
            return true;
        }
        if (static_cast<std::size_t>(index) < entries.size()) index = static_cast<int>(entries.size());
        return false;
    });
}

int Clnno::get_num_files() const { return static_cast<int>(m_impl->files.size()); }

bool Clnno::get_file(int index, Cofs_string& file, Cofs_string& dir) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_impl->files.size()) return false;
    file = m_impl->files[static_cast<std::size_t>(index)].first;
    dir = m_impl->files[static_cast<std::size_t>(index)].second;
    return true;
}

void Clnno::get_starting_and_ending_lnnos(int& start, int& end) const {
    start = m_impl->start_line;
    end = m_impl->end_line;
}

void Clnno::set_first_line_must_be_lowest() { m_impl->first_line_must_be_lowest = true; }

void Clnno::add_outer_range_lnno(int line) {
    if (m_impl->start_line == -1 || m_impl->start_line > line) m_impl->start_line = line;
    if (m_impl->end_line == -1 || m_impl->end_line < line) m_impl->end_line = line;
}

bool Clnno::has_lnno_info(Cofs_string file, Cofs_string dir, int line) const {
    // Out of memory while building a path: nothing found.
    return at_boundary(nullptr, "has_lnno_info", false, [&]() -> bool {
        const std::string wanted = full_path(file, dir);
        for (const Impl::Entry& entry : m_impl->entries) {
            // The line is tested first, so a path is built only for entries on that line.
            if (entry.line == line && full_path(entry.file, entry.dir) == wanted) return true;
        }
        return false;
    });
}

// Finds the highest entry address not above the asked one, scanning everything as entries need not
// be sorted. With entries at 0x10 and 0x20, 0x18 gives the first, 0x900 the second and 0x8 none.
// Among equal addresses the first added wins.
bool Clnno::get_file_by_address(Debugger::Address address, Cofs_string& file, Cofs_string& dir) const {
    const Impl::Entry* best = nullptr;
    for (const Impl::Entry& entry : m_impl->entries) {
        if (entry.address <= address && (!best || entry.address > best->address)) best = &entry;
    }
    if (!best) return false;
    file = best->file;
    dir = best->dir;
    return true;
}

// Answers a pointer into path's own text, not a copy. Both separators count: dir/sub\a.c gives
// a.c, and a path ending in a separator gives an empty string.
const char* remove_file_name_path(Cofs_string path) {
    if (!path) return "";
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* backslash = std::strrchr(text, '\\');
    const char* last = !slash ? backslash : !backslash ? slash : (slash > backslash ? slash : backslash);
    return last ? last + 1 : text;
}

}  // namespace ofs
