// Eight servers on eight threads reading at once a small file (read whole),
// a large one (paged, pages in shared memory), a member of an ar archive and
// a member of a ZIP archive, through the "checksum" fixture reader, which
// reads every byte and leaves their checksum. Run under ThreadSanitizer by a
// CI stage.
#include "server/globals_impl.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "fileio_test_util.h"
#include "plugins/checksum.h"
#include "support/native_build.h"
#include "support/staging.h"

#include <ofs/library_reader.h>
#include <ofs/object_file_server.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ofs;

// A global because finder_factory takes a plain function, which can capture nothing. It is set
// before the threads start and cleared after they are joined; in between they only read it, so it
// needs no lock.
ofs_test::Staging* g_staging = nullptr;
std::unique_ptr<TSRLibFinder> staged_finder() { return create_tsr_lib_finder_in(g_staging->dir() + "/"); }

// The same function the fixture reader applies chunk by chunk. Each call there starts from the
// previous sum, so the chunk size does not affect the result.
std::uint64_t checksum_of(const std::string& bytes) {
    return ofs_test::checksum(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Pads on the right with spaces. The text must not be longer than width, as the subtraction is
// unsigned.
std::string ar_field(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// An ar archive of one member, after a symbol table naming one symbol of it.
std::string ar_archive(const std::string& member, const std::string& bytes) {
    // The fields add up to 60 bytes: 16 + 12 + 6 + 6 + 8 + 10 and the two closing characters.
    auto header = [](const std::string& name, std::size_t size) {
        return ar_field(name, 16) + ar_field("0", 12) + ar_field("0", 6) + ar_field("0", 6) + ar_field("644", 8) +
               ar_field(std::to_string(size), 10) + "`\n";
    };
    const std::string table_names("sym\0", 4);
    // Where the member's header begins: 8 bytes of archive magic, the table's 60-byte header, 4
    // bytes each for the symbol count and one offset, then the 4 bytes of names, 80 in all.
    const std::size_t member_at = 8 + 60 + 8 + table_names.size();
    std::string table = std::string("\0\0\0\1", 4);
    // The offset is written with its high byte first, as ar symbol tables require: 80 becomes 0,
    // 0, 0, 0x50.
    for (int shift = 24; shift >= 0; shift -= 8) table += static_cast<char>((member_at >> shift) & 0xFF);
    std::string archive = "!<arch>\n" + header("/", table.size() + table_names.size()) + table + table_names;
    archive += header(member + "/", bytes.size()) + bytes;
    // Members take up an even number of bytes; the padding is not counted in the header's size.
    // The 200007 bytes used below get one.
    if (bytes.size() % 2 != 0) archive += '\n';
    return archive;
}

class ServerThreadsTest : public ::testing::Test {
protected:
    // Set up before the test body and restored after it, so the environment does not change while
    // threads are running.
    ofs_test::ScopedEnv shm{"QZ_WX_OFS_USE_SHM", nullptr};
    ofs_test::ScopedEnv limit{"QZ_WX_OFS_USE_MEM_MAX_SIZE", nullptr};
    ofs_test::ScopedEnv whole{"QZ_WX_OFS_USE_ENTIRE_FILE", nullptr};
};

TEST_F(ServerThreadsTest, EightServersReadPlainPagedArAndZipFilesAtOnce) {
    ofs_test::Staging staging({"checksum"});
    g_staging = &staging;
    const std::string dir = staging.dir();
    // The fixture reader refuses a file without this prefix.
    const std::string small = "OFSTEST" + ofs_test::patterned(200000);
    // Past the size below which files are read whole.
    const std::string large = "OFSTEST" + ofs_test::patterned(6u << 20);
    const std::string plain = staging.write_file("unit.o", small);
    const std::string paged = staging.write_file("large.o", large);
    staging.write_file("lib.a", ar_archive("unit.o", small));
    // Run inside the directory so that the member is called just "unit.o"; that file must already
    // have been written.
    ASSERT_TRUE(ofs_test::run_command("cd '" + dir +
                                      "' && python3 -c \"import zipfile; "
                                      "zipfile.ZipFile('objs.zip', 'w', zipfile.ZIP_DEFLATED).write('unit.o')\""));
    const struct {
        const char* kind;
        std::string name;  // for the ar row: the archive
        std::uint64_t sum;
    } rows[] = {
        {"plain", plain, checksum_of(small)},
        {"paged", paged, checksum_of(large)},
        {"ar member", dir + "/lib.a", checksum_of(small)},
        {"zip member", dir + "/objs.zip!unit.o", checksum_of(small)},
    };
    const int kThreads = 8, kRounds = 4;
    // Each thread writes only its own four slots, so no lock is needed: thread 5, round 2 has slot
    // 22. A failed read leaves its slot at 0.
    std::vector<std::uint64_t> sums(kThreads * kRounds, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the rest may be captured by reference
        // since the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            // Threads 0 and 4 share the first row, 1 and 5 the second and so on, so each file is
            // read by two threads.
            const auto& row = rows[t % 4];
            for (int round = 0; round < kRounds; ++round) {
                Cobject_file_server server;
                // Must come before the read, so that the reader library is looked for in the
                // staging directory.
                server.impl()->finder_factory = &staged_finder;
                bool read = false;
                // Row 2 names only the archive; its member is picked through the library reader
                // and loaded into the same server, from which the checksum is taken below.
                if (t % 4 == 2) {
                    Cofs_library_reader reader;
                    read = reader.open_library_file(row.name.c_str()) == ofslib_ok &&
                           reader.get_ofs_by_obj_filename("unit.o", &server) == ofslib_ok &&
                           server.get_file_info() != nullptr;
                } else {
                    read = server.read_object_file(row.name.c_str()) != nullptr;
                }
                if (read)
                    sums[static_cast<std::size_t>(t * kRounds + round)] = server.impl()->globals->get_reader_data();
            }
        });
    }
    // Joining makes the threads' writes to sums visible here, so the comparison must come after
    // it.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(sums[static_cast<std::size_t>(t * kRounds + round)], rows[t % 4].sum)
                << rows[t % 4].kind << " on thread " << t << ", round " << round;
    g_staging = nullptr;
}

}  // namespace
