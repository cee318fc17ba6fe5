// A reader plug-in whose functions get a better source file name when the
// server asks for their details, as readers that keep line tables do. It
// reads a text file:
//   OFS-RENAME
//   <handle> <name> <low> <high> <source file or -> <detail file or ->
// one function a line, all in one code section ".text" from 0 to the highest
// high. get_func_details writes the detail file's name (when not "-") into
// the second of its last three out-places, and leaves the others alone.
#include "support/null_reader.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr std::uint64_t k_code = 0x20;
constexpr std::uint32_t k_class_function = 4;
constexpr std::uint32_t k_subclass_global = 1;

class RenameReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        m_globals = globals;
        m_file_info = file_info;
        m_detail_files.clear();
    }

    bool read_file() override {
        try {
            return read();
        } catch (...) {
            return false;
        }
    }

    void release() override { m_detail_files.clear(); }
    const char* get_version() override { return "rename 1"; }

    bool get_func_details(std::uint64_t function, std::uint32_t, std::uint64_t, Debugger::Address*,
                          std::uint64_t*, std::uint64_t* file, std::uint64_t*) override {
        auto it = m_detail_files.find(function);
        if (it == m_detail_files.end() || file == nullptr) return false;
        *file = reinterpret_cast<std::uintptr_t>(it->second.c_str());
        return true;
    }

private:
    bool read() {
        if (m_globals == nullptr || m_file_info == nullptr || !m_globals->set_file_reader(0)) return false;
        const std::uint64_t size = m_globals->get_file_size();
        if (size < 10 || size > (1u << 16)) return false;
        std::string text(static_cast<std::size_t>(size), '\0');
        if (m_globals->read_file_data(0, size, &text[0])) return false;
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != "OFS-RENAME") return false;

        ofs::Cofs_section_info* section = m_globals->create_section_info();
        if (section == nullptr) return false;
        section->set_name(".text");
        section->set_flags(k_code);
        m_file_info->add_section(section);
        std::uint64_t end = 0;
        ofs::Cofs_string_pool* pool = m_file_info->get_string_pool();
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string handle, name, low, high, source, detail;
            if (!(words >> handle >> name >> low >> high >> source >> detail)) continue;
            const std::uint64_t h = std::strtoull(handle.c_str(), nullptr, 0);
            const std::uint64_t lo = std::strtoull(low.c_str(), nullptr, 0);
            const std::uint64_t hi = std::strtoull(high.c_str(), nullptr, 0);
            ofs::Cofs_location* location = m_file_info->create_address_location(lo, lo, hi);
            m_globals->add_symbol(h, pool->intern(name.c_str()), ofs::Cofs_string(), 0, 1, k_class_function,
                                  k_subclass_global, location, lo, hi, lo, false);
            if (source != "-") m_globals->set_sym_source_file(pool->intern(source.c_str()), ofs::Cofs_string());
            m_file_info->commit_sym(h);
            if (detail != "-") m_detail_files[h] = detail;
            if (hi > end) end = hi;
        }
        section->set_size(end);
        return true;
    }

    ofs::Cofs_globals* m_globals = nullptr;
    ofs::Cofs_file_info* m_file_info = nullptr;
    std::map<std::uint64_t, std::string> m_detail_files;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    static RenameReader reader;
    return &reader;
}
