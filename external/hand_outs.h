// The cached objects that GetOFSObjectFile handed to the calling thread and
// whose first reference that thread has not taken yet. The interface hands a
// cached object out without a reference for the caller, and the caller takes
// one only after the call returns: in between, another thread's last release
// would delete the object. So the cached open counts a hidden reference for
// the thread (a hand-out), taken under the cache's lock, and the thread's
// own add_ref takes it over instead of adding to the count. Its release, or
// the end of the thread, gives it back. A thread keeps at most one hand-out
// of an object. So the counts a host sees stay those of the interface (a
// reference of the cache's own would instead keep every object alive until
// evicted, and one taken for the caller would leak with every host that
// takes its first reference as the interface asks).
//
// All of it is the calling thread's own state: nothing here is locked.
#pragma once

namespace ofs_external {

class ObjectFile;

class ThreadHandOuts {
public:
    // Makes room for one more hand-out, so that add cannot fail; throws
    // std::bad_alloc, before anything changed.
    static void reserve();
    // After reserve; object not yet held.
    static void add(ObjectFile* object) noexcept;
    static bool holds(const ObjectFile* object) noexcept;
    // Removes the thread's hand-out of object, if it holds one; answers
    // whether it did. The hand-out's count is the caller's to use.
    static bool take(const ObjectFile* object) noexcept;
};

}  // namespace ofs_external
