// The module's replacement for the library's standard-output line sink: lines go
// to the capture of the calling thread (line_capture.h).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/library_lines.h"
#include "codec/output.h"
#include "line_capture.h"

namespace orvel_python {

namespace {

thread_local std::string* t_capture = nullptr;

}  // namespace

LineCapture::LineCapture() : previous_(t_capture) { t_capture = &lines_; }

LineCapture::~LineCapture() { t_capture = previous_; }

std::string LineCapture::diagnostics() const { return ot::diagnosticLines(lines_); }

std::string* currentCapture() { return t_capture; }

}  // namespace orvel_python

namespace orvel {

void printLineArgs(const char* format, va_list args) {
    std::string* capture = orvel_python::currentCapture();
    if (!capture) {
        return;
    }
    va_list again;
    va_copy(again, args);
    char line[256];
    int n = std::vsnprintf(line, sizeof line, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof line) {
        va_end(again);
        capture->append(line, static_cast<size_t>(n));
        return;
    }
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&longer[0], longer.size(), format, again);
    va_end(again);
    longer.resize(static_cast<size_t>(n));
    *capture += longer;
}

}  // namespace orvel
