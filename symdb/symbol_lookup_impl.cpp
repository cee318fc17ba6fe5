/*
 * Answers the debugger's symbol queries from the symbol file: functions by address or name,
 * symbols by category, local symbols by scope, and source files by name or address. Queries do
 * their work inside at_boundary, which supplies a neutral result, such as handle 0, when that work
 * fails. Name searches build on each other: find_symbol_with_prefixes runs prefix_pass, which
 * tries functions, then category 1, then category 2, using the shared binary search. The source
 * query by address remembers its last answer until the placement generation changes.
 */
#include "symdb/symbol_lookup_impl.h"

#include "fileio/path_utils.h"
#include "platform/boundary.h"
#include "symdb/file_info_impl.h"
#include "symdb/name_order.h"

#include <ofs/contract_numbers.h>
#include <ofs/file_info.h>
#include <ofs/location.h>
#include <ofs/string_pool.h>

#include <cctype>
#include <exception>
#include <unordered_set>

namespace ofs {

namespace {

// Position value for no entry. Adding 1 to it would wrap to 0, so loops test for it before they
// step on.
constexpr std::uint32_t k_none = 0xFFFFFFFFu;

// A null text becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string text_of(const Cofs_string& s) { return s.c_str() ? s.c_str() : ""; }

// Both texts must end together, so "main.c" matches "MAIN.C" but not "main.cpp". The casts matter
// because tolower is undefined for negative char values. a must not be null.
bool equals_ignoring_case(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == '\0' && i == b.size();
}

// Nothing may leave an operation the debugger calls; an allocation that
// fails answers the neutral value.

}  // namespace

Cofs_symbol_lookup::Cofs_symbol_lookup() = default;
Cofs_symbol_lookup::Cofs_symbol_lookup(const Cofs_symbol_lookup&) = default;
// Assignment copies nothing and leaves the target as it was.
Cofs_symbol_lookup& Cofs_symbol_lookup::operator=(const Cofs_symbol_lookup&) { return *this; }
Cofs_symbol_lookup::~Cofs_symbol_lookup() = default;

// remembered starts false so that the zeros in last_address and last_level are not taken for an
// answer to address 0, level 0. Without a generation counter the remembered answer is not dropped
// by placement changes.
Cofs_symbol_lookup_impl::Cofs_symbol_lookup_impl(Cofs_file_info_impl* file_info,
                                                 const std::uint32_t* placement_generation)
    : file_info(file_info), last_address(0), last_level(0), last_function(0), remembered(false),
      placement_generation(placement_generation), seen_generation(placement_generation ? *placement_generation : 0) {}

Cofs_symbol_lookup_impl::~Cofs_symbol_lookup_impl() = default;

std::string Cofs_symbol_lookup_impl::name_of(ofs_sym sym) { return text_of(file_info->get_sym_name(sym)); }

std::string Cofs_symbol_lookup_impl::mangled_name_of(ofs_sym sym) {
    return text_of(file_info->get_sym_mangled_name(sym));
}

// ---- by address --------------------------------------------------------------

// Every section is searched: the file's look-up by address takes no section.
ofs_sym Cofs_symbol_lookup_impl::find_function_in_section(Debugger::Address address, int) {
    return at_boundary(file_info->logger_context(), "find_function_in_section", ofs_sym(0), [&]() -> ofs_sym {
        std::uint64_t at = address;
        // When code addresses carry a mode in bit 0, it is cleared before the search: 0x8001 is
        // looked up as 0x8000.
        if (file_info->has_code_address_mode_bit()) at &= ~std::uint64_t(1);
        return file_info->find_function_at(at);
    });
}

ofs_sym Cofs_symbol_lookup_impl::find_function(Debugger::Address address) {
    return find_function_in_section(address, -1);
}

// ---- by name -----------------------------------------------------------------

ofs_sym Cofs_symbol_lookup_impl::find_function_by_name(const std::string& name, std::uint32_t& position) {
    return at_boundary(file_info->logger_context(), "find_function_by_name", ofs_sym(0), [&]() -> ofs_sym {
        ofs_sym out = 0;
        const int p = file_info->find_function(name.c_str(), out);
        // A negative index means not found and is turned into k_none, which callers test before
        // they step to the neighbours.
        position = p < 0 ? k_none : static_cast<std::uint32_t>(p);
        return out;
    });
}

std::uint32_t Cofs_symbol_lookup_impl::category_count(int category) {
    // Every category other than 1 is read as category 2, here and in category_symbol.
    return category == 1 ? file_info->get_num_category_1_symbols() : file_info->get_num_category_2_symbols();
}

ofs_sym Cofs_symbol_lookup_impl::category_symbol(int category, std::uint32_t i) {
    const int index = static_cast<int>(i);
    // The tables are indexed by int; a position above 0x7FFFFFFF turns negative and gives no
    // symbol.
    if (index < 0) return 0;
    return category == 1 ? file_info->get_category_1_symbol(index) : file_info->get_category_2_symbol(index);
}

// The vectors are sorted case-insensitively first, so equal names form one
// run; the search lands on its first entry.
ofs_sym Cofs_symbol_lookup_impl::find_symbol_in_category(int category, const std::string& text,
                                                         std::uint32_t& position) {
    position = k_none;
    const std::uint32_t count = category_count(category);
    std::uint32_t lo = 0, hi = count;
    // Finds the first entry not below text. In alpha, beta, beta, gamma a search for beta tries 2,
    // then 1, then 0, and ends with lo at 1, the first of the two. An equal entry moves hi down,
    // which is what leads to the start of the run.
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (compare_ci_then_exact(name_of(category_symbol(category, mid)).c_str(), text.c_str()) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= count) return 0;
    const ofs_sym found = category_symbol(category, lo);
    // The search gives the place where text would stand, which may hold another name, so the name
    // is compared exactly before position is set.
    if (found == 0 || name_of(found) != text) return 0;
    position = lo;
    return found;
}

ofs_sym Cofs_symbol_lookup_impl::find_in_category(int category, const std::string& name, std::uint32_t& position,
                                                  bool exact_only) {
    // The name is tried as given first; a mangled name usually needs the second round, which
    // searches for its demangled form and then tells overloads apart by their mangled names.
    ofs_sym r = find_symbol_in_category(category, name, position);
    if (r != 0 || exact_only) return r;
    std::string demangled;
    get_demangled_name(demangled, name, false);
    r = find_symbol_in_category(category, demangled, position);
    if (r == 0) return 0;
    if (mangled_name_of(r) == name) return r;
    const std::uint32_t count = category_count(category);
    // Symbols with equal names stand next to each other, so the first different name ends the
    // scan.
    for (std::uint32_t i = position + 1; i < count; ++i) {
        const ofs_sym s = category_symbol(category, i);
        if (name_of(s) != demangled) return 0;
        if (mangled_name_of(s) == name) return s;
    }
    return 0;
}

ofs_sym Cofs_symbol_lookup_impl::find_category_1_symbol(const std::string& name, std::uint32_t& position,
                                                        bool exact_only) {
    return at_boundary(file_info->logger_context(), "find_category_1_symbol", ofs_sym(0),
                       [&]() -> ofs_sym { return find_in_category(1, name, position, exact_only); });
}

ofs_sym Cofs_symbol_lookup_impl::find_category_2_symbol(const std::string& name, std::uint32_t& position,
                                                        bool exact_only) {
    return at_boundary(file_info->logger_context(), "find_category_2_symbol", ofs_sym(0),
                       [&]() -> ofs_sym { return find_in_category(2, name, position, exact_only); });
}

// Leaves out empty when the text cannot be demangled or the work fails, so an empty result means
// no demangled form. out and name must be different strings, since out is cleared before name is
// read. Returning out lets callers use the call as an argument or in a comparison.
const std::string& Cofs_symbol_lookup_impl::get_demangled_name(std::string& out, const std::string& name,
                                                               bool full_decode) {
    if (!at_boundary(file_info->logger_context(), "get_demangled_name", [&] {
            out.clear();
            bool ok = false;
            const char* text = file_info->demangle(name.c_str(), full_decode, &ok);
            if (ok && text != nullptr) out = text;
        }))
        out.clear();
    return out;
}

// ---- nested symbols ------------------------------------------------------------

ofs_sym Cofs_symbol_lookup_impl::find_local_symbol(ofs_sym function, const std::string& name, Debugger::Address pc,
                                                   bool compare_text) {
    return at_boundary(file_info->logger_context(), "find_local_symbol", ofs_sym(0), [&]() -> ofs_sym {
        Debugger::Address lo = 0, hi = 0;
        // lo and hi hold the range a further match must lie in. They start as the function's first
        // location range and shrink to that of the matches found.
        bool narrow = file_info->get_sym_location_range(function, 0, lo, hi);
        Cofs_string key;
        // The name is looked up in the pool once and then compared with the entries' own strings;
        // the other mode demangles the name of each entry.
        if (!compare_text) {
            Cofs_string_pool* pool = file_info->get_string_pool();
            key = pool ? pool->find(name.c_str()) : Cofs_string();
            // No symbol can bear a name that was never interned.
            if (key.is_null()) return 0;
        }
        ofs_sym result = 0;
        const std::uint64_t at = pc;
        // Entries are visited from last to first, and indexes count down without going below 0.
        for (std::uint32_t i = file_info->get_num_func_address_entries(function); i-- > 0;) {
            const ofs_sym e = file_info->get_func_address_entry(function, i);
            bool match;
            if (compare_text) {
                std::string demangled;
                // An entry that cannot be demangled yields empty text here and so does not match a
                // non-empty name, even if its raw name is equal.
                match = get_demangled_name(demangled, name_of(e), false) == name;
            } else {
                match = file_info->get_sym_name(e) == key;
            }
            if (!match) continue;
            const std::uint32_t locations = file_info->get_num_sym_locations(e);
            for (std::uint32_t j = 0; j < locations; ++j) {
                const Cofs_location* location = file_info->get_sym_location(e, j);
                if (location == nullptr) continue;
                const std::uint64_t l = location->get_loc_low_pc();
                const std::uint64_t h = location->get_loc_high_pc();
                // The low end belongs to the range and the high end does not: 0x140 to 0x160
                // covers 0x15F but not 0x160.
                if (at < l || at >= h) continue;
                // The innermost scope wins. For pc 0x150, a match over 0x120 to 0x180 gives way to
                // one over 0x140 to 0x160, while in the other order the wider one is refused
                // because it starts below 0x140.
                if (result != 0 && !(l >= std::uint64_t(lo) && h <= std::uint64_t(hi))) continue;
                // A class 3 symbol replaces an earlier match just when pc equals the start address
                // of the function's first entry; with no match yet it is taken anyway.
                if (file_info->get_sym_class(e) == OFS_SYMBOL_CLASS_3) {
                    Debugger::Address d = 0;
                    if (file_info->get_func_value_a(function) > 0) {
                        std::uint64_t o1 = 0, o2 = 0, o3 = 0;
                        narrow = file_info->get_func_details(function, 0, 0, &d, &o1, &o2, &o3);
                    }
                    if (std::uint64_t(d) == at || result == 0) result = e;
                } else {
                    result = e;
                }
                if (narrow) {
                    lo = l;
                    hi = h;
                }
            }
        }
        return result;
    });
}

// ---- under prefixes -----------------------------------------------------------

ofs_sym Cofs_symbol_lookup_impl::find_symbol_with_prefixes(const std::string& name,
                                                           const std::vector<std::string>& prefixes,
                                                           const std::string& file, bool exact, bool* found_in_file) {
    return at_boundary(file_info->logger_context(), "find_symbol_with_prefixes", ofs_sym(0), [&]() -> ofs_sym {
        // The order of the prefixes is their priority, since the first hit ends the search. The
        // bare name is tried only if the list has an empty prefix.
        for (const std::string& prefix : prefixes) {
            const std::string n = prefix + name;
            ofs_sym h = 0;
            if (exact) {
                h = prefix_pass(n, n, prefix, file, exact, found_in_file);
            } else {
                std::string c;
                // The fully decoded form is tried first and the shorter one after it. Functions
                // are searched by n in both passes, so the second pass differs in the category
                // tables.
                h = prefix_pass(n, get_demangled_name(c, n, true), prefix, file, exact, found_in_file);
                if (h == 0) h = prefix_pass(n, get_demangled_name(c, n, false), prefix, file, exact, found_in_file);
            }
            if (h != 0) return h;
        }
        return 0;
    });
}

// Looks for one prefixed name: n is the raw text, c the form used in the category tables, p the
// prefix and f the file wanted. A hit in an earlier table hides the later ones.
ofs_sym Cofs_symbol_lookup_impl::prefix_pass(const std::string& n, const std::string& c, const std::string& p,
                                             const std::string& f, bool exact, bool* found_in_file) {
    // Reset on each pass, so after several prefixes the flag speaks for the last pass made.
    if (found_in_file) *found_in_file = false;

    // Functions: among same-named functions, prefer one that is not nested
    // and not marked by the reader's default attributes.
    std::uint32_t position = k_none;
    ofs_sym result = 0;
    for (ofs_sym h = find_function_by_name(n, position); h != 0;) {
        const std::string full = name_of(h);
        // Parameters are cut off for the comparison, so "run(int)" matches "run"; without a
        // parenthesis the whole name stays.
        const std::string cut = full.substr(0, full.find('('));
        if (cut != n && mangled_name_of(h) != n) break;
        // The first match is kept as a fallback, and each later one that qualifies replaces it, so
        // the last of those wins. With an empty prefix, a name with a colon, such as "A::run",
        // does not qualify.
        if (result == 0)
            result = h;
        else if (!file_info->has_func_parent(h) && !file_info->get_func_default_attrs_flag(h) &&
                 (!p.empty() || cut.find(':') == std::string::npos))
            result = h;
        // The k_none test comes before the increment, which would wrap it to 0, and the upper
        // bound keeps the cast to int from turning negative.
        if (position == k_none || ++position > 0x7FFFFFFFu) break;
        h = file_info->get_function(static_cast<int>(position));
    }
    if (result != 0) return result;

    // Category-1 symbols: file-scope ones count only in their own file.
    const bool scoped = c.size() >= 11 && c.find("<unnamed>::") != std::string::npos;
    // Runs through the symbols named c. One without file scope is merely noted in result, so a
    // later file-scope symbol that belongs to f still wins, by returning at once.
    for (ofs_sym h = find_category_1_symbol(c, position, true); h != 0;) {
        if (name_of(h) != c) break;
        const bool local = file_info->is_valid_section_number(static_cast<int>(file_info->get_sym_section_number(h))) &&
                           file_info->get_sym_class(h) == OFS_SYMBOL_CLASS_OBJECT &&
                           file_info->get_sym_subclass(h) == OFS_SYMBOL_SUBCLASS_LOCAL;
        // An f of "*" accepts a local symbol from any file, and found_in_file stays false for it.
        if (local && f == "*") return h;
        if (scoped || local) {
            const char* file_name = file_info->get_sym_file_name(h);
            const char* sym_file = nullptr;
            const char* sym_dir = nullptr;
            // f may be the symbol's file name as stored or a full path, which is compared with the
            // one built from file and directory.
            if (file_name != nullptr && (f == file_name || (file_info->get_sym_file_and_dir(h, sym_file, sym_dir) &&
                                                            compare_paths(make_full_path(sym_file, sym_dir), f)))) {
                if (found_in_file) *found_in_file = true;
                return h;
            }
        } else {
            result = h;
        }
        if (position == k_none || ++position > 0x7FFFFFFFu) break;
        h = category_symbol(1, position);
    }
    if (result != 0) return result;

    // Category-2 symbols, then their neighbours with the same demangled text.
    const ofs_sym h = find_category_2_symbol(c, position, true);
    if (h == 0) return 0;
    // An exact search is content with the name; otherwise the mangled name must be n too, and the
    // neighbours on both sides are tried.
    if (exact || mangled_name_of(h) == n) return h;
    std::string demangled;
    // Walks down from the entry before position; for position 0 the body does not run. The first
    // neighbour with another demangled text ends this direction, and the upward walk follows.
    for (std::uint32_t i = position; i-- > 0;) {
        const std::string m = mangled_name_of(category_symbol(2, i));
        if (get_demangled_name(demangled, p + m, false) != c) break;
        if (m == n) return category_symbol(2, i);
    }
    const std::uint32_t count = category_count(2);
    for (std::uint32_t i = position + 1; i < count; ++i) {
        const std::string m = mangled_name_of(category_symbol(2, i));
        if (get_demangled_name(demangled, p + m, false) != c) return 0;
        if (m == n) return category_symbol(2, i);
    }
    return 0;
}

// ---- source files ------------------------------------------------------------

ofs_sym Cofs_symbol_lookup_impl::find_symbol_in_source_file(const std::string& file, int line) {
    return at_boundary(file_info->logger_context(), "find_symbol_in_source_file", ofs_sym(0), [&]() -> ofs_sym {
        const std::uint32_t files = file_info->get_num_source_files();
        int chosen = -1;
        for (std::uint32_t i = 0; i < files && i <= 0x7FFFFFFFu && chosen < 0; ++i) {
            const int index = static_cast<int>(i);
            const char* base = file_info->get_source_file_name(index);
            const char* path = nullptr;
            const char* dir = nullptr;
            // The base name is compared without regard to case, but the full path must match
            // exactly. The first file that fits is the one searched, even if a later file has the
            // same base name.
            if ((base != nullptr && equals_ignoring_case(base, file)) ||
                (file_info->get_source_file_and_dir(index, path, dir) && make_full_path(path, dir) == file))
                chosen = index;
        }
        if (chosen < 0) return 0;
        const std::uint32_t syms = file_info->get_num_source_file_syms(chosen);
        for (std::uint32_t j = 0; j < syms && j <= 0x7FFFFFFFu; ++j) {
            ofs_sym sym = 0;
            if (!file_info->get_source_file_sym(chosen, static_cast<int>(j), sym)) continue;
            std::uint32_t first = 0, last = 0;
            if (!file_info->get_func_u32_pair(sym, first, last)) continue;
            if (static_cast<std::int32_t>(first) <= line && line <= static_cast<std::int32_t>(last)) return sym;
        }
        return 0;
    });
}

// Gives the function at an address, or one of its parents, with its name and source path. level
// counts from the outermost parent inwards, so 0 is the outermost. A level deeper than the nesting
// gives no function and empty texts.
void Cofs_symbol_lookup_impl::get_source_file_by_address(ofs_sym& function, Debugger::Address address,
                                                         std::uint32_t level, std::string& path, std::string& name) {
    const bool ran = at_boundary(file_info->logger_context(), "get_source_file_by_address", [&] {
        // Moving or excluding a section changes which function an address
        // names, so the remembered answer goes with it.
        if (placement_generation != nullptr && *placement_generation != seen_generation) {
            seen_generation = *placement_generation;
            remembered = false;
        }
        if (remembered && std::uint64_t(address) == std::uint64_t(last_address) && level == last_level) {
            function = last_function;
            if (path.empty()) path = last_path;
            name = last_name;
            return;
        }
        const ofs_sym f = find_function_in_section(address, -1);
        function = f;

        // Parent links above f; a chain that comes back to a function already
        // seen ends there.
        std::uint32_t depth = 0;
        {
            // f itself is in the set from the start, so a parent link back to f ends the chain as
            // well. Without the set a cycle would loop forever.
            std::unordered_set<ofs_sym> seen{f};
            for (ofs_sym at = f; at != 0 && file_info->has_func_parent(at);) {
                const ofs_sym parent = file_info->get_func_parent(at);
                if (parent == 0 || !seen.insert(parent).second) break;
                at = parent;
                ++depth;
            }
        }
        // Returning before last_address and last_level are written leaves the earlier remembered
        // answer valid for its own address and level.
        if (depth < level) {
            function = 0;
            path.clear();
            name.clear();
            return;
        }
        ofs_sym at = f;
        // With f inside g inside h, depth is 2: level 0 climbs two steps to h, level 1 climbs one
        // to g, and level 2 stays at f.
        for (std::uint32_t k = depth - level; k > 0 && at != 0; --k) {
            const ofs_sym parent = file_info->get_func_parent(at);
            if (parent == 0) break;
            at = parent;
        }
        function = at;
        last_address = address;
        last_level = level;
        last_function = at;
        path.clear();
        name.clear();
        last_path.clear();
        last_name.clear();
        remembered = true;
        // Finding no function is remembered too, with empty texts, so asking again for that
        // address and level needs no new search.
        if (at == 0) return;
        name = name_of(at);
        last_name = name;
        const std::uint64_t entries = file_info->get_func_value_a(at);
        for (std::uint64_t i = 0; i < entries && i <= 0xFFFFFFFFu && path.empty(); ++i) {
            Debugger::Address start = 0;
            std::uint64_t unused = 0, file = 0, directory = 0;
            // An entry the reader cannot describe is skipped: the search goes
            // on while no path was found.
            if (!file_info->get_func_details(at, static_cast<std::uint32_t>(i), 0, &start, &unused, &file, &directory))
                continue;
            // Entries are expected in ascending order of start address, so one that starts past
            // the address ends the search, and path stays empty if none was found before it.
            if (std::uint64_t(start) > std::uint64_t(address)) break;
            // The reader passes the two text pointers as 64-bit integers, so they are turned back
            // into pointers here.
            path = make_full_path(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(file)),
                                  reinterpret_cast<const char*>(static_cast<std::uintptr_t>(directory)));
        }
        last_path = path;
    });
    // Failed work may have set some of the outputs already; clearing all three keeps a caller from
    // seeing a mixed answer.
    if (!ran) {
        function = 0;
        path.clear();
        name.clear();
    }
}

void Cofs_symbol_lookup_impl::get_source_path_by_address(ofs_sym& function, Debugger::Address address,
                                                         std::string& path, std::string& name) {
    // Level 0 asks for the outermost function, so for an address in a nested function the result
    // is the parent at the top of its chain.
    get_source_file_by_address(function, address, 0, path, name);
}

}  // namespace ofs
