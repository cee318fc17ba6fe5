// The numbers of the contract between the server, its reader plug-ins and
// its hosts, named once. A reader passes them to the building callbacks
// (section flags, symbol classes and subclasses), the server answers with
// them (error codes in error_codes.h), and a few target machine numbers
// select rules of their own. Every other value of these fields belongs to
// the reader and the debugger: the server stores it and hands it back.
#pragma once

#include <cstdint>

namespace ofs {

// Bits of Cofs_section_info::set_flags that the server reads; the other bits
// are the plug-in's.
enum ofs_section_flags : std::uint64_t {
    OFS_SECTION_NOT_LOADED = 0x10,  // not part of the loaded image
    OFS_SECTION_CODE = 0x20,        // holds code
    OFS_SECTION_DATA = 0x80,        // holds data, even when not loaded
};

// Symbol classes (the symbol_class argument of Cofs_globals::add_symbol)
// that the server tells apart. Classes 3 and 5 mean what the reader makes of
// them; the server only compares the numbers, as their comments say.
enum ofs_symbol_class : std::uint32_t {
    OFS_SYMBOL_CLASS_NONE = 0,      // the default information of an unheld symbol
    OFS_SYMBOL_CLASS_OBJECT = 1,    // a data object: category 1 unless void-typed
    OFS_SYMBOL_CLASS_3 = 3,         // a local look-up asks the function's details before taking it
    OFS_SYMBOL_CLASS_FUNCTION = 4,  // a function: the functions' table
    OFS_SYMBOL_CLASS_5 = 5,         // kept apart in the records (and apart again without a section)
};

// Subclasses (the subclass argument of Cofs_globals::add_symbol) that the
// server compares.
enum ofs_symbol_subclass : std::uint32_t {
    OFS_SYMBOL_SUBCLASS_GLOBAL = 1,  // visible beyond its file
    OFS_SYMBOL_SUBCLASS_LOCAL = 2,   // an object of class 1 local to its file, found by file name
    OFS_SYMBOL_SUBCLASS_3 = 3,       // with class 5: a record flag of its own
};

// The symbol manager's symbol-information caches: one wrapper refilled for
// every symbol while a reader reads the whole file, then up to 1000 wrappers
// in least-recently-used order.
enum ofs_symbol_info_cache_kind : std::int32_t {
    OFS_SYMBOL_INFO_CACHE_SINGLE = 0,
    OFS_SYMBOL_INFO_CACHE_MULTI = 1,
};

// Target machine numbers (Cofs_file_info::set_target_magic) with rules of
// their own: the type package's data model, code-state ranges, the
// code-address mode bit and the special-section tables.
enum ofs_target_magic : std::uint32_t {
    OFS_TARGET_146 = 146,      // table lengths count words, addresses do not
    OFS_TARGET_147 = 147,      // a data model of its own
    OFS_TARGET_151 = 151,      // code states, code-address mode bit, tables aligned to 4
    OFS_TARGET_152 = 152,      // word-addressed; tables always little-endian; no code states
    OFS_TARGET_153 = 153,      // tables aligned to 8
    OFS_TARGET_156 = 156,      // word-addressed; an extra byte in table records
    OFS_TARGET_157 = 157,      // word-addressed; far records
    OFS_TARGET_160 = 160,      // a data model of its own
    OFS_TARGET_161 = 161,      // code states; word-addressed unless file flag 3; an extra byte in table records
    OFS_TARGET_162 = 162,      // a data model of its own
    OFS_TARGET_397 = 397,      // table lengths count words, addresses do not
    OFS_TARGET_400 = 400,      // a data model of its own
    OFS_TARGET_401 = 401,      // the data model of 153
    OFS_TARGET_51222 = 51222,  // a data model of its own
    OFS_TARGET_UNSET = 0xFFFFFFFFu,
};

// Valid 1-based section numbers of a symbol.
constexpr std::uint32_t OFS_MAX_SECTION_NUMBER = 65533;
constexpr std::uint32_t OFS_MAX_SECTION_NUMBER_WITH_LOAD_SECTIONS = 65279;

}  // namespace ofs
