// A parser of its own context for one high-level read. With copy=False it is
// wrapped in a capsule that the stroke views keep alive: nothing else can give
// it new input, so the pools the views look into never change.
#ifndef ORVEL_PYTHON_PARSER_OWNER_H
#define ORVEL_PYTHON_PARSER_OWNER_H

#include <Orvel.h>
#include <Python.h>

#include <cstddef>
#include <memory>

namespace orvel_python {

class ParserOwner {
public:
    ParserOwner();
    ~ParserOwner();
    ParserOwner(const ParserOwner&) = delete;
    ParserOwner& operator=(const ParserOwner&) = delete;
    PullParser* get() const { return parser_; }

private:
    PullParser* parser_;
};

// A capsule that owns the parser, or null with a Python error set.
PyObject* wrapParserOwner(std::unique_ptr<ParserOwner> owner);

// Releases the GIL while alive.
class ReleaseGil {
public:
    ReleaseGil() : state_(PyEval_SaveThread()) {}
    ~ReleaseGil() { PyEval_RestoreThread(state_); }
    ReleaseGil(const ReleaseGil&) = delete;
    ReleaseGil& operator=(const ReleaseGil&) = delete;

private:
    PyThreadState* state_;
};

// Below this many bytes (documents and pools of one call) a read keeps the
// GIL: it takes less time than handing the GIL to a waiting thread and taking
// it back (a futex wake-up and a context switch each way), so releasing it
// would only make threads slower than one. From here on the read is long
// enough that threads gain by reading side by side.
constexpr std::size_t RELEASE_GIL_BYTES = std::size_t{64} << 10;

// Releases the GIL while alive for a read of `bytes` that is long enough to gain from it.
class ReleaseGilFor {
public:
    explicit ReleaseGilFor(std::size_t bytes)
        : state_(bytes >= RELEASE_GIL_BYTES ? PyEval_SaveThread() : nullptr) {}
    ~ReleaseGilFor() {
        if (state_) PyEval_RestoreThread(state_);
    }
    ReleaseGilFor(const ReleaseGilFor&) = delete;
    ReleaseGilFor& operator=(const ReleaseGilFor&) = delete;

private:
    PyThreadState* state_;
};

}  // namespace orvel_python

#endif
