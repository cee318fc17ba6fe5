// Builds a file's type package and links it to the server: the reader, the
// logging context, and the string pool and flags of the file info that
// asked for it.
#pragma once

#include <cstdint>

namespace ofs {

class Cobject_file_server;
class Cofs_file_info;
class TYPE_PKG;

// A new package for the magic; null when it could not be built.
TYPE_PKG* make_type_package(Cobject_file_server* server, Cofs_file_info* file_info, std::uint32_t target_magic,
                            bool optional_enhancements) noexcept;

}  // namespace ofs
