#include "codec/output.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

namespace orvel {

namespace {

// One setting of the sink. Settings are never freed: a line being printed on
// another thread may still read the one before. Each keeps the one before it
// reachable, so the chain lives as long as the process, whole.
struct SinkSetting {
    LineSinkFn fn;
    void* user;
    const SinkSetting* before;
};

// Null until a host sets a sink: standard output. The state the exported
// orvel_set_line_sink needs; read and replaced atomically.
constinit std::atomic<const SinkSetting*> gSink{nullptr};

// Formats the line and hands it to the setting's sink whole.
void sendFormatted(const SinkSetting& sink, const char* format, va_list args) noexcept {
    va_list again;
    va_copy(again, args);
    char line[256];
    int n = std::vsnprintf(line, sizeof line, format, args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
        sink.fn(sink.user, line, static_cast<size_t>(n));
    } else if (n >= 0) {
        try {
            std::string longer(static_cast<size_t>(n) + 1, '\0');
            std::vsnprintf(&longer[0], longer.size(), format, again);
            sink.fn(sink.user, longer.c_str(), static_cast<size_t>(n));
        } catch (...) {
            // no memory for a long line: it is dropped
        }
    }
    va_end(again);
}

}  // namespace

void printLineArgs(const char* format, va_list args) {
    const SinkSetting* sink = gSink.load(std::memory_order_acquire);
    if (sink == nullptr) {
        std::vprintf(format, args);
    } else if (sink->fn != nullptr) {
        sendFormatted(*sink, format, args);
    }
}

bool setLineSink(LineSinkFn fn, void* user) noexcept {
    SinkSetting* next = new (std::nothrow) SinkSetting{fn, user, nullptr};
    if (next == nullptr) return false;
    const SinkSetting* current = gSink.load(std::memory_order_acquire);
    do {
        next->before = current;
    } while (
        !gSink.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
}

void stdoutLineSink(void*, const char* text, size_t length) noexcept { std::fwrite(text, 1, length, stdout); }

}  // namespace orvel
