#include "external/hand_outs.h"

#include "external/object_file.h"

#include <algorithm>
#include <vector>

namespace ofs_external {

namespace {

// Trivially destructible, so that a release made by a host's thread-local
// destructor at the end of the thread, before or after ThreadEnd, still
// reads it safely.
struct HandOutList {
    std::vector<ObjectFile*>* objects;  // made on first use
    bool ended;                         // ThreadEnd has given everything back
};
thread_local HandOutList t_hand_outs{nullptr, false};

// Gives back what the thread still holds when it ends: objects it opened
// and never took a reference to.
struct ThreadEnd {
    ThreadEnd() noexcept {}
    ~ThreadEnd() {
        std::vector<ObjectFile*>* objects = t_hand_outs.objects;
        t_hand_outs.objects = nullptr;
        t_hand_outs.ended = true;
        if (objects == nullptr) return;
        for (ObjectFile* object : *objects) object->give_back_hand_out();
        delete objects;
    }
    bool armed = false;
};
thread_local ThreadEnd t_thread_end;

}  // namespace

void ThreadHandOuts::reserve() {
    if (t_hand_outs.objects == nullptr) {
        t_hand_outs.objects = new std::vector<ObjectFile*>();
        // A hand-out made while the thread's end is already running (from a
        // host's thread-local destructor) is never given back: the object
        // stays alive rather than being deleted under its holder.
        if (!t_hand_outs.ended) t_thread_end.armed = true;
    }
    t_hand_outs.objects->reserve(t_hand_outs.objects->size() + 1);
}

void ThreadHandOuts::add(ObjectFile* object) noexcept { t_hand_outs.objects->push_back(object); }

bool ThreadHandOuts::holds(const ObjectFile* object) noexcept {
    const std::vector<ObjectFile*>* objects = t_hand_outs.objects;
    return objects != nullptr && std::find(objects->begin(), objects->end(), object) != objects->end();
}

bool ThreadHandOuts::take(const ObjectFile* object) noexcept {
    std::vector<ObjectFile*>* objects = t_hand_outs.objects;
    if (objects == nullptr) return false;
    auto found = std::find(objects->begin(), objects->end(), object);
    if (found == objects->end()) return false;
    *found = objects->back();
    objects->pop_back();
    return true;
}

}  // namespace ofs_external
