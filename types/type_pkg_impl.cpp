// Construction, destruction and the helpers every part of the package uses.
#include "types/type_pkg_impl.h"

#include "platform/log.h"
#include "types/type_host.h"

#include <ofs/string_pool.h>

namespace ofs {

// Sets up the package around a host link and a type cache, and gives the other operations their
// shared access to both. The constructor fills the data model, then turns this static table into
// the per-package list of basic types with names interned in the host's pool. Later lookups go
// through the cache, which holds one current record at a time.
const Cbasic_type_row k_basic_type_rows[k_num_basic_rows] = {
    {"error", TK_ERROR, IK_NONE, FK_NONE},
    {"bool", TK_INTEGER, IK_BOOL, FK_NONE},
    {"char", TK_INTEGER, IK_CHAR, FK_NONE},
    {"unsigned char", TK_INTEGER, IK_UNSIGNED_CHAR, FK_NONE},
    {"wchar_t", TK_INTEGER, IK_WCHAR_T, FK_NONE},
    {"short", TK_INTEGER, IK_SHORT, FK_NONE},
    {"unsigned short", TK_INTEGER, IK_UNSIGNED_SHORT, FK_NONE},
    {"int", TK_INTEGER, IK_INT, FK_NONE},
    {"unsigned int", TK_INTEGER, IK_UNSIGNED_INT, FK_NONE},
    {"long", TK_INTEGER, IK_LONG, FK_NONE},
    {"unsigned long", TK_INTEGER, IK_UNSIGNED_LONG, FK_NONE},
    {"long long", TK_INTEGER, IK_LONG_LONG, FK_NONE},
    {"unsigned long long", TK_INTEGER, IK_UNSIGNED_LONG_LONG, FK_NONE},
    {"float", TK_FLOAT, IK_NONE, FK_FLOAT},
    {"double", TK_FLOAT, IK_NONE, FK_DOUBLE},
    {"long double", TK_FLOAT, IK_NONE, FK_LONG_DOUBLE},
    {"void", TK_VOID, IK_NONE, FK_NONE},
    {"voidptr", TK_VOID, IK_NONE, FK_NONE},
    {"unknown", TK_REFERENCE, IK_NONE, FK_NONE},
    {"__vector", TK_VECTOR, IK_NONE, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_CHAR, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_SHORT, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_INT, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_LONG, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_LONG_LONG, FK_NONE},
    {"unknown", TK_NAMED_SCALAR, IK_NONE, FK_FLOAT},
    {"unknown", TK_NAMED_SCALAR, IK_NONE, FK_DOUBLE},
    {"unknown", TK_ERROR, IK_NONE, FK_NONE},
};

// The header declares host before type_cache, so the cache gets a live host pointer here, and on
// destruction the cache goes before the host it points to.
OFSTypePkgImpl::OFSTypePkgImpl(std::uint32_t magic, std::uint8_t enhancements,
                               std::unique_ptr<Ctype_package_host> host_link)
    : host(std::move(host_link)), type_cache(new ofs_type_cache(host.get(), this)),
      data_model(k_num_basic_ids, Data_model_row{k_unset_bits, k_unset_bits, k_unset_bits, k_unset_bits}),
      optional_enhancements(enhancements) {
    set_data_model(static_cast<int>(magic));
    // Assigned after set_data_model, so the stored magic ends up as the constructor's argument.
    target_magic = magic;
    build_basic_table();
}

// The cache deletes its records; the interned names belong to the pool.
OFSTypePkgImpl::~OFSTypePkgImpl() = default;

// Keeps entry i equal to table row i, so "int" lands at index 7. Without a pool the names are
// empty handles, but the kinds are still filled in.
void OFSTypePkgImpl::build_basic_table() {
    basic_types.clear();
    Cofs_string_pool* strings = pool();
    for (const Cbasic_type_row& row : k_basic_type_rows)
        basic_types.push_back(Basic_type{strings ? strings->intern(row.name) : Cofs_string(), row.kind,
                                         row.integer_kind, row.float_kind});
}

std::uint32_t OFSTypePkgImpl::get_version() { return version; }

const Logging::ILoggerContext* OFSTypePkgImpl::log_context() const { return host ? host->logger_context() : nullptr; }

// May be null; callers then fall back to an empty Cofs_string.
Cofs_string_pool* OFSTypePkgImpl::pool() const { return host ? host->string_pool() : nullptr; }

// The record stays owned by the cache, so callers must not delete it.
Csingle_type* OFSTypePkgImpl::fetched(std::uint64_t id) {
    // current_record takes no id, so it has to follow the successful fetch directly.
    return type_cache->fetch_type(id) ? type_cache->current_record() : nullptr;
}

// Typedefs are not followed: a typedef of int gives TK_TYPEDEF, not TK_INTEGER.
std::uint32_t OFSTypePkgImpl::own_kind(std::uint64_t id) {
    const Csingle_type* record = fetched(id);
    return record ? record->kind : static_cast<std::uint32_t>(TK_ERROR);
}

}  // namespace ofs
