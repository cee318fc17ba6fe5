#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

namespace ofs {

// The demangler front end of one file: turns a symbol name as stored in the
// object file into its demangled text, interned in the file's string pool.
// Two schemes exist, the native double-underscore scheme and the IA-64 "_Z"
// scheme; which one applies is a property of the file. The order of the
// operations is part of the binary contract.
class OFS_API Cofs_demangler {
public:
    Cofs_demangler();
    Cofs_demangler(const Cofs_demangler&);
    Cofs_demangler& operator=(const Cofs_demangler&);

    // true selects the IA-64 scheme, false the native one.
    virtual void set_ia64_mode(bool on) = 0;
    // Stores the demangled text of `name` in `out` and returns `out`. The
    // null handle when `name` is null, when `max_len` is not 0 and the name
    // has at least `max_len` characters, or when the text is empty. A name
    // that does not decode gives itself (in the native scheme less one
    // leading '_' or '$'). `full_decode` false asks for the entity's name
    // without its signature.
    virtual Cofs_string& demangle(Cofs_string& out, const char* name, bool full_decode, unsigned max_len) = 0;
    virtual ~Cofs_demangler();
};

}  // namespace ofs
