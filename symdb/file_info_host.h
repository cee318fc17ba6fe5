// What the file info needs from the server that owns it. The file info
// never looks into the server itself: the server fills this interface
// (server/file_info_host.cpp), tests may bring their own.
#pragma once

#include <cstdint>
#include <memory>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_file_info;
class Cofs_globals;
struct Cofs_location_pool;
class Cofs_target_reader_interface;
class TYPE_PKG;

class Cofs_file_info_host {
public:
    virtual ~Cofs_file_info_host() = default;

    // The accepted reader; null while none is loaded (it changes during a
    // trial of reader plug-ins, so it is asked each time).
    virtual Cofs_target_reader_interface* reader() = 0;
    // The three below stay the same for the host's life; the file info takes
    // them once, at construction, so that they answer while the server
    // destroys the file info (the symbol manager hands its locations back to
    // the pool just then).
    virtual Cofs_globals* globals() = 0;
    virtual Cofs_location_pool* location_pool() = 0;
    virtual const Logging::ILoggerContext* logger_context() = 0;
    // The size the section added as number section_number (1-based) is cut
    // to; false when no cut is asked for it.
    virtual bool section_size_limit(std::uint64_t section_number, std::uint64_t& size) = 0;
    // A new type package for the file info and target magic, linked to the
    // host's reader; null when none could be built. The caller hands it to
    // the globals, which own it.
    virtual TYPE_PKG* make_type_package(Cofs_file_info* file_info, std::uint32_t target_magic,
                                        bool optional_enhancements) = 0;
};

}  // namespace ofs
