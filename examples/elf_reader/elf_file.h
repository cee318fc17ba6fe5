// A read-only view of an ELF64 little-endian file: the file header, the
// section headers, the program headers and the entries of its symbol table.
// It holds only the pieces it reads, each asked of a Source: the headers and
// the section-name table as copies of its own, the symbol table and its
// string table in place, as windows of the file (copies only when the
// source cannot give them in place). Symbols and names are decoded from
// those bytes when asked, so the view costs the headers and a few words,
// whatever the file's size, and nothing else of the file is ever touched.
//
// open() checks every offset, size, count and index the answers depend on
// against the file's size before anything is read, so that a truncated or
// hostile file is refused instead of read past its end; after a successful
// open() every getter stays inside the pieces it holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace elf_example {

constexpr std::uint16_t et_rel = 1;
constexpr std::uint16_t et_exec = 2;
constexpr std::uint16_t et_dyn = 3;

constexpr std::uint32_t sht_symtab = 2;
constexpr std::uint32_t sht_dynsym = 11;
constexpr std::uint32_t sht_nobits = 8;
constexpr std::uint32_t pt_load = 1;

// Symbol kinds taken: data objects, functions, and functions whose address
// a resolver picks at load time (the C library's memcpy, strlen, ...): their
// value is the resolver's code, which is where a debugger finds them.
constexpr unsigned stt_object = 1;
constexpr unsigned stt_func = 2;
constexpr unsigned stt_gnu_ifunc = 10;

constexpr std::uint64_t shf_write = 0x1;
constexpr std::uint64_t shf_alloc = 0x2;
constexpr std::uint64_t shf_execinstr = 0x4;
constexpr std::uint32_t pf_x = 0x1;

constexpr std::uint64_t header_size = 64;
constexpr std::uint64_t section_header_size = 64;
constexpr std::uint64_t program_header_size = 56;
constexpr std::uint64_t symbol_size = 24;

struct SectionHeader {
    std::uint32_t name = 0, type = 0, link = 0, info = 0;
    std::uint64_t flags = 0, address = 0, offset = 0, size = 0, entry_size = 0;
};

struct ProgramHeader {
    std::uint32_t type = 0, flags = 0;
    std::uint64_t offset = 0, address = 0, file_size = 0, memory_size = 0;
};

struct Symbol {
    const char* name = "";  // points into the file's string table
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint32_t section = 0;  // ELF section index: the server's 1-based section number
    bool function = false;      // STT_FUNC or STT_GNU_IFUNC, else STT_OBJECT
    bool local = false;         // STB_LOCAL
};

// True when [offset, offset + size) lies within limit, without overflow.
inline bool range_ok(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

inline std::uint64_t le(const unsigned char* p, unsigned bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The file's byte order is the host's: one unaligned load per field
    // (every symbol of the table passes through here).
    switch (bytes) {
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 8: {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: break;
    }
#endif
    std::uint64_t v = 0;
    for (unsigned i = bytes; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// Whether the first bytes name an ELF64 little-endian file; needs 6 bytes.
inline bool is_elf64_le(const unsigned char* head) {
    return std::memcmp(head,
                       "\x7f"
                       "ELF",
                       4) == 0 &&
           head[4] == 2 && head[5] == 1;
}

// Where a view's bytes come from. Offsets and sizes handed to it always lie
// inside the file.
class Source {
public:
    // Copies size bytes at offset into destination; false when they cannot
    // be had.
    virtual bool read(std::uint64_t offset, std::uint64_t size, unsigned char* destination) = 0;
    // size (> 0) bytes at offset in place, valid and unchanged for as long as
    // the view is used; null when the source cannot give them so, and the
    // view then keeps a copy made with read().
    virtual const unsigned char* window(std::uint64_t offset, std::uint64_t size) = 0;

protected:
    ~Source() = default;
};

// A whole file already in memory.
class BufferSource final : public Source {
public:
    BufferSource(const unsigned char* bytes, std::uint64_t size) : m_bytes(bytes), m_size(size) {}
    bool read(std::uint64_t offset, std::uint64_t size, unsigned char* destination) override {
        if (m_bytes == nullptr || !range_ok(offset, size, m_size)) return false;
        if (size != 0) std::memcpy(destination, m_bytes + offset, static_cast<std::size_t>(size));
        return true;
    }
    const unsigned char* window(std::uint64_t offset, std::uint64_t size) override {
        return m_bytes != nullptr && range_ok(offset, size, m_size) ? m_bytes + offset : nullptr;
    }

private:
    const unsigned char* m_bytes;
    std::uint64_t m_size;
};

class File {
public:
    File() = default;
    // The pieces may point into the view's own copies.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // False, with why, for anything that is not a well-formed ELF64
    // little-endian relocatable, executable or shared file of size bytes, or
    // when the source failed to give a piece; the view is then empty. The
    // source's windows must stay valid and unchanged for as long as the view
    // is used.
    bool open(Source& source, std::uint64_t size, std::string& why) {
        clear();
        m_source = &source;
        m_size = size;
        const bool opened = open_header(why) && open_sections(why) && open_program_headers(why) && open_symbols(why);
        m_source = nullptr;
        if (!opened) clear();
        return opened;
    }
    // A whole file held in memory; the bytes must stay valid and unchanged
    // for as long as the view is used.
    bool open(const unsigned char* bytes, std::uint64_t size, std::string& why) {
        BufferSource source(bytes, size);
        return open(source, size, why);
    }

    std::uint16_t type() const { return m_type; }
    std::uint16_t machine() const { return m_machine; }

    // Section headers 1 .. num_sections() - 1 (0 is the null section).
    std::uint64_t num_sections() const { return m_shnum; }
    SectionHeader section(std::uint64_t index) const {
        SectionHeader s;
        if (index >= m_shnum) return s;
        const unsigned char* h = m_section_headers.data() + index * section_header_size;
        s.name = static_cast<std::uint32_t>(le(h, 4));
        s.type = static_cast<std::uint32_t>(le(h + 4, 4));
        s.flags = le(h + 8, 8);
        s.address = le(h + 16, 8);
        s.offset = le(h + 24, 8);
        s.size = le(h + 32, 8);
        s.link = static_cast<std::uint32_t>(le(h + 40, 4));
        s.info = static_cast<std::uint32_t>(le(h + 44, 4));
        s.entry_size = le(h + 56, 8);
        return s;
    }
    // Checked by open(): every section's name lies inside the name table.
    const char* section_name(std::uint64_t index) const { return text_in(m_names, section(index).name); }

    std::uint64_t num_program_headers() const { return m_phnum; }
    ProgramHeader program_header(std::uint64_t index) const {
        ProgramHeader p;
        if (index >= m_phnum) return p;
        const unsigned char* h = m_program_headers.data() + index * program_header_size;
        p.type = static_cast<std::uint32_t>(le(h, 4));
        p.flags = static_cast<std::uint32_t>(le(h + 4, 4));
        p.offset = le(h + 8, 8);
        p.address = le(h + 16, 8);
        p.file_size = le(h + 32, 8);
        p.memory_size = le(h + 40, 8);
        return p;
    }

    // Entries of the symbol table, the null entry 0 included; 0 without one.
    std::uint64_t num_symbols() const { return m_symbol_count; }
    // Entry index when it is a function or object defined in a section;
    // false for every other entry and for indexes outside the table.
    bool symbol(std::uint64_t index, Symbol& out) const {
        if (index == 0 || index >= m_symbol_count) return false;
        const unsigned char* e = m_symtab.bytes + index * symbol_size;
        const unsigned kind = e[4] & 0xF, bind = e[4] >> 4;
        const std::uint64_t shndx = le(e + 6, 2);
        if (!taken(kind) || !defined_in_section(shndx)) return false;
        out.name = text_in(m_strings, le(e, 4));
        out.address = le(e + 8, 8);
        out.size = le(e + 16, 8);
        out.section = static_cast<std::uint32_t>(shndx);
        out.function = kind != stt_object;
        out.local = bind == 0;
        return true;
    }

private:
    // A run of the file's bytes the view holds: in a window of the source,
    // or in copy. A vector's buffer stays where it is when the vector is
    // moved, but the view is never copied, so bytes may point into copy.
    struct Piece {
        const unsigned char* bytes = nullptr;
        std::uint64_t size = 0;
        std::vector<unsigned char> copy;
    };

    static bool fail(std::string& why, const char* text) {
        why = text;
        return false;
    }
    static bool taken(unsigned kind) { return kind == stt_object || kind == stt_func || kind == stt_gnu_ifunc; }
    // Undefined, absolute and common symbols have no section of their own.
    static bool defined_in_section(std::uint64_t shndx) { return shndx != 0 && shndx < 0xFF00; }

    void clear() {
        m_size = 0;
        m_type = m_machine = 0;
        m_shnum = m_phnum = m_symbol_count = 0;
        m_header_bytes.clear();
        m_section_headers.clear();
        m_program_headers.clear();
        m_names = Piece();
        m_strings = Piece();
        m_symtab = Piece();
    }

    // size bytes at offset copied into out; the range was checked against
    // the file.
    bool copy_of(std::uint64_t offset, std::uint64_t size, std::vector<unsigned char>& out, std::string& why) {
        out.resize(static_cast<std::size_t>(size));
        return m_source->read(offset, size, out.data()) || fail(why, "cannot read the file");
    }
    bool copy_piece(std::uint64_t offset, std::uint64_t size, Piece& out, std::string& why) {
        if (!copy_of(offset, size, out.copy, why)) return false;
        out.bytes = out.copy.data();
        out.size = size;
        return true;
    }
    // A large table: in place when the source can, else copied.
    bool window_piece(std::uint64_t offset, std::uint64_t size, Piece& out, std::string& why) {
        out.size = size;
        if (size == 0) return true;
        out.bytes = m_source->window(offset, size);
        return out.bytes != nullptr || copy_piece(offset, size, out, why);
    }

    // A text of a table whose last byte open() found to be NUL.
    static const char* text_in(const Piece& table, std::uint64_t offset) {
        if (offset >= table.size) return "";
        return reinterpret_cast<const char*>(table.bytes + offset);
    }
    // Whether s can be a string table: it has bytes, all inside the file.
    bool string_table_in_file(const SectionHeader& s) const {
        return s.type != sht_nobits && s.size != 0 && range_ok(s.offset, s.size, m_size);
    }
    // Every text of a table ends inside it when its last byte is NUL.
    static bool terminated(const Piece& table) { return table.bytes[table.size - 1] == 0; }

    bool open_header(std::string& why) {
        if (m_size < header_size) return fail(why, "not an ELF64 little-endian file");
        if (!copy_of(0, header_size, m_header_bytes, why)) return false;
        if (!is_elf64_le(m_header_bytes.data())) return fail(why, "not an ELF64 little-endian file");
        m_type = static_cast<std::uint16_t>(le(m_header_bytes.data() + 16, 2));
        m_machine = static_cast<std::uint16_t>(le(m_header_bytes.data() + 18, 2));
        if (m_type < et_rel || m_type > et_dyn) return fail(why, "unsupported ELF type");
        return true;
    }

    bool open_sections(std::string& why) {
        const unsigned char* header = m_header_bytes.data();
        const std::uint64_t shoff = le(header + 40, 8);
        std::uint64_t shnum = le(header + 60, 2);
        std::uint64_t shstrndx = le(header + 62, 2);
        if (shoff == 0) return fail(why, "no section headers");
        if (le(header + 58, 2) != section_header_size) return fail(why, "unexpected section header size");
        if (!range_ok(shoff, section_header_size, m_size)) return fail(why, "section headers outside the file");
        // Extended numbering: the real counts live in section header 0.
        if (shnum == 0 || shstrndx == 0xFFFF) {
            std::vector<unsigned char> first;
            if (!copy_of(shoff, section_header_size, first, why)) return false;
            if (shnum == 0) shnum = le(first.data() + 32, 8);
            if (shstrndx == 0xFFFF) shstrndx = le(first.data() + 40, 4);
        }
        if (shnum == 0 || shnum > m_size / section_header_size || !range_ok(shoff, shnum * section_header_size, m_size))
            return fail(why, "section headers outside the file");
        if (!copy_of(shoff, shnum * section_header_size, m_section_headers, why)) return false;
        m_shnum = shnum;
        if (shstrndx == 0 || shstrndx >= shnum || !string_table_in_file(section(shstrndx)))
            return fail(why, "bad section name table");
        const SectionHeader names = section(shstrndx);
        if (!copy_piece(names.offset, names.size, m_names, why)) return false;
        if (!terminated(m_names)) return fail(why, "bad section name table");
        for (std::uint64_t i = 1; i < shnum; ++i) {
            const SectionHeader s = section(i);
            if (s.name >= m_names.size) return fail(why, "bad section name");
            if (s.type != sht_nobits && !range_ok(s.offset, s.size, m_size))
                return fail(why, "section outside the file");
        }
        return true;
    }

    bool open_program_headers(std::string& why) {
        const unsigned char* header = m_header_bytes.data();
        const std::uint64_t phoff = le(header + 32, 8);
        std::uint64_t phnum = le(header + 56, 2);
        if (phnum == 0) return true;
        if (le(header + 54, 2) != program_header_size) return fail(why, "unexpected program header size");
        if (phnum == 0xFFFF) phnum = section(0).info;  // more headers than the field holds
        if (phnum > m_size / program_header_size || !range_ok(phoff, phnum * program_header_size, m_size))
            return fail(why, "program headers outside the file");
        if (phnum != 0 && !copy_of(phoff, phnum * program_header_size, m_program_headers, why)) return false;
        m_phnum = phnum;
        for (std::uint64_t i = 0; i < phnum; ++i) {
            const ProgramHeader p = program_header(i);
            if (p.type == pt_load && !range_ok(p.offset, p.file_size, m_size))
                return fail(why, "segment outside the file");
        }
        return true;
    }

    // One symbol table per file: the first .symtab, or, in a stripped file,
    // the first dynamic symbol table (the names the file exports). Every
    // entry the getters would decode is checked here, once, so a bad entry
    // refuses the whole file before anything of it has been handed on. The
    // table and its strings are the only large pieces asked for, the table
    // first.
    bool open_symbols(std::string& why) {
        bool has_symtab = false;
        for (std::uint64_t i = 1; i < m_shnum && !has_symtab; ++i) has_symtab = section(i).type == sht_symtab;
        const std::uint32_t wanted = has_symtab ? sht_symtab : sht_dynsym;
        for (std::uint64_t i = 1; i < m_shnum; ++i) {
            const SectionHeader st = section(i);
            if (st.type != wanted) continue;
            if (st.entry_size != symbol_size || !range_ok(st.offset, st.size, m_size))
                return fail(why, "bad symbol table");
            if (st.link == 0 || st.link >= m_shnum || !string_table_in_file(section(st.link)))
                return fail(why, "bad symbol string table");
            const SectionHeader strings = section(st.link);
            const std::uint64_t count = st.size / symbol_size;
            if (!window_piece(st.offset, count * symbol_size, m_symtab, why) ||
                !window_piece(strings.offset, strings.size, m_strings, why))
                return false;
            if (!terminated(m_strings)) return fail(why, "bad symbol string table");
            m_symbol_count = count;
            for (std::uint64_t k = 1; k < m_symbol_count; ++k) {
                const unsigned char* e = m_symtab.bytes + k * symbol_size;
                const unsigned kind = e[4] & 0xF;
                const std::uint64_t shndx = le(e + 6, 2);
                if (!taken(kind) || !defined_in_section(shndx)) continue;
                if (shndx >= m_shnum) return fail(why, "symbol names a missing section");
                if (le(e, 4) >= m_strings.size) return fail(why, "bad symbol name");
            }
            break;
        }
        return true;
    }

    // Only while open() runs.
    Source* m_source = nullptr;
    std::uint64_t m_size = 0;
    std::uint16_t m_type = 0, m_machine = 0;
    std::vector<unsigned char> m_header_bytes;
    std::vector<unsigned char> m_section_headers;  // m_shnum entries
    std::vector<unsigned char> m_program_headers;  // m_phnum entries
    std::uint64_t m_shnum = 0, m_phnum = 0;
    Piece m_names, m_strings, m_symtab;
    std::uint64_t m_symbol_count = 0;
};

}  // namespace elf_example
