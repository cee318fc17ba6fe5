// The server's error codes and the text each one fills the error message
// with when nothing more specific was recorded: one row per named code.
#pragma once

#include <ofs/error_codes.h>

namespace ofs {

struct Cofs_error_row {
    ofs_error_codes code;
    // Null for OFS_COULD_NOT_OPEN_FILE, whose text depends on whether a file
    // name was given (see error_text).
    const char* text;
};

// Every code, in the order of its number (a test holds the two together).
extern const Cofs_error_row k_error_rows[];
extern const unsigned k_error_row_count;

// The standard text of a code; "" for a number that names no code.
const char* error_text(int code, bool file_name_given);

}  // namespace ofs
