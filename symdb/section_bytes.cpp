#include "symdb/section_bytes.h"

#include "fileio/section_data_loader.h"

#include <ofs/section_info.h>

#include <algorithm>

namespace ofs {

Section_bytes Section_bytes::of(Cofs_section_info& section) {
    if (!section.has_data()) return Section_bytes();
    const unsigned char* data = static_cast<const unsigned char*>(section.get_data());
    std::uint64_t size = section.get_size();
    // A loader shared with another section may cover fewer bytes than this
    // section claims.
    if (const auto* base = dynamic_cast<const SectionDataLoaderBase*>(section.get_data_loader()))
        size = std::min(size, base->get_size());
    return Section_bytes(data, size);
}

}  // namespace ofs
