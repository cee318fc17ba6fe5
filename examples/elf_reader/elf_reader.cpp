// An example reader plug-in: it reads ELF64 little-endian relocatable,
// executable and shared files, hands the server their sections, the LOAD
// segments of executables and shared objects (of a relocatable object, its
// allocatable sections in their place), and the functions and objects of
// their .symtab, and nothing more (no debug information). It shows the
// whole reader contract a plug-in author needs first:
//
//  - the entry point "ofs_reader_init", which gives every server a reader
//    object of its own; the server hands it back through release();
//  - the trial's answers: read_file() answers false with error code
//    OFS_NO_ERROR or OFS_UNKNOWN_TARGET_TYPE for a file that is not this
//    reader's (the next candidate is tried), and leaves any other code, for
//    example the one the file access set, to end the trial;
//  - adding sections (create_section_info, add_section, add_load_section),
//    setting the target machine number, adding symbols (add_symbol,
//    commit_sym) and reporting progress to the host's listener;
//  - reading only the bytes it needs: the headers and the section-name
//    table copied with read_file_data, the symbol table and its strings as
//    the two windows a file reader offers (get_file_data_a and _b), which
//    the server keeps until it is destroyed, so a large file is never read
//    or mapped as a whole;
//  - load_symbol(), through which the server asks again for a symbol it no
//    longer holds, answered from those windows: never a copy per symbol.
//
// Build it against the installed package (see CMakeLists.txt beside it) and
// put the resulting qzofr_elf.dll in the directory of libqzofr11.so.
#include <ofs/ofs.h>

#include "elf_file.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

namespace {

// The file's bytes as the server gives them. A paged file reader keeps the
// first range each of its two windows was asked for until it is released:
// the symbol table takes one and its strings the other. A window held
// already with another range (a reader tried before this one may have asked
// for it) answers null; the view then copies the table instead.
class ServerBytes final : public elf_example::Source {
public:
    explicit ServerBytes(ofs::Cofs_globals& globals) : m_globals(globals) {}

    bool read(std::uint64_t offset, std::uint64_t size, unsigned char* destination) override {
        // The globals set the file access's error code when this fails.
        if (m_globals.read_file_data(offset, size, destination)) m_failed = true;
        return !m_failed;
    }
    const unsigned char* window(std::uint64_t offset, std::uint64_t size) override {
        const void* bytes = m_globals.get_file_data_a(offset, size);
        if (bytes == nullptr) bytes = m_globals.get_file_data_b(offset, size);
        return static_cast<const unsigned char*>(bytes);
    }
    // A piece could not be read: the file, not its format, is at fault.
    bool failed() const { return m_failed; }

private:
    ofs::Cofs_globals& m_globals;
    bool m_failed = false;
};

class ElfReader final : public ofs::Cofs_target_reader_interface {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        m_globals = globals;
        m_file_info = file_info;
        m_pool = nullptr;
    }

    bool read_file() override {
        // No exception may leave the plug-in: the server is not built to
        // catch what a plug-in throws.
        try {
            return read();
        } catch (const std::bad_alloc&) {
            return fail(ofs::OFS_MEMORY_ALLOCATION_ERROR);
        } catch (...) {
            return fail(ofs::OFS_INTERNAL_ERROR_2);
        }
    }

    // The server's last word to this reader: it is never used again.
    void release() override { delete this; }

    const char* get_version() override { return "elf fixture 1.0"; }

    // Symbol handles are the symbols' indexes in the ELF symbol table.
    bool load_symbol(std::uint64_t symbol) override {
        if (m_globals == nullptr || m_file_info == nullptr) return false;
        elf_example::Symbol s;
        if (!m_elf.symbol(symbol, s)) return false;
        try {
            add(symbol, s);
        } catch (...) {
            return false;
        }
        return true;
    }

    // This reader describes nothing of types, function details or source
    // files: every such request gets the neutral answer.
    bool load_enumerator(std::uint64_t, std::uint64_t) override { return false; }
    bool load_type_member_a(std::uint64_t, std::uint64_t) override { return false; }
    bool load_data_member(std::uint64_t, std::uint64_t) override { return false; }
    bool load_type_member_b(std::uint64_t, std::uint64_t) override { return false; }
    bool load_function_parameter(std::uint64_t, std::uint32_t) override { return false; }
    bool load_type(std::uint64_t) override { return false; }
    std::uint32_t get_num_global_types() override { return 0; }
    std::uint64_t get_global_type(int) override { return 0; }
    std::uint64_t get_func_value_a(std::uint64_t) override { return 0; }
    bool get_func_details(std::uint64_t, std::uint32_t, std::uint64_t, Debugger::Address*, std::uint64_t*,
                          std::uint64_t*, std::uint64_t*) override {
        return false;
    }
    bool get_next_file_range(std::uint64_t, const char**, const char**, std::uint32_t*, std::uint32_t*, std::uint64_t*,
                             std::uint64_t*, std::uint32_t*) override {
        return false;
    }
    std::uint64_t get_func_value_b(std::uint64_t) override { return 0; }
    bool get_func_details_b(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override { return false; }
    bool get_func_u32_pair(std::uint64_t, std::uint32_t*, std::uint32_t*) override { return false; }
    std::uint32_t get_num_typedefs() override { return 0; }
    std::uint64_t get_typedef(int) override { return 0; }
    void set_value_a(std::uint64_t) override {}
    void set_value_b(std::uint64_t) override {}
    bool get_extra_file_key(std::uint32_t, std::uint32_t, std::uint64_t*, ofs::Cofs_file_key*) override {
        return false;
    }
    bool get_reader_info_c(std::uint32_t, void*) override { return false; }
    bool find_source_file(Debugger::Address, ofs::Cofs_string*, ofs::Cofs_string*) override { return false; }

private:
    // Not this reader's file: the trial goes on with the next candidate.
    bool refuse() { return fail(ofs::OFS_UNKNOWN_TARGET_TYPE); }
    bool fail(int code) {
        if (m_globals != nullptr) m_globals->set_error_code(code);
        return false;
    }

    bool read() {
        if (m_globals == nullptr || m_file_info == nullptr) return false;
        // A file the server cannot give (a missing archive member, a file
        // that cannot be mapped) has its error code set already; a refusal
        // here would replace it with "unknown type".
        if (!m_globals->set_file_reader(0)) return false;
        const std::uint64_t size = m_globals->get_file_size();
        if (size < elf_example::header_size) return refuse();
        ServerBytes bytes(*m_globals);
        std::string why;
        if (!m_elf.open(bytes, size, why)) {
            if (!bytes.failed()) return refuse();
            return m_globals->get_error_code() != ofs::OFS_NO_ERROR ? false : fail(ofs::OFS_INTERNAL_ERROR_5);
        }

        // LOAD sections first: the machine number set after them tells the
        // file info that "_Z" names are in the IA-64 scheme. A relocatable
        // object has no program headers; what a loader would map of it are
        // its allocatable sections, which stand for its LOAD sections.
        const bool added = m_elf.type() == elf_example::et_rel ? add_allocatable_sections() : add_load_sections();
        if (!added || !add_sections()) return fail(ofs::OFS_MEMORY_ALLOCATION_ERROR);
        m_file_info->set_target_magic(m_elf.machine());

        const std::uint64_t count = m_elf.num_symbols();
        std::uint32_t reported = 0;
        for (std::uint64_t h = 1; h < count; ++h) {
            elf_example::Symbol s;
            if (!m_elf.symbol(h, s)) continue;
            add(h, s);
            m_file_info->commit_sym(h);
            report_progress(h, count, reported);
        }
        m_globals->set_error_code(ofs::OFS_NO_ERROR);
        return true;
    }

    // The listener hears of every whole percent of the symbols read, up to
    // "n of n" at 100, so a file of any size shows its progress, and no read
    // makes more than a hundred reports. Entry 0 of the table is no symbol.
    void report_progress(std::uint64_t index, std::uint64_t count, std::uint32_t& reported) {
        const std::uint64_t total = count - 1;
        // count comes from a table that lies inside the file: index * 100
        // cannot overflow.
        const std::uint32_t percent = static_cast<std::uint32_t>(index * 100 / total);
        if (percent <= reported) return;
        reported = percent;
        char text[64];
        std::snprintf(text, sizeof text, "reading symbols: %llu of %llu", static_cast<unsigned long long>(index),
                      static_cast<unsigned long long>(total));
        m_globals->report_to_listener(percent, text);
    }

    // The allocatable sections of a relocatable object as its LOAD sections,
    // under their own names, addresses (0 before linking) and sizes.
    bool add_allocatable_sections() {
        for (std::uint64_t i = 1; i < m_elf.num_sections(); ++i) {
            const elf_example::SectionHeader s = m_elf.section(i);
            if ((s.flags & elf_example::shf_alloc) == 0) continue;
            ofs::Cofs_section_info* section = describe_section(i, s);
            if (section == nullptr) return false;
            section->set_flags((s.flags & elf_example::shf_execinstr) ? ofs::OFS_SECTION_CODE : ofs::OFS_SECTION_DATA);
            m_file_info->add_load_section(section);
        }
        return true;
    }

    // A new section of the server for section header i: its name, size,
    // addresses and file offset (0 means no bytes in the file, as for .bss).
    ofs::Cofs_section_info* describe_section(std::uint64_t i, const elf_example::SectionHeader& s) {
        ofs::Cofs_section_info* section = m_globals->create_section_info();
        if (section == nullptr) return nullptr;
        section->set_name(m_elf.section_name(i));
        section->set_size(s.size);
        section->set_run_address(s.address);
        section->set_load_address(s.address);
        section->set_file_offset(s.type == elf_example::sht_nobits ? 0 : s.offset);
        return section;
    }

    bool add_load_sections() {
        // Segments have no names; they are called LOAD0, LOAD1, ... in order.
        std::uint64_t loads = 0;
        for (std::uint64_t i = 0; i < m_elf.num_program_headers(); ++i) {
            const elf_example::ProgramHeader p = m_elf.program_header(i);
            if (p.type != elf_example::pt_load) continue;
            ofs::Cofs_section_info* section = m_globals->create_section_info();
            if (section == nullptr) return false;
            section->set_name(("LOAD" + std::to_string(loads++)).c_str());
            section->set_size(p.memory_size);
            section->set_run_address(p.address);
            section->set_load_address(p.address);
            // A segment whose memory is larger than its file bytes (zeroed
            // data) has no run of file bytes that holds all of it.
            section->set_file_offset(p.file_size == p.memory_size ? p.offset : 0);
            section->set_flags((p.flags & elf_example::pf_x) ? ofs::OFS_SECTION_CODE : ofs::OFS_SECTION_DATA);
            m_file_info->add_load_section(section);
        }
        return true;
    }

    bool add_sections() {
        for (std::uint64_t i = 1; i < m_elf.num_sections(); ++i) {
            const elf_example::SectionHeader s = m_elf.section(i);
            ofs::Cofs_section_info* section = describe_section(i, s);
            if (section == nullptr) return false;
            std::uint64_t flags = 0;
            if ((s.flags & elf_example::shf_alloc) == 0)
                flags |= ofs::OFS_SECTION_NOT_LOADED;
            else if (s.flags & elf_example::shf_execinstr)
                flags |= ofs::OFS_SECTION_CODE;
            else
                flags |= ofs::OFS_SECTION_DATA;
            section->set_flags(flags);
            m_file_info->add_section(section);
        }
        return true;
    }

    // The one way a symbol reaches the server, during the read and again
    // from load_symbol(). The name is interned each time: the pool answers
    // the text it already holds.
    void add(std::uint64_t handle, const elf_example::Symbol& s) {
        // The file info's pool lives as long as the file info: asked once.
        if (m_pool == nullptr) m_pool = m_file_info->get_string_pool();
        ofs::Cofs_string_pool* pool = m_pool;
        const ofs::Cofs_string name = pool != nullptr ? pool->intern(s.name) : ofs::Cofs_string();
        const std::uint64_t limit = ~std::uint64_t(0);
        const std::uint64_t size = s.size > limit - s.address ? limit - s.address : s.size;
        const std::uint64_t high = s.function ? s.address + size : s.address;
        ofs::Cofs_location* location = m_file_info->create_address_location(s.address, s.address, high);
        m_globals->add_symbol(handle, name, ofs::Cofs_string(), 0, s.section,
                              s.function ? ofs::OFS_SYMBOL_CLASS_FUNCTION : ofs::OFS_SYMBOL_CLASS_OBJECT,
                              s.local ? ofs::OFS_SYMBOL_SUBCLASS_LOCAL : ofs::OFS_SYMBOL_SUBCLASS_GLOBAL, location,
                              s.address, high, s.address, false);
    }

    ofs::Cofs_globals* m_globals = nullptr;
    ofs::Cofs_file_info* m_file_info = nullptr;
    ofs::Cofs_string_pool* m_pool = nullptr;
    elf_example::File m_elf;  // the headers, and windows of the server's bytes
};

}  // namespace

// One reader per call: every server of the process gets its own, so servers
// on different threads share nothing here.
extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    return new (std::nothrow) ElfReader();
}
