#include <ofs/section_info.h>

namespace ofs {

// The exported shells only set their table of operations.
Cofs_section_info::DataLoader::DataLoader() {}
Cofs_section_info::DataLoader::DataLoader(const DataLoader&) {}
Cofs_section_info::DataLoader& Cofs_section_info::DataLoader::operator=(const DataLoader&) {
    return *this;
}
Cofs_section_info::DataLoader::~DataLoader() {}

Cofs_section_info::Cofs_section_info() {}
Cofs_section_info::Cofs_section_info(const Cofs_section_info&) {}
Cofs_section_info& Cofs_section_info::operator=(const Cofs_section_info&) { return *this; }
Cofs_section_info::~Cofs_section_info() {}

}  // namespace ofs
