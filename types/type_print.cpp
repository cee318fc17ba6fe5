// Declarator printing (a prefix before the declared name, a suffix after
// it) and type names built from the types a type refers to.
#include "types/type_pkg_impl.h"

#include "platform/log.h"
#include "types/type_host.h"

#include <ofs/string_pool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace ofs {

namespace {

// One print allows 21 nested calls of type_print_parts.
constexpr std::uint32_t k_max_print_calls = 20;
constexpr std::uint32_t k_max_print_nesting = k_max_print_calls + 2;
// An expanded member list takes no further member once its text has
// reached this; the whole text of a print is cut at twice as much.
constexpr std::size_t k_max_member_list_text = std::size_t(1) << 22;
constexpr std::size_t k_max_print_text = 2 * k_max_member_list_text;
// A thread keeps its latest text, and no more room than this beyond it.
constexpr std::size_t k_max_spare_room = std::size_t(1) << 16;
// Built names: function types and template instances named inside one
// another nest this deep at most; a name is at most this long (the string
// pool holds texts below 62 KiB), and the names of the types a long chain
// passes are kept only while short.
constexpr std::uint32_t k_max_naming_depth = 32;
constexpr std::size_t k_max_name_text = std::size_t(1) << 15;
constexpr std::size_t k_max_kept_chain_name = 256;

const char* const k_integer_words[] = {"bool ",  "char ",           "unsigned char ", "wchar_t ",
                                       "short ", "unsigned short ", "int ",           "unsigned ",
                                       "long ",  "unsigned long ",  "long long ",     "unsigned long long "};
const char* const k_float_words[] = {"float ", "double ", "long double "};
// Entry n belongs to bit n of the qualifier mask. Eight entries cover the eight bits of a uint8_t,
// so print_qualified can index without a range check.
const char* const k_qualifier_words[] = {"const ", "volatile ", "ioport ", "near ",
                                         "far ",   "restrict ", "onchip ", "packed "};

// Shown as signed: 0xFFFFFFFF comes out as "-1". The longest result, "-2147483648", takes 12 bytes
// with its terminator.
std::string decimal(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
    return text;
}

const char* text_of(Cofs_string s) { return s ? s.c_str() : ""; }

// Each thread prints into its own text; the pointer print hands out shows
// the text of the thread's latest print.
std::string& thread_print_text() {
    thread_local std::string text;
    return text;
}

struct Count_back {
    std::uint32_t& count;
    std::uint32_t value;
    ~Count_back() { count = value; }
};

}  // namespace

std::size_t OFSTypePkgImpl::thread_print_room() { return thread_print_text().capacity(); }

// N comes from the table itself, so the range check keeps up with a table that grows. An index
// past the end is logged and gives an empty word, and printing goes on.
template <std::size_t N>
std::string OFSTypePkgImpl::word_of(const char* const (&words)[N], std::uint32_t index, const char* error) {
    if (index < N) return words[index];
    type_internal_error(error);
    return std::string();
}

void OFSTypePkgImpl::log_print_recursion() {
    OFS_LOG(log_context(), 0, "Internal error: type_print_parts went into infinite recursion.");
}

const char* OFSTypePkgImpl::print(std::uint64_t id, std::uint8_t expand) {
    return at_boundary(log_source(), "print", static_cast<const char*>(""), budgeted([&]() -> const char* {
                           std::string& text = thread_print_text();
                           // A nested print goes on from its caller's count of part calls.
                           if (print_depth == 0) print_call_count = 0;
                           if (print_depth >= k_max_print_nesting) {
                               if (type_cache->budget.first_recursion_message()) log_print_recursion();
                               text.clear();
                               return text.c_str();
                           }
                           struct Depth {
                               std::uint32_t& depth;
                               ~Depth() { --depth; }
                           } depth{++print_depth};
                           std::string prefix, suffix;
                           print_parts(id, prefix, suffix, expand != 0);
                           if (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
                           prefix += suffix;
                           if (prefix.size() > k_max_print_text) prefix.resize(k_max_print_text);
                           if (prefix.capacity() - prefix.size() > k_max_spare_room) prefix.shrink_to_fit();
                           type_cache->budget.charge_text(prefix.size());
                           // The thread's text takes this one's storage and the old storage goes.
                           std::string(std::move(prefix)).swap(text);
                           return text.c_str();
                       }));
}

void OFSTypePkgImpl::type_print_parts(std::uint64_t id, std::string* prefix, std::string* suffix, std::uint8_t expand) {
    if (!prefix || !suffix) return;
    at_boundary(log_source(), "type_print_parts", budgeted([&] {
                    // Asked by the host rather than by a print: it starts a count of its
                    // own, or a host that prints by parts would be cut off for good.
                    if (print_depth == 0) print_call_count = 0;
                    // Prints it reaches are nested in it.
                    struct Depth {
                        std::uint32_t& depth;
                        ~Depth() { --depth; }
                    } depth{++print_depth};
                    print_parts(id, *prefix, *suffix, expand != 0);
                }));
}

void OFSTypePkgImpl::print_parts(std::uint64_t id, std::string& prefix, std::string& suffix, bool expand) {
    const std::uint32_t calls = print_call_count;
    if (calls > k_max_print_calls || !type_cache->budget.take_part_call()) {
        if (type_cache->budget.first_recursion_message()) log_print_recursion();
        return;
    }
    // The count is the nesting of this call: the calls it makes, nested
    // prints included, go on from it, and it is given back on return.
    Count_back count_back{print_call_count, calls};
    print_call_count = calls + 1;
    prefix.clear();
    suffix.clear();
    switch (type_kind(id)) {
    case TK_ERROR: prefix = "ERROR"; break;
    case TK_VOID: prefix = "void "; break;
    case TK_INTEGER: prefix = word_of(k_integer_words, type_integer_kind(id), "Bad kind: ofs::TYPE::print()"); break;
    case TK_FLOAT: prefix = word_of(k_float_words, type_float_kind(id), "Bad fkind: ofs::TYPE::print()"); break;
    case TK_POINTER:
    case TK_REFERENCE: {
        const bool pointer = type_kind(id) == TK_POINTER;
        const std::uint64_t target = pointer ? type_pointed_to(id) : type_referenced(id);
        print_parts(target, prefix, suffix, false);
        if (!is_array(target) && !is_function(target)) {
            prefix += pointer ? "*" : "&";
        } else {
            prefix += pointer ? "(*" : "(&";
            suffix.insert(0, ")");
        }
        break;
    }
    case TK_QUALIFIED: print_qualified(id, prefix, suffix); break;
    case TK_TYPEDEF:
        if (expand) {
            print_parts(type_named(id), prefix, suffix, false);
            suffix = "[" + prefix + suffix + "]";
        }
        prefix = std::string(text_of(type_typedef_name(id))) + " ";
        break;
    case TK_ARRAY: {
        const std::uint32_t count = get_num_array_elements(id);
        print_parts(type_array_element(id), prefix, suffix, false);
        suffix.insert(0, "[" + decimal(count) + "]");
        break;
    }
    case TK_PTM: {
        const std::string class_text = print(type_ptm_class(id), 0);
        const std::uint64_t member = type_ptm_member(id);
        print_parts(member, prefix, suffix, false);
        if (!is_array(member) && !is_function(member)) {
            prefix += class_text + "::*";
        } else {
            prefix += "(" + class_text + "::*";
            suffix.insert(0, ")");
        }
        break;
    }
    case TK_FUNCTION: print_function(id, prefix, suffix, expand); break;
    case TK_ENUM: print_enum(id, prefix, expand); break;
    case TK_CLASS:
    case TK_STRUCT:
    case TK_UNION: print_class_like(id, prefix, expand); break;
    case TK_FORWARD_REF: prefix = "Forward Reference"; break;
    default: type_internal_error("bad type kind: ofs::TYPE::print()"); break;
    }
    type_cache->budget.charge_text(prefix.size() + suffix.size());
}

void OFSTypePkgImpl::print_qualified(std::uint64_t id, std::string& prefix, std::string& suffix) {
    const std::uint8_t bits = type_qual_kind(id);
    std::string words;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit)) words += k_qualifier_words[bit];
    const std::uint64_t inner = type_qualified_once(id);
    print_parts(inner, prefix, suffix, false);
    // Base types and named types take the words in front, as in "const int ". Others take them
    // behind: "int *" becomes "int * const ", while an array of int has a prefix that already ends
    // in a blank and gives "int const ".
    if (is_void(inner) || is_integer(inner) || is_floating(inner) || is_class_like(inner) || is_enum(inner) ||
        is_typedef(inner))
        prefix = words + prefix;
    else if (!prefix.empty() && prefix.back() == ' ')
        prefix += words;
    else
        prefix += " " + words;
}

void OFSTypePkgImpl::print_function(std::uint64_t id, std::string& prefix, std::string& suffix, bool expand) {
    print_parts(type_returned(id), prefix, suffix, false);
    std::string parameters = "(";
    for (std::uint32_t i = 0; expand && parameters.size() < k_max_member_list_text; ++i) {
        std::uint64_t type = 0;
        std::uint8_t flag = 0;
        if (!type_function_parameter(id, &type, &flag, i)) break;
        if (i > 0) parameters += ", ";
        parameters += print(type, 0);
    }
    parameters += ")";
    suffix.insert(0, parameters);
}

void OFSTypePkgImpl::print_enum(std::uint64_t id, std::string& prefix, bool expand) {
    prefix = "enum " + std::string(text_of(type_name(id))) + " ";
    const std::size_t list_start = prefix.size();
    for (std::uint64_t i = 0; expand && prefix.size() - list_start < k_max_member_list_text; ++i) {
        Cofs_string name;
        std::uint32_t value = 0;
        if (!type_enumerator(id, i, &name, &value)) break;
        prefix += "\n    ";
        prefix += text_of(name);
        prefix += " = " + decimal(value);
    }
}

void OFSTypePkgImpl::print_class_like(std::uint64_t id, std::string& prefix, bool expand) {
    const std::uint32_t kind = type_kind(id);
    prefix = kind == TK_CLASS ? "class " : kind == TK_STRUCT ? "struct " : "union ";
    prefix += text_of(type_name(id));
    prefix += " ";
    const std::size_t list_start = prefix.size();
    for (std::uint64_t i = 0; expand && prefix.size() - list_start < k_max_member_list_text; ++i) {
        Cofs_string name;
        std::uint64_t type = 0;
        std::uint32_t offset = 0, value_a = 0, value_b = 0, bit_size = 0, value_c = 0;
        std::uint8_t is_bitfield = 0, flag_a = 0;
        if (!type_data_member(id, i, &name, &type, &offset, &value_a, &is_bitfield, &value_b, &bit_size, &flag_a,
                              &value_c))
            break;
        const std::string member = text_of(name);
        prefix += "\n   " + member;
        if (member.size() < 16) prefix.append(16 - member.size(), ' ');
        char number[32];
        std::snprintf(number, sizeof number, "off:%3d ", static_cast<std::int32_t>(offset));
        prefix += number;
        if (is_bitfield) {
            std::snprintf(number, sizeof number, "bitfld(%2d) ", static_cast<std::int32_t>(bit_size));
            prefix += number;
        }
        prefix += " (";
        prefix += print(type, 0);
        prefix += ")";
    }
}

Cofs_string OFSTypePkgImpl::unknown_name() {
    Cofs_string_pool* strings = pool();
    return strings ? strings->get_unknown() : Cofs_string();
}

Cofs_string OFSTypePkgImpl::keep_name(std::uint64_t id, std::string text) {
    // A name built after the budget ran out may hold parts that could not
    // be had: it is not kept.
    if (type_cache->budget.spent()) return unknown_name();
    if (text.size() > k_max_name_text) text.resize(k_max_name_text);
    Cofs_string_pool* strings = pool();
    const Cofs_string name = strings ? strings->intern(text.c_str()) : Cofs_string();
    if (Csingle_type* record = type_cache->find_cached(id)) record->name = name;
    return name;
}

std::string OFSTypePkgImpl::name_text(std::uint64_t id) { return text_of(build_type_name(id)); }

// The chain of pointers, references and other types named after the type
// they refer to is walked down to the first type with a name of its own (or
// a function type or template instance, named by their builders); the names
// are then put together on the way back up: a pointer or reference adds its
// sign, every other kind takes the name as it is (the kind is the record's
// own: a typedef of a pointer is not itself a pointer to one more level). A
// type met again on the way
// (it reaches itself), or one whose name is being built further out, is
// named "unknown" there.
Cofs_string OFSTypePkgImpl::build_type_name(std::uint64_t id) {
    struct Level {
        std::uint64_t id;
        std::uint32_t kind;
    };
    struct Unmark {
        std::unordered_set<std::uint64_t>& naming;
        std::vector<Level>& levels;
        ~Unmark() {
            for (const Level& level : levels) naming.erase(level.id);
        }
    };
    std::vector<Level> levels;
    Unmark unmark{naming, levels};
    Cofs_string base;
    std::uint64_t at = id;
    for (;;) {
        if (!naming.empty() && naming.count(at) != 0) {
            base = unknown_name();
            break;
        }
        if (!type_cache->find_cached(at)) type_cache->load_type_record(at);
        const Csingle_type* record = type_cache->find_cached(at);
        if (!record || record->kind == TK_ERROR) {
            base = unknown_name();
            break;
        }
        const bool has_arguments = record->template_args && !record->template_args->empty();
        if (record->name && (!has_arguments || std::strchr(record->name.c_str(), '<'))) {
            base = record->name;
            break;
        }
        const std::uint32_t kind = record->kind;
        if (kind == TK_FUNCTION || has_arguments) {
            if (naming_depth >= k_max_naming_depth) {
                base = unknown_name();
                break;
            }
            naming.insert(at);
            struct Nest {
                std::unordered_set<std::uint64_t>& naming;
                std::uint32_t& depth;
                std::uint64_t id;
                ~Nest() {
                    naming.erase(id);
                    --depth;
                }
            } nest{naming, ++naming_depth, at};
            base = kind == TK_FUNCTION ? build_function_type_name(at) : build_template_instance_name(at);
            break;
        }
        const std::uint64_t next = record->inner_type;
        levels.push_back(Level{at, kind});
        naming.insert(at);
        at = next;
    }
    if (levels.empty()) return base;
    std::string text = text_of(base);
    Cofs_string name = base;
    for (std::size_t i = levels.size(); i-- > 0;) {
        const Level& level = levels[i];
        if (text.size() < k_max_name_text) {
            if (level.kind == TK_POINTER) text += "*";
            if (level.kind == TK_REFERENCE) text += "&";
        }
        if (i == 0 || text.size() <= k_max_kept_chain_name) name = keep_name(level.id, text);
    }
    return name;
}

Cofs_string OFSTypePkgImpl::build_template_instance_name(std::uint64_t id) {
    const Csingle_type* record = type_cache->find_cached(id);
    if (!record) return unknown_name();
    const std::string own = text_of(record->name);
    if (!own.empty() && own.back() == '>') return keep_name(id, own);
    // A copy: naming the arguments fetches other types.
    const std::vector<ofs_template_arg> arguments = *record->template_args;
    std::string text = own + "<";
    for (std::size_t i = 0; i < arguments.size() && text.size() < k_max_name_text; ++i) {
        const ofs_template_arg& arg = arguments[i];
        if (i > 0) text += ", ";
        if (arg.name) {
            text += arg.name.c_str();
        } else if (arg.is_type) {
            if (!type_cache->find_cached(arg.type)) type_cache->load_type_record(arg.type);
            const Csingle_type* t = type_cache->find_cached(arg.type);
            const bool instance = t && t->template_args && !t->template_args->empty();
            const std::string name = name_text(arg.type);
            text += name;
            if (instance ? i + 1 == arguments.size() : !name.empty() && name.back() == '>') text += " ";
        } else if (pointer_chain_to_function(arg.type)) {
            const std::string name = name_text(arg.type);
            text += name;
            if (!name.empty() && name.back() == '>') text += " ";
        } else {
            if (arg.type != 0) text += "(" + name_text(arg.type) + ")";
            text += decimal(arg.value);
        }
    }
    text += ">";
    return keep_name(id, text);
}

Cofs_string OFSTypePkgImpl::build_function_type_name(std::uint64_t id) {
    const Csingle_type* record = type_cache->find_cached(id);
    if (!record) return unknown_name();
    const std::uint64_t returned = record->return_type;
    const std::vector<std::uint64_t> parameters =
        record->param_types ? *record->param_types : std::vector<std::uint64_t>();
    std::string text = name_text(returned) + " (*)(";
    for (std::size_t i = 0; i < parameters.size() && text.size() < k_max_name_text; ++i) {
        if (i > 0) text += ",";
        text += name_text(parameters[i]);
    }
    text += ")";
    return keep_name(id, text);
}

}  // namespace ofs
