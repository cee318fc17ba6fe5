// The part of an ELF64 little-endian file that the ELF fixture reader hands to
// the server: section headers and the .symtab functions and objects. Parsed
// from bytes already in memory; every offset, size and index taken from the
// file is checked against the buffer before it is read, so a truncated or
// hostile file yields an error, never a read past the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace elf_fixture {

struct Section {
    std::string name;
    std::uint32_t type = 0;
    std::uint64_t flags = 0;  // SHF_* bits
    std::uint64_t address = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct Symbol {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint32_t section = 0;  // ELF section index (1-based, as the server numbers them)
    bool function = false;      // STT_FUNC, else STT_OBJECT
    bool local = false;         // STB_LOCAL
};

struct Image {
    std::uint16_t type = 0;  // ET_REL, ET_EXEC, ET_DYN
    std::uint16_t machine = 0;
    std::vector<Section> sections;  // without the null section 0
    std::vector<Symbol> symbols;
};

constexpr std::uint64_t shf_write = 0x1;
constexpr std::uint64_t shf_alloc = 0x2;
constexpr std::uint64_t shf_execinstr = 0x4;

// True when [offset, offset + size) lies within limit, without overflow.
inline bool range_ok(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

namespace detail {

inline std::uint64_t le(const unsigned char* p, unsigned bytes) {
    std::uint64_t v = 0;
    for (unsigned i = bytes; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// A NUL-terminated text at offset within [base, base + size) of the buffer;
// false when the offset is outside or the text is not terminated inside.
inline bool text_at(const std::vector<unsigned char>& bytes, std::uint64_t base, std::uint64_t size,
                    std::uint64_t offset, std::string& out) {
    if (!range_ok(base, size, bytes.size()) || offset >= size) return false;
    const char* first = reinterpret_cast<const char*>(bytes.data() + base + offset);
    const void* nul = std::memchr(first, 0, static_cast<std::size_t>(size - offset));
    if (nul == nullptr) return false;
    out.assign(first, static_cast<const char*>(nul));
    return true;
}

}  // namespace detail

// Parses the image; false (with why) for anything that is not a well-formed
// ELF64 little-endian relocatable, executable or shared file.
inline bool parse(const std::vector<unsigned char>& bytes, Image& image, std::string& why) {
    using detail::le;
    image = Image();
    const std::uint64_t n = bytes.size();
    const unsigned char* b = bytes.data();
    if (n < 64 || std::memcmp(b, "\x7f" "ELF", 4) != 0) return why = "not an ELF file", false;
    if (b[4] != 2 || b[5] != 1) return why = "not ELF64 little-endian", false;
    image.type = static_cast<std::uint16_t>(le(b + 16, 2));
    image.machine = static_cast<std::uint16_t>(le(b + 18, 2));
    if (image.type < 1 || image.type > 3) return why = "unsupported ELF type", false;
    const std::uint64_t shoff = le(b + 40, 8);
    const std::uint64_t shentsize = le(b + 58, 2);
    std::uint64_t shnum = le(b + 60, 2);
    std::uint64_t shstrndx = le(b + 62, 2);
    if (shoff == 0) return why = "no section headers", false;
    if (shentsize != 64) return why = "unexpected section header size", false;
    // Extended numbering: the real counts live in section header 0.
    if (!range_ok(shoff, 64, n)) return why = "section headers outside the file", false;
    if (shnum == 0) shnum = le(b + shoff + 32, 8);
    if (shstrndx == 0xFFFF) shstrndx = le(b + shoff + 40, 4);
    if (shnum == 0 || shnum > n / 64 || !range_ok(shoff, shnum * 64, n))
        return why = "section headers outside the file", false;
    if (shstrndx >= shnum) return why = "bad section name table index", false;

    struct Raw {
        std::uint32_t name, type, link;
        std::uint64_t flags, addr, offset, size, entsize;
    };
    std::vector<Raw> raw(static_cast<std::size_t>(shnum));
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const unsigned char* h = b + shoff + i * 64;
        raw[i] = {static_cast<std::uint32_t>(le(h, 4)),      static_cast<std::uint32_t>(le(h + 4, 4)),
                  static_cast<std::uint32_t>(le(h + 40, 4)), le(h + 8, 8),
                  le(h + 16, 8),                             le(h + 24, 8),
                  le(h + 32, 8),                             le(h + 56, 8)};
    }
    const Raw& names = raw[shstrndx];
    const std::uint64_t sht_nobits = 8;
    for (std::uint64_t i = 1; i < shnum; ++i) {
        Section s;
        if (!detail::text_at(bytes, names.offset, names.size, raw[i].name, s.name))
            return why = "bad section name", false;
        s.type = raw[i].type;
        s.flags = raw[i].flags;
        s.address = raw[i].addr;
        s.offset = raw[i].offset;
        s.size = raw[i].size;
        if (s.type != sht_nobits && !range_ok(s.offset, s.size, n)) return why = "section outside the file", false;
        image.sections.push_back(s);
    }

    const std::uint32_t sht_symtab = 2;
    for (std::uint64_t i = 1; i < shnum; ++i) {
        const Raw& st = raw[i];
        if (st.type != sht_symtab) continue;
        if (st.entsize != 24 || !range_ok(st.offset, st.size, n)) return why = "bad symbol table", false;
        if (st.link == 0 || st.link >= shnum) return why = "bad symbol string table", false;
        const Raw& strings = raw[st.link];
        if (!range_ok(strings.offset, strings.size, n)) return why = "bad symbol string table", false;
        const std::uint64_t count = st.size / 24;
        for (std::uint64_t k = 1; k < count; ++k) {
            const unsigned char* e = b + st.offset + k * 24;
            const unsigned info = e[4];
            const unsigned kind = info & 0xF, bind = info >> 4;
            const std::uint64_t shndx = le(e + 6, 2);
            if (kind != 1 && kind != 2) continue;             // only objects and functions
            if (shndx == 0 || shndx >= 0xFF00) continue;     // undefined, absolute, common
            if (shndx >= shnum) return why = "symbol names a missing section", false;
            Symbol sym;
            if (!detail::text_at(bytes, strings.offset, strings.size, le(e, 4), sym.name))
                return why = "bad symbol name", false;
            sym.address = le(e + 8, 8);
            sym.size = le(e + 16, 8);
            sym.section = static_cast<std::uint32_t>(shndx);
            sym.function = kind == 2;
            sym.local = bind == 0;
            image.symbols.push_back(sym);
        }
        break;  // one symbol table per file
    }
    return true;
}

}  // namespace elf_fixture
