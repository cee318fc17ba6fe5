#pragma once

#include "fileio/string_pool.h"

#include <ofs/file_info.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace ofs {

class Cobject_file_server;
class Cofs_globals;
class Cofs_symbol_manager;

// The per-file database.
class Cofs_file_info_impl final : public Cofs_file_info {
public:
    explicit Cofs_file_info_impl(Cobject_file_server* server);
    ~Cofs_file_info_impl() override;

    std::uint32_t get_num_sections() override;
    Cofs_section_info* get_section(std::uint32_t index) override;

    std::uint32_t get_num_load_sections() const { return static_cast<std::uint32_t>(m_load_sections.size()); }
    // Appends a section the file info then owns.
    bool add_section(Cofs_section_info* section);
    bool add_load_section(Cofs_section_info* section);
    bool owns_section(const Cofs_section_info* section) const;

    // Starts the file's contents afresh with a new type package.
    void reset_with_new_type_package();

    Cofs_symbol_manager* get_symbol_manager() const { return m_symbol_manager.get(); }
    Cofs_string_pool_impl& string_pool() { return m_string_pool; }

private:
    Cobject_file_server* m_server;
    Cofs_globals* m_globals;
    boost::shared_ptr<Cofs_symbol_manager> m_symbol_manager;
    Cofs_string_pool_impl m_string_pool;
    std::vector<Cofs_section_info*> m_sections;
    std::vector<Cofs_section_info*> m_load_sections;
};

}  // namespace ofs
