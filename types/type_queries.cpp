// Queries and predicates: each fetches its type and reads the record that
// the fetch made current. Walks over chains of types go through Cwalk_guard,
// and no record pointer is kept across a nested fetch (a fetch may reuse the
// least recently used record for another type).
#include "types/type_pkg_impl.h"

#include "platform/log.h"
#include "types/type_host.h"
#include "types/walk_guard.h"

#include <algorithm>
#include <cstring>

namespace ofs {

template <typename R, typename Field>
R OFSTypePkgImpl::field_query(const char* what, std::uint64_t id, R fallback, Field field) {
    return at_boundary(log_source(), what, fallback, budgeted([&]() -> R {
                           const Csingle_type* record = fetched(id);
                           return record ? static_cast<R>(field(*record)) : fallback;
                       }));
}

std::uint32_t OFSTypePkgImpl::type_kind(std::uint64_t id) {
    return field_query("type_kind", id, std::uint32_t(TK_ERROR), [](const Csingle_type& r) { return r.kind; });
}
std::uint32_t OFSTypePkgImpl::type_integer_kind(std::uint64_t id) {
    return field_query("type_integer_kind", id, std::uint32_t(IK_NONE),
                       [](const Csingle_type& r) { return r.integer_kind; });
}
std::uint32_t OFSTypePkgImpl::type_float_kind(std::uint64_t id) {
    return field_query("type_float_kind", id, std::uint32_t(FK_NONE),
                       [](const Csingle_type& r) { return r.float_kind; });
}
std::uint64_t OFSTypePkgImpl::type_named(std::uint64_t id) {
    return field_query("type_named", id, std::uint64_t(0), [](const Csingle_type& r) { return r.inner_type; });
}
std::uint64_t OFSTypePkgImpl::type_array_element(std::uint64_t id) {
    return field_query("type_array_element", id, std::uint64_t(0), [](const Csingle_type& r) { return r.inner_type; });
}
std::uint64_t OFSTypePkgImpl::type_enum_underlying(std::uint64_t id) {
    return field_query("type_enum_underlying", id, std::uint64_t(0),
                       [](const Csingle_type& r) { return r.inner_type; });
}
std::uint64_t OFSTypePkgImpl::type_qualified_once(std::uint64_t id) {
    return field_query("type_qualified_once", id, std::uint64_t(0), [](const Csingle_type& r) { return r.inner_type; });
}
std::uint64_t OFSTypePkgImpl::type_cl_vector_element(std::uint64_t id) { return type_array_element(id); }
std::uint8_t OFSTypePkgImpl::type_qual_kind(std::uint64_t id) {
    return field_query("type_qual_kind", id, std::uint8_t(0), [](const Csingle_type& r) { return r.qual_kind; });
}
std::uint32_t OFSTypePkgImpl::get_num_array_elements(std::uint64_t id) {
    return field_query("get_num_array_elements", id, std::uint32_t(0),
                       [](const Csingle_type& r) { return r.element_count; });
}
std::uint32_t OFSTypePkgImpl::get_num_cl_vector_elements(std::uint64_t id) { return get_num_array_elements(id); }
std::uint64_t OFSTypePkgImpl::type_returned(std::uint64_t id) {
    return field_query("type_returned", id, std::uint64_t(0), [](const Csingle_type& r) { return r.return_type; });
}
std::uint64_t OFSTypePkgImpl::type_ptm_class(std::uint64_t id) {
    return field_query("type_ptm_class", id, std::uint64_t(0), [](const Csingle_type& r) { return r.ptm_class; });
}
std::uint64_t OFSTypePkgImpl::type_ptm_member(std::uint64_t id) {
    return field_query("type_ptm_member", id, std::uint64_t(0), [](const Csingle_type& r) { return r.ptm_member; });
}
std::uint32_t OFSTypePkgImpl::type_basic_index(std::uint64_t id) {
    return field_query("type_basic_index", id, std::uint32_t(0), [](const Csingle_type& r) { return r.basic_index; });
}
Cofs_string OFSTypePkgImpl::type_typedef_name(std::uint64_t id) {
    return field_query("type_typedef_name", id, Cofs_string(),
                       [](const Csingle_type& r) { return r.kind == TK_TYPEDEF ? r.typedef_name : Cofs_string(); });
}
std::uint8_t OFSTypePkgImpl::type_flag_a(std::uint64_t) { return 0; }
std::uint8_t OFSTypePkgImpl::type_flag_b(std::uint64_t) { return 0; }

std::uint64_t OFSTypePkgImpl::self_reference_checked(std::uint64_t id, const char* what) {
    return at_boundary(log_source(), what, std::uint64_t(0), budgeted([&]() -> std::uint64_t {
                           const Csingle_type* record = fetched(id);
                           if (!record) return 0;
                           if (record->inner_type != id) return record->inner_type;
                           if (std::strcmp(what, "type_pointed_to") == 0)
                               OFS_LOG(log_context(), 0, "Internal error: type_pointed_to: type 0x%x refers to itself.",
                                       static_cast<unsigned>(id));
                           else
                               OFS_LOG(log_context(), 0, "Internal error: type_referenced: type 0x%x refers to itself.",
                                       static_cast<unsigned>(id));
                           return basic_type_id(k_basic_int);
                       }));
}

std::uint64_t OFSTypePkgImpl::type_pointed_to(std::uint64_t id) {
    return self_reference_checked(id, "type_pointed_to");
}
std::uint64_t OFSTypePkgImpl::type_referenced(std::uint64_t id) {
    return self_reference_checked(id, "type_referenced");
}

bool OFSTypePkgImpl::strip(std::uint64_t id, unsigned mask, std::uint64_t& out) {
    // The chains of real types are short: walked as they are while nothing
    // is remembered, and again by the walk that remembers once they are long.
    if (strip_memo[mask - 1].empty()) {
        Cwalk_guard guard(id);
        std::uint64_t at = id;
        for (std::size_t steps = 0; steps < k_strip_memo_min_steps; ++steps) {
            const Csingle_type* record = fetched(at);
            if (!record && type_cache->budget.spent()) return false;
            const bool follow = record && (((mask & STRIP_TYPEDEFS) && record->kind == TK_TYPEDEF) ||
                                           ((mask & STRIP_QUALIFIERS) && record->kind == TK_QUALIFIED));
            if (!follow || record->inner_type == at) {
                out = at;
                return true;
            }
            at = record->inner_type;
            if (guard.stops_at(at)) return false;
        }
    }
    return strip_remembering(id, mask, out);
}

bool OFSTypePkgImpl::strip_remembering(std::uint64_t id, unsigned mask, std::uint64_t& out) {
    const auto& memo = strip_memo[mask - 1];
    Cwalk_guard guard(id);
    // The ids passed, listed only once the walk is long enough to be kept.
    Strip_walk walk{id, 0, {}};
    std::uint64_t at = id;
    for (;;) {
        if (!memo.empty()) {
            auto known = memo.find(at);
            if (known != memo.end()) {
                const Strip_result result = known->second;
                if (result.complete) {
                    remember_strip(mask, walk, result.reached, true, result.cycle);
                    if (result.cycle) return false;
                    out = result.reached;
                    return true;
                }
                // A walk cut short before: go on from where it stopped.
                if (result.reached != at) {
                    walk.pass(at);
                    at = result.reached;
                    if (guard.stops_at(at)) {
                        remember_strip(mask, walk, at, true, true);
                        return false;
                    }
                    continue;
                }
            }
        }
        const Csingle_type* record = fetched(at);
        if (!record && type_cache->budget.spent()) {
            // Not known to be missing: the budget ran out on the way. A chain
            // that alone took a good part of it is longer than any real one
            // and is given up for good; a shorter one goes on from here next
            // time.
            const bool give_up = walk.steps >= k_strip_give_up;
            remember_strip(mask, walk, at, give_up, give_up);
            return false;
        }
        const bool follow = record && (((mask & STRIP_TYPEDEFS) && record->kind == TK_TYPEDEF) ||
                                       ((mask & STRIP_QUALIFIERS) && record->kind == TK_QUALIFIED));
        if (!follow || record->inner_type == at) {
            remember_strip(mask, walk, at, true, false);
            out = at;
            return true;
        }
        walk.pass(at);
        at = record->inner_type;
        if (guard.stops_at(at)) {
            remember_strip(mask, walk, at, true, true);
            return false;
        }
    }
}

void OFSTypePkgImpl::Strip_walk::pass(std::uint64_t id) {
    if (++steps >= k_strip_memo_min_steps) {
        if (passed.empty()) passed.push_back(start);
        passed.push_back(id);
    }
}

// Only long walks are kept: a short one costs little to repeat, and the
// records of real types stay what their first load made them. The start
// and the ids from the point where the walk became long are kept.
void OFSTypePkgImpl::keep_strip(unsigned mask, const Strip_walk& walk, std::uint64_t result, bool complete,
                                bool cycle) {
    auto& memo = strip_memo[mask - 1];
    if (memo.size() >= k_max_strip_memo) memo.clear();
    const Strip_result entry{result, complete, cycle};
    for (std::uint64_t id : walk.passed) {
        if (memo.size() >= k_max_strip_memo) break;
        memo[id] = entry;
    }
}

void OFSTypePkgImpl::forget_strips() {
    for (auto& memo : strip_memo) memo.clear();
}

std::uint64_t OFSTypePkgImpl::strip_or_self(std::uint64_t id, unsigned mask) {
    return at_boundary(log_source(), "strip", id, budgeted([&] {
                           std::uint64_t out = id;
                           return strip(id, mask, out) ? out : id;
                       }));
}

std::uint64_t OFSTypePkgImpl::strip_typedefs(std::uint64_t id) { return strip_or_self(id, STRIP_TYPEDEFS); }
std::uint64_t OFSTypePkgImpl::strip_qualifiers(std::uint64_t id) { return strip_or_self(id, STRIP_QUALIFIERS); }
std::uint64_t OFSTypePkgImpl::strip_typedefs_and_qualifiers(std::uint64_t id) {
    return strip_or_self(id, STRIP_TYPEDEFS | STRIP_QUALIFIERS);
}

// The size of the stripped type s of id. Nested arrays whose sizes are
// unset are walked down to the first type with a size, then their sizes
// are worked out on the way back up and stored. False when the arrays run
// in a cycle, or the budget ran out before the size was known; nothing is
// stored then.
bool OFSTypePkgImpl::size_of_stripped(std::uint64_t id, std::uint64_t s, std::uint32_t& out) {
    struct Level {
        std::uint64_t array;
        std::uint32_t count;
    };
    std::vector<Level> levels;
    // From each stripped array the walk goes on in one way only.
    Cwalk_guard guard(s);
    std::uint32_t size = 0;
    for (;;) {
        const Csingle_type* record = fetched(s);
        if (!record) {
            // An element that cannot be had has size 0.
            size = 0;
            break;
        }
        if (record->size != k_unset_bits || record->kind != TK_ARRAY) {
            size = record->size;
            break;
        }
        const std::uint64_t element = record->inner_type;
        // An array of itself has no size; met inside another array's walk
        // it leaves that array unset too.
        if (element == id || element == s) return false;
        levels.push_back(Level{s, record->element_count});
        if (!fetched(element)) {
            size = 0;
            break;
        }
        std::uint64_t element_stripped = element;
        if (!strip(element, STRIP_TYPEDEFS | STRIP_QUALIFIERS, element_stripped)) return false;
        id = element;
        s = element_stripped;
        if (guard.stops_at(s)) return false;
    }
    if (levels.empty()) {
        out = size;
        return true;
    }
    if (type_cache->budget.spent()) return false;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        size *= level->count;
        // The fetches above may have reused the array's record: look it up
        // anew. A record that answers for another id answers for this one.
        Csingle_type* again = fetched(level->array);
        if (again && again->kind == TK_ARRAY && again->size == k_unset_bits) again->size = size;
    }
    out = size;
    return true;
}

std::uint32_t OFSTypePkgImpl::type_size(std::uint64_t id) {
    return at_boundary(log_source(), "type_size", std::uint32_t(0), budgeted([&]() -> std::uint32_t {
                           if (!fetched(id)) return 0;
                           std::uint64_t s = id;
                           if (!strip(id, STRIP_TYPEDEFS | STRIP_QUALIFIERS, s)) return 0;
                           std::uint32_t size = 0;
                           return size_of_stripped(id, s, size) ? size : k_unset_bits;
                       }));
}

// Arrays whose alignment is unset take their element's: the walk goes down
// to the first type with an alignment and stores it in every array passed.
bool OFSTypePkgImpl::alignment_of(std::uint64_t id, std::uint32_t& out) {
    std::vector<std::uint64_t> arrays;
    Cwalk_guard guard(id);
    std::uint32_t alignment = 0;
    for (;;) {
        const Csingle_type* record = fetched(id);
        if (!record) {
            alignment = 0;
            break;
        }
        alignment = record->alignment;
        if (alignment != k_unset_bits || record->kind != TK_ARRAY) break;
        const std::uint64_t element = record->inner_type;
        if (element == id) return false;
        arrays.push_back(id);
        id = element;
        if (guard.stops_at(id)) return false;
    }
    if (arrays.empty()) {
        out = alignment;
        return true;
    }
    if (type_cache->budget.spent()) return false;
    for (auto array = arrays.rbegin(); array != arrays.rend(); ++array) {
        Csingle_type* again = fetched(*array);
        if (again && again->kind == TK_ARRAY && again->alignment == k_unset_bits) again->alignment = alignment;
    }
    out = alignment;
    return true;
}

std::uint32_t OFSTypePkgImpl::type_alignment(std::uint64_t id) {
    return at_boundary(log_source(), "type_alignment", std::uint32_t(0), budgeted([&]() -> std::uint32_t {
                           std::uint32_t alignment = 0;
                           return alignment_of(id, alignment) ? alignment : k_unset_bits;
                       }));
}

Cofs_string OFSTypePkgImpl::type_name(std::uint64_t id) {
    return at_boundary(log_source(), "type_name", Cofs_string(), budgeted([&]() -> Cofs_string {
                           auto it = std::lower_bound(
                               named_types.begin(), named_types.end(), id,
                               [](const Named_type& entry, std::uint64_t key) { return entry.id < key; });
                           if (it != named_types.end() && it->id == id && it->name) return it->name;
                           if (!fetched(id)) return Cofs_string();
                           return build_type_name(id);
                       }));
}

// Collects the qualifiers of all levels into one mask. Take a const over a typedef of an array of
// volatile int: with through_arrays the result holds const and volatile, without it the walk ends
// at the array and holds const alone. False means a cycle; a type that cannot be fetched gives
// true with an empty mask.
bool OFSTypePkgImpl::qualifiers_of(std::uint64_t id, bool through_arrays, std::uint8_t& out) {
    out = 0;
    if (!fetched(id)) return true;
    // From each t the walk goes on in one way only, so a t seen again
    // closes a cycle.
    Cwalk_guard guard;
    std::uint64_t at = id;
    for (;;) {
        std::uint64_t t = at;
        // strip notices a loop made of typedefs alone. The guard here covers loops that pass
        // through a qualifier or an array, which strip, starting afresh on each round, would not
        // see.
        if (!strip(at, STRIP_TYPEDEFS, t) || guard.stops_at(t)) return false;
        while (through_arrays && own_kind(t) == TK_ARRAY) {
            const std::uint64_t element = type_array_element(t);
            if (!strip(element, STRIP_TYPEDEFS, t) || guard.stops_at(t)) return false;
        }
        // Fetched anew, since strip and the array steps above may have made other records current.
        const Csingle_type* record = fetched(t);
        if (!record || record->kind != TK_QUALIFIED) return true;
        out |= record->qual_kind;
        const std::uint64_t next = record->inner_type;
        // A type that qualifies itself adds its bits once and ends the walk normally.
        if (next == t) return true;
        at = next;
    }
}

std::uint8_t OFSTypePkgImpl::type_qualifiers(std::uint64_t id, std::uint8_t through_arrays) {
    return at_boundary(log_source(), "type_qualifiers", std::uint8_t(0), budgeted([&]() -> std::uint8_t {
                           std::uint8_t mask = 0;
                           return qualifiers_of(id, through_arrays != 0, mask) ? mask : 0;
                       }));
}

std::uint64_t OFSTypePkgImpl::type_qualified(std::uint64_t id) {
    return at_boundary(log_source(), "type_qualified", std::uint64_t(0), budgeted([&]() -> std::uint64_t {
                           const Csingle_type* record = fetched(id);
                           if (!record) return 0;
                           const std::uint32_t kind = record->kind;
                           std::uint64_t r = record->inner_type;
                           if (kind != TK_QUALIFIED) {
                               type_internal_error("bad type:  ofs::TYPE::type_qualified()");
                               if (kind != TK_TYPEDEF) {
                                   type_internal_error("bad type:  ofs::TYPE::type_qualified()");
                                   return ~std::uint64_t(0);
                               }
                           }
                           // One strip reaches a type that is not qualified, or one that
                           // qualifies itself, where a repeated strip would not move.
                           if (own_kind(r) == TK_QUALIFIED && !strip(r, STRIP_TYPEDEFS | STRIP_QUALIFIERS, r)) return 0;
                           return r;
                       }));
}

// Ids below k_num_basic_ids are the basic types, and for them the id and the basic index are the
// same number.
bool OFSTypePkgImpl::is_basic_id(std::uint64_t id) { return id < k_num_basic_ids; }

// 0 is the answer for an index out of range and for the vector type while its width is unset. It
// is also the id of index 0, so the result alone does not tell failure from that type.
std::uint64_t OFSTypePkgImpl::basic_type_id(int basic_index) {
    if (!is_basic_index(basic_index)) return 0;
    if (basic_index == k_basic_vector && data_model[k_basic_vector].width == k_unset_bits) return 0;
    return static_cast<std::uint64_t>(basic_index);
}

// Ids that are not basic give 0, the same as index 0; ask is_basic_id first where the difference
// matters.
std::uint32_t OFSTypePkgImpl::basic_index_of_id(std::uint64_t id) {
    return id < k_num_basic_ids ? static_cast<std::uint32_t>(id) : 0;
}

std::uint64_t OFSTypePkgImpl::type_named_scalar_base(std::uint64_t id) {
    return at_boundary(log_source(), "type_named_scalar_base", std::uint64_t(0), budgeted([&]() -> std::uint64_t {
                           static const int k_base_of[7] = {2, 5, 7, 9, 11, 13, 14};
                           const std::uint32_t b = type_basic_index(id);
                           return b >= 20 && b <= 26 ? basic_type_id(k_base_of[b - 20]) : basic_type_id(0);
                       }));
}

bool OFSTypePkgImpl::is_named_scalar_cl_vector(std::uint64_t id) {
    return at_boundary(log_source(), "is_named_scalar_cl_vector", false, budgeted([&] {
                           const std::uint64_t element = type_cl_vector_element(id);
                           return element != 0 && own_kind(element) == TK_NAMED_SCALAR;
                       }));
}

// TK_ERROR covers a failed fetch as well as a cycle, which is why stripped_kind_in turns it away
// before it looks at the list.
std::uint32_t OFSTypePkgImpl::stripped_kind(std::uint64_t id) {
    if (!fetched(id)) return TK_ERROR;
    std::uint64_t s = id;
    if (!strip(id, STRIP_TYPEDEFS | STRIP_QUALIFIERS, s)) return TK_ERROR;
    return own_kind(s);
}

bool OFSTypePkgImpl::own_kind_is(std::uint64_t id, std::uint32_t kind) {
    return at_boundary(log_source(), "kind predicate", false,
                       budgeted([&] { return fetched(id) && own_kind(id) == kind; }));
}

bool OFSTypePkgImpl::stripped_kind_in(std::uint64_t id, std::initializer_list<std::uint32_t> kinds) {
    return at_boundary(log_source(), "kind predicate", false, budgeted([&] {
                           const std::uint32_t kind = stripped_kind(id);
                           return kind != TK_ERROR && std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
                       }));
}

bool OFSTypePkgImpl::integer_kind_is(std::uint64_t id, std::uint32_t integer_kind) {
    return at_boundary(log_source(), "integer predicate", false, budgeted([&] {
                           if (!fetched(id)) return false;
                           std::uint64_t s = id;
                           if (!strip(id, STRIP_TYPEDEFS | STRIP_QUALIFIERS, s)) return false;
                           const Csingle_type* record = fetched(s);
                           return record && record->kind == TK_INTEGER && record->integer_kind == integer_kind;
                       }));
}

bool OFSTypePkgImpl::float_kind_is(std::uint64_t id, std::uint32_t float_kind) {
    return at_boundary(log_source(), "float predicate", false, budgeted([&] {
                           if (!fetched(id)) return false;
                           std::uint64_t s = id;
                           if (!strip(id, STRIP_TYPEDEFS | STRIP_QUALIFIERS, s)) return false;
                           const Csingle_type* record = fetched(s);
                           return record && record->kind == TK_FLOAT && record->float_kind == float_kind;
                       }));
}

// Looks through arrays, so an array of const int counts as const.
bool OFSTypePkgImpl::qualifier_is(std::uint64_t id, std::uint8_t bit) { return (type_qualifiers(id, 1) & bit) != 0; }

bool OFSTypePkgImpl::is_void(std::uint64_t id) { return own_kind_is(id, TK_VOID); }
bool OFSTypePkgImpl::is_forward_reference(std::uint64_t id) { return own_kind_is(id, TK_FORWARD_REF); }
bool OFSTypePkgImpl::is_typedef(std::uint64_t id) { return own_kind_is(id, TK_TYPEDEF); }
bool OFSTypePkgImpl::is_qualified(std::uint64_t id) { return own_kind_is(id, TK_QUALIFIED); }
bool OFSTypePkgImpl::is_integer(std::uint64_t id) { return stripped_kind_in(id, {TK_INTEGER}); }
bool OFSTypePkgImpl::is_floating(std::uint64_t id) { return stripped_kind_in(id, {TK_FLOAT}); }
bool OFSTypePkgImpl::is_pointer(std::uint64_t id) { return stripped_kind_in(id, {TK_POINTER}); }
bool OFSTypePkgImpl::is_reference(std::uint64_t id) { return stripped_kind_in(id, {TK_REFERENCE}); }
bool OFSTypePkgImpl::is_array(std::uint64_t id) { return stripped_kind_in(id, {TK_ARRAY}); }
bool OFSTypePkgImpl::is_ptm(std::uint64_t id) { return stripped_kind_in(id, {TK_PTM}); }
bool OFSTypePkgImpl::is_function(std::uint64_t id) { return stripped_kind_in(id, {TK_FUNCTION}); }
bool OFSTypePkgImpl::is_enum(std::uint64_t id) { return stripped_kind_in(id, {TK_ENUM}); }
bool OFSTypePkgImpl::is_class(std::uint64_t id) { return stripped_kind_in(id, {TK_CLASS}); }
bool OFSTypePkgImpl::is_struct(std::uint64_t id) { return stripped_kind_in(id, {TK_STRUCT}); }
bool OFSTypePkgImpl::is_union(std::uint64_t id) { return stripped_kind_in(id, {TK_UNION}); }
bool OFSTypePkgImpl::is_vector(std::uint64_t id) { return stripped_kind_in(id, {TK_VECTOR}); }
bool OFSTypePkgImpl::is_named_scalar(std::uint64_t id) { return stripped_kind_in(id, {TK_NAMED_SCALAR}); }
bool OFSTypePkgImpl::is_cl_vector(std::uint64_t id) { return stripped_kind_in(id, {TK_CL_VECTOR}); }
bool OFSTypePkgImpl::is_class_like(std::uint64_t id) { return stripped_kind_in(id, {TK_CLASS, TK_STRUCT, TK_UNION}); }
bool OFSTypePkgImpl::is_tagged(std::uint64_t id) {
    return stripped_kind_in(id, {TK_ENUM, TK_CLASS, TK_STRUCT, TK_UNION});
}
bool OFSTypePkgImpl::is_bool(std::uint64_t id) { return integer_kind_is(id, IK_BOOL); }
bool OFSTypePkgImpl::is_char(std::uint64_t id) { return integer_kind_is(id, IK_CHAR); }
bool OFSTypePkgImpl::is_unsigned_char(std::uint64_t id) { return integer_kind_is(id, IK_UNSIGNED_CHAR); }
bool OFSTypePkgImpl::is_wchar_t(std::uint64_t id) { return integer_kind_is(id, IK_WCHAR_T); }
bool OFSTypePkgImpl::is_short(std::uint64_t id) { return integer_kind_is(id, IK_SHORT); }
bool OFSTypePkgImpl::is_unsigned_short(std::uint64_t id) { return integer_kind_is(id, IK_UNSIGNED_SHORT); }
bool OFSTypePkgImpl::is_int(std::uint64_t id) { return integer_kind_is(id, IK_INT); }
bool OFSTypePkgImpl::is_unsigned_int(std::uint64_t id) { return integer_kind_is(id, IK_UNSIGNED_INT); }
bool OFSTypePkgImpl::is_long(std::uint64_t id) { return integer_kind_is(id, IK_LONG); }
bool OFSTypePkgImpl::is_unsigned_long(std::uint64_t id) { return integer_kind_is(id, IK_UNSIGNED_LONG); }
bool OFSTypePkgImpl::is_long_long(std::uint64_t id) { return integer_kind_is(id, IK_LONG_LONG); }
bool OFSTypePkgImpl::is_unsigned_long_long(std::uint64_t id) { return integer_kind_is(id, IK_UNSIGNED_LONG_LONG); }
bool OFSTypePkgImpl::is_float(std::uint64_t id) { return float_kind_is(id, FK_FLOAT); }
bool OFSTypePkgImpl::is_double(std::uint64_t id) { return float_kind_is(id, FK_DOUBLE); }
bool OFSTypePkgImpl::is_long_double(std::uint64_t id) { return float_kind_is(id, FK_LONG_DOUBLE); }
bool OFSTypePkgImpl::is_const(std::uint64_t id) { return qualifier_is(id, QUAL_CONST); }
bool OFSTypePkgImpl::is_packed(std::uint64_t id) { return qualifier_is(id, QUAL_PACKED); }
bool OFSTypePkgImpl::is_volatile(std::uint64_t id) { return qualifier_is(id, QUAL_VOLATILE); }
bool OFSTypePkgImpl::is_ioport(std::uint64_t id) { return qualifier_is(id, QUAL_IOPORT); }
bool OFSTypePkgImpl::is_near(std::uint64_t id) { return qualifier_is(id, QUAL_NEAR); }
bool OFSTypePkgImpl::is_far(std::uint64_t id) { return qualifier_is(id, QUAL_FAR); }
bool OFSTypePkgImpl::is_restrict(std::uint64_t id) { return qualifier_is(id, QUAL_RESTRICT); }
bool OFSTypePkgImpl::is_onchip(std::uint64_t id) { return qualifier_is(id, QUAL_ONCHIP); }

// True for a function itself and for pointers to it at any depth the guard lets through. Nothing
// is stripped, so a typedef or a qualifier on the way ends the chain with false.
// build_template_instance_name uses it to choose arguments shown by their type name.
bool OFSTypePkgImpl::pointer_chain_to_function(std::uint64_t id) {
    Cwalk_guard guard(id);
    std::uint64_t at = id;
    for (;;) {
        const Csingle_type* record = fetched(at);
        if (!record) return false;
        if (record->kind != TK_POINTER) return record->kind == TK_FUNCTION;
        at = record->inner_type;
        if (guard.stops_at(at)) return false;
    }
}

// Logs and returns, so each caller has to supply its own fallback afterwards, as word_of does with
// an empty string.
void OFSTypePkgImpl::type_internal_error(const char* text) {
    OFS_LOG(log_context(), 0, "TP>> internal error: %s", text);
}

}  // namespace ofs
