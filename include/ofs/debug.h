#pragma once

#include <ofs/export.h>

namespace ofs {

class OFS_API Cofs_debug {
public:
    Cofs_debug();
    Cofs_debug(const Cofs_debug&);
    Cofs_debug& operator=(const Cofs_debug&);
    virtual ~Cofs_debug();
    // True while QZ_WX_OFS_MINIDUMP_ENABLED is set, whatever its value.
    virtual bool is_minidump_enabled() = 0;
};

}  // namespace ofs
