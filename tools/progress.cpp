/*
 * Keeps one status line on standard error, redrawn in place from column 0 and throttled by a
 * monotonic clock.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace ot {

Progress::Progress(uint64_t total) : on_(isatty(2) == 1), total_(total) {
    start_ = last_ = std::chrono::steady_clock::now();
}

void Progress::show(uint64_t bytesDone) {
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rorvel: %.1f of %.1f MB", double(bytesDone) / 1e6, double(total_) / 1e6);
    std::fflush(stderr);
}

void Progress::done() {
    if (!shown_) return;
    // Reset so that the destructor's call after an explicit done() does not erase a line again.
    shown_ = false;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

}  // namespace ot
