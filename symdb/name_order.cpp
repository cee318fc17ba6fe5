// The orders of the name, category and file indexes.
#include "symdb/name_order.h"

#include "symdb/symbol_store.h"

#include <cstring>

namespace ofs {

namespace {

const char* text(const char* s) { return s ? s : ""; }

// Folds ASCII letters only, whatever the locale; bytes above 0x7F stay as they are.
int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

int ofs_strnicmp(const char* a, const char* b, std::size_t n) {
    a = text(a);
    b = text(b);
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = lower(static_cast<unsigned char>(a[i]));
        const int cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Both texts end here. Without this stop, the unlimited count from ofs_stricmp would read
        // past the terminators.
        if (ca == 0) return 0;
    }
    return 0;
}

namespace {

constexpr std::uint64_t k_every_byte = 0x0101010101010101ull;

// The eight bytes of w with the ASCII capitals lowered, as lower() does,
// all at once: a byte's top bit marks it a capital when its low seven bits
// are at least 'A', at most 'Z', and the byte itself is below 0x80.
std::uint64_t fold_word(std::uint64_t w) {
    const std::uint64_t low7 = w & (0x7Fu * k_every_byte);
    const std::uint64_t at_least_a = low7 + (0x80u - 'A') * k_every_byte;
    const std::uint64_t above_z = low7 + (0x80u - 'Z' - 1) * k_every_byte;
    const std::uint64_t capitals = at_least_a & ~above_z & ~w & (0x80u * k_every_byte);
    return w | (capitals >> 2);  // 0x80 of each capital becomes its 0x20
}

std::uint64_t big_endian_word(const void* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return __builtin_bswap64(w);
}

std::uint64_t big_endian_half_word(const void* bytes) {
    std::uint32_t w;
    std::memcpy(&w, bytes, sizeof w);
    return std::uint64_t{__builtin_bswap32(w)} << 32;
}

// The first twelve bytes of s, folded when fold is set; the bytes after its
// end read as zero, as the end itself compares. Nothing past the end of s
// is read. A text of twelve bytes or more is read a word at a time (a copy
// of a shorter one read back as words would stall on the copy).
Cofs_folded_key prefix_key(const char* s, bool fold) {
    s = text(s);
    const std::size_t length = strnlen(s, 12);
    Cofs_folded_key key;
    if (length == 12) {
        key = {big_endian_word(s), big_endian_half_word(s + 8)};
    } else {
        key = {0, 0};
        for (std::size_t i = 0; i < length; ++i)
            (i < 8 ? key.first : key.second) |= std::uint64_t{static_cast<unsigned char>(s[i])} << (56 - 8 * (i % 8));
    }
    if (fold) {
        key.first = fold_word(key.first);
        key.second = fold_word(key.second);
    }
    return key;
}

}  // namespace

Cofs_folded_key folded_prefix_key(const char* s) { return prefix_key(s, true); }

Cofs_folded_key exact_prefix_key(const char* s) { return prefix_key(s, false); }

int ofs_stricmp(const char* a, const char* b) { return ofs_strnicmp(a, b, static_cast<std::size_t>(-1)); }

// Names differing only in case stay next to each other but never compare equal: "Foo" comes before
// "foo".
int compare_ci_then_exact(const char* a, const char* b) {
    const int ci = ofs_stricmp(a, b);
    return ci != 0 ? ci : std::strcmp(text(a), text(b));
}

bool name_index_less(const char* a, const char* b) { return std::strcmp(text(a), text(b)) < 0; }

// The mangled name separates symbols that share a name, such as overloads.
int category_compare(const Cofs_symbol_record* a, const Cofs_symbol_record* b) {
    const int names = compare_ci_then_exact(a->name, b->name);
    return names != 0 ? names : compare_ci_then_exact(a->mangled_name, b->mangled_name);
}

int mangled_name_compare(const Cofs_symbol_record* a, const Cofs_symbol_record* b) {
    return compare_ci_then_exact(a->mangled_name, b->mangled_name);
}

bool category_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b) { return category_compare(a, b) < 0; }

bool mangled_name_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b) {
    return mangled_name_compare(a, b) < 0;
}

const char* file_base_name(const char* path) {
    path = text(path);
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

const char* file_base_name(const Cofs_file_key& key) { return file_base_name(key.file.c_str()); }

// The base name decides first, so "src/a.cpp" comes before "lib/b.cpp". The full file text and
// then the directory break ties, so two keys are equivalent only when both texts match exactly.
bool file_entry_less(const Cofs_file_key& a, const Cofs_file_key& b) {
    int c = compare_ci_then_exact(file_base_name(a), file_base_name(b));
    if (c == 0) c = compare_ci_then_exact(a.file.c_str(), b.file.c_str());
    if (c == 0) c = compare_ci_then_exact(a.directory.c_str(), b.directory.c_str());
    return c < 0;
}

}  // namespace ofs
