// The state behind a Clnno. Every query is a linear scan over the entries in
// their order of addition: tables are small and the order is meaningful.
#pragma once

#include <ofs/lnno.h>

#include <utility>
#include <vector>

namespace ofs {

class Clnno::Impl {
public:
    struct Entry {
        Debugger::Address address;
        int line;
        int column;
        Cofs_string file;
        Cofs_string dir;
    };

    Impl() = default;
    Impl(const Impl&) = default;
    Impl& operator=(const Impl&) = default;
    virtual ~Impl() = default;

    void init() { *this = Impl(); }
    void add(int line, Debugger::Address address, int column, Cofs_string file, Cofs_string dir);
    // Whether an entry of (file, dir) moves the line range.
    bool belongs_to_first_file(Cofs_string file, Cofs_string dir) const;

    unsigned long long ofs_sym = 0;
    Cofs_string first_file;
    Cofs_string first_dir;
    int start_line = -1;
    int end_line = -1;
    std::vector<Entry> entries;
    std::vector<std::pair<Cofs_string, Cofs_string>> files;
    bool first_line_must_be_lowest = false;
    bool mode = false;
};

// Names compare by text: both null, or both non-null with the same bytes.
bool lnno_names_equal(Cofs_string a, Cofs_string b);

}  // namespace ofs
