// A reader object that answers every request with its neutral value. Test
// readers and fixture plug-ins derive from it and override what they use.
#pragma once

#include <ofs/ofs.h>

namespace ofs_test {

class NullReader : public ofs::Cofs_target_reader_interface {
public:
    void init(ofs::Cofs_target_reader_options*, ofs::Cobject_file_server*, ofs::Cofs_globals*, ofs::Cofs_file_info*,
              const Logging::ILoggerContext*) override {}
    bool read_file() override { return false; }
    void release() override {}
    const char* get_version() override { return ""; }
    bool load_enumerator(std::uint64_t, std::uint64_t) override { return false; }
    bool load_type_member_a(std::uint64_t, std::uint64_t) override { return false; }
    bool load_data_member(std::uint64_t, std::uint64_t) override { return false; }
    bool load_type_member_b(std::uint64_t, std::uint64_t) override { return false; }
    bool load_function_parameter(std::uint64_t, std::uint32_t) override { return false; }
    bool load_type(std::uint64_t) override { return false; }
    std::uint32_t get_num_global_types() override { return 0; }
    std::uint64_t get_global_type(int) override { return 0; }
    std::uint64_t get_func_value_a(std::uint64_t) override { return 0; }
    bool get_func_details(std::uint64_t, std::uint32_t, std::uint64_t, Debugger::Address*, std::uint64_t*,
                          std::uint64_t*, std::uint64_t*) override {
        return false;
    }
    bool get_next_file_range(std::uint64_t, const char**, const char**, std::uint32_t*, std::uint32_t*, std::uint64_t*,
                             std::uint64_t*, std::uint32_t*) override {
        return false;
    }
    std::uint64_t get_func_value_b(std::uint64_t) override { return 0; }
    bool get_func_details_b(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override { return false; }
    bool get_func_u32_pair(std::uint64_t, std::uint32_t*, std::uint32_t*) override { return false; }
    bool load_symbol(std::uint64_t) override { return false; }
    std::uint32_t get_num_typedefs() override { return 0; }
    std::uint64_t get_typedef(int) override { return 0; }
    void set_value_a(std::uint64_t) override {}
    void set_value_b(std::uint64_t) override {}
    bool get_extra_file_key(std::uint32_t, std::uint32_t, std::uint64_t*, ofs::Cofs_file_key*) override {
        return false;
    }
    bool get_reader_info_c(std::uint32_t, void*) override { return false; }
    bool find_source_file(Debugger::Address, ofs::Cofs_string*, ofs::Cofs_string*) override { return false; }
};

}  // namespace ofs_test
