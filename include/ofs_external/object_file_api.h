// The exported C functions of the external interface.
//
// GetOFSObjectFile opens an object file, or an archive member written
// "archive!member", and shares it through a process-wide cache keyed by the
// file's absolute path and last write time: while the file is unchanged and
// the object alive (and not evicted), every call answers the same object
// without reading again. With private true, or for a path that does not exist,
// it answers a new object of its own, which is never cached. Reads through
// GetOFSObjectFile run one at a time in the process. Both may be called from
// any threads at once; see object_file.h for sharing an object between them.
//
// GetReservedOFSObjectFile always answers a new, uncached object.
//
// Both answer an object even when the read fails (its server holds the error
// code), and null only when memory runs out. The object starts with no
// reference: the host takes the first. endian is handed to the server as the
// target byte order; private also becomes the server's dump flag.
#pragma once

#include <ofs_external/object_file.h>

#include <ofs/export.h>

namespace Logging {
class ILoggerContext;
}

namespace ofs {
class Cofs_loading_status_listener;
}

extern "C" {

OFS_API ofs_external::IObjectFile* GetOFSObjectFile(const char* path, bool target_endian, bool private_object,
                                                    const Logging::ILoggerContext* context,
                                                    ofs::Cofs_loading_status_listener* listener);
OFS_API ofs_external::IObjectFile* GetReservedOFSObjectFile(const char* path, bool target_endian, bool private_object,
                                                            const Logging::ILoggerContext* context,
                                                            ofs::Cofs_loading_status_listener* listener);
// The version of this interface: 1.
OFS_API int GetOFSAPIVersionNumber();

}  // extern "C"
