#pragma once

#include <ofs/export.h>

#include <cstdint>

namespace ofs {

// Implemented by the host; the server never creates one. Slot order is fixed.
// The first slot (the destructor) is the host's own and never called.
// report_from_reader carries, unchanged, whatever a reader plug-in passes to
// Cofs_globals::report_to_listener; its form here is (percent, text).
class Cofs_loading_status_listener {
public:
    virtual ~Cofs_loading_status_listener() {}
    // Called once with 100 at the end of a successful read; true means the
    // host took note, and the server does not report again.
    virtual bool report_progress(std::uint32_t percent) = 0;
    virtual bool report_status(const char* text) = 0;
    virtual bool report_from_reader(std::uint32_t percent, const char* text) = 0;
};

}  // namespace ofs
