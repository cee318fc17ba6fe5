// The look-up of one file info. It keeps no index of its own: every answer
// goes through the file info's operations over the symbol manager's sorted
// tables. Its only state is the memory of the last source-by-address query.
#pragma once

#include <ofs/symbol_lookup.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ofs {

class Cofs_file_info_impl;

class Cofs_symbol_lookup_impl final : public Cofs_symbol_lookup {
public:
    // placement_generation, when given, changes whenever a section is
    // excluded, included or moved; the remembered query is forgotten then.
    // It must outlive the look-up.
    explicit Cofs_symbol_lookup_impl(Cofs_file_info_impl* file_info,
                                     const std::uint32_t* placement_generation = nullptr);
    ~Cofs_symbol_lookup_impl() override;

    ofs_sym find_function_in_section(Debugger::Address address, int section) override;
    ofs_sym find_function(Debugger::Address address) override;
    ofs_sym find_function_by_name(const std::string& name, std::uint32_t& position) override;
    ofs_sym find_category_1_symbol(const std::string& name, std::uint32_t& position, bool exact_only) override;
    ofs_sym find_category_2_symbol(const std::string& name, std::uint32_t& position, bool exact_only) override;
    const std::string& get_demangled_name(std::string& out, const std::string& name, bool full_decode) override;
    ofs_sym find_local_symbol(ofs_sym function, const std::string& name, Debugger::Address pc,
                              bool compare_text) override;
    ofs_sym find_symbol_with_prefixes(const std::string& name, const std::vector<std::string>& prefixes,
                                      const std::string& file, bool exact, bool* found_in_file) override;
    ofs_sym find_symbol_in_source_file(const std::string& file, int line) override;
    void get_source_file_by_address(ofs_sym& function, Debugger::Address address, std::uint32_t level,
                                    std::string& path, std::string& name) override;
    void get_source_path_by_address(ofs_sym& function, Debugger::Address address, std::string& path,
                                    std::string& name) override;

private:
    // The vectors a category search works on: 1 and 2.
    std::uint32_t category_count(int category);
    ofs_sym category_symbol(int category, std::uint32_t i);
    // The first entry of the run whose name is text; position set, 0 when none.
    ofs_sym find_symbol_in_category(int category, const std::string& text, std::uint32_t& position);
    ofs_sym find_in_category(int category, const std::string& name, std::uint32_t& position, bool exact_only);
    ofs_sym prefix_pass(const std::string& n, const std::string& c, const std::string& p, const std::string& f,
                        bool exact, bool* found_in_file);
    std::string name_of(ofs_sym sym);
    std::string mangled_name_of(ofs_sym sym);

    Cofs_file_info_impl* file_info;
    Debugger::Address last_address;
    std::uint32_t last_level;
    ofs_sym last_function;
    std::string last_path;
    std::string last_name;
    bool remembered;
    const std::uint32_t* placement_generation;
    std::uint32_t seen_generation;
};

}  // namespace ofs
