// Reader plug-ins built apart call these interfaces by slot: any change of
// order must fail here.
#include "server/globals_impl.h"
#include "support/vtable_slot.h"

#include <ofs/ofs.h>

#include <gtest/gtest.h>

namespace {

using ofs_test::vtable_slot;

// Numbered from the first operation after the destructor's two slots less one.
#define SLOT(cls, op, number) OFS_SLOT(cls, op, (number) + 1)

TEST(InterfaceOrder, GlobalsOperationsKeepTheirSlots) {
    using G = ofs::Cofs_globals;
    const ofs_test::SlotRow rows[] = {
        SLOT(G, get_dump_flag, 1),
        SLOT(G, set_dump_flag, 2),
        SLOT(G, get_type_package, 3),
        SLOT(G, set_type_package, 4),
        SLOT(G, get_optional_enhancements, 5),
        SLOT(G, set_optional_enhancements, 6),
        SLOT(G, get_pass_1_enhancements, 7),
        SLOT(G, set_pass_1_enhancements, 8),
        SLOT(G, get_loading_status_listener, 9),
        SLOT(G, set_loading_status_listener, 10),
        SLOT(G, get_listener_flag, 11),
        SLOT(G, set_listener_flag, 12),
        SLOT(G, set_error_code, 13),
        SLOT(G, get_error_code, 14),
        SLOT(G, append_error_msg, 15),
        SLOT(G, set_target_endian, 16),
        SLOT(G, get_target_endian, 17),
        SLOT(G, get_reader_number, 18),
        SLOT(G, set_reader_number, 19),
        SLOT(G, get_reader_flag_a, 20),
        SLOT(G, set_reader_flag_a, 21),
        SLOT(G, get_reader_flag_b, 22),
        SLOT(G, swap_bytes_32, 23),
        SLOT(G, swap_bytes_16, 24),
        SLOT(G, create_section_info, 25),
        SLOT(G, delete_section_info, 26),
        SLOT(G, read_in_file, 27),
        SLOT(G, get_file_data_a, 28),
        SLOT(G, get_file_data_b, 29),
        SLOT(G, get_entire_file_data, 30),
        SLOT(G, set_file_reader, 31),
        SLOT(G, get_file_size, 32),
        SLOT(G, read_in_file_from_stream, 33),
        SLOT(G, read_file_data, 34),
        SLOT(G, release_file_reader, 35),
        SLOT(G, get_reader_flag_c, 36),
        SLOT(G, set_reader_data, 37),
        SLOT(G, add_symbol, 38),
        SLOT(G, add_sym_location_range, 39),
        SLOT(G, clear_sym_locations, 40),
        SLOT(G, set_sym_source_file, 41),
        SLOT(G, set_func_info, 42),
        SLOT(G, set_func_address_entry, 43),
        SLOT(G, add_func_range, 44),
        SLOT(G, add_saved_register, 45),
        SLOT(G, clear_sym_own_file, 46),
        SLOT(G, set_sym_own_file_name, 47),
        SLOT(G, set_sym_own_file, 48),
        SLOT(G, set_sym_file_value, 49),
        SLOT(G, insert_func_entry_by_priority, 50),
        SLOT(G, set_file_info_pair, 51),
        SLOT(G, set_func_frame_block, 52),
        SLOT(G, add_func_address_pair, 53),
        SLOT(G, add_func_address, 54),
        SLOT(G, add_branch, 55),
        SLOT(G, add_func_value, 56),
        SLOT(G, clear_sym_flag_a, 57),
        SLOT(G, set_file_info_property, 58),
        SLOT(G, mark_sym_counted, 59),
        SLOT(G, get_marked_sym_count, 60),
        SLOT(G, set_func_flag_a, 61),
        SLOT(G, set_func_flag_b, 62),
        SLOT(G, set_func_flag_c, 63),
        SLOT(G, get_enhancements_version, 64),
        SLOT(G, set_enhancements_version, 65),
        SLOT(G, add_func_list_value, 66),
        SLOT(G, add_section_code_state, 67),
        SLOT(G, get_num_file_list_values, 68),
        SLOT(G, get_file_list_value, 69),
        SLOT(G, add_file_list_value, 70),
        SLOT(G, clear_file_list_values, 71),
        SLOT(G, get_reader_data, 72),
        SLOT(G, get_error_msg, 73),
        SLOT(G, set_error_msg, 74),
        SLOT(G, report_to_listener, 75),
        SLOT(G, get_num_func_ranges, 76),
        SLOT(G, add_func_list_value_b, 77),
        SLOT(G, set_sym_flag_c, 78),
        SLOT(ofs::Cofs_globals_impl, get_num_code_state_ranges, 79),
        SLOT(ofs::Cofs_globals_impl, get_code_state_range, 80),
        SLOT(ofs::Cofs_globals_impl, get_reader_flag_d, 81),
        SLOT(ofs::Cofs_globals_impl, get_reader_flag_e, 82),
    };
    ofs_test::expect_slots(rows);
}

TEST(InterfaceOrder, ReaderInterfaceOperationsKeepTheirSlots) {
    using R = ofs::Cofs_target_reader_interface;
    // Numbered from the destructor (0), as the plug-ins see them.
    const ofs_test::SlotRow rows[] = {
        SLOT(R, init, 1),
        SLOT(R, read_file, 2),
        SLOT(R, release, 3),
        SLOT(R, get_version, 4),
        SLOT(R, load_enumerator, 5),
        SLOT(R, load_type_member_a, 6),
        SLOT(R, load_data_member, 7),
        SLOT(R, load_type_member_b, 8),
        SLOT(R, load_function_parameter, 9),
        SLOT(R, load_type, 10),
        SLOT(R, get_num_global_types, 11),
        SLOT(R, get_global_type, 12),
        SLOT(R, get_func_value_a, 13),
        SLOT(R, get_func_details, 14),
        SLOT(R, get_next_file_range, 15),
        SLOT(R, get_func_value_b, 16),
        SLOT(R, get_func_details_b, 17),
        SLOT(R, get_func_u32_pair, 18),
        SLOT(R, load_symbol, 19),
        SLOT(R, get_num_typedefs, 20),
        SLOT(R, get_typedef, 21),
        SLOT(R, set_value_a, 22),
        SLOT(R, set_value_b, 23),
        SLOT(R, get_extra_file_key, 24),
        SLOT(R, get_reader_info_c, 25),
        SLOT(R, find_source_file, 26),
    };
    ofs_test::expect_slots(rows);
}

// Here the raw table entries are written out, without the added one of SLOT. An operation that
// comes first after a virtual destructor has entry 2, which the tables above would call number 1.
TEST(InterfaceOrder, SmallInterfacesKeepTheirSlots) {
    EXPECT_EQ(vtable_slot(&ofs::Cofs_target_reader_options::add_option), 2);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_debug::is_minidump_enabled), 2);
    // The string pool starts at entry 0, so no destructor stands ahead of its operations. Putting
    // a virtual one there would move all four by two.
    EXPECT_EQ(vtable_slot(&ofs::Cofs_string_pool::intern), 0);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_string_pool::find), 1);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_string_pool::get_unknown), 2);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_string_pool::get_empty), 3);
    // Three neighbouring entries, 2 to 4: a report added between them would move the later ones
    // and break listeners that are already built.
    EXPECT_EQ(vtable_slot(&ofs::Cofs_loading_status_listener::report_progress), 2);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_loading_status_listener::report_status), 3);
    EXPECT_EQ(vtable_slot(&ofs::Cofs_loading_status_listener::report_from_reader), 4);
    // Also at entry 0, so a logger's table begins with log itself.
    EXPECT_EQ(vtable_slot(&Logging::ILogger::log), 0);
}

}  // namespace
