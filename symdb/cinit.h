// The initialisation table of ".cinit": records that give the initial
// contents of the zero-initialised data areas ".bss" and ".ebss", decoded
// once the whole file is read into ".idata0", ".idata1", ... sections that
// hold those bytes in memory (they have no file offset).
//
// The table is a sequence of records: a length of W bytes (W the size of
// the target's int), an address, on some targets an extra byte, the data,
// and fill up to the target's alignment. A length of 0 ends it; a negative
// length introduces a list of addresses of words to relocate by the run
// address of ".bss". Widths, units, alignment and byte order depend on the
// target magic.
//
// The decoding is split from the database so that it can be run on bytes
// alone: decode_cinit takes every target fact as a plain input.
#pragma once

#include "symdb/section_bytes.h"

#include <debugger/address.h>

#include <cstdint>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_file_info;
class Cofs_globals;
class Cofs_section_info;
class TYPE_PKG;

// What the decoding depends on.
struct Cinit_target {
    std::uint32_t magic = 0xFFFFFFFF;
    unsigned int_width = 0;   // W, bytes of the target's int: 1, 2, 4 or 8
    bool big_endian = false;  // the file info's target byte order
    bool file_flag3 = false;  // magic 161: byte-addressed when set
};

// ".bss" and ".ebss" as the file has them: relocation lists act only when
// one of them exists, and add the run address of ".bss" when that exists.
struct Cinit_bss {
    bool has_bss = false;
    bool has_ebss = false;
    Debugger::Address bss_run_address = 0;
};

// Which section lends a finished block its memory page and attribute 4.
enum class Idata_model { bss, ebss };

struct Idata_block {
    Debugger::Address address;  // byte address of the first byte
    std::vector<unsigned char> bytes;
    Idata_model model;
};

struct Cinit_decoding {
    std::vector<Idata_block> blocks;  // the finished blocks, in table order
    // Relocation addresses that did not name a word inside the collected
    // bytes; each is logged once by the caller.
    std::uint32_t bad_relocations = 0;
};

// Decodes the whole table. A field, list or data that would run past the
// end of the bytes ends the decoding: the blocks finished before stay, the
// bytes collected since are dropped. Nothing is read outside the bytes.
// An int width other than 1, 2, 4 or 8 decodes nothing.
Cinit_decoding decode_cinit(const Section_bytes& table, const Cinit_target& target, const Cinit_bss& bss);

// W from the size of an int in bits; 0 when that is no whole 1, 2, 4 or 8
// bytes (0xFFFFFFFF stands for a data model the package does not know).
unsigned int_width_from_bits(std::uint32_t bits);
// W of the file's type package; 0 when there is no package or no usable
// width.
unsigned int_width_of(TYPE_PKG* package);

// Makes one ".idata<number>" section over a copy of the bytes, placed at
// the address (a byte address; word-addressed targets get it halved), and
// adds it to the file info. The section owns the copy: it is installed as
// unshared bytes, which the server's release step frees once. model may be
// null. Answers the section, null when none could be added.
Cofs_section_info* create_idata_section(Debugger::Address address, const std::vector<unsigned char>& bytes,
                                        unsigned number, unsigned int_width, Cofs_file_info& info,
                                        const Cofs_section_info* model);

// Decodes the table of the given ".cinit" section for an int of int_width
// bytes and adds the ".idata" sections; relocation addresses outside the
// collected bytes are logged on logger.
void add_idata_sections(Cofs_file_info& info, Cofs_section_info& cinit, unsigned int_width,
                        const Logging::ILoggerContext* logger);

// The ".cinit" section when the file asks for its decoding: the optional
// enhancements are on, the reader number is 1, and a section named exactly
// ".cinit" has bytes and OFS_SECTION_NOT_LOADED. Null otherwise.
Cofs_section_info* cinit_section_to_decode(Cofs_file_info& info, Cofs_globals& globals);

// The read routine's step: when there is a ".cinit" section to decode and
// the type package gives a usable int width, adds the ".idata" sections. The server
// passes its file info, its globals and its logger context (the database
// does not see the server itself). Never throws.
void apply_cinit(Cofs_file_info& info, Cofs_globals& globals, const Logging::ILoggerContext* logger);

}  // namespace ofs
