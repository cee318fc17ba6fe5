// What the symbol manager needs from the file info and the server around it.
// The server's adaptor (server/symbol_manager_host.cpp) is the one
// implementation outside tests; the file info's host hands it in.
#pragma once

#include <cstdint>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_location;
class Cofs_target_reader_interface;

class Cofs_symbol_manager_host {
public:
    virtual ~Cofs_symbol_manager_host() = default;
    // The accepted reader, null while none is loaded.
    virtual Cofs_target_reader_interface* get_reader() = 0;
    virtual bool is_valid_section_number(std::uint32_t number) = 0;
    virtual std::uint32_t get_num_sections() = 0;
    // The run address of section index (0-based) and the one it was first
    // given; false when no such section exists.
    virtual bool get_section_run_addresses(std::uint32_t index, std::uint64_t& run, std::uint64_t& initial) = 0;
    virtual void release_location(Cofs_location* location) = 0;
    // A location its caller owned alone and now gives up (a refilled
    // wrapper's): the factory may keep it for the next one it makes. A host
    // without a factory deletes it.
    virtual void recycle_location(Cofs_location* location);
    virtual const Logging::ILoggerContext* get_logger_context() = 0;
};

}  // namespace ofs
