// Orders of the name, category and file indexes. A null text counts as the
// empty text everywhere.
#pragma once

#include <ofs/common_types.h>

#include <cstddef>
#include <cstdint>

namespace ofs {

struct Cofs_symbol_record;

// ASCII case-insensitive comparisons, negative, 0 or positive.
int ofs_stricmp(const char* a, const char* b);
int ofs_strnicmp(const char* a, const char* b, std::size_t n);
// Case-insensitive first; on a tie, by unsigned bytes.
int compare_ci_then_exact(const char* a, const char* b);

// The first twelve bytes of a text folded as the case-insensitive order
// folds them, packed so that two keys order as that comparison of those
// bytes does. Texts whose keys differ order as their keys; texts that share
// a key need the full comparison.
struct Cofs_folded_key {
    std::uint64_t first;   // bytes 0 to 7, the first in the top byte
    std::uint64_t second;  // bytes 8 to 11 in the top half, the low half 0
    bool operator<(const Cofs_folded_key& o) const { return first != o.first ? first < o.first : second < o.second; }
    bool operator!=(const Cofs_folded_key& o) const { return first != o.first || second != o.second; }
};
Cofs_folded_key folded_prefix_key(const char* text);
// The same of the bytes as they are, for the byte order of the name index.
Cofs_folded_key exact_prefix_key(const char* text);

bool name_index_less(const char* a, const char* b);
// The category tables' orders, negative, 0 or positive: by name (then by
// mangled name), or by mangled name alone; each text compared as
// compare_ci_then_exact does.
int category_compare(const Cofs_symbol_record* a, const Cofs_symbol_record* b);
int mangled_name_compare(const Cofs_symbol_record* a, const Cofs_symbol_record* b);
bool category_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b);
bool mangled_name_less(const Cofs_symbol_record* a, const Cofs_symbol_record* b);

// The part of a path after its last '/' or '\\'; "" for null.
const char* file_base_name(const char* path);
const char* file_base_name(const Cofs_file_key& key);
bool file_entry_less(const Cofs_file_key& a, const Cofs_file_key& b);

}  // namespace ofs
