// Reading members of ZIP archives: open an archive by path, find an entry by
// its exact name, its uncompressed size, its bytes. The stored, deflate,
// bzip2 and LZMA methods are understood. No passphrase is ever given, so an
// encrypted entry cannot be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ofs_platform {

class zip_archive {
public:
    enum class read_result {
        ok,
        no_stream,         // the entry cannot be decompressed (encrypted, unknown method)
        failed,            // the stream ended early, ran long or failed its check
        inflates_too_far,  // more out than the inflation limit allows
    };

    // Stops an entry once its bytes out exceed ratio times the compressed
    // bytes read for it, plus grace (so that small entries of few distinct
    // bytes pass); a ratio of 0 checks nothing.
    struct inflation_limit {
        std::uint64_t ratio;
        std::uint64_t grace;
    };

    // Throws std::runtime_error("cannot open zip file") when the file cannot
    // be opened as a ZIP archive. Opening creates and changes no file.
    explicit zip_archive(const std::string& path);
    ~zip_archive();
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    // Positions the archive at the entry whose name equals name exactly
    // (same length, same bytes); false when there is none.
    bool find_entry(const std::string& name);
    // The uncompressed size the archive records for the found entry.
    std::uint64_t entry_size() const;
    // Decompresses the found entry into a buffer of exactly size bytes (the
    // recorded size), made here. Anything but exactly that many good bytes
    // fails. The buffer grows as the bytes arrive, so a recorded size that
    // lies costs no more memory than the data really there. The limit is
    // checked after each block that comes out.
    read_result read_entry(std::unique_ptr<unsigned char[]>& buffer, std::uint64_t size,
                           inflation_limit limit = inflation_limit{0, 0});

private:
    bool inflated_too_far(std::uint64_t got, inflation_limit limit) const;

    struct state;
    std::unique_ptr<state> m_state;
};

}  // namespace ofs_platform
