#pragma once

#include <ofs/export.h>

namespace ofs {

// Handle of an interned, NUL-terminated text owned by a file's string pool.
// Equal texts of one pool give equal handles; a null handle means no text.
// A handle is valid for as long as the pool that made it.
class Cofs_string {
public:
    Cofs_string() noexcept : m_text(nullptr) {}
    explicit Cofs_string(const char* stored_text) noexcept : m_text(stored_text) {}

    const char* c_str() const noexcept { return m_text; }
    bool is_null() const noexcept { return m_text == nullptr; }
    explicit operator bool() const noexcept { return m_text != nullptr; }
    // Handles of one pool compare by identity.
    bool operator==(const Cofs_string& other) const noexcept { return m_text == other.m_text; }
    bool operator!=(const Cofs_string& other) const noexcept { return m_text != other.m_text; }
    bool operator<(const Cofs_string& other) const noexcept { return m_text < other.m_text; }

private:
    const char* m_text;
};

// The pool as plug-ins and the rest of the server see it. The order of the
// four operations is part of the binary contract. Nothing deletes a pool
// through this interface, so it has no virtual destructor of its own.
class OFS_API Cofs_string_pool {
public:
    Cofs_string_pool();
    Cofs_string_pool(const Cofs_string_pool&);
    Cofs_string_pool(Cofs_string_pool&&) noexcept;
    Cofs_string_pool& operator=(const Cofs_string_pool&);
    Cofs_string_pool& operator=(Cofs_string_pool&&) noexcept;

    // Stores the text unless present; null for a null, empty or over-long text.
    virtual Cofs_string intern(const char* text) = 0;
    // The stored copy when present, else null; never stores.
    virtual Cofs_string find(const char* text) = 0;
    // "unknown", interned on first use.
    virtual Cofs_string get_unknown() = 0;
    // Always the null handle.
    virtual Cofs_string get_empty() = 0;

protected:
    ~Cofs_string_pool() = default;
};

}  // namespace ofs
