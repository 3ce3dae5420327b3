// A context made without its reset line reaching the test output.
#ifndef ORVEL_TESTS_CONTEXT_QUIET_CONTEXT_H
#define ORVEL_TESTS_CONTEXT_QUIET_CONTEXT_H

#include <memory>

#include "context/hand_context.h"
#include "support/test_support.h"

namespace orvel_test {

inline std::unique_ptr<orvel::HandContext> quietContext() {
    std::unique_ptr<orvel::HandContext> context;
    captureOutput([&] { context.reset(new orvel::HandContext()); });
    return context;
}

}  // namespace orvel_test

#endif
