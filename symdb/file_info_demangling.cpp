// The file info's demangling entry points, over the demangler it owns (bound
// to its string pool).
#include "symdb/file_info_impl.h"

namespace ofs {

namespace {
constexpr unsigned k_demangle_limit = 256;
}  // namespace

// Names of 256 or more characters are answered undemangled by the front end.
Cofs_string Cofs_file_info_impl::demangle_to_string(Cofs_string& out, const char* name, bool full_decode, bool* ok) {
    out = Cofs_string();
    // The demangler answers every failure, an exception included, with no
    // text.
    if (name) demangler.demangle(out, name, full_decode, k_demangle_limit);
    if (ok) *ok = !out.is_null();
    return out;
}

const char* Cofs_file_info_impl::demangle(const char* name, bool full_decode, bool* ok) {
    Cofs_string out;
    Cofs_string result = demangle_to_string(out, name, full_decode, ok);
    return result ? result.c_str() : "";
}

Cofs_demangler* Cofs_file_info_impl::get_demangler() { return &demangler; }

}  // namespace ofs
