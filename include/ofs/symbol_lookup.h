// The debugger's searches over one object file: the function at an address,
// symbols by name (with a retry on the demangled form), local symbols at a
// program counter, symbols under scope prefixes, the function at a source
// line and the source file of an address. One look-up belongs to each file
// info (Cofs_file_info::get_symbol_lookup).
//
// The order of the virtual operations is part of the binary contract with
// the debugger. Where the contract leaves a result open, the plain form
// chosen here: get_demangled_name answers its out-argument.
#pragma once

#include <ofs/export.h>

#include <debugger/address.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ofs {

class OFS_API Cofs_symbol_lookup {
public:
    Cofs_symbol_lookup();
    Cofs_symbol_lookup(const Cofs_symbol_lookup&);
    Cofs_symbol_lookup& operator=(const Cofs_symbol_lookup&);
    virtual ~Cofs_symbol_lookup();

    // The innermost function containing the address, 0 when none; the
    // section (-1: any) is passed on and plays no part.
    virtual ofs_sym find_function_in_section(Debugger::Address address, int section) = 0;
    virtual ofs_sym find_function(Debugger::Address address) = 0;
    virtual ofs_sym find_function_by_name(const std::string& name, std::uint32_t& position) = 0;
    virtual ofs_sym find_category_1_symbol(const std::string& name, std::uint32_t& position, bool exact_only) = 0;
    virtual ofs_sym find_category_2_symbol(const std::string& name, std::uint32_t& position, bool exact_only) = 0;
    // out is the demangled text, empty when the name cannot be demangled.
    virtual const std::string& get_demangled_name(std::string& out, const std::string& name, bool full_decode) = 0;
    virtual ofs_sym find_local_symbol(ofs_sym function, const std::string& name, Debugger::Address pc,
                                      bool compare_text) = 0;
    virtual ofs_sym find_symbol_with_prefixes(const std::string& name, const std::vector<std::string>& prefixes,
                                              const std::string& file, bool exact, bool* found_in_file) = 0;
    virtual ofs_sym find_symbol_in_source_file(const std::string& file, int line) = 0;
    virtual void get_source_file_by_address(ofs_sym& function, Debugger::Address address, std::uint32_t level,
                                            std::string& path, std::string& name) = 0;
    virtual void get_source_path_by_address(ofs_sym& function, Debugger::Address address, std::string& path,
                                            std::string& name) = 0;
};

}  // namespace ofs
