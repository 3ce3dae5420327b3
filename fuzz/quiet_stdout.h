// The library prints its progress and diagnostic lines to standard output;
// under a fuzzer they would flood the log. Sends them to /dev/null once,
// unless ORVEL_FUZZ_STDOUT is set (to see them while reproducing a finding).
#ifndef ORVEL_FUZZ_QUIET_STDOUT_H
#define ORVEL_FUZZ_QUIET_STDOUT_H

#include <cstdlib>

#include "support/quiet_stdout.h"

namespace orvel_fuzz {

inline void silenceStdout() {
    if (std::getenv("ORVEL_FUZZ_STDOUT") == nullptr) orvel_test::discardStdout();
}

}  // namespace orvel_fuzz

#endif
