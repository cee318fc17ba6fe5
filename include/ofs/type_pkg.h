#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>
#include <string>

namespace ofs {

// Kinds of type records.
enum ofs_type_kind : std::uint32_t {
    // Zero is the error kind, so a zero-filled kind reads as an error and not as a real type.
    TK_ERROR = 0,
    TK_VOID = 1,
    TK_INTEGER = 2,
    TK_FLOAT = 3,
    TK_POINTER = 4,
    TK_REFERENCE = 5,
    TK_QUALIFIED = 6,
    TK_TYPEDEF = 7,
    TK_ARRAY = 8,
    TK_PTM = 9,
    TK_FUNCTION = 10,
    TK_ENUM = 11,
    TK_CLASS = 12,
    TK_STRUCT = 13,
    TK_UNION = 14,
    TK_FORWARD_REF = 15,
    TK_VECTOR = 16,
    TK_NAMED_SCALAR = 17,
    TK_CL_VECTOR = 18,
};

// IK_NONE sits one past the real kinds, which are 0 to 11. From IK_SHORT on, a signed kind is even
// and its unsigned partner is the next number: IK_INT is 6 and IK_UNSIGNED_INT is 7.
enum ofs_integer_kind : std::uint32_t {
    IK_BOOL = 0,
    IK_CHAR = 1,
    IK_UNSIGNED_CHAR = 2,
    IK_WCHAR_T = 3,
    IK_SHORT = 4,
    IK_UNSIGNED_SHORT = 5,
    IK_INT = 6,
    IK_UNSIGNED_INT = 7,
    IK_LONG = 8,
    IK_UNSIGNED_LONG = 9,
    IK_LONG_LONG = 10,
    IK_UNSIGNED_LONG_LONG = 11,
    IK_NONE = 12,
};

// Here zero is a real kind, FK_FLOAT; the absence of a kind must be written explicitly as FK_NONE.
enum ofs_float_kind : std::uint32_t {
    FK_FLOAT = 0,
    FK_DOUBLE = 1,
    FK_LONG_DOUBLE = 2,
    FK_NONE = 3,
};

// Bits of a qualified type's mask; one type may carry several.
enum ofs_qualifier_bits : std::uint8_t {
    // Each value is a single bit, so masks are joined with | and tested with &. Const volatile is
    // 1 | 2 = 3, which equals neither QUAL_CONST nor QUAL_VOLATILE when compared with ==.
    QUAL_CONST = 1,
    QUAL_VOLATILE = 2,
    QUAL_IOPORT = 4,
    QUAL_NEAR = 8,
    QUAL_FAR = 16,
    QUAL_RESTRICT = 32,
    QUAL_ONCHIP = 64,
    // This takes the last bit of the 8-bit mask. A further qualifier would need a wider type here
    // and in every operation that passes the mask as std::uint8_t.
    QUAL_PACKED = 128,
};

// The type package of a file: types named by 64-bit ids, built on demand by
// the reader plug-in through the mk_ operations and asked about by the host.
// Ids 0 to 26 are the basic types. Sizes and alignments are in bits;
// 0xFFFFFFFF means unset.
//
// The globals own the package and delete it through the destructor. Plug-ins
// and hosts built apart call these operations by slot, so the order below is
// fixed. Where the contract leaves a signature open, the plain form chosen is:
//  - names are Cofs_string handles returned by value;
//  - type_print_parts fills std::string prefix and suffix;
//  - index arguments of the global-type and typedef lists are int;
//  - the basic-index arguments are int (0 to 26; anything else gets 0 or
//    0xFFFFFFFF and changes nothing).
//
// The types come from the reader plug-in, which may describe graphs no
// program has. Every operation ends soon, on a thread with a small stack
// too (256 KiB holds a print with room to spare):
//  - walks along typedefs, qualifiers, pointers and nested arrays find a
//    cycle when they meet a type again; an acyclic chain of any length
//    gives its real answer (a cycle gives the neutral one);
//  - one operation of the host (and everything it reaches, the reader's
//    loads and callbacks included) has a budget of reader asks (2^18),
//    part calls of print (2^17) and printed text (32 MiB) that no real
//    type comes near; once it is spent, types that are not cached yet
//    cannot be had and printing stops, so the operation gives its neutral
//    or a truncated answer;
//  - an id that the reader answers with another type's record keeps that
//    answer while the record is cached, and the end of a typedef or
//    qualifier chain longer than 64 types is remembered, so neither is
//    worked out again (a chain too long for one budget is given up and
//    answers as a type that cannot be followed).
class OFS_API TYPE_PKG {
public:
    TYPE_PKG();
    TYPE_PKG(const TYPE_PKG&);
    TYPE_PKG& operator=(const TYPE_PKG&);
    // Virtual because the owner deletes through this base; otherwise the derived package's own
    // destructor would not run. It is also the first virtual declaration, so moving it shifts the
    // slots of the operations below.
    virtual ~TYPE_PKG();
    virtual std::uint32_t get_version() = 0;

    virtual std::uint32_t get_num_global_types() = 0;
    // The index is a signed int although the count is unsigned, so a loop should convert one of
    // them rather than mix the two in a comparison.
    virtual std::uint64_t get_global_type(int i) = 0;

    virtual std::uint32_t type_kind(std::uint64_t id) = 0;
    // A 4-byte type has size 32 here. Test for 0xFFFFFFFF before converting to bytes: divided by
    // 8, the unset value turns into 536870911, which looks like a real size.
    virtual std::uint32_t type_size(std::uint64_t id) = 0;
    virtual std::uint32_t type_alignment(std::uint64_t id) = 0;
    // The handle may be null, and c_str() then gives a null pointer, so test the handle before
    // passing its text to a string function.
    virtual Cofs_string type_name(std::uint64_t id) = 0;
    virtual std::uint32_t type_integer_kind(std::uint64_t id) = 0;
    virtual std::uint32_t type_float_kind(std::uint64_t id) = 0;
    virtual std::uint64_t type_pointed_to(std::uint64_t id) = 0;
    virtual std::uint64_t type_referenced(std::uint64_t id) = 0;
    virtual std::uint64_t type_ptm_class(std::uint64_t id) = 0;
    virtual std::uint64_t type_ptm_member(std::uint64_t id) = 0;
    virtual std::uint64_t type_named(std::uint64_t id) = 0;
    virtual Cofs_string type_typedef_name(std::uint64_t id) = 0;
    virtual std::uint8_t type_qualifiers(std::uint64_t id, std::uint8_t through_arrays) = 0;
    virtual std::uint64_t type_qualified(std::uint64_t id) = 0;
    virtual std::uint8_t type_qual_kind(std::uint64_t id) = 0;
    virtual std::uint64_t type_qualified_once(std::uint64_t id) = 0;
    virtual std::uint64_t type_array_element(std::uint64_t id) = 0;
    // The answer is unsigned while mk_array takes a signed count; a count of -1 converted to this
    // type reads as 4294967295.
    virtual std::uint32_t get_num_array_elements(std::uint64_t id) = 0;
    virtual std::uint64_t type_cl_vector_element(std::uint64_t id) = 0;
    virtual bool is_named_scalar_cl_vector(std::uint64_t id) = 0;
    virtual std::uint32_t get_num_cl_vector_elements(std::uint64_t id) = 0;
    virtual std::uint64_t type_returned(std::uint64_t id) = 0;

    // Member queries: the reader answers through the matching setter; the
    // outputs are written only when the query answers true.
    virtual bool type_function_parameter(std::uint64_t id, std::uint64_t* type, std::uint8_t* flag,
                                         std::uint32_t index) = 0;
    virtual std::uint8_t type_flag_a(std::uint64_t id) = 0;
    virtual std::uint8_t type_flag_b(std::uint64_t id) = 0;
    virtual bool type_enumerator(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint32_t* value) = 0;
    virtual std::uint64_t type_enum_underlying(std::uint64_t id) = 0;
    virtual bool type_member_a(std::uint64_t id, std::uint64_t index, std::uint64_t* type, std::uint32_t* a,
                               std::uint32_t* b, std::uint8_t* c) = 0;
    virtual bool type_data_member(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type,
                                  std::uint32_t* offset, std::uint32_t* value_a, std::uint8_t* is_bitfield,
                                  std::uint32_t* value_b, std::uint32_t* bit_size, std::uint8_t* flag_a,
                                  std::uint32_t* value_c) = 0;
    virtual bool type_member_b(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type,
                               std::uint32_t* a, std::uint32_t* b, std::uint8_t* c1, std::uint8_t* c2, std::uint8_t* c3,
                               std::uint8_t* c4) = 0;

    virtual bool is_void(std::uint64_t id) = 0;
    virtual bool is_forward_reference(std::uint64_t id) = 0;
    virtual bool is_integer(std::uint64_t id) = 0;
    virtual bool is_floating(std::uint64_t id) = 0;
    virtual bool is_pointer(std::uint64_t id) = 0;
    virtual bool is_reference(std::uint64_t id) = 0;
    virtual bool is_typedef(std::uint64_t id) = 0;
    virtual bool is_array(std::uint64_t id) = 0;
    virtual bool is_ptm(std::uint64_t id) = 0;
    virtual bool is_function(std::uint64_t id) = 0;
    virtual bool is_enum(std::uint64_t id) = 0;
    virtual bool is_class(std::uint64_t id) = 0;
    virtual bool is_struct(std::uint64_t id) = 0;
    virtual bool is_union(std::uint64_t id) = 0;
    virtual bool is_qualified(std::uint64_t id) = 0;
    // From here to is_unsigned_long_long the tests follow the order of ofs_integer_kind, 0 to 11.
    virtual bool is_bool(std::uint64_t id) = 0;
    virtual bool is_char(std::uint64_t id) = 0;
    virtual bool is_unsigned_char(std::uint64_t id) = 0;
    virtual bool is_wchar_t(std::uint64_t id) = 0;
    virtual bool is_short(std::uint64_t id) = 0;
    virtual bool is_unsigned_short(std::uint64_t id) = 0;
    virtual bool is_int(std::uint64_t id) = 0;
    virtual bool is_unsigned_int(std::uint64_t id) = 0;
    virtual bool is_long(std::uint64_t id) = 0;
    virtual bool is_unsigned_long(std::uint64_t id) = 0;
    virtual bool is_long_long(std::uint64_t id) = 0;
    virtual bool is_unsigned_long_long(std::uint64_t id) = 0;
    virtual bool is_float(std::uint64_t id) = 0;
    virtual bool is_double(std::uint64_t id) = 0;
    virtual bool is_long_double(std::uint64_t id) = 0;
    // The qualifier tests do not follow the order of the bits: is_packed stands second although
    // QUAL_PACKED is the highest bit. The slots are fixed, so do not sort them.
    virtual bool is_const(std::uint64_t id) = 0;
    virtual bool is_packed(std::uint64_t id) = 0;
    virtual bool is_volatile(std::uint64_t id) = 0;
    virtual bool is_ioport(std::uint64_t id) = 0;
    virtual bool is_near(std::uint64_t id) = 0;
    virtual bool is_far(std::uint64_t id) = 0;
    virtual bool is_restrict(std::uint64_t id) = 0;
    virtual bool is_onchip(std::uint64_t id) = 0;
    virtual bool is_class_like(std::uint64_t id) = 0;
    virtual bool is_tagged(std::uint64_t id) = 0;
    // Not the same as is_cl_vector: the two have kinds of their own, TK_VECTOR and TK_CL_VECTOR.
    virtual bool is_vector(std::uint64_t id) = 0;
    virtual bool is_basic_id(std::uint64_t id) = 0;
    virtual std::uint32_t type_basic_index(std::uint64_t id) = 0;
    virtual bool is_named_scalar(std::uint64_t id) = 0;
    virtual bool is_cl_vector(std::uint64_t id) = 0;
    virtual std::uint64_t strip_typedefs(std::uint64_t id) = 0;
    virtual std::uint64_t strip_qualifiers(std::uint64_t id) = 0;
    // Typedefs and qualifiers can nest in turn. With A a typedef of const B, and B a typedef of
    // int, removing typedefs once and then qualifiers once would stop at B; reaching int needs
    // both removed together.
    virtual std::uint64_t strip_typedefs_and_qualifiers(std::uint64_t id) = 0;

    // The text stays valid until the next print on the same thread; each
    // thread keeps only the text of its latest print. Part calls nest at
    // most 21 deep in one print, nested prints (a pointer to member's
    // class, a member's or a parameter's type) included; a deeper call logs
    // "Internal error: type_print_parts went into infinite recursion." once
    // and leaves its part empty. An expanded member list (enumerators, data
    // members, parameters) takes no further member once its own text has
    // reached 4 MiB (2^22 characters), and the whole text is cut at 8 MiB.
    virtual const char* print(std::uint64_t id, std::uint8_t expand) = 0;
    // A call of the host's counts its nesting afresh, as print does.
    virtual void type_print_parts(std::uint64_t id, std::string* prefix, std::string* suffix, std::uint8_t expand) = 0;

    // Called by the reader while it answers a member query.
    virtual void set_enumerator(Cofs_string name, std::uint32_t value) = 0;
    virtual void set_member_a(std::uint64_t type, std::uint32_t a, std::uint32_t b, std::uint8_t c) = 0;
    virtual void set_data_member(Cofs_string name, std::uint64_t type, std::uint32_t value_a, std::uint32_t offset,
                                 std::uint8_t is_bitfield, std::uint32_t value_b, std::uint32_t bit_size,
                                 std::uint8_t flag_a, std::uint32_t value_c) = 0;
    virtual void set_member_b(Cofs_string name, std::uint64_t type, std::uint32_t a, std::uint32_t b, std::uint8_t c1,
                              std::uint8_t c2, std::uint8_t c3, std::uint8_t c4) = 0;
    virtual void set_function_parameter(std::uint64_t type, std::uint8_t flag) = 0;
    // Called by the reader after the type's constructor.
    virtual void add_template_type_arg(std::uint64_t id, std::uint64_t type) = 0;
    virtual void add_template_type_name_arg(std::uint64_t id, Cofs_string name) = 0;
    virtual void add_template_typed_value_arg(std::uint64_t id, std::uint64_t type, std::uint32_t value) = 0;
    virtual void add_template_value_arg(std::uint64_t id, std::uint32_t value) = 0;
    virtual void add_function_parameter(std::uint64_t id, std::uint64_t parameter_type) = 0;
    // The alignment of the type built or found last.
    virtual void set_alignment(std::uint32_t alignment) = 0;

    virtual void mk_ptr(std::uint64_t id, std::uint64_t pointee, std::uint32_t size, std::uint32_t alignment,
                        std::uint8_t replace) = 0;
    virtual void mk_ref(std::uint64_t id, std::uint64_t referenced, std::uint32_t size, std::uint32_t alignment) = 0;
    virtual void mk_ptm(std::uint64_t id, std::uint64_t member_type, std::uint64_t class_type, std::uint32_t size,
                        std::uint32_t alignment) = 0;
    virtual void mk_array(std::uint64_t id, int count, std::uint64_t element, std::uint32_t size,
                          std::uint32_t alignment) = 0;
    virtual void mk_enum(std::uint64_t id, Cofs_string name, std::uint64_t underlying, std::uint8_t index_only) = 0;
    virtual void mk_func(std::uint64_t id, std::uint64_t return_type) = 0;
    virtual void mk_struct(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) = 0;
    virtual void mk_union(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) = 0;
    virtual void mk_class(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) = 0;
    virtual void mk_typedef(std::uint64_t id, std::uint64_t type_named, Cofs_string name, std::uint8_t index_only) = 0;
    virtual void mk_qual(std::uint64_t id, std::uint8_t qual_kind, std::uint64_t type_qualified) = 0;
    virtual void mk_basic_type_by_index(std::uint64_t id) = 0;
    virtual void mk_basic_type(int basic_index, std::uint64_t id, Cofs_string name) = 0;
    virtual void mk_cl_vector(std::uint64_t id, std::uint64_t element, std::uint32_t count) = 0;
    virtual std::uint32_t get_num_typedefs() = 0;
    virtual std::uint64_t get_typedef(int i) = 0;
    virtual Cofs_string get_global_type_name(int i) = 0;
    virtual Cofs_string get_typedef_name(int i) = 0;
    virtual void mark_name_from_type(std::uint64_t id) = 0;
    virtual void finalize_type_index() = 0;

    // The target data model.
    virtual std::uint32_t get_basic_width(int basic_index) = 0;
    virtual std::uint32_t get_basic_size(int basic_index) = 0;
    virtual std::uint32_t get_basic_alignment(int basic_index) = 0;
    virtual std::uint32_t get_basic_field2(int basic_index) = 0;
    virtual void set_basic_width(int basic_index, std::uint32_t value) = 0;
    virtual void set_basic_size(int basic_index, std::uint32_t value) = 0;
    virtual void set_basic_alignment(int basic_index, std::uint32_t value) = 0;
    virtual void set_basic_field2(int basic_index, std::uint32_t value) = 0;
    virtual Debugger::Address get_target_code() = 0;
    virtual std::uint32_t get_function_pointer_size() = 0;
    // Takes the id of the type pointed to, not that of the pointer.
    virtual std::uint32_t get_pointer_size(std::uint64_t pointee) = 0;
    virtual std::uint32_t get_basic18_size() = 0;
    virtual std::uint32_t get_pointer_alignment(std::uint64_t pointee) = 0;
    virtual std::uint32_t get_basic18_alignment() = 0;
    virtual void set_data_model(int target_magic) = 0;
    virtual Debugger::Address shift_address_up_a(Debugger::Address address) = 0;
    virtual std::uint64_t shift_value_up_a(std::uint64_t value) = 0;
    virtual Debugger::Address shift_address_down_a(Debugger::Address address) = 0;
    virtual std::uint64_t shift_value_down_a(std::uint64_t value) = 0;
    virtual Debugger::Address shift_address_up_b(Debugger::Address address) = 0;
    // The b forms for plain values are 32 bits wide, the a forms 64. A wider argument loses its
    // upper half on the way in: 0x100000008 arrives as 8.
    virtual std::uint32_t shift_value_up_b(std::uint32_t value) = 0;
    virtual Debugger::Address shift_address_down_b(Debugger::Address address) = 0;
    virtual std::uint32_t shift_value_down_b(std::uint32_t value) = 0;

    // Check the index before the call instead of testing the answer for 0, since 0 is itself the
    // id of a basic type.
    virtual std::uint64_t basic_type_id(int basic_index) = 0;
    virtual std::uint32_t basic_index_of_id(std::uint64_t id) = 0;
    virtual bool is_incomplete_type(std::uint64_t id) = 0;
    // The id is passed by value, so the caller must go on with the returned id; its own stays as
    // it was.
    virtual std::uint64_t find_complete_type(std::uint64_t id) = 0;
    // Takes plain text, so the caller needs no handle from the file's pool, where handles compare
    // by identity and not by content.
    virtual std::uint64_t find_cl_vector_type(const char* name) = 0;
    virtual std::uint64_t find_named_scalar_type(const char* name) = 0;
    virtual std::uint64_t type_named_scalar_base(std::uint64_t id) = 0;
};

}  // namespace ofs
