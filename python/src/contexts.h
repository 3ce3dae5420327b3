// What the module knows about the library's contexts: which handles belong to a
// live parser or serializer of this module (the factory takes any handle on
// trust, so only these are passed on), and how many array views into a
// context's buffers and pools are alive (while there are any, the calls that
// would reuse that memory are refused with BufferError).
#ifndef ORVEL_PYTHON_CONTEXTS_H
#define ORVEL_PYTHON_CONTEXTS_H

#include <memory>

#include "buffers.h"

namespace orvel_python {

struct ContextShare {
    long handle = 0;
    int views = 0;  // live view owners (ViewOwner) on this context
    // Counts the replacements of the document buffer and the pools (new input,
    // reset, a serializer's end of document): a parser whose walk began in an
    // earlier one must not read on, since its read position points into them.
    unsigned long generation = 0;
    // Python buffers that the context reads in place (input given with
    // copy=False); held as long as any object on the context lives.
    BorrowedBytes input, images, texts;
};

// The share of a handle of a live object, or null. 0 gives null.
std::shared_ptr<ContextShare> liveShare(long handle);
// The share of a context just made (or taken) by a new object.
std::shared_ptr<ContextShare> shareFor(long handle);

// Throws pybind11's buffer_error when views into the context are alive.
void refuseWhileViewed(const ContextShare& share, const char* operation);

// Keeps one count of views on a context while alive; also keeps the object
// whose context it is (a parser) alive through the Python reference it holds.
class ViewOwner {
public:
    explicit ViewOwner(std::shared_ptr<ContextShare> share);
    ~ViewOwner();
    ViewOwner(const ViewOwner&) = delete;
    ViewOwner& operator=(const ViewOwner&) = delete;

private:
    std::shared_ptr<ContextShare> share_;
};

}  // namespace orvel_python

#endif
