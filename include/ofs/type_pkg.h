#pragma once

#include <ofs/export.h>

namespace ofs {

// The type package of a file. The globals own it and delete it through this
// destructor.
class OFS_API TYPE_PKG {
public:
    TYPE_PKG();
    TYPE_PKG(const TYPE_PKG&);
    TYPE_PKG& operator=(const TYPE_PKG&);
    virtual ~TYPE_PKG();
};

}  // namespace ofs
