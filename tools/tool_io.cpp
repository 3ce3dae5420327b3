#include "tool_io.h"

#include <atomic>
#include <mutex>

#include "OrvelLines.h"

namespace ot {

namespace {

// The lines kept by the sink, and --verbose: the program's one place of them.
struct KeptLines {
    std::mutex mutex;
    std::string lines;
    std::atomic<bool> verbose{false};
};

KeptLines& kept() {
    static KeptLines k;
    return k;
}

void keepLine(void* user, const char* text, size_t length) {
    KeptLines& k = *static_cast<KeptLines*>(user);
    std::lock_guard<std::mutex> lock(k.mutex);
    try {
        k.lines.append(text, length);
    } catch (...) {
        // no memory for the line: it is dropped
    }
}

std::string takeKept() {
    KeptLines& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    std::string s;
    s.swap(k.lines);
    return s;
}

}  // namespace

void setupToolIo(bool verbose) {
    setVerbose(verbose);
    orvel_set_line_sink(keepLine, &kept());
}

void setVerbose(bool verbose) { kept().verbose = verbose; }

FILE* toolOut() { return stdout; }

std::string libraryLines() {
    std::string s = takeKept();
    if (kept().verbose && !s.empty()) {
        std::fwrite(s.data(), 1, s.size(), stderr);
        std::fflush(stderr);
    }
    return s;
}

void dropLibraryLines() { (void)libraryLines(); }

void discardLibraryLines() { (void)takeKept(); }

}  // namespace ot
