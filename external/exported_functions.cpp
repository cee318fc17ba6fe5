// The C entry points of the external interface.
#include "external/cache_key.h"
#include "external/object_file.h"
#include "external/object_file_cache.h"
#include "fileio/path_utils.h"
#include "platform/boundary.h"

#include <ofs_external/object_file_api.h>

extern "C" {

OFS_API ofs_external::IObjectFile* GetReservedOFSObjectFile(const char* path, bool target_endian, bool private_object,
                                                            const Logging::ILoggerContext* context,
                                                            ofs::Cofs_loading_status_listener* listener) {
    return ofs_external::CreateObjectFile(path, target_endian, private_object, context, listener,
                                          ofs_external::ObjectFileCacheKey());
}

OFS_API ofs_external::IObjectFile* GetOFSObjectFile(const char* path, bool target_endian, bool private_object,
                                                    const Logging::ILoggerContext* context,
                                                    ofs::Cofs_loading_status_listener* listener) {
    using namespace ofs_external;
    if (private_object) return GetReservedOFSObjectFile(path, target_endian, private_object, context, listener);
    return ofs::at_boundary(context, "GetOFSObjectFile", static_cast<IObjectFile*>(nullptr), [&]() -> IObjectFile* {
        const ObjectFileCacheKey key = MakeObjectFileCacheKey(ofs::parse_archive_member_path(path));
        if (!key.is_cacheable())
            return GetReservedOFSObjectFile(path, target_endian, private_object, context, listener);
        // The object is answered without a reference for the caller, as the
        // interface says, but handed to this thread until it takes one.
        return ObjectFileCache::instance().find_or_make(
            key, [&] { return CreateObjectFile(path, target_endian, false, context, listener, key); });
    });
}

OFS_API int GetOFSAPIVersionNumber() { return 1; }

}  // extern "C"
