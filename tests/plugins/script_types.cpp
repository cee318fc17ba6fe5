// Type directives of the scriptable reader. Numbers take any C base; a name
// "-" is the null name.
//   type <id> [false]           what load_type(id) does, up to "end": the
//     <operation> <args...>     package operations listed, then answer true
//   end                         (or false); an empty block answers true
//                               without building anything
//   <operation> <args...>       outside a block: run while the file is read
//                               (index-only registrations, finalize_type_index,
//                               data-model setters...)
//   reader_global_types <id>... what the reader answers before the index
//   reader_typedefs <id>...     exists
//   enumerator <type> <name> <value>
//   data_member <type> <name> <member type> <offset> [bits=<n>] [value_a=]
//               [value_b=] [flag_a=] [value_c=]
//   member_a <type> <member type> <a> <b> <c>
//   member_b <type> <name> <member type> <a> <b> <c1> <c2> <c3> <c4>
//   parameter <type> <parameter type> [flag]
//                               members answered, in order from index 0,
//                               through the matching setter
#include "plugins/script_types.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace ofs_script {

namespace {

// Keeps scripted type descriptions and plays them back into the server's type package. directive()
// sorts a line by its first word: blocks and member lines are stored under their type id, while
// anything else goes through call() and the operation table at once. Later load_type() replays a
// stored block, and the member loaders pass one stored line to answer_member(), which picks the
// setter. reset() has to come first, because the package is reached through the globals it stores,
// and without them no operation runs.
std::uint64_t number(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }
// Base 0 lets the text choose: "0x10" is 16, "010" is 8 and "10" is 10. Text that is no number
// gives 0. The cast keeps the low 32 bits, so 0x100000001 becomes 1.
std::uint32_t u32(const std::string& text) { return static_cast<std::uint32_t>(number(text)); }
// Keeps the low 8 bits: 0x1FF becomes 0xFF and 256 becomes 0.
std::uint8_t u8(const std::string& text) { return static_cast<std::uint8_t>(number(text)); }
// Parsed as signed, so that "-1" arrives as -1.
int i32(const std::string& text) { return static_cast<int>(std::strtoll(text.c_str(), nullptr, 0)); }

// Returns what follows "key=" in the first matching token from index first on, so a repeated
// option keeps its first value. "bits=3" gives "3" for the key "bits"; the fallback is returned
// when no token matches.
std::string option(const Tokens& t, std::size_t first, const char* key, const char* fallback) {
    const std::string prefix = std::string(key) + "=";
    for (std::size_t i = first; i < t.size(); ++i)
        if (t[i].compare(0, prefix.size(), prefix) == 0) return t[i].substr(prefix.size());
    return fallback;
}

// One directive on its way into the package. It holds references to the package and the tokens, so
// it must not outlive the call it was made for. Index 0 is the directive's word, and arguments
// start at 1.
struct Context {
    ofs::TYPE_PKG& p;
    ofs::Cofs_string_pool* pool;
    const Tokens& t;
    // A missing argument reads as "0", so a short directive is valid and its trailing arguments
    // become zero.
    std::string arg(std::size_t i) const { return i < t.size() ? t[i] : "0"; }
    std::uint64_t id(std::size_t i) const { return number(arg(i)); }
    // Gives the null name for "-", for a missing argument and when there is no pool to intern
    // into.
    ofs::Cofs_string name(std::size_t i) const {
        if (i >= t.size() || t[i] == "-" || !pool) return ofs::Cofs_string();
        return pool->intern(t[i].c_str());
    }
};

using Operation = std::function<void(const Context&)>;

// Maps an operation's word to a lambda that converts each argument to the width its package method
// takes. "mk_array 5 10 7" becomes mk_array(5, 10, 7, 0, 0), the last two filled in by arg(). The
// table is built on the first call and shared from then on.
const std::map<std::string, Operation>& operations() {
    static const std::map<std::string, Operation> table = {
        {"mk_ptr", [](const Context& c) { c.p.mk_ptr(c.id(1), c.id(2), u32(c.arg(3)), u32(c.arg(4)), u8(c.arg(5))); }},
        {"mk_ref", [](const Context& c) { c.p.mk_ref(c.id(1), c.id(2), u32(c.arg(3)), u32(c.arg(4))); }},
        {"mk_ptm", [](const Context& c) { c.p.mk_ptm(c.id(1), c.id(2), c.id(3), u32(c.arg(4)), u32(c.arg(5))); }},
        {"mk_array",
         [](const Context& c) { c.p.mk_array(c.id(1), i32(c.arg(2)), c.id(3), u32(c.arg(4)), u32(c.arg(5))); }},
        {"mk_enum", [](const Context& c) { c.p.mk_enum(c.id(1), c.name(2), c.id(3), u8(c.arg(4))); }},
        {"mk_func", [](const Context& c) { c.p.mk_func(c.id(1), c.id(2)); }},
        {"mk_struct", [](const Context& c) { c.p.mk_struct(c.id(1), c.name(2), i32(c.arg(3)), u8(c.arg(4))); }},
        {"mk_union", [](const Context& c) { c.p.mk_union(c.id(1), c.name(2), i32(c.arg(3)), u8(c.arg(4))); }},
        {"mk_class", [](const Context& c) { c.p.mk_class(c.id(1), c.name(2), i32(c.arg(3)), u8(c.arg(4))); }},
        {"mk_typedef", [](const Context& c) { c.p.mk_typedef(c.id(1), c.id(2), c.name(3), u8(c.arg(4))); }},
        {"mk_qual", [](const Context& c) { c.p.mk_qual(c.id(1), u8(c.arg(2)), c.id(3)); }},
        {"mk_basic_type_by_index", [](const Context& c) { c.p.mk_basic_type_by_index(c.id(1)); }},
        {"mk_basic_type", [](const Context& c) { c.p.mk_basic_type(i32(c.arg(1)), c.id(2), c.name(3)); }},
        {"mk_cl_vector", [](const Context& c) { c.p.mk_cl_vector(c.id(1), c.id(2), u32(c.arg(3))); }},
        {"set_alignment", [](const Context& c) { c.p.set_alignment(u32(c.arg(1))); }},
        {"mark_name_from_type", [](const Context& c) { c.p.mark_name_from_type(c.id(1)); }},
        {"finalize_type_index", [](const Context& c) { c.p.finalize_type_index(); }},
        {"add_template_type_arg", [](const Context& c) { c.p.add_template_type_arg(c.id(1), c.id(2)); }},
        {"add_template_type_name_arg", [](const Context& c) { c.p.add_template_type_name_arg(c.id(1), c.name(2)); }},
        {"add_template_typed_value_arg",
         [](const Context& c) { c.p.add_template_typed_value_arg(c.id(1), c.id(2), u32(c.arg(3))); }},
        {"add_template_value_arg", [](const Context& c) { c.p.add_template_value_arg(c.id(1), u32(c.arg(2))); }},
        {"add_function_parameter", [](const Context& c) { c.p.add_function_parameter(c.id(1), c.id(2)); }},
        {"set_basic_width", [](const Context& c) { c.p.set_basic_width(i32(c.arg(1)), u32(c.arg(2))); }},
        {"set_basic_size", [](const Context& c) { c.p.set_basic_size(i32(c.arg(1)), u32(c.arg(2))); }},
        {"set_basic_alignment", [](const Context& c) { c.p.set_basic_alignment(i32(c.arg(1)), u32(c.arg(2))); }},
        {"set_basic_field2", [](const Context& c) { c.p.set_basic_field2(i32(c.arg(1)), u32(c.arg(2))); }},
        {"set_data_model", [](const Context& c) { c.p.set_data_model(i32(c.arg(1))); }},
    };
    return table;
}

}  // namespace

void ScriptTypes::reset(ofs::Cofs_globals* g, ofs::Cofs_file_info* f) {
    *this = ScriptTypes();
    // Set after the assignment above, which clears every member including these two pointers.
    globals = g;
    file_info = f;
}

// Asked for anew at each use rather than stored; null until reset() has supplied globals.
ofs::TYPE_PKG* ScriptTypes::package() const { return globals ? globals->get_type_package() : nullptr; }

// The result tells whether the word is a known operation, not whether it ran: without a package a
// known operation is skipped and still answers true. t needs at least one token.
bool ScriptTypes::call(const Tokens& t) {
    auto it = operations().find(t[0]);
    if (it == operations().end()) return false;
    if (ofs::TYPE_PKG* p = package()) it->second(Context{*p, file_info ? file_info->get_string_pool() : nullptr, t});
    return true;
}

// Expects i to be within lines and every line to hold at least one token, since t[0] is read
// unchecked.
bool ScriptTypes::directive(const std::vector<Tokens>& lines, std::size_t& i) {
    const Tokens& t = lines[i];
    const std::string& d = t[0];
    // Appends, so a repeated directive extends the list: "reader_typedefs 5 6" and then
    // "reader_typedefs 7" leave 5, 6, 7.
    auto ids = [&](std::vector<std::uint64_t>& out) {
        for (std::size_t k = 1; k < t.size(); ++k) out.push_back(number(t[k]));
    };
    if (d == "type" && t.size() > 1) {
        Load load;
        // Only the exact word "false" in third place makes the answer false.
        load.answer = !(t.size() > 2 && t[2] == "false");
        while (i + 1 < lines.size() && lines[i + 1][0] != "end") load.calls.push_back(lines[++i]);
        // The loop stops one line short of "end"; this steps onto it. If the input ends first, i
        // stays on the last line taken.
        if (i + 1 < lines.size()) ++i;
        // A second block for the same id replaces the first, unlike member lines, which
        // accumulate. The key is the parsed number, so 0x10 and 16 name the same type.
        loads[number(t[1])] = load;
    } else if (d == "reader_global_types") {
        ids(reader_globals);
    } else if (d == "reader_typedefs") {
        ids(reader_typedefs);
    } else if (d == "enumerator" && t.size() > 1) {
        // The whole line is kept, word and type id included, so answer_member() reads the name at
        // index 2.
        enumerators[number(t[1])].push_back(t);
    } else if (d == "data_member" && t.size() > 1) {
        data_members[number(t[1])].push_back(t);
    } else if (d == "member_a" && t.size() > 1) {
        members_a[number(t[1])].push_back(t);
    } else if (d == "member_b" && t.size() > 1) {
        members_b[number(t[1])].push_back(t);
    } else if (d == "parameter" && t.size() > 1) {
        parameters[number(t[1])].push_back(t);
    } else {
        // Also reached by a block or member directive without a type id; its word is not in the
        // table, so the answer is false.
        return call(t);
    }
    return true;
}

bool ScriptTypes::load_type(std::uint64_t id) {
    // Counted before the lookup, so requests for ids without a block show up in info() too.
    ++load_counts[id];
    auto it = loads.find(id);
    if (it == loads.end()) return false;
    // Copied: a call may reach this reader again.
    const Load load = it->second;
    // call()'s result is not used here; the answer comes from the block's first line alone.
    for (const Tokens& t : load.calls) call(t);
    return load.answer;
}

// Answers one member through the setter that matches the stored line's first word. The index
// counts from 0, and the first index past the list gives false, as does an unknown id or a missing
// package.
bool ScriptTypes::answer_member(const Members& members, std::uint64_t id, std::uint64_t index) {
    ofs::TYPE_PKG* p = package();
    auto it = members.find(id);
    if (!p || it == members.end() || index >= it->second.size()) return false;
    const Tokens& t = it->second[static_cast<std::size_t>(index)];
    const Context c{*p, file_info ? file_info->get_string_pool() : nullptr, t};
    const std::string& d = t[0];
    if (d == "enumerator") {
        p->set_enumerator(c.name(2), u32(c.arg(3)));
    } else if (d == "data_member") {
        // Options start at token 5, after the four positional arguments. The presence of bits sets
        // a flag of its own, so "bits=0" differs from no bits at all.
        const std::string bits = option(t, 5, "bits", "");
        // The setter's order is not the directive's. "data_member 0x10 f 5 8 bits=3" calls
        // set_data_member(f, 5, 0, 8, 1, 0, 3, 0, 0): the offset 8 comes after value_a.
        p->set_data_member(c.name(2), c.id(3), u32(option(t, 5, "value_a", "0")), u32(c.arg(4)), bits.empty() ? 0 : 1,
                           u32(option(t, 5, "value_b", "0")), bits.empty() ? 0 : u32(bits),
                           u8(option(t, 5, "flag_a", "0")), u32(option(t, 5, "value_c", "0")));
    } else if (d == "member_a") {
        p->set_member_a(c.id(2), u32(c.arg(3)), u32(c.arg(4)), u8(c.arg(5)));
    } else if (d == "member_b") {
        p->set_member_b(c.name(2), c.id(3), u32(c.arg(4)), u32(c.arg(5)), u8(c.arg(6)), u8(c.arg(7)), u8(c.arg(8)),
                        u8(c.arg(9)));
    } else if (d == "parameter") {
        p->set_function_parameter(c.id(2), u8(c.arg(3)));
    }
    return true;
}

bool ScriptTypes::load_enumerator(std::uint64_t id, std::uint64_t index) {
    return answer_member(enumerators, id, index);
}
bool ScriptTypes::load_type_member_a(std::uint64_t id, std::uint64_t index) {
    return answer_member(members_a, id, index);
}
bool ScriptTypes::load_data_member(std::uint64_t id, std::uint64_t index) {
    return answer_member(data_members, id, index);
}
bool ScriptTypes::load_type_member_b(std::uint64_t id, std::uint64_t index) {
    return answer_member(members_b, id, index);
}
bool ScriptTypes::load_function_parameter(std::uint64_t id, std::uint32_t index) {
    return answer_member(parameters, id, index);
}

bool ScriptTypes::info(std::uint32_t what, void* data) {
    if (what != 6 || !data) return false;
    std::uint64_t words[2];
    // Copied out and back with memcpy, so data needs room for two 64-bit words but no particular
    // alignment.
    std::memcpy(words, data, sizeof words);
    auto it = load_counts.find(words[0]);
    // find() instead of operator[], so that asking about an id adds no entry; an id never loaded
    // reports 0.
    words[1] = it == load_counts.end() ? 0 : it->second;
    std::memcpy(data, words, sizeof words);
    return true;
}

}  // namespace ofs_script
