#pragma once

#include <ofs/export.h>

#include <cstdint>

namespace ofs {

class Cofs_section_info;
class Cofs_location_list;

// The per-file symbol database as the host and the reader plug-ins see it.
class OFS_API Cofs_file_info {
public:
    Cofs_file_info();
    Cofs_file_info(const Cofs_file_info&);
    Cofs_file_info& operator=(const Cofs_file_info&);
    virtual ~Cofs_file_info();

    virtual std::uint32_t get_num_sections() = 0;
    virtual Cofs_section_info* get_section(std::uint32_t index) = 0;
    virtual Cofs_location_list* create_a_location_set();
};

}  // namespace ofs
