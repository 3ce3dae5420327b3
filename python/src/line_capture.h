// The library's output lines, kept per thread while a capture is alive.
//
// The module sets the library's line sink (orvel_set_line_sink, OrvelLines.h)
// when it loads (installLineSink): a Python process must not get the library's
// progress lines on its standard output, and a damaged document's message must
// reach the exception. Lines printed on a thread without a capture are dropped.
#ifndef ORVEL_PYTHON_LINE_CAPTURE_H
#define ORVEL_PYTHON_LINE_CAPTURE_H

#include <string>

namespace orvel_python {

class LineCapture {
public:
    LineCapture();
    ~LineCapture();
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;

    // The diagnostic lines printed since the capture began (progress lines such as
    // "start parse..." left out, convert/base/library_lines.h), joined by "; ".
    std::string diagnostics() const;
    void clear() { lines_.clear(); }

private:
    std::string lines_;
    std::string* previous_;
};

// The capture of the calling thread, or null.
std::string* currentCapture();

// Sends the library's lines to the captures; false when memory ran out.
bool installLineSink();

}  // namespace orvel_python

#endif
