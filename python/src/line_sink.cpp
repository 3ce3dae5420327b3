// The module's line sink (OrvelLines.h): the library's lines go to the capture
// of the calling thread (line_capture.h), set once when the module loads.
#include <string>

#include "OrvelLines.h"
#include "base/library_lines.h"
#include "line_capture.h"

namespace orvel_python {

namespace {

thread_local std::string* t_capture = nullptr;

// Lines on a thread without a capture are dropped.
void keepLine(void*, const char* text, size_t length) {
    if (t_capture == nullptr) return;
    try {
        t_capture->append(text, length);
    } catch (...) {
        // no memory for the line: it is dropped
    }
}

}  // namespace

LineCapture::LineCapture() : previous_(t_capture) { t_capture = &lines_; }

LineCapture::~LineCapture() { t_capture = previous_; }

std::string LineCapture::diagnostics() const { return ot::diagnosticLines(lines_); }

std::string* currentCapture() { return t_capture; }

bool installLineSink() { return orvel_set_line_sink(keepLine, nullptr) == ORVEL_LINES_OK; }

}  // namespace orvel_python
