// The out-of-line special members of the exported interfaces this folder
// implements, in one place. The shells hold no data: they only set their
// table of operations, whose slot order is fixed.
#include <ofs/file_info.h>
#include <ofs/file_range_listener.h>
#include <ofs/section_info.h>

namespace ofs {

Cofs_file_info::Cofs_file_info() = default;
Cofs_file_info::Cofs_file_info(const Cofs_file_info&) {}
Cofs_file_info& Cofs_file_info::operator=(const Cofs_file_info&) { return *this; }
Cofs_file_info::~Cofs_file_info() = default;

Cofs_section_info::DataLoader::DataLoader() {}
Cofs_section_info::DataLoader::DataLoader(const DataLoader&) {}
Cofs_section_info::DataLoader& Cofs_section_info::DataLoader::operator=(const DataLoader&) { return *this; }
Cofs_section_info::DataLoader::~DataLoader() {}

Cofs_section_info::Cofs_section_info() {}
Cofs_section_info::Cofs_section_info(const Cofs_section_info&) {}
Cofs_section_info& Cofs_section_info::operator=(const Cofs_section_info&) { return *this; }
Cofs_section_info::~Cofs_section_info() {}

Cofs_file_range_listener::Cofs_file_range_listener() = default;
Cofs_file_range_listener::Cofs_file_range_listener(const Cofs_file_range_listener&) = default;
Cofs_file_range_listener& Cofs_file_range_listener::operator=(const Cofs_file_range_listener&) { return *this; }

}  // namespace ofs
