// The library prints its progress and diagnostic lines to standard output;
// under a fuzzer they would flood the log. Sends them to /dev/null once,
// unless ORVEL_FUZZ_STDOUT is set (to see them while reproducing a finding).
#ifndef ORVEL_FUZZ_QUIET_STDOUT_H
#define ORVEL_FUZZ_QUIET_STDOUT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvel_fuzz {

inline void silenceStdout() {
    if (std::getenv("ORVEL_FUZZ_STDOUT") != nullptr) return;
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

}  // namespace orvel_fuzz

#endif
