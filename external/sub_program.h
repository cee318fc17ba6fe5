// Functions of an external object file: the subprograms found by address
// through the file info's symbol look-up. Both borrow the file info, which
// lives as long as the object file; the search also borrows the object's
// lock, under which it runs (the look-up keeps a memo and builds its tables
// on first use). A subprogram asks the file info only while it is made.
#pragma once

#include "external/object_lock.h"
#include "external/ref_counted.h"

#include <ofs_external/sub_programs.h>

#include <ofs/export.h>

namespace ofs {
class Cofs_file_info;
}

namespace ofs_external {

class SubProgram final : public ISubProgram, public RefCounted {
public:
    // Takes the function's name and source file from the file info, and lets
    // the reader plug-in replace the file name. Count 0.
    SubProgram(ofs::ofs_sym function, ofs::Cofs_file_info* file_info);

    void add_ref() override { RefCounted::add_ref(); }
    void release() override { RefCounted::release(); }
    const char* get_name() override { return m_name ? m_name : ""; }
    const char* get_file_name() override { return m_file_name ? m_file_name : ""; }

private:
    const char* m_name = nullptr;
    const char* m_file_name = nullptr;
    ofs::ofs_sym m_function;
    ofs::Cofs_file_info* m_file_info;
};

class SubPrograms final : public ISubPrograms {
public:
    // file_info may be null (the read never began): every search answers null.
    SubPrograms(ofs::Cofs_file_info* file_info, ObjectLock& lock) : m_file_info(file_info), m_lock(lock) {}

    ISubProgram* find_sub_program_in_section(Debugger::Address address, int section) override;
    ISubProgram* find_sub_program(Debugger::Address address) override;

private:
    ofs::Cofs_file_info* m_file_info;
    ObjectLock& m_lock;
};

}  // namespace ofs_external
