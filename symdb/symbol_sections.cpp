/*
 * Keeps a file's sections in the order they were added and looks them up by index, by pointer or
 * by name. Nothing here removes or reorders an entry, so the index that add returns holds for the
 * list's whole life. The name searches walk the list and read names through section_name_of, where
 * null counts as empty.
 */
#include "symdb/symbol_sections.h"

#include <ofs/section_info.h>

#include <algorithm>
#include <cstring>

namespace ofs {

const char* section_name_of(Cofs_section_info* section) {
    const char* name = section ? section->get_name() : nullptr;
    return name ? name : "";
}

Cofs_symbol_sections::~Cofs_symbol_sections() {
    for (Cofs_section_info* section : m_sections) delete section;
}

std::uint32_t Cofs_symbol_sections::add(Cofs_section_info* section) {
    m_sections.push_back(section);
    return static_cast<std::uint32_t>(m_sections.size() - 1);
}

Cofs_section_info* Cofs_symbol_sections::get(std::uint32_t index) const {
    return index < m_sections.size() ? m_sections[index] : nullptr;
}

bool Cofs_symbol_sections::contains(const Cofs_section_info* section) const {
    return section && std::find(m_sections.begin(), m_sections.end(), section) != m_sections.end();
}

int Cofs_symbol_sections::find_section_index(const char* name) const {
    if (!name) return -1;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i] && std::strcmp(section_name_of(m_sections[i]), name) == 0) return static_cast<int>(i);
    }
    return -1;
}

void Cofs_symbol_sections::find_section_indexes(const char* pattern, std::vector<unsigned>& out) const {
    if (!pattern) return;
    const std::size_t length = std::strlen(pattern);
    if (length >= 2 && pattern[length - 1] == '*') {
        // A trailing star without ":*" selects nothing: ".text*" does not fall through to the
        // exact search.
        if (!std::strstr(pattern, ":*")) return;
        // Only the star is dropped and the colon stays: ".text:*" compares six characters, so it
        // takes ".text:a" but not ".text".
        const std::size_t prefix_length = length - 1;
        for (std::size_t i = 0; i < m_sections.size(); ++i) {
            if (m_sections[i] && std::strncmp(section_name_of(m_sections[i]), pattern, prefix_length) == 0)
                out.push_back(static_cast<unsigned>(i));
        }
        return;
    }
    const int index = find_section_index(pattern);
    // An empty pattern can match a nameless section, which must not count as selected.
    if (index >= 0 && *section_name_of(m_sections[static_cast<std::size_t>(index)]) != '\0')
        out.push_back(static_cast<unsigned>(index));
}

}  // namespace ofs
