// A reader plug-in whose functions get a better source file name when the
// server asks for their details, as readers that keep line tables do. It
// reads a text file:
//   OFS-RENAME
//   <handle> <name> <low> <high> <source file or -> <detail file or ->
// one function a line, all in one code section ".text" of 64 KiB at 0. get_func_details writes the detail file's name (when not "-") into
// the second of its last three out-places, and leaves the others alone.
#include "fixture_text.h"
#include "support/null_reader.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RenameReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        m_globals = globals;
        m_file_info = file_info;
        m_functions.clear();
    }

    bool read_file() override {
        try {
            return read();
        } catch (...) {
            return false;
        }
    }

    void release() override { m_functions.clear(); }
    const char* get_version() override { return "rename 1"; }

    bool get_func_details(std::uint64_t function, std::uint32_t, std::uint64_t, Debugger::Address*, std::uint64_t*,
                          std::uint64_t* file, std::uint64_t*) override {
        auto it = m_functions.find(function);
        if (it == m_functions.end() || it->second.detail == "-" || file == nullptr) return false;
        *file = reinterpret_cast<std::uintptr_t>(it->second.detail.c_str());
        return true;
    }

    // The server keeps only some symbols' details after a read and asks
    // again for the others.
    bool load_symbol(std::uint64_t handle) override {
        auto it = m_functions.find(handle);
        if (it == m_functions.end() || m_globals == nullptr) return false;
        add(handle, it->second);
        return true;
    }

private:
    bool read() {
        std::vector<std::string> lines;
        if (m_file_info == nullptr || !ofs_test::read_fixture_lines(m_globals, "OFS-RENAME", lines)) return false;

        ofs::Cofs_section_info* section = m_globals->create_section_info();
        if (section == nullptr) return false;
        section->set_name(".text");
        section->set_flags(ofs::OFS_SECTION_CODE);
        section->set_size(0x10000);
        m_file_info->add_section(section);
        ofs::Cofs_string_pool* pool = m_file_info->get_string_pool();
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string handle, name, low, high, source, detail;
            if (!(words >> handle >> name >> low >> high >> source >> detail)) continue;
            const std::uint64_t h = std::strtoull(handle.c_str(), nullptr, 0);
            Function& f = m_functions[h];
            f.name = pool->intern(name.c_str());
            f.source = source == "-" ? ofs::Cofs_string() : pool->intern(source.c_str());
            f.low = std::strtoull(low.c_str(), nullptr, 0);
            f.high = std::strtoull(high.c_str(), nullptr, 0);
            f.detail = detail;
            add(h, f);
            m_file_info->commit_sym(h);
        }
        return true;
    }

    struct Function {
        ofs::Cofs_string name, source;
        std::uint64_t low = 0, high = 0;
        std::string detail;
    };

    void add(std::uint64_t handle, const Function& f) {
        ofs::Cofs_location* location = m_file_info->create_address_location(f.low, f.low, f.high);
        m_globals->add_symbol(handle, f.name, ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION,
                              ofs::OFS_SYMBOL_SUBCLASS_GLOBAL, location, f.low, f.high, f.low, false);
        if (!f.source.is_null()) m_globals->set_sym_source_file(f.source, ofs::Cofs_string());
        // Only a symbol with function information is asked for its details.
        m_globals->set_func_info(0, 0, false, false, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    }

    ofs::Cofs_globals* m_globals = nullptr;
    ofs::Cofs_file_info* m_file_info = nullptr;
    std::map<std::uint64_t, Function> m_functions;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    static RenameReader reader;
    return &reader;
}
