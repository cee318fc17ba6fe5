// The tables "___page_info__" and "___section_info__" that a target's tools
// leave in the file: strings and a value for memory pages, and attributes,
// the memory page and attribute pairs for sections. Both are applied once
// the whole file is read, the page table first.
//
// Both start with a signed 16-bit version, two reserved bytes and a signed
// 32-bit entry count. A page entry is a u16 page id and the u32 offset of
// its strings (two NUL-terminated strings; from version 2 a third one and a
// u16 page value right after it). A section entry is a u32 1-based section
// number and the u32 offset of its record (five u16 words; from version 2 a
// flag byte, a u16 pair count and that many {u16, u32} pairs). Fields are
// unaligned and, when swap is set, byte-swapped before use.
//
// Everything in them comes from the file: an entry, record or string that
// does not lie inside its section's bytes is skipped, and a negative count
// gives no entries.
#pragma once

#include "symdb/section_bytes.h"

namespace ofs {

class Cofs_file_info;
class Cofs_globals;

void apply_page_info(const Section_bytes& table, bool swap, Cofs_file_info& info);
void apply_section_info(const Section_bytes& table, bool swap, Cofs_file_info& info);

// The read routine's step: for reader number 1, when both sections exist,
// applies "___page_info__" and then "___section_info__". The tables are
// swapped when the globals' reader flag b differs from the file's target
// byte order. The server passes its file info and globals. Never throws.
void apply_section_and_page_info(Cofs_file_info& info, Cofs_globals& globals);

}  // namespace ofs
