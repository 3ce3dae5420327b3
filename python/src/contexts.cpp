/*
 * Maps each context handle to one shared ContextShare through weak pointers, so objects on the
 * same handle meet in the same share and view count while the table keeps no share alive.
 */
#include "contexts.h"

#include <pybind11/pybind11.h>

#include <string>
#include <unordered_map>

namespace orvel_python {

namespace {

// Used only with the GIL held.
std::unordered_map<long, std::weak_ptr<ContextShare>>& shares() {
    static std::unordered_map<long, std::weak_ptr<ContextShare>> all;
    return all;
}

}  // namespace

std::shared_ptr<ContextShare> liveShare(long handle) {
    if (handle == 0) {
        return nullptr;
    }
    auto it = shares().find(handle);
    if (it == shares().end()) {
        return nullptr;
    }
    std::shared_ptr<ContextShare> s = it->second.lock();
    // The last owner is gone; the stale entry is erased so that the table does not grow with dead
    // handles.
    if (!s) {
        shares().erase(it);
    }
    return s;
}

std::shared_ptr<ContextShare> shareFor(long handle) {
    std::shared_ptr<ContextShare> s = liveShare(handle);
    if (s) {
        return s;
    }
    s = std::make_shared<ContextShare>();
    s->handle = handle;
    shares()[handle] = s;
    return s;
}

void refuseWhileViewed(const ContextShare& share, const char* operation) {
    if (share.views > 0) {
        throw pybind11::buffer_error(std::string(operation) +
                                     ": arrays made with copy=False still look into this context's "
                                     "buffers; delete them first (or read with copy=True)");
    }
}

// Construction adds one view and destruction takes it off, so views is 0 again exactly when no
// owner is left.
ViewOwner::ViewOwner(std::shared_ptr<ContextShare> share) : share_(std::move(share)) { ++share_->views; }

ViewOwner::~ViewOwner() { --share_->views; }

}  // namespace orvel_python
