// The module's replacement for the library's standard-output line sink: lines go
// to the capture of the calling thread (line_capture.h).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "codec/output.h"
#include "line_capture.h"

namespace orvel_python {

namespace {

thread_local std::string* t_capture = nullptr;

const char* const PROGRESS_LINES[] = {"handContext reset", "start parse...", "parse data successful", "####",
                                      "verbs count=",      "global : 0x"};

bool isProgress(const std::string& line) {
    for (const char* p : PROGRESS_LINES) {
        if (line.find(p) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

LineCapture::LineCapture() : previous_(t_capture) { t_capture = &lines_; }

LineCapture::~LineCapture() { t_capture = previous_; }

std::string LineCapture::diagnostics() const {
    std::string out;
    size_t i = 0;
    while (i < lines_.size()) {
        size_t j = lines_.find('\n', i);
        if (j == std::string::npos) {
            j = lines_.size();
        }
        std::string line = lines_.substr(i, j - i);
        i = j + 1;
        if (!line.empty() && !isProgress(line)) {
            out += (out.empty() ? "" : "; ") + line;
        }
    }
    return out;
}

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
