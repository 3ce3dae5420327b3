#include "tool_io.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

namespace ot {

static FILE* g_out = nullptr;
static int g_capture = -1;
static bool g_verbose = false;

void setupToolIo(bool verbose) {
    g_verbose = verbose;
    if (g_out) return;
    std::fflush(stdout);
    int keep = dup(1);
    if (keep >= 0) g_out = fdopen(keep, "w");
    if (!g_out) {
        g_out = stdout;
        return;
    }
    char name[] = "/tmp/orvel-lib-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
        unlink(name);
        g_capture = fd;
        dup2(fd, 1);
    } else {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
}

void setVerbose(bool verbose) { g_verbose = verbose; }

FILE* toolOut() { return g_out ? g_out : stdout; }

namespace {

// The captured lines, forgotten.
std::string readCapture() {
    std::fflush(stdout);
    std::string s;
    if (g_capture < 0) return s;
    off_t end = lseek(g_capture, 0, SEEK_END);
    if (end > 0) {
        s.resize(static_cast<size_t>(end));
        ssize_t got = pread(g_capture, &s[0], s.size(), 0);
        s.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (ftruncate(g_capture, 0) != 0) {
            // nothing to do: the next read shows the old lines again
        }
        lseek(g_capture, 0, SEEK_SET);
    }
    return s;
}

}  // namespace

std::string libraryLines() {
    std::string s = readCapture();
    if (g_verbose && !s.empty()) {
        std::fwrite(s.data(), 1, s.size(), stderr);
        std::fflush(stderr);
    }
    return s;
}

void dropLibraryLines() { (void)libraryLines(); }

void discardLibraryLines() { (void)readCapture(); }

}  // namespace ot
