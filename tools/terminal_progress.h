// The progress line on standard error ("orvel: 12.3 of 69.8 MB") for commands
// that run longer than a second, shown only when standard error is a terminal.
#ifndef ORVEL_TOOL_TERMINAL_PROGRESS_H
#define ORVEL_TOOL_TERMINAL_PROGRESS_H

#include <chrono>
#include <cstdint>

#include "base/progress.h"

namespace ot {

class TerminalProgress : public ProgressCallback {
public:
    void begin(uint64_t total) override;
    void at(uint64_t bytesDone) override;
    // Clears the line if it was shown.
    void end() override;

private:
    bool on_ = false;
    bool shown_ = false;
    uint64_t total_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace ot

#endif
