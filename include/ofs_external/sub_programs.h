// Functions of an external object file as subprograms. A subprogram is made
// anew on every request and is reference counted (it starts with no
// reference); it must not be used after the last reference to the object
// file that made it is given back. Threads may search and use subprograms as
// they use the object file (object_file.h).
//
// The order of the virtual operations of every interface here is part of the
// binary contract with hosts built apart: never reorder, insert or remove.
#pragma once

#include <ofs_external/ref_counted.h>

#include <ofs/export.h>

#include <debugger/address.h>

namespace ofs_external {

class OFS_API ISymbol {
public:
    ISymbol();
    ISymbol(const ISymbol&);
    ISymbol& operator=(const ISymbol&);

    // Never null: "" when the symbol has no name.
    virtual const char* get_name() = 0;
    virtual ~ISymbol();
};

class OFS_API ISubProgram : public ISymbol, public IRefCounted {
public:
    ISubProgram();
    ISubProgram(const ISubProgram&);
    ISubProgram& operator=(const ISubProgram&);

    // Never null: "" when the source file is not known.
    virtual const char* get_file_name() = 0;
};

class OFS_API ISubPrograms {
public:
    ISubPrograms();
    ISubPrograms(const ISubPrograms&);
    ISubPrograms& operator=(const ISubPrograms&);

    // The function containing the address; where none does, a subprogram
    // whose name and file name are "". Null when the object file has no
    // database or memory runs out. The section is passed on to the look-up.
    virtual ISubProgram* find_sub_program_in_section(Debugger::Address address, int section) = 0;
    virtual ISubProgram* find_sub_program(Debugger::Address address) = 0;
    virtual ~ISubPrograms();
};

class OFS_API ISymbolPackage {
public:
    ISymbolPackage();
    ISymbolPackage(const ISymbolPackage&);
    ISymbolPackage& operator=(const ISymbolPackage&);

    // Owned by the object file; never null.
    virtual ISubPrograms* get_sub_programs() = 0;
    virtual ~ISymbolPackage();
};

}  // namespace ofs_external
