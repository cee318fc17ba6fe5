// Plug-ins and hosts built apart call the type package by slot: any change
// of order must fail here.
#include "support/vtable_slot.h"

#include <ofs/type_pkg.h>

#include <gtest/gtest.h>

namespace {

// The destructor takes slots 0 and 1, so get_version is slot 2.
#define SLOT(op, slot) OFS_SLOT(ofs::TYPE_PKG, op, slot)

// The table runs from slot 2 to slot 145 without a gap. An operation inserted in the middle of
// ofs::TYPE_PKG moves the later ones up by one, and their rows fail with it. The compiler would
// not object to such a change: type_kind and type_size, slots 5 and 6, both take an id and answer
// a number, so after a swap a plug-in built against the old order would read a size where it asked
// for a kind.
TEST(TypePackageOrder, EveryOperationKeepsItsSlot) {
    // The slot numbers are written out by hand and not counted from a row's place in the table.
    // Moving a row within the table therefore changes nothing, while moving the operation in the
    // interface does. Getters and setters of one property sit in separate runs, for example
    // get_basic_width at 116 and set_basic_width at 120, so a new property cannot be slipped in
    // beside its relatives without shifting what follows.
    const ofs_test::SlotRow rows[] = {
        SLOT(get_version, 2), SLOT(get_num_global_types, 3), SLOT(get_global_type, 4), SLOT(type_kind, 5),
        SLOT(type_size, 6), SLOT(type_alignment, 7), SLOT(type_name, 8), SLOT(type_integer_kind, 9),
        SLOT(type_float_kind, 10), SLOT(type_pointed_to, 11), SLOT(type_referenced, 12), SLOT(type_ptm_class, 13),
        SLOT(type_ptm_member, 14), SLOT(type_named, 15), SLOT(type_typedef_name, 16), SLOT(type_qualifiers, 17),
        SLOT(type_qualified, 18), SLOT(type_qual_kind, 19), SLOT(type_qualified_once, 20),
        SLOT(type_array_element, 21), SLOT(get_num_array_elements, 22), SLOT(type_cl_vector_element, 23),
        SLOT(is_named_scalar_cl_vector, 24), SLOT(get_num_cl_vector_elements, 25), SLOT(type_returned, 26),
        SLOT(type_function_parameter, 27), SLOT(type_flag_a, 28), SLOT(type_flag_b, 29), SLOT(type_enumerator, 30),
        SLOT(type_enum_underlying, 31), SLOT(type_member_a, 32), SLOT(type_data_member, 33),
        SLOT(type_member_b, 34), SLOT(is_void, 35), SLOT(is_forward_reference, 36), SLOT(is_integer, 37),
        SLOT(is_floating, 38), SLOT(is_pointer, 39), SLOT(is_reference, 40), SLOT(is_typedef, 41),
        SLOT(is_array, 42), SLOT(is_ptm, 43), SLOT(is_function, 44), SLOT(is_enum, 45), SLOT(is_class, 46),
        SLOT(is_struct, 47), SLOT(is_union, 48), SLOT(is_qualified, 49), SLOT(is_bool, 50), SLOT(is_char, 51),
        SLOT(is_unsigned_char, 52), SLOT(is_wchar_t, 53), SLOT(is_short, 54), SLOT(is_unsigned_short, 55),
        SLOT(is_int, 56), SLOT(is_unsigned_int, 57), SLOT(is_long, 58), SLOT(is_unsigned_long, 59),
        SLOT(is_long_long, 60), SLOT(is_unsigned_long_long, 61), SLOT(is_float, 62), SLOT(is_double, 63),
        SLOT(is_long_double, 64), SLOT(is_const, 65), SLOT(is_packed, 66), SLOT(is_volatile, 67),
        SLOT(is_ioport, 68), SLOT(is_near, 69), SLOT(is_far, 70), SLOT(is_restrict, 71), SLOT(is_onchip, 72),
        SLOT(is_class_like, 73), SLOT(is_tagged, 74), SLOT(is_vector, 75), SLOT(is_basic_id, 76),
        SLOT(type_basic_index, 77), SLOT(is_named_scalar, 78), SLOT(is_cl_vector, 79), SLOT(strip_typedefs, 80),
        SLOT(strip_qualifiers, 81), SLOT(strip_typedefs_and_qualifiers, 82), SLOT(print, 83),
        SLOT(type_print_parts, 84), SLOT(set_enumerator, 85), SLOT(set_member_a, 86), SLOT(set_data_member, 87),
        SLOT(set_member_b, 88), SLOT(set_function_parameter, 89), SLOT(add_template_type_arg, 90),
        SLOT(add_template_type_name_arg, 91), SLOT(add_template_typed_value_arg, 92),
        SLOT(add_template_value_arg, 93), SLOT(add_function_parameter, 94), SLOT(set_alignment, 95),
        SLOT(mk_ptr, 96), SLOT(mk_ref, 97), SLOT(mk_ptm, 98), SLOT(mk_array, 99), SLOT(mk_enum, 100),
        SLOT(mk_func, 101), SLOT(mk_struct, 102), SLOT(mk_union, 103), SLOT(mk_class, 104), SLOT(mk_typedef, 105),
        SLOT(mk_qual, 106), SLOT(mk_basic_type_by_index, 107), SLOT(mk_basic_type, 108), SLOT(mk_cl_vector, 109),
        SLOT(get_num_typedefs, 110), SLOT(get_typedef, 111), SLOT(get_global_type_name, 112),
        SLOT(get_typedef_name, 113), SLOT(mark_name_from_type, 114), SLOT(finalize_type_index, 115),
        SLOT(get_basic_width, 116), SLOT(get_basic_size, 117), SLOT(get_basic_alignment, 118),
        SLOT(get_basic_field2, 119), SLOT(set_basic_width, 120), SLOT(set_basic_size, 121),
        SLOT(set_basic_alignment, 122), SLOT(set_basic_field2, 123), SLOT(get_target_code, 124),
        SLOT(get_function_pointer_size, 125), SLOT(get_pointer_size, 126), SLOT(get_basic18_size, 127),
        SLOT(get_pointer_alignment, 128), SLOT(get_basic18_alignment, 129), SLOT(set_data_model, 130),
        SLOT(shift_address_up_a, 131), SLOT(shift_value_up_a, 132), SLOT(shift_address_down_a, 133),
        SLOT(shift_value_down_a, 134), SLOT(shift_address_up_b, 135), SLOT(shift_value_up_b, 136),
        SLOT(shift_address_down_b, 137), SLOT(shift_value_down_b, 138), SLOT(basic_type_id, 139),
        SLOT(basic_index_of_id, 140), SLOT(is_incomplete_type, 141), SLOT(find_complete_type, 142),
        SLOT(find_cl_vector_type, 143), SLOT(find_named_scalar_type, 144), SLOT(type_named_scalar_base, 145),
    };
    // Slots 2 to 145 make 145 - 2 + 1 = 144 rows. The count is taken from the table, not from the
    // interface: an operation appended to the interface needs its own row, with slot 146, and this
    // number then becomes 145. A row deleted by mistake fails here even though the remaining rows
    // still match their slots.
    EXPECT_EQ(sizeof rows / sizeof rows[0], 144u) << "operations after the destructor";
    // The check above is an EXPECT, so a wrong row count does not keep the slots from being
    // compared, and one run reports both.
    ofs_test::expect_slots(rows);
}

}  // namespace
