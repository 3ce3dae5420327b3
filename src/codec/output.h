// The one place through which the library prints its diagnostic and progress
// lines. They go to standard output with printf-style formatting, or to the
// process's line sink once a host has set one (setLineSink, exported as
// orvel_set_line_sink of OrvelLines.h).
#ifndef ORVEL_CODEC_OUTPUT_H
#define ORVEL_CODEC_OUTPUT_H

#include <cstdarg>
#include <cstdio>
#include <string>

namespace orvel {

// The sink: prints one formatted line (the format holds its own newline).
void printLineArgs(const char* format, va_list args);

// Where printLineArgs sends its lines from now on: fn(user, text, length) for
// each, or nowhere when fn is null. False when memory ran out (nothing changed).
using LineSinkFn = void (*)(void* user, const char* text, size_t length);
bool setLineSink(LineSinkFn fn, void* user) noexcept;

// The default sink: the text to standard output.
void stdoutLineSink(void* user, const char* text, size_t length) noexcept;

// Where the lines of the calling thread go instead of the sink while a
// LineCapture is alive (the bulk interface hands the library's message to
// its caller and prints nothing). The one piece of state the library keeps
// beside its objects, per thread.
inline thread_local std::string* tCapturedLines = nullptr;

class LineCapture {
public:
    // Lines are appended to `lines` (whose storage the caller keeps grown).
    explicit LineCapture(std::string& lines) : previous_(tCapturedLines) { tCapturedLines = &lines; }
    ~LineCapture() { tCapturedLines = previous_; }
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;

private:
    std::string* previous_;
};

// One line to the capture of the thread, or else to the sink. Never throws:
// a line that finds no memory in the capture is dropped (the library prints
// from constructors and failure paths, which must not fail for a line).
inline void emitLineArgs(const char* format, va_list args) noexcept {
    std::string* capture = tCapturedLines;
    if (capture == nullptr) {
        printLineArgs(format, args);
        return;
    }
    char line[256];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(line, sizeof line, format, args);
    try {
        if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
            capture->append(line, static_cast<size_t>(n));
        } else if (n >= 0) {
            size_t at = capture->size();
            capture->resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(&(*capture)[at], static_cast<size_t>(n) + 1, format, again);
            capture->resize(at + static_cast<size_t>(n));
        }
    } catch (...) {
    }
    va_end(again);
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emitLineArgs(format, args);
    va_end(args);
}

}  // namespace orvel

#endif
