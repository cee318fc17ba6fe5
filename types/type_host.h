// What the type package needs from the file it describes. The package sits
// below the server: the server fills this in (the reader object, the file's
// string pool and flags, the logging context) and the package asks it.
#pragma once

#include <cstdint>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_string_pool;
class Cofs_target_reader_interface;

struct Ctype_package_host {
    virtual ~Ctype_package_host() = default;
    // Null while no reader accepted the file: every load then fails.
    virtual Cofs_target_reader_interface* reader() = 0;
    // The pool of the file the package belongs to; it outlives the package's
    // use of it. May be null for a package built without a file.
    virtual Cofs_string_pool* string_pool() = 0;
    virtual const Logging::ILoggerContext* logger_context() = 0;
    virtual bool file_flag1() = 0;
    virtual bool file_flag3() = 0;
};

}  // namespace ofs
