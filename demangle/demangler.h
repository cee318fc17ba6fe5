#pragma once

#include <ofs/demangler.h>
#include <ofs/string_pool.h>

#include <cstddef>

namespace ofs {

class Cofs_string_pool_impl;

// The front end a file info embeds: bound to the file's string pool (not
// owned), native scheme until switched.
class Cofs_demangler_impl final : public Cofs_demangler {
public:
    explicit Cofs_demangler_impl(Cofs_string_pool* string_pool);
    // Bound to the server's own pool, which takes texts whose length is
    // known: the front end then measures each name once and its text never.
    explicit Cofs_demangler_impl(Cofs_string_pool_impl* string_pool);
    void set_ia64_mode(bool on) override;
    Cofs_string& demangle(Cofs_string& out, const char* name, bool full_decode, unsigned max_len) override;
    ~Cofs_demangler_impl() override;

    bool get_ia64_mode() const { return ia64_mode; }

private:
    Cofs_string intern(const char* text, std::size_t length);

    bool ia64_mode;
    Cofs_string_pool* pool;
    // The same pool when it is the server's own, else null.
    Cofs_string_pool_impl* own_pool;
};

}  // namespace ofs
