#include "server/globals_impl.h"

#include "platform/boundary.h"

#include "fileio/file_reader.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"

#include <ofs/section_info.h>

namespace ofs {

Cofs_section_info* Cofs_globals_impl::create_section_info() {
    // The section shares the current file reader, which makes its loaders.
    return at_boundary(
        record().logger_context, "create_section_info", static_cast<Cofs_section_info*>(nullptr),
        [&]() -> Cofs_section_info* {
            return new Cofs_section_info_impl(boost::shared_ptr<SectionDataLoaderFactory>(record().file_reader));
        });
}

void Cofs_globals_impl::delete_section_info(Cofs_section_info* section) {
    if (section == nullptr) return;
    // A section that the file info lists, among its sections or its LOAD
    // sections, belongs to the file info and goes with it.
    if (Cofs_file_info_impl* info = file_info()) {
        if (info->owns_section(section)) return;
    }
    delete section;
}

}  // namespace ofs
