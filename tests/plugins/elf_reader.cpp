// A reader plug-in fixture for tests and benchmarks: it reads ELF64
// little-endian relocatable, executable and shared files, hands their section
// headers and .symtab functions and objects to the server, and nothing more
// (no debug information). Anything else it refuses with error code 0 or 6.
#include "support/null_reader.h"
#include <ofs/ofs.h>

#include "elf_image.h"

#include <string>
#include <vector>

namespace {

// Section flag bits the server reads.
constexpr std::uint64_t k_not_loaded = 0x10;
constexpr std::uint64_t k_code = 0x20;
constexpr std::uint64_t k_data = 0x80;

constexpr std::uint32_t k_class_object = 1;
constexpr std::uint32_t k_class_function = 4;
constexpr std::uint32_t k_subclass_global = 1;
constexpr std::uint32_t k_subclass_local = 2;

// Files larger than this are not ELF fixtures.
constexpr std::uint64_t k_max_file_size = std::uint64_t(1) << 30;

class ElfReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        m_globals = globals;
        m_file_info = file_info;
    }

    bool read_file() override {
        try {
            return read();
        } catch (...) {
            refuse();
            return false;
        }
    }

    void release() override {
        m_globals = nullptr;
        m_file_info = nullptr;
        m_image = elf_fixture::Image();
        m_names.clear();
    }
    const char* get_version() override { return "elf fixture 1.0"; }

    // Symbol handles are 1 + the position in m_image.symbols.
    bool load_symbol(std::uint64_t symbol) override {
        if (m_globals == nullptr || m_file_info == nullptr || symbol == 0 || symbol > m_image.symbols.size())
            return false;
        add(symbol);
        return true;
    }

private:
    // Not this reader's file: leave the turn to the next candidate.
    void refuse() {
        if (m_globals) m_globals->set_error_code(6);
    }

    bool read() {
        if (m_globals == nullptr || m_file_info == nullptr) return false;
        if (!m_globals->set_file_reader(0)) return refuse(), false;
        const std::uint64_t size = m_globals->get_file_size();
        if (size < 64 || size > k_max_file_size) return refuse(), false;
        // Look at the magic before reading everything.
        unsigned char head[4];
        if (m_globals->read_file_data(0, sizeof head, head)) return refuse(), false;
        if (head[0] != 0x7f || head[1] != 'E' || head[2] != 'L' || head[3] != 'F') return refuse(), false;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (m_globals->read_file_data(0, size, bytes.data())) return refuse(), false;
        std::string why;
        if (!elf_fixture::parse(bytes, m_image, why)) return refuse(), false;

        for (const elf_fixture::Section& s : m_image.sections) {
            ofs::Cofs_section_info* section = m_globals->create_section_info();
            if (section == nullptr) return refuse(), false;
            section->set_name(s.name.c_str());
            section->set_size(s.size);
            section->set_run_address(s.address);
            section->set_load_address(s.address);
            section->set_file_offset(s.offset);
            std::uint64_t flags = 0;
            if ((s.flags & elf_fixture::shf_alloc) == 0)
                flags |= k_not_loaded;
            else if (s.flags & elf_fixture::shf_execinstr)
                flags |= k_code;
            else
                flags |= k_data;
            section->set_flags(flags);
            m_file_info->add_section(section);
        }
        // The names are interned once; a later load_symbol reuses them.
        ofs::Cofs_string_pool* pool = m_file_info->get_string_pool();
        m_names.clear();
        m_names.reserve(m_image.symbols.size());
        for (const elf_fixture::Symbol& s : m_image.symbols)
            m_names.push_back(pool ? pool->intern(s.name.c_str()) : ofs::Cofs_string());
        for (std::uint64_t h = 1; h <= m_image.symbols.size(); ++h) {
            add(h);
            m_file_info->commit_sym(h);
        }
        m_globals->set_error_code(0);
        return true;
    }

    void add(std::uint64_t handle) {
        const elf_fixture::Symbol& s = m_image.symbols[static_cast<std::size_t>(handle - 1)];
        const ofs::Cofs_string name = m_names[static_cast<std::size_t>(handle - 1)];
        const std::uint64_t limit = ~std::uint64_t(0);
        const std::uint64_t size = s.size > limit - s.address ? limit - s.address : s.size;
        const std::uint64_t high = s.function ? s.address + size : s.address;
        ofs::Cofs_location* location = m_file_info->create_address_location(s.address, s.address, high);
        m_globals->add_symbol(handle, name, ofs::Cofs_string(), 0, s.section,
                              s.function ? k_class_function : k_class_object,
                              s.local ? k_subclass_local : k_subclass_global, location, s.address, high,
                              s.address, false);
    }

    ofs::Cofs_globals* m_globals = nullptr;
    ofs::Cofs_file_info* m_file_info = nullptr;
    elf_fixture::Image m_image;
    std::vector<ofs::Cofs_string> m_names;  // interned, one per symbol
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    static ElfReader reader;
    return &reader;
}
