// The error table: one row per code, in the order of the codes' numbers, and
// the text a code fills the message with.
#include "server/error_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that the error table can be indexed directly by code, and that the text lookup answers
// chosen codes as expected.
TEST(ErrorTexts, EveryCodeHasItsRowInNumberOrder) {
    // Codes count from 0, so the last one plus one is the row count. A mismatch stops the test
    // before the loop indexes the rows.
    ASSERT_EQ(ofs::k_error_row_count, unsigned(ofs::OFS_ENTIRE_FILE_ALLOCATION_ERROR) + 1);
    for (unsigned i = 0; i < ofs::k_error_row_count; ++i)
        EXPECT_EQ(unsigned(ofs::k_error_rows[i].code), i) << "row " << i;
}

TEST(ErrorTexts, TextOfACode) {
    // Without a file name, the could-not-open code changes its text, while the memory allocation
    // code keeps its own. The code -1 lies below the table and gives empty text.
    const struct {
        int code;
        bool file_name_given;
        const char* text;
    } rows[] = {
        {ofs::OFS_NO_ERROR, true, ""},
        {ofs::OFS_COULD_NOT_OPEN_FILE, true, "Could not open file"},
        {ofs::OFS_COULD_NOT_OPEN_FILE, false, "File name was not specified"},
        {ofs::OFS_INTERNAL_ERROR_3, true, "Internal error"},
        {ofs::OFS_MEMORY_ALLOCATION_ERROR, false, "Memory allocation error"},
        {ofs::OFS_LIB_EXTENSION_ILLEGAL, true, "\".lib\" is not a legal file extension"},
        {ofs::OFS_ENTIRE_FILE_ALLOCATION_ERROR, true, "Could not allocate memory to load the entire file"},
        {12, true, ""},
        {-1, true, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(ofs::error_text(row.code, row.file_name_given)), row.text) << "code " << row.code;
}

}  // namespace
