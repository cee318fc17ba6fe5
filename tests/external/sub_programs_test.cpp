// Subprograms of external object files: the function at an address with its
// name and source file, through the script and rename readers.
#include "staged_library.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using ofs_external::IObjectFile;
using ofs_external::ISubProgram;
using ofs_test::Held;
using ofs_test::StagedLibrary;

// Two functions with a gap between them, so that 0x150 belongs to neither. The value after high=
// is one past the last byte: alpha runs from 0x100 to 0x11f. Only alpha has a source_file line, so
// beta must answer with an empty file name.
const char k_script[] =
    "OFS-SCRIPT\n"
    "section .text size=0x400 offset=1 flags=0x20\n"
    "symbol 1 alpha class=4 section=1 low=0x100 high=0x120 loc=address:0x100\n"
    "source_file alpha.c\n"
    "end\n"
    "symbol 2 beta class=4 section=1 low=0x200 high=0x240 loc=address:0x200\n"
    "end\n";

const char k_renaming[] =
    "OFS-RENAME\n"
    "1 kept 0x100 0x110 kept.c -\n"
    "2 renamed 0x200 0x210 old.c better.c\n"
    "3 named_late 0x300 0x310 - late.c\n";

struct SubProgramRow {
    const char* what;
    const char* file;
    std::uint64_t address;
    // The value -2 is only this test's marker for a call without a section and never reaches the
    // library; other values are passed on as they are, and -1 there matches a function in any
    // section.
    int section;  // -2: find_sub_program
    // An address in no function expects an empty string here, not null: EXPECT_STREQ treats a null
    // pointer and "" as different.
    const char* name;
    const char* file_name;
};

// Test names show the row, never its pointers (which change from run to run).
void PrintTo(const SubProgramRow& row, std::ostream* out) { *out << row.what; }

class SubProgramTest : public ::testing::TestWithParam<SubProgramRow> {};

// Looks up one address per row. A miss is still an object, one with an empty name and an empty
// file name, so null is a failure in every row.
TEST_P(SubProgramTest, TheFunctionAtTheAddressComesWithItsNameAndFile) {
    const SubProgramRow& row = GetParam();
    StagedLibrary& lib = StagedLibrary::get();
    IObjectFile* object = lib.open(lib.write_file("functions.o", row.file));
    ASSERT_NE(object, nullptr);
    Held hold(object);
    ofs_external::ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
    ASSERT_NE(programs, nullptr);
    ISubProgram* found = row.section == -2 ? programs->find_sub_program(row.address)
                                           : programs->find_sub_program_in_section(row.address, row.section);
    ASSERT_NE(found, nullptr) << row.what;
    // The count starts at 0, so this add_ref and the release below make one full life of the
    // object. Both names are compared before that release, as the strings may go with the object.
    found->add_ref();
    EXPECT_STREQ(found->get_name(), row.name) << row.what;
    EXPECT_STREQ(found->get_file_name(), row.file_name) << row.what;
    found->release();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SubProgramTest,
    ::testing::Values(SubProgramRow{"first byte, with a source file", k_script, 0x100, -2, "alpha", "alpha.c"},
                      SubProgramRow{"last byte", k_script, 0x11f, -2, "alpha", "alpha.c"},
                      SubProgramRow{"without a source file", k_script, 0x230, -2, "beta", ""},
                      SubProgramRow{"in a section", k_script, 0x210, 1, "beta", ""},
                      SubProgramRow{"in any section", k_script, 0x105, -1, "alpha", "alpha.c"},
                      SubProgramRow{"outside every function", k_script, 0x150, -2, "", ""},
                      SubProgramRow{"past every function", k_script, 0x10000, -2, "", ""},
                      SubProgramRow{"reader keeps the file name", k_renaming, 0x105, -2, "kept", "kept.c"},
                      SubProgramRow{"reader replaces the file name", k_renaming, 0x205, -2, "renamed", "better.c"},
                      SubProgramRow{"reader gives the only file name", k_renaming, 0x305, -2, "named_late", "late.c"}));

// Two lookups of one address must give two objects, for a hit (0x100) as well as for a miss
// (0x150), so a miss may not be answered with one shared empty object.
TEST(SubProgramLifetimeTest, EveryRequestMakesAnObjectOfItsOwn) {
    StagedLibrary& lib = StagedLibrary::get();
    IObjectFile* object = lib.open(lib.write_file("twice.o", k_script));
    Held hold(object);
    ofs_external::ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
    for (std::uint64_t address : {0x100ull, 0x150ull}) {
        ISubProgram* first = programs->find_sub_program(address);
        ISubProgram* second = programs->find_sub_program(address);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Both objects are alive here, so different pointers really mean different objects and not
        // memory used again.
        EXPECT_NE(first, second) << address;
        EXPECT_STREQ(first->get_name(), second->get_name()) << address;
        // Counted from 0: the host's release without an add_ref deletes it
        // (the leak checker sees whether it was).
        first->release();
        // The count of the second object goes 0, 1, 2, 1: the name must still be readable after
        // the first release, and the last release brings it to 0.
        second->add_ref();
        second->add_ref();
        second->release();
        EXPECT_STREQ(second->get_name(), address == 0x100 ? "alpha" : "") << address;
        second->release();
    }
}

}  // namespace
