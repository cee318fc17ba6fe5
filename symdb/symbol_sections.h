// The owning list of a file's sections with the two name searches the file
// info needs: the first section of a name, and every section that a name or
// a "name:*" pattern selects.
#pragma once

#include <cstdint>
#include <vector>

namespace ofs {

class Cofs_section_info;

// A section's name for comparing and logging: a plug-in's own section class
// may answer null, which reads as the empty name.
const char* section_name_of(Cofs_section_info* section);

class Cofs_symbol_sections {
public:
    Cofs_symbol_sections() = default;
    Cofs_symbol_sections(const Cofs_symbol_sections&) = delete;
    Cofs_symbol_sections& operator=(const Cofs_symbol_sections&) = delete;
    // Deletes every section it holds.
    virtual ~Cofs_symbol_sections();

    // Takes ownership; answers the section's index.
    std::uint32_t add(Cofs_section_info* section);
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_sections.size()); }
    bool empty() const { return m_sections.empty(); }
    // Null for an index past the end.
    Cofs_section_info* get(std::uint32_t index) const;
    bool contains(const Cofs_section_info* section) const;

    // The first section whose name equals name byte for byte; -1 when none.
    int find_section_index(const char* name) const;
    // Appends the selected indexes, ascending, after what out holds. A pattern
    // ending in "*" selects by prefix only when it contains ":*"; any other
    // pattern selects the first section of exactly that non-empty name.
    void find_section_indexes(const char* pattern, std::vector<unsigned>& out) const;

private:
    std::vector<Cofs_section_info*> m_sections;
};

}  // namespace ofs
