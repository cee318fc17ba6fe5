// A fixture reader for the file-access tests: it accepts the files that begin
// with "OFSTEST", reads every byte of them through the globals 4 KiB at a
// time (paged files page by page), and leaves the checksum of the bytes it
// read as its reader data. One reader per thread, so servers on different
// threads each get their own.
#include "support/null_reader.h"
#include <ofs/ofs.h>

#include "checksum.h"

#include <cstring>
#include <vector>

namespace {

class ChecksumReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info*, const Logging::ILoggerContext*) override {
        m_globals = globals;
    }

    bool read_file() override {
        if (m_globals == nullptr || !m_globals->set_file_reader(0)) return false;
        const std::uint64_t size = m_globals->get_file_size();
        const char magic[] = "OFSTEST";
        const unsigned char* head = static_cast<const unsigned char*>(m_globals->get_file_data_a(0, sizeof magic - 1));
        if (size < sizeof magic - 1 || head == nullptr || std::memcmp(head, magic, sizeof magic - 1) != 0) {
            m_globals->set_error_code(ofs::OFS_NO_ERROR);
            return false;
        }
        std::vector<unsigned char> chunk(4096);
        std::uint64_t sum = ofs_test::checksum(nullptr, 0);
        for (std::uint64_t at = 0; at < size; at += chunk.size()) {
            const std::uint64_t length = size - at < chunk.size() ? size - at : chunk.size();
            if (m_globals->read_file_data(at, length, chunk.data())) return false;
            sum = ofs_test::checksum(chunk.data(), static_cast<std::size_t>(length), sum);
        }
        m_globals->set_reader_data(sum);
        m_globals->set_error_code(ofs::OFS_NO_ERROR);
        return true;
    }

    void release() override { m_globals = nullptr; }
    const char* get_version() override { return "checksum fixture 1.0"; }

private:
    ofs::Cofs_globals* m_globals = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
    thread_local ChecksumReader reader;
    return &reader;
}
