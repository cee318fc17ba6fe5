#include <ofs/section_info.h>

#include "support/vtable_slot.h"

#include <gtest/gtest.h>

namespace {

using ofs::Cofs_section_info;

// ---- binary contract ---------------------------------------------------------

// Plug-ins built separately call sections by slot: the destructor takes the
// first two, then every operation in this order.
TEST(SectionInfoContractTest, OperationsKeepTheirSlots) {
    struct Row {
        const char* name;
        std::ptrdiff_t slot;
    };
#define SLOT(op) Row{#op, ofs_test::vtable_slot(&Cofs_section_info::op)}
    const Row rows[] = {
        SLOT(get_name),
        SLOT(set_name),
        SLOT(get_size),
        SLOT(set_size),
        SLOT(has_data),
        SLOT(get_data),
        SLOT(release_data),
        SLOT(get_data_loader),
        SLOT(set_data),
        SLOT(is_data_shared),
        SLOT(set_file_offset),
        SLOT(get_file_offset),
        SLOT(share_data_from),
        SLOT(get_run_address),
        SLOT(set_run_address),
        SLOT(get_load_address),
        SLOT(set_load_address),
        SLOT(get_memory_page),
        SLOT(set_memory_page),
        SLOT(get_attr_4),
        SLOT(set_attr_4),
        SLOT(get_attr_1),
        SLOT(set_attr_1),
        SLOT(get_attr_2),
        SLOT(set_attr_2),
        SLOT(get_attr_flag),
        SLOT(set_attr_flag),
        SLOT(get_num_attr_pairs),
        SLOT(resize_attr_pairs),
        SLOT(get_attr_pair_first),
        SLOT(set_attr_pair_first),
        SLOT(get_attr_pair_second),
        SLOT(set_attr_pair_second),
        SLOT(get_num_relocs),
        SLOT(get_reloc),
        SLOT(find_reloc),
        SLOT(add_reloc),
        SLOT(get_fill_value),
        SLOT(get_linked_section),
        SLOT(set_linked_section),
        SLOT(set_fill_value),
        SLOT(fill_gaps),
        SLOT(is_data_memory),
        SLOT(is_loaded),
        SLOT(is_code),
        SLOT(is_data),
        SLOT(get_flags),
        SLOT(set_flags),
        SLOT(get_aux_flag),
        SLOT(set_aux_flag),
        SLOT(set_aux_word),
        SLOT(get_aux_word),
        SLOT(set_aux_word_2),
        SLOT(get_aux_word_2),
        SLOT(set_range_base),
        SLOT(get_range_base),
        SLOT(set_u32_property),
        SLOT(get_u32_property),
        SLOT(has_properties),
        SLOT(set_aux_byte),
        SLOT(get_aux_byte),
        SLOT(clear_relocs),
        SLOT(get_aux_value),
        SLOT(set_aux_value),
        SLOT(get_index),
        SLOT(set_index),
        SLOT(write_data),
        SLOT(get_attr_0),
        SLOT(set_attr_0),
        SLOT(get_initial_run_address),
        SLOT(get_run_address_delta),
        SLOT(clear_data_memory),
        SLOT(set_loaded),
        SLOT(is_loadable),
        SLOT(is_excluded),
        SLOT(is_padding),
        SLOT(get_address_delta),
        SLOT(contains_address),
        SLOT(set_data_memory),
    };
#undef SLOT
    std::ptrdiff_t expected = 2;
    for (const Row& row : rows)
        EXPECT_EQ(row.slot, expected++) << row.name;
}

TEST(SectionInfoContractTest, DataLoaderOperationsKeepTheirSlots) {
    using L = Cofs_section_info::DataLoader;
    const std::ptrdiff_t slots[] = {
        ofs_test::vtable_slot(&L::get_data),          ofs_test::vtable_slot(&L::release_data),
        ofs_test::vtable_slot(&L::get_data_at),       ofs_test::vtable_slot(&L::copy_string_at),
        ofs_test::vtable_slot(&L::intern_string_at),  ofs_test::vtable_slot(&L::get_string_length_at),
    };
    for (std::size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(i + 2)) << "operation " << i;
}

}  // namespace
