// A parser of its own context for one high-level read. With copy=False it is
// wrapped in a capsule that the stroke views keep alive: nothing else can give
// it new input, so the pools the views look into never change.
#ifndef ORVEL_PYTHON_PARSER_OWNER_H
#define ORVEL_PYTHON_PARSER_OWNER_H

#include <Orvel.h>
#include <Python.h>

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

}  // namespace orvel_python

#endif
