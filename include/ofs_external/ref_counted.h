// Reference counting of the objects the external interface hands out.
//
// A new object starts with no reference: the host takes the first one with
// add_ref and gives each back with release; the release that brings the
// count to 0 or below deletes the object. Counts are atomic, so references to
// one object may be taken and given back on any threads at once; a reference
// taken on one thread may be given back on another. See object_file.h for
// the first reference to an object that other threads share.
//
// The order of the virtual operations is part of the binary contract with
// hosts built apart: never reorder, insert or remove. Where the contract
// leaves results open, add_ref and release return nothing.
#pragma once

#include <ofs/export.h>

namespace ofs_external {

class OFS_API IRefCounted {
public:
    IRefCounted();
    IRefCounted(const IRefCounted&);
    IRefCounted& operator=(const IRefCounted&);

    virtual void add_ref() = 0;
    virtual void release() = 0;
    virtual ~IRefCounted();
};

}  // namespace ofs_external
