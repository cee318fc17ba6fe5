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

// Up to count (at most eight) bytes from s, folded when fold is set, left
// aligned in the word, and whether the text ends among them; the bytes
// after the end read as zero, as the end itself compares.
std::uint64_t key_word(const char* s, bool fold, int count, bool& ended) {
    std::uint64_t key = 0;
    int i = 0;
    for (; i < count && s[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Earlier bytes move up, so the first one ends in the highest position and comparing the
        // words as integers follows byte order.
        key = (key << 8) | static_cast<std::uint64_t>(fold ? lower(c) : c);
    }
    ended = i < count;
    // "ab" gives 0x6162, shifted by 48 bits to 0x6162000000000000. Empty text is handled apart
    // because a shift by 64 is undefined.
    return i == 0 ? 0 : key << (8 * (8 - i));
}

Cofs_folded_key prefix_key(const char* s, bool fold) {
    s = text(s);
    bool ended = false;
    Cofs_folded_key key{key_word(s, fold, 8, ended), 0};
    // Reads on only if the first eight bytes held no terminator, since s + 8 could otherwise lie
    // outside the text. A name of exactly eight bytes finds its terminator there and gets 0.
    if (!ended) key.second = key_word(s + 8, fold, 4, ended);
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
