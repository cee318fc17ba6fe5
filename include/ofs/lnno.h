// The line-number table of one function or compilation unit, filled by reader
// plug-ins and read by the debugger: (address, line, column, file, directory)
// entries in the order added, the distinct source files among them, and the
// range of lines of the first source file.
//
// File and directory names are handles of the file's string pool and are
// compared by text; a null name equals only another null name.
#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

namespace ofs {

class OFS_API Clnno {
public:
    class Impl;

    Clnno();
    // Copies are independent tables.
    Clnno(const Clnno& other);
    Clnno& operator=(const Clnno& other);
    virtual ~Clnno();

    // With mode set, an entry at the address of the last one refines it or is
    // dropped, and an entry that repeats the last one at another address is
    // dropped.
    void set_mode(bool mode);
    // Back to the state of a new table.
    void init();
    unsigned long long get_ofs_sym() const;
    void set_ofs_sym(unsigned long long sym);

    void add_lnno(int line, Debugger::Address address, int column, Cofs_string file, Cofs_string dir);
    // Removes the last entry when it lies at address.
    void remove_prev_lnno(Debugger::Address address);
    int get_num_lnnos() const;
    bool get_lnno_info(int index, int& line, Debugger::Address& address, int& column, Cofs_string& file,
                       Cofs_string& dir) const;
    // The first entry from index on whose full path is that of (file, dir);
    // index is advanced to it. next_address is the following entry's address,
    // all ones after the last entry.
    bool find_lnno_info(Cofs_string file, Cofs_string dir, int& index, int& line, Debugger::Address& address,
                        Debugger::Address& next_address, int& column) const;
    int get_num_files() const;
    bool get_file(int index, Cofs_string& file, Cofs_string& dir) const;
    // -1 for a bound not yet set.
    void get_starting_and_ending_lnnos(int& start, int& end) const;
    void set_first_line_must_be_lowest();
    // Widens the line range whatever the file.
    void add_outer_range_lnno(int line);
    bool has_lnno_info(Cofs_string file, Cofs_string dir, int line) const;
    // The file of the entry with the greatest address not above address (the
    // earliest of several at that address).
    bool get_file_by_address(Debugger::Address address, Cofs_string& file, Cofs_string& dir) const;

private:
    Impl* m_impl;
};

// The file-name part of a path: the text after the last '/' or '\\', the
// whole text without either, "" for a null handle. Points into the path.
OFS_API const char* remove_file_name_path(Cofs_string path);

}  // namespace ofs
