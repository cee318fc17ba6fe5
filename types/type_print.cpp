// Declarator printing and type names.
#include "types/type_pkg_impl.h"

#include "types/type_host.h"

#include <ofs/string_pool.h>

namespace ofs {

Cofs_string OFSTypePkgImpl::build_type_name(std::uint64_t id) {
    const Csingle_type* record = type_cache->find_cached(id);
    if (!record || record->kind == TK_ERROR || !record->name) {
        Cofs_string_pool* strings = pool();
        return strings ? strings->get_unknown() : Cofs_string();
    }
    return record->name;
}

const char* OFSTypePkgImpl::print(std::uint64_t, std::uint8_t) { return ""; }

void OFSTypePkgImpl::type_print_parts(std::uint64_t, std::string* prefix, std::string* suffix, std::uint8_t) {
    if (prefix) prefix->clear();
    if (suffix) suffix->clear();
}

}  // namespace ofs
