// The one implementation of TYPE_PKG. Its operations are split by idea:
// the cache and lifetime (type_pkg_impl.cpp, type_cache.cpp), queries and
// predicates (type_queries.cpp), constructors (type_constructors.cpp), the
// type index (type_index.cpp), the data model (data_model.cpp), lazy members
// (type_members.cpp) and printing and names (type_print.cpp).
#pragma once

#include "platform/boundary.h"
#include "types/type_cache.h"
#include "types/type_record.h"
#include "types/work_budget.h"

#include <ofs/type_pkg.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

// Only declared here, to keep the host's header out of this one; the constructor and destructor
// need the full type and are defined where it is included.
struct Ctype_package_host;

class OFSTypePkgImpl final : public TYPE_PKG {
public:
    // The package owns the host link.
    OFSTypePkgImpl(std::uint32_t target_magic, std::uint8_t optional_enhancements,
                   std::unique_ptr<Ctype_package_host> host);
    // Defined in the .cpp file, because destroying the unique_ptr to the host needs the complete
    // Ctype_package_host.
    ~OFSTypePkgImpl() override;
    // A copy could not share the owned host and cache, and the cache holds a raw pointer back to
    // this very object.
    OFSTypePkgImpl(const OFSTypePkgImpl&) = delete;
    OFSTypePkgImpl& operator=(const OFSTypePkgImpl&) = delete;

    std::uint32_t get_version() override;

    // Once the index is filled, valid ranks for get_global_type run from 0 to this count less one.
    // Before that the reader supplies the count, so it may differ after finalize_type_index.
    std::uint32_t get_num_global_types() override;
    // Gives 0 for a rank out of range as well as for a failed call. A rank obtained before
    // finalize_type_index need not name the same type afterwards, since the reader's order may
    // differ from the order by id.
    std::uint64_t get_global_type(int i) override;

    std::uint32_t type_kind(std::uint64_t id) override;
    std::uint32_t type_size(std::uint64_t id) override;
    std::uint32_t type_alignment(std::uint64_t id) override;
    Cofs_string type_name(std::uint64_t id) override;
    std::uint32_t type_integer_kind(std::uint64_t id) override;
    std::uint32_t type_float_kind(std::uint64_t id) override;
    std::uint64_t type_pointed_to(std::uint64_t id) override;
    std::uint64_t type_referenced(std::uint64_t id) override;
    std::uint64_t type_ptm_class(std::uint64_t id) override;
    std::uint64_t type_ptm_member(std::uint64_t id) override;
    std::uint64_t type_named(std::uint64_t id) override;
    Cofs_string type_typedef_name(std::uint64_t id) override;
    std::uint8_t type_qualifiers(std::uint64_t id, std::uint8_t through_arrays) override;
    std::uint64_t type_qualified(std::uint64_t id) override;
    std::uint8_t type_qual_kind(std::uint64_t id) override;
    std::uint64_t type_qualified_once(std::uint64_t id) override;
    std::uint64_t type_array_element(std::uint64_t id) override;
    std::uint32_t get_num_array_elements(std::uint64_t id) override;
    std::uint64_t type_cl_vector_element(std::uint64_t id) override;
    bool is_named_scalar_cl_vector(std::uint64_t id) override;
    std::uint32_t get_num_cl_vector_elements(std::uint64_t id) override;
    std::uint64_t type_returned(std::uint64_t id) override;

    // Member queries: the reader answers through the matching setter; the
    // outputs are written only when the query answers true.
    bool type_function_parameter(std::uint64_t id, std::uint64_t* type, std::uint8_t* flag,
                                 std::uint32_t index) override;
    std::uint8_t type_flag_a(std::uint64_t id) override;
    std::uint8_t type_flag_b(std::uint64_t id) override;
    bool type_enumerator(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint32_t* value) override;
    std::uint64_t type_enum_underlying(std::uint64_t id) override;
    bool type_member_a(std::uint64_t id, std::uint64_t index, std::uint64_t* type, std::uint32_t* a, std::uint32_t* b,
                       std::uint8_t* c) override;
    bool type_data_member(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type,
                          std::uint32_t* offset, std::uint32_t* value_a, std::uint8_t* is_bitfield,
                          std::uint32_t* value_b, std::uint32_t* bit_size, std::uint8_t* flag_a,
                          std::uint32_t* value_c) override;
    bool type_member_b(std::uint64_t id, std::uint64_t index, Cofs_string* name, std::uint64_t* type, std::uint32_t* a,
                       std::uint32_t* b, std::uint8_t* c1, std::uint8_t* c2, std::uint8_t* c3,
                       std::uint8_t* c4) override;

    bool is_void(std::uint64_t id) override;
    bool is_forward_reference(std::uint64_t id) override;
    bool is_integer(std::uint64_t id) override;
    bool is_floating(std::uint64_t id) override;
    bool is_pointer(std::uint64_t id) override;
    bool is_reference(std::uint64_t id) override;
    bool is_typedef(std::uint64_t id) override;
    bool is_array(std::uint64_t id) override;
    bool is_ptm(std::uint64_t id) override;
    bool is_function(std::uint64_t id) override;
    bool is_enum(std::uint64_t id) override;
    bool is_class(std::uint64_t id) override;
    bool is_struct(std::uint64_t id) override;
    bool is_union(std::uint64_t id) override;
    bool is_qualified(std::uint64_t id) override;
    bool is_bool(std::uint64_t id) override;
    bool is_char(std::uint64_t id) override;
    bool is_unsigned_char(std::uint64_t id) override;
    bool is_wchar_t(std::uint64_t id) override;
    bool is_short(std::uint64_t id) override;
    bool is_unsigned_short(std::uint64_t id) override;
    bool is_int(std::uint64_t id) override;
    bool is_unsigned_int(std::uint64_t id) override;
    bool is_long(std::uint64_t id) override;
    bool is_unsigned_long(std::uint64_t id) override;
    bool is_long_long(std::uint64_t id) override;
    bool is_unsigned_long_long(std::uint64_t id) override;
    bool is_float(std::uint64_t id) override;
    bool is_double(std::uint64_t id) override;
    bool is_long_double(std::uint64_t id) override;
    bool is_const(std::uint64_t id) override;
    bool is_packed(std::uint64_t id) override;
    bool is_volatile(std::uint64_t id) override;
    bool is_ioport(std::uint64_t id) override;
    bool is_near(std::uint64_t id) override;
    bool is_far(std::uint64_t id) override;
    bool is_restrict(std::uint64_t id) override;
    bool is_onchip(std::uint64_t id) override;
    bool is_class_like(std::uint64_t id) override;
    bool is_tagged(std::uint64_t id) override;
    bool is_vector(std::uint64_t id) override;
    bool is_basic_id(std::uint64_t id) override;
    std::uint32_t type_basic_index(std::uint64_t id) override;
    bool is_named_scalar(std::uint64_t id) override;
    bool is_cl_vector(std::uint64_t id) override;
    std::uint64_t strip_typedefs(std::uint64_t id) override;
    std::uint64_t strip_qualifiers(std::uint64_t id) override;
    std::uint64_t strip_typedefs_and_qualifiers(std::uint64_t id) override;

    // The text stays valid until the next print on the same thread (the
    // bounds are in type_pkg.h).
    const char* print(std::uint64_t id, std::uint8_t expand) override;
    void type_print_parts(std::uint64_t id, std::string* prefix, std::string* suffix, std::uint8_t expand) override;

    // Called by the reader while it answers a member query.
    void set_enumerator(Cofs_string name, std::uint32_t value) override;
    void set_member_a(std::uint64_t type, std::uint32_t a, std::uint32_t b, std::uint8_t c) override;
    void set_data_member(Cofs_string name, std::uint64_t type, std::uint32_t value_a, std::uint32_t offset,
                         std::uint8_t is_bitfield, std::uint32_t value_b, std::uint32_t bit_size, std::uint8_t flag_a,
                         std::uint32_t value_c) override;
    void set_member_b(Cofs_string name, std::uint64_t type, std::uint32_t a, std::uint32_t b, std::uint8_t c1,
                      std::uint8_t c2, std::uint8_t c3, std::uint8_t c4) override;
    void set_function_parameter(std::uint64_t type, std::uint8_t flag) override;
    // Called by the reader after the type's constructor.
    void add_template_type_arg(std::uint64_t id, std::uint64_t type) override;
    void add_template_type_name_arg(std::uint64_t id, Cofs_string name) override;
    void add_template_typed_value_arg(std::uint64_t id, std::uint64_t type, std::uint32_t value) override;
    void add_template_value_arg(std::uint64_t id, std::uint32_t value) override;
    void add_function_parameter(std::uint64_t id, std::uint64_t parameter_type) override;
    // The alignment of the type built or found last.
    void set_alignment(std::uint32_t alignment) override;

    void mk_ptr(std::uint64_t id, std::uint64_t pointee, std::uint32_t size, std::uint32_t alignment,
                std::uint8_t replace) override;
    void mk_ref(std::uint64_t id, std::uint64_t referenced, std::uint32_t size, std::uint32_t alignment) override;
    void mk_ptm(std::uint64_t id, std::uint64_t member_type, std::uint64_t class_type, std::uint32_t size,
                std::uint32_t alignment) override;
    void mk_array(std::uint64_t id, int count, std::uint64_t element, std::uint32_t size,
                  std::uint32_t alignment) override;
    void mk_enum(std::uint64_t id, Cofs_string name, std::uint64_t underlying, std::uint8_t index_only) override;
    void mk_func(std::uint64_t id, std::uint64_t return_type) override;
    void mk_struct(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) override;
    void mk_union(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) override;
    void mk_class(std::uint64_t id, Cofs_string name, int size, std::uint8_t index_only) override;
    void mk_typedef(std::uint64_t id, std::uint64_t type_named, Cofs_string name, std::uint8_t index_only) override;
    void mk_qual(std::uint64_t id, std::uint8_t qual_kind, std::uint64_t type_qualified) override;
    void mk_basic_type_by_index(std::uint64_t id) override;
    void mk_basic_type(int basic_index, std::uint64_t id, Cofs_string name) override;
    void mk_cl_vector(std::uint64_t id, std::uint64_t element, std::uint32_t count) override;
    std::uint32_t get_num_typedefs() override;
    std::uint64_t get_typedef(int i) override;
    Cofs_string get_global_type_name(int i) override;
    Cofs_string get_typedef_name(int i) override;
    void mark_name_from_type(std::uint64_t id) override;
    void finalize_type_index() override;

    // The target data model.
    std::uint32_t get_basic_width(int basic_index) override;
    std::uint32_t get_basic_size(int basic_index) override;
    std::uint32_t get_basic_alignment(int basic_index) override;
    std::uint32_t get_basic_field2(int basic_index) override;
    void set_basic_width(int basic_index, std::uint32_t value) override;
    void set_basic_size(int basic_index, std::uint32_t value) override;
    void set_basic_alignment(int basic_index, std::uint32_t value) override;
    void set_basic_field2(int basic_index, std::uint32_t value) override;
    Debugger::Address get_target_code() override;
    std::uint32_t get_function_pointer_size() override;
    std::uint32_t get_pointer_size(std::uint64_t pointee) override;
    std::uint32_t get_basic18_size() override;
    std::uint32_t get_pointer_alignment(std::uint64_t pointee) override;
    std::uint32_t get_basic18_alignment() override;
    void set_data_model(int target_magic) override;
    Debugger::Address shift_address_up_a(Debugger::Address address) override;
    std::uint64_t shift_value_up_a(std::uint64_t value) override;
    Debugger::Address shift_address_down_a(Debugger::Address address) override;
    std::uint64_t shift_value_down_a(std::uint64_t value) override;
    Debugger::Address shift_address_up_b(Debugger::Address address) override;
    std::uint32_t shift_value_up_b(std::uint32_t value) override;
    Debugger::Address shift_address_down_b(Debugger::Address address) override;
    std::uint32_t shift_value_down_b(std::uint32_t value) override;

    std::uint64_t basic_type_id(int basic_index) override;
    std::uint32_t basic_index_of_id(std::uint64_t id) override;
    // Gives a meaningful answer only after finalize_type_index has sorted the list it searches.
    bool is_incomplete_type(std::uint64_t id) override;
    // Returns the given id, not 0, when nothing better is found, unlike the two look-ups by name
    // that follow.
    std::uint64_t find_complete_type(std::uint64_t id) override;
    // Takes plain text; null text or an unknown name gives 0.
    std::uint64_t find_cl_vector_type(const char* name) override;
    std::uint64_t find_named_scalar_type(const char* name) override;
    std::uint64_t type_named_scalar_base(std::uint64_t id) override;

    // --- for tests and the server's own parts
    ofs_type_cache& cache() { return *type_cache; }
    std::uint32_t get_target_magic() const { return target_magic; }
    // The storage the calling thread keeps for the text of its prints.
    static std::size_t thread_print_room();

private:
    // One registered type. The kind decides whether its position goes to typedef_index or
    // global_type_index, and finalize_type_index may replace the name of a marked entry.
    struct Named_type {
        std::uint64_t id;
        std::uint32_t kind;
        Cofs_string name;
    };
    // The constructor fills the rows by position in braces, with each field set to k_unset_bits.
    // Reordering the fields would silently change the meaning of any such list that holds
    // differing values.
    struct Data_model_row {
        std::uint32_t width;
        std::uint32_t size;
        std::uint32_t field2;
        std::uint32_t alignment;
    };
    // The run-time form of a row of k_basic_type_rows, with the name exchanged for a pool handle.
    // build_basic_table fills it by position, so the field order matters.
    struct Basic_type {
        Cofs_string name;
        std::uint32_t kind;
        // IK_NONE where no integer kind applies. A named scalar row sets either this or
        // float_kind: the one for IK_SHORT has FK_NONE, and the one for FK_FLOAT has IK_NONE here.
        std::uint32_t integer_kind;
        std::uint32_t float_kind;
    };
    // Separate bits, so they can be joined in one mask: 1 | 2 gives 3, which asks for both.
    enum Strip_mask : unsigned { STRIP_TYPEDEFS = 1, STRIP_QUALIFIERS = 2 };

    // The body of an exported operation under the operation's work budget.
    // Callers run it inside at_boundary, which gives the operation's neutral
    // answer when it throws (an allocation that failed, a reader that threw).
    template <typename F>
    auto budgeted(F body) {
        return [this, body]() mutable -> decltype(body()) {
            Cwork_budget::Scope operation(type_cache->budget);
            return body();
        };
    }
    const Logging::ILoggerContext* log_context() const;
    // The logger context as at_boundary takes it: asked only when a failure
    // is logged, so that a query does not ask the host on every call.
    auto log_source() const {
        return [this] { return log_context(); };
    }
    Cofs_string_pool* pool() const;
    Csingle_type* fetched(std::uint64_t id);
    // The own kind of the id; TK_ERROR when it cannot be fetched.
    std::uint32_t own_kind(std::uint64_t id);
    std::uint32_t stripped_kind(std::uint64_t id);
    bool own_kind_is(std::uint64_t id, std::uint32_t kind);
    bool stripped_kind_in(std::uint64_t id, std::initializer_list<std::uint32_t> kinds);
    template <typename R, typename Field>
    R field_query(const char* what, std::uint64_t id, R fallback, Field field);
    void type_internal_error(const char* text);
    // Follows typedefs and/or qualified types; false when the chain runs in
    // a cycle or the operation's budget ran out on it (the answer is then
    // the neutral one of the caller). Long chains are remembered.
    bool strip(std::uint64_t id, unsigned mask, std::uint64_t& out);
    bool strip_remembering(std::uint64_t id, unsigned mask, std::uint64_t& out);
    struct Strip_walk {
        std::uint64_t start;
        std::size_t steps;
        std::vector<std::uint64_t> passed;
        void pass(std::uint64_t id);
    };
    // Keeps the result of a walk long enough to be worth it.
    void remember_strip(unsigned mask, const Strip_walk& walk, std::uint64_t result, bool complete, bool cycle) {
        if (!walk.passed.empty()) keep_strip(mask, walk, result, complete, cycle);
    }
    void keep_strip(unsigned mask, const Strip_walk& walk, std::uint64_t result, bool complete, bool cycle);
    // A record changed in place: remembered strips may no longer hold.
    void forget_strips();
    static constexpr std::size_t k_strip_memo_min_steps = 64;
    static constexpr std::size_t k_max_strip_memo = 1u << 16;
    static constexpr std::size_t k_strip_give_up = Cwork_budget::k_max_reader_asks / 4;
    std::uint64_t strip_or_self(std::uint64_t id, unsigned mask);
    bool integer_kind_is(std::uint64_t id, std::uint32_t integer_kind);
    bool float_kind_is(std::uint64_t id, std::uint32_t float_kind);
    bool qualifier_is(std::uint64_t id, std::uint8_t bit);
    std::uint64_t self_reference_checked(std::uint64_t id, const char* what);
    // Both give false for arrays that run in a cycle, and when the budget
    // ran out before the answer was known; nothing is stored then.
    bool size_of_stripped(std::uint64_t id, std::uint64_t stripped, std::uint32_t& out);
    bool alignment_of(std::uint64_t id, std::uint32_t& out);
    bool qualifiers_of(std::uint64_t id, bool through_arrays, std::uint8_t& out);
    bool pointer_chain_to_function(std::uint64_t id);
    bool found_cached(std::uint64_t id);
    std::unique_ptr<Csingle_type> pointer_like(std::uint32_t kind, std::uint64_t id, std::uint64_t target,
                                               std::uint32_t size, std::uint32_t alignment);
    std::uint32_t index_count(const std::vector<std::uint32_t>& positions, bool typedefs);
    std::uint8_t& answer_flag(int query);
    template <typename Ask>
    bool ask_member(int query, Ask ask);
    void add_template_arg(std::uint64_t id, const ofs_template_arg& arg);
    void build_and_save(std::unique_ptr<Csingle_type> record);
    void index_only(std::uint64_t id, std::uint32_t kind, Cofs_string name, bool incomplete);
    void mk_tagged(std::uint32_t kind, const char* what, std::uint64_t id, Cofs_string name, int size,
                   std::uint8_t index_only_flag);
    // The name of a type, built once from the types it refers to and kept
    // in its record; "unknown" for a type that cannot be had or named.
    Cofs_string build_type_name(std::uint64_t id);
    Cofs_string build_template_instance_name(std::uint64_t id);
    Cofs_string build_function_type_name(std::uint64_t id);
    // Interns the text and keeps it as the name of the id's record (looked
    // up anew: the builders fetch other types).
    Cofs_string keep_name(std::uint64_t id, std::string text);
    std::string name_text(std::uint64_t id);
    Cofs_string unknown_name();
    void print_parts(std::uint64_t id, std::string& prefix, std::string& suffix, bool expand);
    void print_qualified(std::uint64_t id, std::string& prefix, std::string& suffix);
    void print_function(std::uint64_t id, std::string& prefix, std::string& suffix, bool expand);
    void print_enum(std::uint64_t id, std::string& prefix, bool expand);
    void print_class_like(std::uint64_t id, std::string& prefix, bool expand);
    void log_print_recursion();
    // The word of the index, or the error logged and no word.
    template <std::size_t N>
    std::string word_of(const char* const (&words)[N], std::uint32_t index, const char* error);
    bool far_or_function(std::uint64_t pointee);
    Data_model_row* model_row(int basic_index);
    void build_basic_table();
    void set_rows(int first, int last, std::uint32_t size, std::uint32_t alignment);
    std::uint64_t index_hand_over(const std::vector<std::uint32_t>& positions, int i, bool typedefs);
    Cofs_string position_name(const std::vector<std::uint32_t>& positions, int i) const;
    std::uint64_t find_by_name(const std::map<Cofs_string, std::uint64_t>& names, const char* text);

    std::uint32_t version = 1;
    std::uint32_t target_magic = 0;
    std::unique_ptr<Ctype_package_host> host;
    std::unique_ptr<ofs_type_cache> type_cache;
    std::uint64_t target_code = ~std::uint64_t(0);
    std::uint8_t wide_ptr_23 = 0;
    std::uint8_t wide_ptr_22 = 0;
    std::uint8_t wide_ptr_20 = 0;
    std::vector<Basic_type> basic_types;
    std::vector<Data_model_row> data_model;
    std::uint32_t unit_shift_a = 0;
    std::uint32_t unit_shift_b = 0;
    // The nesting of part calls in the outermost print: a nested print (a
    // pointer to member's class, a member's or a parameter's type) goes on
    // from its caller's count, and a part call gives the count back as it
    // found it, so siblings do not add up.
    std::uint32_t print_call_count = 0;
    std::uint32_t print_depth = 0;
    // Strip results of long chains, by strip mask (1 to 3) less one: the
    // id to the id reached (or a cycle, or a chain given up), or to where a
    // walk cut short by the budget stopped, from where the next walk goes on.
    struct Strip_result {
        std::uint64_t reached;
        bool complete;
        bool cycle;
    };
    std::unordered_map<std::uint64_t, Strip_result> strip_memo[3];
    // The types whose names are being built, and how deep the builders of
    // function and template names nest.
    std::unordered_set<std::uint64_t> naming;
    std::uint32_t naming_depth = 0;
    std::vector<Named_type> named_types;
    std::vector<std::uint64_t> incomplete_types;
    std::vector<std::uint64_t> name_from_type_ids;
    std::vector<std::uint32_t> global_type_index;
    std::vector<std::uint32_t> global_type_index_by_name;
    std::vector<std::uint32_t> typedef_index;
    std::map<Cofs_string, std::uint64_t> cl_vector_names;
    std::map<Cofs_string, std::uint64_t> named_scalar_names;
    std::uint8_t optional_enhancements = 0;
};

}  // namespace ofs
