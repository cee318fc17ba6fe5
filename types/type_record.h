// The record of one type and the rows of the basic type table.
#pragma once

#include <ofs/string_pool.h>
#include <ofs/type_pkg.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ofs {

constexpr std::uint32_t k_unset_bits = 0xFFFFFFFFu;
// Basic ids are 0 to 26; row 27 of the basic table has no id of its own.
constexpr std::uint64_t k_num_basic_ids = 27;
constexpr int k_num_basic_rows = 28;
constexpr int k_basic_int = 7;
constexpr int k_basic_voidptr = 17;
constexpr int k_basic_vector = 19;

struct ofs_template_arg {
    std::uint32_t is_type;
    Cofs_string name;
    std::uint32_t value;
    std::uint64_t type;
};

struct Csingle_type {
    std::uint64_t type_id = 0;
    std::uint32_t kind = TK_ERROR;
    std::uint32_t integer_kind = IK_NONE;
    std::uint32_t float_kind = FK_NONE;
    std::uint32_t size = 0;
    std::uint32_t basic_index = 0;
    std::uint64_t inner_type = 0;
    std::uint8_t qual_kind = 0;
    std::uint32_t element_count = 0;
    std::uint32_t alignment = 0;
    std::uint64_t return_type = 0;
    Cofs_string typedef_name;
    std::unique_ptr<std::vector<ofs_template_arg>> template_args;
    std::unique_ptr<std::vector<std::uint64_t>> param_types;
    Cofs_string name;
    std::uint64_t ptm_class = 0;
    std::uint64_t ptm_member = 0;
};

struct Cbasic_type_row {
    const char* name;
    std::uint32_t kind;
    std::uint32_t integer_kind;
    std::uint32_t float_kind;
};

// Rows 0 to 27, in basic-index order.
extern const Cbasic_type_row k_basic_type_rows[k_num_basic_rows];

inline bool is_basic_index(int index) { return index >= 0 && index < static_cast<int>(k_num_basic_ids); }

}  // namespace ofs
