/*
 * Builds small ar archives in memory, writes them to a temporary directory and checks what the
 * library reader makes of them. The string helpers assemble magic, headers, symbol table and
 * padded members, so that a test can then damage one known byte or field. One group of tests
 * covers the open codes, the size field and the symbol and member tables. Another hands members to
 * a server whose plug-in finder is redirected to a staged directory, and changes the file after it
 * was opened to reach the later failures. The last runs the system's cc and ar, as a check
 * independent of these helpers.
 */
#include "fileio/library_reader.h"
#include "server/globals_impl.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "support/staging.h"

#include <ofs/library_reader.h>
#include <ofs/object_file_server.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ofs;

// --- archives written byte by byte -----------------------------------------

std::string field(const std::string& text, std::size_t width) {
    // Cuts text that is too long, so the resize can only pad; a field never shifts the ones behind
    // it.
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// The widths add up to 60: 16 + 12 + 6 + 6 + 8 + 10 and the two terminator bytes. The size is
// passed as text so that a test can store something that is no number. The terminator must have at
// least two characters, since exactly two are copied.
std::string header(const std::string& name, const std::string& size_field, const char* terminator = "`\n") {
    return field(name, 16) + field("0", 12) + field("0", 6) + field("0", 6) + field("644", 8) + field(size_field, 10) +
           std::string(terminator, 2);
}

// Most significant byte first, whatever the host's byte order: be32(0x01020304) gives the bytes 1,
// 2, 3, 4.
std::string be32(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The data is held without its pad byte, which archive() adds, so the stored size is the unpadded
// one.
struct Member {
    std::string name_field;  // as stored, e.g. "a.o/"
    std::string data;
};

// An archive with a symbol table; each symbol names the member (by index)
// that defines it.
std::string archive(const std::vector<std::pair<std::string, int>>& symbols, const std::vector<Member>& members) {
    std::string names;
    // Adding a char keeps the NUL in the string; adding the literal "\0" would append nothing.
    for (const auto& s : symbols) names += s.first + '\0';
    const std::size_t table = 4 + 4 * symbols.size() + names.size();
    std::vector<std::uint32_t> offsets;
    // The first member follows the magic, the table's header and the table rounded up to even. For
    // one symbol "f" the table has 4 + 4 + 2 = 10 bytes, so the member's header is at 78.
    std::size_t at = 8 + 60 + table + (table & 1);
    for (const Member& m : members) {
        // The offsets are worked out before anything is written, because the symbol table stands
        // ahead of the members it points to. An offset names the member's header, not its data.
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += 60 + m.data.size() + (m.data.size() & 1);
    }
    std::string out = "!<arch>\n" + header("/", std::to_string(table)) + be32(std::uint32_t(symbols.size()));
    // The index is not checked, so each symbol must name an existing entry of members. Several
    // symbols may share one.
    for (const auto& s : symbols) out += be32(offsets[std::size_t(s.second)]);
    out += names;
    if (table & 1) out += '\n';
    for (const Member& m : members) {
        out += header(m.name_field, std::to_string(m.data.size())) + m.data;
        if (m.data.size() & 1) out += '\n';
    }
    return out;
}

class LibraryReaderTest : public ::testing::Test {
protected:
    // Each call rewrites the same lib.a, so a test that needs two archives at once must name the
    // second one itself.
    std::string write(const std::string& contents) { return dir.write_file("lib.a", contents); }
    ofs_test::TempDir dir;
};

TEST_F(LibraryReaderTest, OpenAnswersTheCodes) {
    const std::string good = archive({{"f", 0}}, {{"a.o/", "OBJ"}});
    std::string not_nul = good;
    // Index 77: the names "f" and NUL lie at 76 and 77, behind the magic, the header, the count
    // and one offset.
    not_nul[8 + 60 + 4 + 4 + 1] = 'x';  // the name area's last byte
    std::string plain_first = "!<arch>\n" + header("a.o/", "3") + "OBJ";
    std::string zero_count = "!<arch>\n" + header("/", "4") + be32(0);
    std::string no_terminator = "!<arch>\n" + header("/", "10", "xx") + std::string(10, '\0');
    std::string no_size = "!<arch>\n" + header("/", "  abc") + std::string(10, '\0');
    std::string negative_table = "!<arch>\n" + header("/", "-8") + std::string(10, '\0');
    // 4 + 4 * 0x3FFFFFFF is 0x100000000, which is 0 in 32 bits, so a size check done in that width
    // would let this count through.
    std::string huge_count = "!<arch>\n" + header("/", "12") + be32(0x3FFFFFFF) + std::string(8, '\0');
    // The 14 bytes are the count, two offsets and "a" with its NUL, so the second symbol has no
    // name left. The explicit length 2 keeps the NUL, at which a plain literal would end.
    std::string few_names = "!<arch>\n" + header("/", "14") + be32(2) + be32(68) + be32(68) + std::string("a\0", 2);
    // The count and the offset are present, and only the name area runs out of the file; hence the
    // names code and not the table code.
    std::string area_past_end = "!<arch>\n" + header("/", "999999") + be32(1) + be32(0) + std::string("f\0", 2);
    std::string table_exact = "!<arch>\n" + header("/", "8") + be32(1) + be32(0);  // no name area at all
    std::string bad_member_size = archive({{"f", 0}}, {{"a.o/", "OBJ"}}) + header("b.o/", "x") + "??";
    // 2000000000 still fits a signed 32-bit integer, so it is the comparison with the file's
    // length that has to refuse it, not the parsing.
    std::string member_past_end = archive({{"f", 0}}, {{"a.o/", "OBJ"}}) + header("b.o/", "2000000000") + "??";
    // -60 would cancel the 60 bytes of the header, and a walk that added it would come back to the
    // same header for ever.
    std::string negative_member = archive({{"f", 0}}, {{"a.o/", "OBJ"}}) + header("b.o/", "-60") + "??";
    // Read as 2, which matches the two data bytes, so the walk ends exactly at the end of the
    // file.
    std::string signed_member = archive({{"f", 0}}, {{"a.o/", "OBJ"}}) + header("b.o/", "\r\v+2") + "??";
    const struct {
        const char* title;
        std::string contents;
        ofslib_error_codes code;
    } rows[] = {
        {"good", good, ofslib_ok},
        {"empty", "", ofslib_read_error},
        {"short magic", "!<ar", ofslib_read_error},
        {"other magic", "!<arch>X" + std::string(100, ' '), ofslib_not_an_archive},
        {"first member is an object", plain_first, ofslib_bad_symbol_table},
        {"count 0", zero_count, ofslib_bad_symbol_table},
        {"no terminator", no_terminator, ofslib_bad_symbol_table},
        {"no size", no_size, ofslib_bad_symbol_table},
        {"negative table size", negative_table, ofslib_bad_symbol_table},
        {"count beyond the file", huge_count, ofslib_bad_symbol_table},
        {"name area without NUL", not_nul, ofslib_bad_symbol_names},
        {"fewer names than the count", few_names, ofslib_bad_symbol_names},
        {"name area past the end", area_past_end, ofslib_bad_symbol_names},
        {"no name area", table_exact, ofslib_bad_symbol_names},
        {"member size not a number", bad_member_size, ofslib_read_error},
        {"member size past the end", member_past_end, ofslib_read_error},
        {"negative member size", negative_member, ofslib_read_error},
        {"member size after white space and a plus sign", signed_member, ofslib_ok},
    };
    for (const auto& row : rows) {
        Cofs_library_reader reader;
        const std::string path = write(row.contents);
        EXPECT_EQ(reader.open_library_file(path.c_str()), row.code) << row.title;
        // Opened at most once, and a recorded error stays.
        const ofslib_error_codes again = reader.open_library_file(path.c_str());
        // Read errors come from two stages. The empty and the 4-byte input fail before the magic
        // is accepted, and a second open gives the read error again. The damaged members fail in
        // the walk, after it, and a second open answers already open. The length tells the two
        // apart: these inputs are all longer than 60 bytes.
        const bool magic_accepted = row.code != ofslib_read_error || row.contents.size() > 60;
        EXPECT_EQ(again, magic_accepted && row.code != ofslib_not_an_archive ? ofslib_already_open : ofslib_read_error)
            << row.title;
    }
    Cofs_library_reader missing;
    EXPECT_EQ(missing.open_library_file((dir.path() + "/none.a").c_str()), ofslib_read_error);
}

// The size field is read as a signed decimal with leading white space; a
// negative size is no size.
TEST(ArMemberHeaderTest, SizeFieldIsReadLikeADecimal) {
    // The limit is the largest signed 32-bit value: 2147483647 is read, one more is not. Leading
    // zeros do not mean octal, and "0000000012" also fills all ten columns, so the digits must end
    // at the field's width without a blank.
    const struct {
        const char* field;
        bool answers;
        std::uint64_t value;
    } rows[] = {
        {"42", true, 42},
        {"\t\n\v\f\r 42", true, 42},
        {"+42", true, 42},
        {" \n+7x", true, 7},
        {"12 34", true, 12},
        {"0000000012", true, 12},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-42", false, 0},
        {" \t-1", false, 0},
        {"+", false, 0},
        {"+-1", false, 0},
        {"-+1", false, 0},
        {"+ 1", false, 0},
        {" \n", false, 0},
        {"x1", false, 0},
    };
    for (const auto& row : rows) {
        const std::string h = header("a.o/", row.field);
        // Differs from every expected value, so a call that answers true without storing a size
        // shows.
        std::uint64_t value = 99;
        EXPECT_EQ(ar_member_header::size(reinterpret_cast<const unsigned char*>(h.data()), value), row.answers)
            << "\"" << row.field << "\"";
        if (row.answers) {
            EXPECT_EQ(value, row.value) << "\"" << row.field << "\"";
        }
    }
}

// A damaged name area fails the open, but the offsets were read before it:
// they, and the names found before the damage, stay readable.
TEST_F(LibraryReaderTest, OffsetsStayReadableWhenTheNamesAreDamaged) {
    std::string not_nul = archive({{"f", 0}, {"g", 1}}, {{"a.o/", "OBJ"}, {"b.o/", "OB"}});
    // Index 83, the NUL of "g". The name "f" is intact, yet both names are expected null: the
    // missing final NUL rejects the whole area.
    not_nul[8 + 60 + 4 + 8 + 3] = 'x';  // the name area's last byte
    // The table takes 4 + 8 + 4 = 16 bytes, which puts the first member at 84; the second follows
    // after 60 + 3 + 1 bytes, at 148.
    const int first = 8 + 60 + 4 + 8 + 4;
    // 0x01020304 has four different bytes, so a wrong byte order shows. It also lies far beyond
    // this 82-byte file: offsets are reported as stored.
    const std::string few =
        "!<arch>\n" + header("/", "14") + be32(2) + be32(68) + be32(0x01020304) + std::string("a\0", 2);
    const std::string no_area = "!<arch>\n" + header("/", "12") + be32(2) + be32(0x11223344) + be32(500);
    const struct {
        const char* title;
        std::string contents;
        std::vector<int> offsets;
        std::vector<const char*> names;
    } rows[] = {
        {"name area without NUL", not_nul, {first, first + 60 + 4}, {nullptr, nullptr}},
        {"fewer names than the count", few, {68, 0x01020304}, {"a", nullptr}},
        {"no name area", no_area, {0x11223344, 500}, {nullptr, nullptr}},
    };
    for (const auto& row : rows) {
        Cofs_library_reader reader;
        const std::string path = write(row.contents);
        ASSERT_EQ(reader.open_library_file(path.c_str()), ofslib_bad_symbol_names) << row.title;
        ASSERT_EQ(reader.get_num_symbols(), int(row.offsets.size())) << row.title;
        for (std::size_t i = 0; i < row.offsets.size(); ++i) {
            EXPECT_EQ(reader.get_sym_value(int(i)), row.offsets[i]) << row.title << " symbol " << i;
            if (row.names[i] == nullptr) {
                EXPECT_EQ(reader.get_sym_name(int(i)), nullptr) << row.title << " symbol " << i;
            } else {
                EXPECT_STREQ(reader.get_sym_name(int(i)), row.names[i]) << row.title << " symbol " << i;
                EXPECT_EQ(reader.find_symbol(row.names[i]), int(i)) << row.title;
            }
        }
        EXPECT_EQ(reader.get_sym_value(int(row.offsets.size())), 0) << row.title;
    }
}

TEST_F(LibraryReaderTest, MembersAreListedInByteOrderOnce) {
    const std::string path =
        write(archive({{"f", 1}, {"g", 0}, {"f", 2}, {"h", 2}}, {{"b.o/", "BBBBB"},  // odd size: a pad byte follows
                                                                 {"a.o/", "AAAA"},
                                                                 {"a.o/", "second a"},  // a repeated name is ignored
                                                                 {"ab.o/", "x"},
                                                                 {"//", "long/names/\n"},
                                                                 {"/123", "long one"},
                                                                 {"noslash.o", "ns"}}));
    Cofs_library_reader reader;
    ASSERT_EQ(reader.open_library_file(path.c_str()), ofslib_ok);
    EXPECT_EQ(reader.get_num_symbols(), 4);
    EXPECT_STREQ(reader.get_sym_name(3), "h");
    EXPECT_EQ(reader.get_sym_name(4), nullptr);
    EXPECT_EQ(reader.get_sym_name(-1), nullptr);
    EXPECT_EQ(reader.get_sym_value(-1), 0);
    EXPECT_EQ(reader.get_sym_value(9), 0);
    EXPECT_EQ(reader.find_symbol("f"), 0) << "the first of two";
    EXPECT_EQ(reader.find_symbol("h"), 3);
    EXPECT_EQ(reader.find_symbol("nope"), -1);
    // Seven members give six names, since "a.o" counts once and the symbol table is not listed.
    // "//" becomes "/" and "/123" becomes empty, as if cut at the last slash. "a.o" precedes
    // "ab.o" because '.' sorts below 'b'.
    const std::vector<std::string> expected = {"", "/", "a.o", "ab.o", "b.o", "noslash.o"};
    ASSERT_EQ(reader.get_num_obj_files(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) EXPECT_STREQ(reader.get_obj_file_name(i), expected[i].c_str());
    // Forward, back and forward again: the answer must depend on the index alone, not on the call
    // before it.
    EXPECT_STREQ(reader.get_obj_file_name(4), "b.o");
    EXPECT_STREQ(reader.get_obj_file_name(2), "a.o");
    EXPECT_STREQ(reader.get_obj_file_name(4), "b.o");
    EXPECT_EQ(reader.get_obj_file_name(6), nullptr);
    EXPECT_EQ(reader.get_obj_file_name(-1), nullptr);
}

// --- members handed to a server ----------------------------------------------

// The "magic" plug-in accepts exactly the files that begin with "OFSTEST",
// so an accepted read proves the member's own bytes reached the server.
ofs_test::Staging* g_staging = nullptr;
// Takes no argument, so it finds the directory through g_staging and may run only between the
// suite's set-up and tear-down.
std::unique_ptr<TSRLibFinder> staged_finder() { return create_tsr_lib_finder_in(g_staging->dir() + "/"); }

class LibraryMemberTest : public LibraryReaderTest {
protected:
    static void SetUpTestSuite() { g_staging = new ofs_test::Staging({"magic"}); }
    static void TearDownTestSuite() {
        delete g_staging;
        g_staging = nullptr;
    }
    // The finder is replaced before the server reads anything, so the staged plug-in is the one it
    // finds.
    std::unique_ptr<Cobject_file_server> server() {
        std::unique_ptr<Cobject_file_server> made(new Cobject_file_server);
        made->impl()->finder_factory = &staged_finder;
        return made;
    }
};

TEST_F(LibraryMemberTest, MembersReachTheServerByNameAndByOffset) {
    const std::string path =
        write(archive({{"good", 1}, {"bad", 0}}, {{"other.o/", "NOTOURS"}, {"ours.o/", "OFSTEST!"}}));
    Cofs_library_reader reader;
    ASSERT_EQ(reader.open_library_file(path.c_str()), ofslib_ok);
    {
        auto s = server();
        EXPECT_EQ(reader.get_ofs_by_obj_filename("ours.o", s.get()), ofslib_ok);
        const char* text = nullptr;
        EXPECT_EQ(s->get_ofs_error_msg(text), OFS_NO_ERROR);
        EXPECT_EQ(s->impl()->globals->get_file_size(), 8u) << "the accepting reader keeps the bytes";
        EXPECT_NE(s->get_file_info(), nullptr);
    }
    {
        auto s = server();
        const char* name = nullptr;
        // "good" is symbol 0 but belongs to member 1. The 21-byte table is padded to 22, "other.o"
        // starts at 90 and "ours.o" at 90 + 60 + 7 + 1 = 158.
        EXPECT_EQ(reader.get_ofs_at_offset(reader.get_sym_value(reader.find_symbol("good")), s.get(), name), ofslib_ok);
        EXPECT_STREQ(name, "ours.o");
        const char* text = nullptr;
        EXPECT_EQ(s->get_ofs_error_msg(text), OFS_NO_ERROR);
        EXPECT_NE(s->get_file_info(), nullptr);
    }
    {
        auto s = server();
        EXPECT_EQ(reader.get_ofs_by_obj_filename("other.o", s.get()), ofslib_ok) << "0 whatever the read gives";
        const char* text = nullptr;
        EXPECT_EQ(s->get_ofs_error_msg(text), OFS_NO_ERROR) << "a refusal is no error";
        EXPECT_EQ(s->impl()->globals->get_file_size(), 0u) << "the refused bytes were released";
    }
}

TEST_F(LibraryMemberTest, FailuresAreRecordedAndStay) {
    const std::string path = write(archive({{"f", 0}}, {{"ours.o/", "OFSTEST"}}));
    Cofs_library_reader reader;
    ASSERT_EQ(reader.open_library_file(path.c_str()), ofslib_ok);
    auto s = server();
    const char* name = nullptr;
    // Sixty bytes can be read from 9, but they are the table's header shifted by one and end in a
    // newline and a zero instead of the terminator.
    EXPECT_EQ(reader.get_ofs_at_offset(9, s.get(), name), ofslib_read_error) << "no header there";
    EXPECT_EQ(reader.get_ofs_by_obj_filename("absent.o", s.get()), ofslib_no_such_member);
    // The member exists; the earlier failure alone makes this a seek error. An unknown name is
    // still answered as such, so the name is looked up before the recorded failure counts.
    EXPECT_EQ(reader.get_ofs_by_obj_filename("ours.o", s.get()), ofslib_seek_error);
    EXPECT_EQ(s->get_file_info(), nullptr) << "nothing was read";
    EXPECT_STREQ(reader.get_obj_file_name(0), "ours.o") << "the tables stay readable";

    Cofs_library_reader absent_first;
    ASSERT_EQ(absent_first.open_library_file(path.c_str()), ofslib_ok);
    // A name that is not found is itself recorded as a failure and blocks the good member after
    // it.
    EXPECT_EQ(absent_first.get_ofs_by_obj_filename("absent.o", s.get()), ofslib_no_such_member);
    EXPECT_EQ(absent_first.get_ofs_by_obj_filename("ours.o", s.get()), ofslib_seek_error);
    EXPECT_EQ(absent_first.get_ofs_at_offset(0, s.get(), name), ofslib_read_error);

    Cofs_library_reader unopened;
    EXPECT_EQ(unopened.get_ofs_at_offset(8, s.get(), name), ofslib_read_error);
}

// A header whose size runs past the archive is refused before the server
// is asked to take (and allocate) that many bytes.
TEST_F(LibraryMemberTest, OversizedMemberAtAnOffsetIsRefused) {
    const std::string good = archive({{"f", 0}}, {{"ours.o/", "OFSTEST"}});
    // archive() already pads to an even length, so stray equals good.size(), 146 here, and the
    // filler strings are empty.
    const std::size_t stray = good.size() + (good.size() & 1);
    const std::string path = write(good + std::string(stray - good.size(), '\n') + header("big.o/", "2000000000"));
    Cofs_library_reader reader;
    // The walk stops at the damaged header with the read error.
    EXPECT_EQ(reader.open_library_file(path.c_str()), ofslib_read_error);
    Cofs_library_reader fresh;
    const std::string path2 = dir.write_file("lib2.a", good);
    ASSERT_EQ(fresh.open_library_file(path2.c_str()), ofslib_ok);
    // Appended after the open, so the walk never met this header and only the read by offset does.
    // The temporary stream closes at the end of the statement, which flushes the bytes before the
    // reader looks.
    std::ofstream(path2, std::ios::app | std::ios::binary)
        << std::string(stray - good.size(), '\n') << header("big.o/", "2000000000");
    auto s = server();
    const char* name = nullptr;
    EXPECT_EQ(fresh.get_ofs_at_offset(int(stray), s.get(), name), ofslib_read_error);
    // The name is handed out even though the member is refused.
    EXPECT_STREQ(name, "big.o");
    EXPECT_EQ(s->get_file_info(), nullptr);
}

// The bytes of a member that ends early never reach a reader; the server's
// error code says so, since the answer stays 0.
TEST_F(LibraryMemberTest, MemberThatCannotBeReadSetsTheServersCode) {
    const std::string path = write(archive({{"f", 0}}, {{"ours.o/", "OFSTEST"}}));
    Cofs_library_reader reader;
    ASSERT_EQ(reader.open_library_file(path.c_str()), ofslib_ok);
    // Cut the archive inside the member's data after it was indexed.
    const std::string whole = archive({{"f", 0}}, {{"ours.o/", "OFSTEST"}});
    // The data takes bytes 138 to 144 and a pad byte follows. Cutting three from 146 leaves 143,
    // so five of the seven data bytes remain and the header still promises seven.
    std::ofstream(path, std::ios::trunc | std::ios::binary) << whole.substr(0, whole.size() - 3);
    auto s = server();
    EXPECT_EQ(reader.get_ofs_by_obj_filename("ours.o", s.get()), ofslib_ok);
    EXPECT_EQ(s->get_file_info(), nullptr);
    const char* text = nullptr;
    EXPECT_EQ(s->get_ofs_error_msg(text), OFS_COULD_NOT_OPEN_FILE);
}

// --- an archive made by the tools from compiled objects ---------------------

TEST_F(LibraryReaderTest, ArchiveMadeByArFromCompiledObjects) {
    const std::string a = dir.write_file("alpha.c", "int alpha_fn(void) { return 1; }\nint alpha_data = 3;\n");
    const std::string b = dir.write_file("beta.c", "int beta_fn(void) { return 2; }\n");
    const std::string d = dir.path();
    // beta.o is archived first, against the alphabet, so the sorted member list and the order in
    // the file differ.
    const std::string command = "cd '" + d + "' && cc -c alpha.c beta.c && ar rcs libab.a beta.o alpha.o";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Cofs_library_reader reader;
    ASSERT_EQ(reader.open_library_file((d + "/libab.a").c_str()), ofslib_ok);
    ASSERT_EQ(reader.get_num_obj_files(), 2);
    EXPECT_STREQ(reader.get_obj_file_name(0), "alpha.o");
    EXPECT_STREQ(reader.get_obj_file_name(1), "beta.o");
    const int alpha = reader.find_symbol("alpha_fn");
    const int data = reader.find_symbol("alpha_data");
    const int beta = reader.find_symbol("beta_fn");
    // find_symbol answers -1 for a missing name, which must not go on as an index.
    ASSERT_GE(alpha, 0);
    ASSERT_GE(data, 0);
    ASSERT_GE(beta, 0);
    EXPECT_EQ(reader.get_sym_value(alpha), reader.get_sym_value(data));
    // beta.o is the first member, right behind the table: 4 + 12 + 8 + 9 + 11 = 44 bytes, and
    // adding 1 before halving and doubling rounds an odd sum up. The expected offset is 68 + 44 =
    // 112.
    EXPECT_EQ(reader.get_sym_value(beta),
              8 + 60 +
                  int(4 + 4 * 3 + std::string("beta_fn").size() + 1 + std::string("alpha_fn").size() + 1 +
                      std::string("alpha_data").size() + 1 + 1) /
                      2 * 2);
    EXPECT_GT(reader.get_sym_value(alpha), reader.get_sym_value(beta)) << "beta.o was archived first";
}

}  // namespace
