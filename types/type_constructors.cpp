// The mk_ operations through which the reader builds types, and the
// alignment setter. Every constructor logs its line and saves a fresh record;
// one for an id that is cached already only makes that record current.
#include "types/type_pkg_impl.h"

#include "platform/log.h"
#include "types/type_host.h"

#include <string>

namespace ofs {

namespace {

// Log messages show the lower 32 bits of an id, so 0x100000005 appears as 0x5. The records keep
// the full id.
unsigned low32(std::uint64_t id) { return static_cast<unsigned>(id); }
// Gives the %s formats an empty text when there is no name.
const char* text_of(Cofs_string name) { return name ? name.c_str() : ""; }

// Sets just the id and the kind. Each constructor fills in the fields its kind needs and leaves
// the rest at their defaults.
std::unique_ptr<Csingle_type> fresh_record(std::uint64_t id, std::uint32_t kind) {
    std::unique_ptr<Csingle_type> record(new Csingle_type());
    record->type_id = id;
    record->kind = kind;
    return record;
}

// Short element names of cl_vector types, by integer kind and by float kind.
const char* const k_integer_short_names[] = {"bool", "schar", "uchar", "wchar_t",  "short",     "ushort", "int",
                                             "uint", "long",  "ulong", "longlong", "ulonglong", "error"};
// mk_cl_vector indexes these tables with kinds up to and including IK_NONE and FK_NONE, so each
// needs an entry for every such kind, in the order of the kind values.
const char* const k_float_short_names[] = {"float", "double", "ldouble", "error"};

}  // namespace

// More than a test: a hit also makes the record current and most recently used. After an early
// return, set_alignment therefore acts on the cached record.
bool OFSTypePkgImpl::found_cached(std::uint64_t id) { return type_cache->find_cached(id) != nullptr; }

void OFSTypePkgImpl::build_and_save(std::unique_ptr<Csingle_type> record) {
    type_cache->save_record(std::move(record));
}

// A pointer or a reference: its message, a target that is the type itself
// replaced by int, and the pointer rules for a size or alignment of 0 (the
// target is the replaced one, so the rules never ask for the type built).
std::unique_ptr<Csingle_type> OFSTypePkgImpl::pointer_like(std::uint32_t kind, std::uint64_t id, std::uint64_t target,
                                                           std::uint32_t size, std::uint32_t alignment) {
    const bool pointer = kind == TK_POINTER;
    if (pointer)
        OFS_LOG(log_context(), 0, "mk_ptr: type 0x%x points to 0x%x", low32(id), low32(target));
    else
        OFS_LOG(log_context(), 0, "mk_ref: type 0x%x refers to 0x%x", low32(id), low32(target));
    // The first message has already logged the target as it was given. From here on the
    // replacement is used, both in the record and in the size rules.
    if (id == target) {
        target = basic_type_id(k_basic_int);
        if (pointer)
            OFS_LOG(log_context(), 0, "Internal error: mk_ptr: type 0x%x refers to itself.", low32(id));
        else
            OFS_LOG(log_context(), 0, "Internal error: mk_ref: type 0x%x refers to itself.", low32(id));
    }
    std::unique_ptr<Csingle_type> record = fresh_record(id, kind);
    record->inner_type = target;
    record->size = size == 0 ? get_pointer_size(target) : size;
    record->alignment = alignment == 0 ? get_pointer_alignment(target) : alignment;
    return record;
}

void OFSTypePkgImpl::mk_ptr(std::uint64_t id, std::uint64_t pointee, std::uint32_t size, std::uint32_t alignment,
                            std::uint8_t replace) {
    at_boundary(log_source(), "mk_ptr", budgeted([&] {
                    if (!replace && found_cached(id)) return;
                    std::unique_ptr<Csingle_type> record = pointer_like(TK_POINTER, id, pointee, size, alignment);
                    // The size rules may have fetched: look the id up only now.
                    if (replace) {
                        if (Csingle_type* existing = type_cache->find_cached(id)) {
                            *existing = std::move(*record);
                            forget_strips();
                            return;
                        }
                    }
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_ref(std::uint64_t id, std::uint64_t referenced, std::uint32_t size, std::uint32_t alignment) {
    at_boundary(log_source(), "mk_ref", budgeted([&] {
                    if (found_cached(id)) return;
                    build_and_save(pointer_like(TK_REFERENCE, id, referenced, size, alignment));
                }));
}

void OFSTypePkgImpl::mk_ptm(std::uint64_t id, std::uint64_t member_type, std::uint64_t class_type, std::uint32_t size,
                            std::uint32_t alignment) {
    at_boundary(log_source(), "mk_ptm", budgeted([&] {
                    if (found_cached(id)) return;
                    OFS_LOG(log_context(), 0, "mk_ptm: type 0x%x", low32(id));
                    if (size == 0) size = get_pointer_size(member_type);
                    if (alignment == 0) alignment = get_pointer_alignment(member_type);
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_PTM);
                    record->ptm_member = member_type;
                    record->ptm_class = class_type;
                    record->size = size;
                    record->alignment = alignment;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_array(std::uint64_t id, int count, std::uint64_t element, std::uint32_t size,
                              std::uint32_t alignment) {
    at_boundary(
        log_source(), "mk_array", budgeted([&] {
            if (found_cached(id)) return;
            const bool negative = count < 0;
            const std::uint32_t elements = negative ? 0u : static_cast<std::uint32_t>(count);
            if (size == 0) size = type_size(element) * elements;
            if (alignment == 0) alignment = type_alignment(element);
            if (negative)
                OFS_LOG(log_context(), 0, "Warning: type 0x%x is an array of negative number of elements?", low32(id));
            if (element == 0) {
                // A later fetch of the id answers with the record built here.
                mk_basic_type_by_index(k_basic_voidptr);
                OFS_LOG(log_context(), 0, "Warning: type 0x%x is an array with an illegal base type.", low32(id));
                return;
            }
            OFS_LOG(log_context(), 0, "mk_array: type 0x%x", low32(id));
            std::unique_ptr<Csingle_type> record = fresh_record(id, TK_ARRAY);
            record->element_count = elements;
            record->inner_type = element;
            record->size = size;
            record->alignment = alignment;
            build_and_save(std::move(record));
        }));
}

// Notes the name without building a record, so the cache and the current record stay as they are.
// Each call appends, even for an id that is already listed.
void OFSTypePkgImpl::index_only(std::uint64_t id, std::uint32_t kind, Cofs_string name, bool incomplete) {
    named_types.push_back(Named_type{id, kind, name});
    if (incomplete) incomplete_types.push_back(id);
}

void OFSTypePkgImpl::mk_enum(std::uint64_t id, Cofs_string name, std::uint64_t underlying,
                             std::uint8_t index_only_flag) {
    at_boundary(log_source(), "mk_enum", budgeted([&] {
                    if (index_only_flag) {
                        index_only(id, TK_ENUM, name, underlying == 0);
                        return;
                    }
                    if (found_cached(id)) return;
                    const std::uint32_t size = type_size(underlying);
                    OFS_LOG(log_context(), 0, "mk_enum: type 0x%x, name: %s ", low32(id), text_of(name));
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_ENUM);
                    record->size = size;
                    record->inner_type = underlying;
                    record->name = name;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_func(std::uint64_t id, std::uint64_t return_type) {
    at_boundary(log_source(), "mk_func", budgeted([&] {
                    if (Csingle_type* existing = type_cache->find_cached(id)) {
                        existing->param_types.reset();
                        return;
                    }
                    OFS_LOG(log_context(), 0, "mk_func: type 0x%x, return type 0x%x", low32(id), low32(return_type));
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_FUNCTION);
                    record->return_type = return_type;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_tagged(std::uint32_t kind, const char* what, std::uint64_t id, Cofs_string name, int size,
                               std::uint8_t index_only_flag) {
    at_boundary(log_source(), what, budgeted([&] {
                    if (index_only_flag) {
                        index_only(id, kind, name, size == 0);
                        return;
                    }
                    if (found_cached(id)) return;
                    OFS_LOG(log_context(), 0, "%s: type 0x%x, name: %s", what, low32(id), text_of(name));
                    std::unique_ptr<Csingle_type> record = fresh_record(id, kind);
                    record->size = static_cast<std::uint32_t>(size);
                    record->name = name;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_struct(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only_flag) {
    mk_tagged(TK_STRUCT, "mk_struct", id, name, size, index_only_flag);
}
void OFSTypePkgImpl::mk_union(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only_flag) {
    mk_tagged(TK_UNION, "mk_union", id, name, size, index_only_flag);
}
void OFSTypePkgImpl::mk_class(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only_flag) {
    mk_tagged(TK_CLASS, "mk_class", id, name, size, index_only_flag);
}

void OFSTypePkgImpl::mk_typedef(std::uint64_t id, std::uint64_t named, Cofs_string name, std::uint8_t index_only_flag) {
    at_boundary(log_source(), "mk_typedef", budgeted([&] {
                    if (index_only_flag) {
                        index_only(id, TK_TYPEDEF, name, false);
                        return;
                    }
                    if (found_cached(id)) return;
                    OFS_LOG(log_context(), 0, "mk_typedef: type 0x%x, type named: 0x%x, name: %s", low32(id),
                            low32(named), text_of(name));
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_TYPEDEF);
                    record->inner_type = named;
                    record->typedef_name = name;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_qual(std::uint64_t id, std::uint8_t qual_kind, std::uint64_t qualified) {
    at_boundary(log_source(), "mk_qual", budgeted([&] {
                    if (found_cached(id)) return;
                    OFS_LOG(log_context(), 0, "mk_qual: type 0x%x, qual kind: %u, type qualified: 0x%x", low32(id),
                            static_cast<unsigned>(qual_kind), low32(qualified));
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_QUALIFIED);
                    record->inner_type = qualified;
                    record->qual_kind = qual_kind;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_basic_type_by_index(std::uint64_t id) {
    // Row 27 has no id: like the vector type without a width, it gives the
    // error type. Anything beyond the table builds nothing.
    if (id > k_num_basic_ids) return;
    const int index = static_cast<int>(id);
    const std::uint64_t type_id = basic_type_id(index);
    // An id of 0 is right for row 0 alone. For another row it means that the row has no id, and
    // row 0 is built in its place.
    if (type_id == 0 && index != 0)
        mk_basic_type(0, 0, Cofs_string());
    else
        mk_basic_type(index, type_id, Cofs_string());
}

void OFSTypePkgImpl::mk_basic_type(int basic_index, std::uint64_t id, Cofs_string name) {
    at_boundary(log_source(), "mk_basic_type", budgeted([&] {
                    if (basic_index < 0 || basic_index >= k_num_basic_rows || basic_types.size() != k_num_basic_rows)
                        return;
                    if (found_cached(id)) return;
                    OFS_LOG(log_context(), 0, "mk_basic_type: basicType 0x%x", low32(id));
                    const Basic_type& row = basic_types[static_cast<std::size_t>(basic_index)];
                    std::unique_ptr<Csingle_type> record = fresh_record(id, row.kind);
                    record->integer_kind = row.integer_kind;
                    record->float_kind = row.float_kind;
                    record->name = name ? name : row.name;
                    record->basic_index = static_cast<std::uint32_t>(basic_index);
                    record->size = basic_index == 0 ? 0 : get_basic_size(basic_index);
                    record->alignment = basic_index == 0 ? 0 : get_basic_alignment(basic_index);
                    if (basic_index == k_basic_voidptr) record->inner_type = 16;
                    if (row.kind == TK_NAMED_SCALAR) named_scalar_names[record->name] = id;
                    build_and_save(std::move(record));
                }));
}

void OFSTypePkgImpl::mk_cl_vector(std::uint64_t id, std::uint64_t element, std::uint32_t count) {
    at_boundary(log_source(), "mk_cl_vector", budgeted([&] {
                    if (found_cached(id)) return;
                    std::string text;
                    if (is_named_scalar(element)) {
                        text = text_of(type_name(element));
                    } else {
                        const std::uint32_t b = type_basic_index(element);
                        if (b == 0) return;
                        element = b;
                        const Csingle_type* basic = fetched(element);
                        if (!basic) return;
                        if (basic->kind == TK_INTEGER && basic->integer_kind <= IK_NONE)
                            text = k_integer_short_names[basic->integer_kind];
                        else if (basic->kind == TK_FLOAT && basic->float_kind <= FK_NONE)
                            text = k_float_short_names[basic->float_kind];
                        else
                            return;
                    }
                    text += std::to_string(static_cast<std::int32_t>(count));
                    Cofs_string_pool* strings = pool();
                    const Cofs_string name = strings ? strings->intern(text.c_str()) : Cofs_string();
                    OFS_LOG(log_context(), 0, "mk_cl_vector: type 0x%x", low32(id));
                    const std::uint32_t element_size = type_size(element);
                    const std::uint32_t element_alignment = type_alignment(element);
                    std::unique_ptr<Csingle_type> record = fresh_record(id, TK_CL_VECTOR);
                    record->name = name;
                    record->element_count = count;
                    record->inner_type = element;
                    record->size = element_size * count;
                    record->alignment = element_alignment;
                    if (found_cached(id)) return;
                    build_and_save(std::move(record));
                    cl_vector_names[name] = id;
                }));
}

// Takes no id and changes whichever record is current, so it has to follow directly after the mk_
// call it belongs to. Without a current record it does nothing.
void OFSTypePkgImpl::set_alignment(std::uint32_t alignment) {
    if (Csingle_type* record = type_cache->current_record()) record->alignment = alignment;
}

}  // namespace ofs
