// The entry points every fuzz target shares: the library's printed lines are
// silenced once (ORVEL_FUZZ_STDOUT=1 keeps them), and each input runs through
// a fresh run object of the target.
#ifndef ORVEL_FUZZ_FUZZ_TARGET_H
#define ORVEL_FUZZ_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>

#include "quiet_stdout.h"

namespace orvel_fuzz {

inline int initializeTarget() {
    silenceStdout();
    return 0;
}

template <typename Run>
int runInput(const uint8_t* data, size_t size) {
    Run(data, size).run();
    return 0;
}

}  // namespace orvel_fuzz

#endif
