// Runs a piece of C++ work (the tool's recursive walks over a document) on a
// thread with a stack deep enough for the library's deepest nesting, as the
// command-line tool does. The work must not touch Python objects.
#ifndef ORVEL_PYTHON_DEEP_STACK_H
#define ORVEL_PYTHON_DEEP_STACK_H

#include <functional>

namespace orvel_python {

// Calls work on a deep-stack thread and waits for it (on the calling thread when
// no such thread can be made). An exception of work is rethrown here.
void onDeepStack(const std::function<void()>& work);

}  // namespace orvel_python

#endif
