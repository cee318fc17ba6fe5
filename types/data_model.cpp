// The target data model: sizes and alignments of the basic types chosen by
// the target machine number, the pointer rules and the unit shifts.
#include "types/type_pkg_impl.h"

#include "platform/log.h"
#include "types/type_host.h"

#include <ofs/contract_numbers.h>

namespace ofs {

namespace {

// The second key of a model next to its magic number. A magic with conditional models has one for
// either value of its condition, so a known magic matches exactly one entry.
enum Model_condition { ALWAYS, NOT_ENHANCED, ENHANCED, FLAG3_FALSE, FLAG3_TRUE };
enum Model_flag { NO_FLAG, WIDE_23, WIDE_22, WIDE_20 };
// Marks a shift that the model leaves at the value it had before.
constexpr int k_keep_shift = -1;

// Basic indexes first to last (inclusive) get size and alignment in bits.
struct Row_range {
    // A first of 0 marks an unused slot, because slots left out of an initializer are zero. The
    // table therefore cannot describe row 0.
    int first;
    int last;
    std::uint32_t size;
    std::uint32_t alignment;
};

// One data model. Later ranges overwrite earlier ones, so an enhanced
// variant is its plain rows followed by the rows it changes.
struct Model {
    // A model for a single magic repeats it. Leaving out the second number would make it 0, and
    // the entry would then also match magic 0.
    int magics[2];
    Model_condition condition;
    std::uint64_t target_code;
    int shift_a;
    int shift_b;
    Model_flag flag;
    Row_range rows[9];
};

// clang-format off
#define PLAIN_152_156 {1, 8, 16, 16}, {9, 10, 32, 32}, {11, 12, 32, 64}, {13, 15, 32, 32}, {17, 18, 16, 16}
#define PLAIN_153 {1, 4, 8, 8}, {5, 6, 16, 16}, {7, 8, 32, 32}, {9, 12, 40, 64}, {13, 13, 32, 32}, {14, 15, 64, 64}

const Model k_models[] = {
    {{OFS_TARGET_146, OFS_TARGET_146}, ALWAYS, 100, 1, 1, NO_FLAG, {{1, 8, 16, 16}, {9, 15, 32, 32}, {17, 18, 16, 16}}},
    {{OFS_TARGET_147, OFS_TARGET_147}, ALWAYS, 26, 2, 2, NO_FLAG, {{1, 14, 32, 32}, {15, 15, 40, 32}, {17, 18, 32, 32}}},
    {{OFS_TARGET_151, OFS_TARGET_151}, ALWAYS, 13, 0, 0, NO_FLAG,
     {{1, 3, 8, 8}, {4, 6, 16, 16}, {7, 10, 32, 32}, {11, 12, 64, 32}, {13, 13, 32, 32}, {14, 15, 64, 32},
      {17, 18, 32, 32}}},
    {{OFS_TARGET_152, OFS_TARGET_152}, NOT_ENHANCED, 17, 1, 1, NO_FLAG, {PLAIN_152_156}},
    {{OFS_TARGET_152, OFS_TARGET_152}, ENHANCED, 17, 1, 1, NO_FLAG, {PLAIN_152_156, {11, 12, 64, 64}}},
    {{OFS_TARGET_153, OFS_TARGET_401}, NOT_ENHANCED, 31, 0, 0, NO_FLAG, {PLAIN_153, {17, 18, 32, 32}}},
    {{OFS_TARGET_153, OFS_TARGET_401}, ENHANCED, 31, 0, 0, NO_FLAG, {PLAIN_153, {17, 18, 32, 32}, {9, 12, 64, 64}}},
    {{OFS_TARGET_156, OFS_TARGET_156}, NOT_ENHANCED, 35, 0, 1, WIDE_23, {PLAIN_152_156}},
    {{OFS_TARGET_156, OFS_TARGET_156}, ENHANCED, 35, 0, 1, WIDE_23, {PLAIN_152_156, {11, 12, 64, 64}}},
    {{OFS_TARGET_157, OFS_TARGET_157}, ALWAYS, 12, 1, 1, WIDE_22,
     {{1, 8, 16, 16}, {9, 10, 32, 32}, {11, 12, 64, 32}, {13, 14, 32, 32}, {15, 15, 64, 32}, {17, 17, 16, 16},
      {18, 18, 32, 32}}},
    {{OFS_TARGET_160, OFS_TARGET_160}, ALWAYS, 16, 0, 0, WIDE_20,
     {{1, 4, 8, 8}, {5, 8, 16, 16}, {9, 15, 32, 16}, {17, 17, 16, 16}, {18, 18, 32, 16}}},
    {{OFS_TARGET_161, OFS_TARGET_161}, FLAG3_FALSE, 35, 0, 1, NO_FLAG,
     {{1, 8, 16, 16}, {9, 10, 32, 32}, {11, 12, 64, 32}, {13, 15, 32, 32}, {17, 18, 16, 16}}},
    {{OFS_TARGET_161, OFS_TARGET_161}, FLAG3_TRUE, 35, 0, 0, NO_FLAG,
     {{1, 3, 8, 8}, {4, 8, 16, 16}, {9, 10, 32, 32}, {11, 12, 64, 32}, {13, 15, 32, 32}, {17, 18, 32, 32}}},
    {{OFS_TARGET_162, OFS_TARGET_162}, NOT_ENHANCED, 31, 0, 0, NO_FLAG, {PLAIN_153, {17, 18, 32, 16}}},
    {{OFS_TARGET_162, OFS_TARGET_162}, ENHANCED, 31, 0, 0, NO_FLAG, {PLAIN_153, {17, 18, 32, 16}, {9, 12, 64, 64}}},
    {{OFS_TARGET_397, OFS_TARGET_397}, ALWAYS, 100, k_keep_shift, k_keep_shift, NO_FLAG,
     {{1, 8, 16, 16}, {9, 13, 32, 32}, {14, 15, 64, 64}, {17, 18, 16, 16}}},
    {{OFS_TARGET_400, OFS_TARGET_400}, ALWAYS, 40, 0, 0, NO_FLAG,
     {{1, 3, 8, 8}, {4, 6, 16, 16}, {7, 10, 32, 32}, {11, 12, 64, 32}, {13, 13, 32, 32}, {14, 15, 64, 32},
      {17, 18, 32, 32}}},
    {{OFS_TARGET_51222, OFS_TARGET_51222}, ALWAYS, 14, 0, 0, NO_FLAG,
     {{1, 1, 16, 16}, {2, 3, 8, 8}, {4, 8, 16, 16}, {9, 12, 32, 32}, {13, 13, 24, 24}, {14, 14, 32, 32},
      {15, 15, 64, 64}, {17, 18, 16, 16}}},
};
// clang-format on

#undef PLAIN_152_156
#undef PLAIN_153

}  // namespace

// Null for an index that is not basic. The setters below then do nothing and the getters answer
// k_unset_bits, so callers need no range check of their own.
OFSTypePkgImpl::Data_model_row* OFSTypePkgImpl::model_row(int basic_index) {
    return is_basic_index(basic_index) ? &data_model[static_cast<std::size_t>(basic_index)] : nullptr;
}

// Replaces whole rows: width and size start out equal and field2 goes back to 0. Values put in
// earlier through the set_basic_ methods are lost for the rows covered.
void OFSTypePkgImpl::set_rows(int first, int last, std::uint32_t size, std::uint32_t alignment) {
    for (int i = first; i <= last; ++i)
        if (Data_model_row* row = model_row(i)) *row = Data_model_row{size, size, 0, alignment};
}

void OFSTypePkgImpl::set_data_model(int magic) {
    at_boundary(log_source(), "set_data_model", budgeted([&] {
                    const bool enhanced = optional_enhancements != 0;
                    const bool flag3 = host && host->file_flag3();
                    for (const Model& model : k_models) {
                        if (model.magics[0] != magic && model.magics[1] != magic) continue;
                        switch (model.condition) {
                        case NOT_ENHANCED:
                            if (enhanced) continue;
                            break;
                        case ENHANCED:
                            if (!enhanced) continue;
                            break;
                        case FLAG3_FALSE:
                            if (flag3) continue;
                            break;
                        case FLAG3_TRUE:
                            if (!flag3) continue;
                            break;
                        case ALWAYS: break;
                        }
                        target_code = model.target_code;
                        if (model.shift_a != k_keep_shift) unit_shift_a = static_cast<std::uint32_t>(model.shift_a);
                        if (model.shift_b != k_keep_shift) unit_shift_b = static_cast<std::uint32_t>(model.shift_b);
                        if (model.flag == WIDE_23) wide_ptr_23 = 1;
                        if (model.flag == WIDE_22) wide_ptr_22 = 1;
                        if (model.flag == WIDE_20) wide_ptr_20 = 1;
                        for (const Row_range& range : model.rows)
                            if (range.first != 0) set_rows(range.first, range.last, range.size, range.alignment);
                        return;
                    }
                    OFS_LOG(log_context(), 0, "Error: unknown magic value: 0x%x", static_cast<unsigned>(magic));
                }));
}

std::uint32_t OFSTypePkgImpl::get_basic_width(int i) {
    const Data_model_row* row = model_row(i);
    return row ? row->width : k_unset_bits;
}
std::uint32_t OFSTypePkgImpl::get_basic_size(int i) {
    const Data_model_row* row = model_row(i);
    return row ? row->size : k_unset_bits;
}
std::uint32_t OFSTypePkgImpl::get_basic_alignment(int i) {
    const Data_model_row* row = model_row(i);
    return row ? row->alignment : k_unset_bits;
}
std::uint32_t OFSTypePkgImpl::get_basic_field2(int i) {
    const Data_model_row* row = model_row(i);
    return row ? row->field2 : k_unset_bits;
}
// Each setter changes one field of the row, so a new width leaves the size alone and the other way
// round.
void OFSTypePkgImpl::set_basic_width(int i, std::uint32_t value) {
    if (Data_model_row* row = model_row(i)) row->width = value;
}
void OFSTypePkgImpl::set_basic_size(int i, std::uint32_t value) {
    if (Data_model_row* row = model_row(i)) row->size = value;
}
void OFSTypePkgImpl::set_basic_alignment(int i, std::uint32_t value) {
    if (Data_model_row* row = model_row(i)) row->alignment = value;
}
void OFSTypePkgImpl::set_basic_field2(int i, std::uint32_t value) {
    if (Data_model_row* row = model_row(i)) row->field2 = value;
}

Debugger::Address OFSTypePkgImpl::get_target_code() { return Debugger::Address(target_code); }

bool OFSTypePkgImpl::far_or_function(std::uint64_t pointee) { return is_function(pointee) || is_far(pointee); }

std::uint32_t OFSTypePkgImpl::get_pointer_size(std::uint64_t pointee) {
    return at_boundary(log_source(), "get_pointer_size", k_unset_bits, budgeted([&]() -> std::uint32_t {
                           if (wide_ptr_23) return far_or_function(pointee) ? 23 : 16;
                           if (wide_ptr_22) return far_or_function(pointee) ? 22 : 16;
                           if (wide_ptr_20) return is_function(pointee) && host && host->file_flag1() ? 20 : 16;
                           return data_model[k_basic_voidptr].size;
                       }));
}

std::uint32_t OFSTypePkgImpl::get_pointer_alignment(std::uint64_t pointee) {
    return at_boundary(log_source(), "get_pointer_alignment", k_unset_bits, budgeted([&]() -> std::uint32_t {
                           if (!wide_ptr_23 && !wide_ptr_22) return data_model[k_basic_voidptr].alignment;
                           return far_or_function(pointee) ? 32 : 16;
                       }));
}

// No pointee is given, so the wide size applies without asking about far types or the first file
// flag. With wide_ptr_20 this can answer 20 where get_pointer_size answers 16.
std::uint32_t OFSTypePkgImpl::get_function_pointer_size() {
    if (wide_ptr_23) return 23;
    if (wide_ptr_22) return 22;
    if (wide_ptr_20) return 20;
    return type_size(k_basic_voidptr);
}

std::uint32_t OFSTypePkgImpl::get_basic18_size() { return data_model[18].size; }
std::uint32_t OFSTypePkgImpl::get_basic18_alignment() { return data_model[18].alignment; }

// The remainder keeps the shift below 64, since shifting by the full width or more is undefined.
// With a shift of 2, as under magic 147, 0x10 becomes 0x40; bits pushed past the top are lost.
Debugger::Address OFSTypePkgImpl::shift_address_up_a(Debugger::Address a) {
    return Debugger::Address(a.get_value() << (unit_shift_a % 64));
}
std::uint64_t OFSTypePkgImpl::shift_value_up_a(std::uint64_t v) { return v << (unit_shift_a % 64); }
Debugger::Address OFSTypePkgImpl::shift_address_down_a(Debugger::Address a) {
    return Debugger::Address(a.get_value() >> (unit_shift_a % 64));
}
// Shifting down drops the low bits, so going down and up again returns the same value only for
// multiples of the unit: with a shift of 2, 7 becomes 1 and then 4.
std::uint64_t OFSTypePkgImpl::shift_value_down_a(std::uint64_t v) { return v >> (unit_shift_a % 64); }
Debugger::Address OFSTypePkgImpl::shift_address_up_b(Debugger::Address a) {
    return Debugger::Address(a.get_value() << (unit_shift_b % 64));
}
// The value has 32 bits, so the remainder is taken by 32 here and by 64 for addresses.
std::uint32_t OFSTypePkgImpl::shift_value_up_b(std::uint32_t v) { return v << (unit_shift_b % 32); }
Debugger::Address OFSTypePkgImpl::shift_address_down_b(Debugger::Address a) {
    return Debugger::Address(a.get_value() >> (unit_shift_b % 64));
}
std::uint32_t OFSTypePkgImpl::shift_value_down_b(std::uint32_t v) { return v >> (unit_shift_b % 32); }

}  // namespace ofs
