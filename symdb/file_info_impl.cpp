#include "symdb/file_info_impl.h"

#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "symdb/symbol_manager.h"

#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

#include <algorithm>

namespace ofs {

Cofs_file_info::Cofs_file_info() = default;
Cofs_file_info::Cofs_file_info(const Cofs_file_info&) = default;
Cofs_file_info& Cofs_file_info::operator=(const Cofs_file_info&) { return *this; }
Cofs_file_info::~Cofs_file_info() = default;
Cofs_location_list* Cofs_file_info::create_a_location_set() { return nullptr; }

Cofs_file_info_impl::Cofs_file_info_impl(Cobject_file_server* server)
    : m_server(server),
      m_globals(server && server->impl() ? static_cast<Cofs_globals*>(server->impl()->globals) : nullptr),
      m_symbol_manager(new Cofs_symbol_manager(server, this)) {}

Cofs_file_info_impl::~Cofs_file_info_impl() {
    // The symbol manager hands locations back to the file info while it goes.
    m_symbol_manager.reset();
    for (Cofs_section_info* section : m_sections) delete section;
    for (Cofs_section_info* section : m_load_sections) delete section;
}

void Cofs_file_info_impl::reset_with_new_type_package() {
    m_symbol_manager.reset(new Cofs_symbol_manager(m_server, this));
}

std::uint32_t Cofs_file_info_impl::get_num_sections() { return static_cast<std::uint32_t>(m_sections.size()); }

Cofs_section_info* Cofs_file_info_impl::get_section(std::uint32_t index) {
    return index < m_sections.size() ? m_sections[index] : nullptr;
}

bool Cofs_file_info_impl::add_section(Cofs_section_info* section) {
    if (section == nullptr || owns_section(section)) return false;
    m_sections.push_back(section);
    return true;
}

bool Cofs_file_info_impl::add_load_section(Cofs_section_info* section) {
    if (section == nullptr || owns_section(section)) return false;
    m_load_sections.push_back(section);
    return true;
}

bool Cofs_file_info_impl::owns_section(const Cofs_section_info* section) const {
    return std::find(m_sections.begin(), m_sections.end(), section) != m_sections.end() ||
           std::find(m_load_sections.begin(), m_load_sections.end(), section) != m_load_sections.end();
}

}  // namespace ofs
