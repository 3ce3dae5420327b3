/*
 * Shows a throttled status line on standard error between begin() and end(), redrawing it in
 * place.
 */
#include "terminal_progress.h"

#include <unistd.h>

#include <cstdio>

namespace ot {

void TerminalProgress::begin(uint64_t total) {
    on_ = isatty(2) == 1;
    // begin() resets all state, so one object can serve several runs; call end() first, or a line
    // still showing is not erased.
    shown_ = false;
    total_ = total;
    start_ = last_ = std::chrono::steady_clock::now();
}

void TerminalProgress::at(uint64_t bytesDone) {
    if (!on_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rorvel: %.1f of %.1f MB", double(bytesDone) / 1e6, double(total_) / 1e6);
    std::fflush(stderr);
}

void TerminalProgress::end() {
    if (!shown_) return;
    shown_ = false;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

}  // namespace ot
