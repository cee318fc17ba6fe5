// The type part of the scriptable reader: directives that describe types,
// replayed through the type package when the server asks the reader.
#pragma once

#include <ofs/ofs.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ofs_script {

using Tokens = std::vector<std::string>;

class ScriptTypes {
public:
    void reset(ofs::Cofs_globals* globals, ofs::Cofs_file_info* file_info);
    // Takes the directive at lines[i] (with its block up to "end", i then
    // on the "end"); false when it is no type directive.
    bool directive(const std::vector<Tokens>& lines, std::size_t& i);

    bool load_type(std::uint64_t id);
    bool load_enumerator(std::uint64_t id, std::uint64_t index);
    bool load_type_member_a(std::uint64_t id, std::uint64_t index);
    bool load_data_member(std::uint64_t id, std::uint64_t index);
    bool load_type_member_b(std::uint64_t id, std::uint64_t index);
    bool load_function_parameter(std::uint64_t id, std::uint32_t index);
    std::uint32_t get_num_global_types() const { return static_cast<std::uint32_t>(reader_globals.size()); }
    std::uint64_t get_global_type(int i) const { return pick(reader_globals, i); }
    std::uint32_t get_num_typedefs() const { return static_cast<std::uint32_t>(reader_typedefs.size()); }
    std::uint64_t get_typedef(int i) const { return pick(reader_typedefs, i); }
    // what 6: data is std::uint64_t[2], the type id in, the number of
    // load_type calls for it out.
    bool info(std::uint32_t what, void* data);

private:
    struct Load {
        bool answer = true;
        std::vector<Tokens> calls;
    };
    // Member lists by type id, in index order; each entry is its line.
    using Members = std::map<std::uint64_t, std::vector<Tokens>>;

    static std::uint64_t pick(const std::vector<std::uint64_t>& list, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : 0;
    }
    ofs::TYPE_PKG* package() const;
    bool call(const Tokens& t);
    bool answer_member(const Members& members, std::uint64_t id, std::uint64_t index);

    ofs::Cofs_globals* globals = nullptr;
    ofs::Cofs_file_info* file_info = nullptr;
    std::map<std::uint64_t, Load> loads;
    std::map<std::uint64_t, std::uint64_t> load_counts;
    Members enumerators, members_a, data_members, members_b, parameters;
    std::vector<std::uint64_t> reader_globals, reader_typedefs;
};

}  // namespace ofs_script
