// A reader plug-in that counts how often the server asks a reader to read a
// file. Its name sorts after the other fixture readers, so in a staging
// directory it is tried first: its count is the number of reads the server
// began. It refuses every file but its own, which leaves the turn to the
// next candidate.
//
// Its own files are "OFS-TALLY" followed by one section name a line; each
// becomes a code section of 16 bytes at 0x1000 * its position. It keeps no
// state past a read, and what a read needs is kept per thread (init and
// read_file run on the reading thread), so that threads may read and destroy
// servers that share its one reader object at the same time.
//
// The count lives as long as the library stays loaded; a test keeps it loaded
// with a dlopen of its own and reads it through ofs_tally_reads.
#include "fixture_text.h"
#include "support/null_reader.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<unsigned long> g_reads{0};

// The reading thread's globals and file info, from init to read_file.
thread_local ofs::Cofs_globals* t_globals = nullptr;
thread_local ofs::Cofs_file_info* t_file_info = nullptr;

class TallyReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info* file_info, const Logging::ILoggerContext*) override {
        t_globals = globals;
        t_file_info = file_info;
    }

    bool read_file() override {
        g_reads.fetch_add(1, std::memory_order_relaxed);
        try {
            return read();
        } catch (...) {
            return false;
        }
    }
    const char* get_version() override { return "tally 1"; }

private:
    bool read() {
        std::vector<std::string> lines;
        if (t_file_info == nullptr || !ofs_test::read_fixture_lines(t_globals, "OFS-TALLY", lines)) return false;
        std::uint64_t position = 0;
        for (const std::string& line : lines) {
            ++position;
            if (line.empty()) continue;
            ofs::Cofs_section_info* section = t_globals->create_section_info();
            if (section == nullptr) return false;
            section->set_name(line.c_str());
            section->set_flags(ofs::OFS_SECTION_CODE);
            section->set_load_address(0x1000 * position);
            section->set_size(16);
            t_file_info->add_section(section);
        }
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned long ofs_tally_reads() {
    return g_reads.load(std::memory_order_relaxed);
}

extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    static TallyReader reader;
    return &reader;
}
