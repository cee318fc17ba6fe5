/*
 * Finds the standard text of an error code by walking a fixed table from the top, after settling
 * the one code whose wording depends on the caller.
 */
#include "server/error_texts.h"

namespace ofs {

// A namespace-scope const is local to its file unless declared extern, so the header's declaration
// is what makes this table visible elsewhere.
const Cofs_error_row k_error_rows[] = {
    {OFS_NO_ERROR, ""},
    {OFS_COULD_NOT_OPEN_FILE, nullptr},
    {OFS_INTERNAL_ERROR_2, "Internal error"},
    {OFS_INTERNAL_ERROR_3, "Internal error"},
    {OFS_MEMORY_ALLOCATION_ERROR, "Memory allocation error"},
    {OFS_INTERNAL_ERROR_5, "Internal error"},
    {OFS_UNKNOWN_TARGET_TYPE, "Could not determine target type of file"},
    {OFS_READER_DLL_NOT_FOUND, "Could not find the requested target-specific reader DLL"},
    {OFS_READER_DLL_WRONG_INTERFACE, "The specified target-specific reader DLL had the wrong interface"},
    {OFS_NO_APPROPRIATE_READER_DLL, "No appropriate target-specific reader DLL could be found"},
    {OFS_LIB_EXTENSION_ILLEGAL, "\".lib\" is not a legal file extension"},
    {OFS_ENTIRE_FILE_ALLOCATION_ERROR, "Could not allocate memory to load the entire file"},
};

const unsigned k_error_row_count = sizeof(k_error_rows) / sizeof(k_error_rows[0]);

const char* error_text(int code, bool file_name_given) {
    // Has to come before the loop: this code's row holds null, which the loop would return as the
    // text.
    if (code == OFS_COULD_NOT_OPEN_FILE) return file_name_given ? "Could not open file" : "File name was not specified";
    for (unsigned i = 0; i < k_error_row_count; ++i)
        if (k_error_rows[i].code == code) return k_error_rows[i].text;
    return "";
}

}  // namespace ofs
