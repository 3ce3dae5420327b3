// Silencing the library's standard-output lines (POSIX file descriptors;
// used by the allocation tests, the fuzzers and the benchmarks). Nothing here
// allocates, so that allocation counts are not disturbed.
#ifndef ORVEL_TESTS_SUPPORT_QUIET_STDOUT_H
#define ORVEL_TESTS_SUPPORT_QUIET_STDOUT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace orvel_test {

// Points standard output (fd 1) at /dev/null and returns a duplicate of the
// original fd 1, or -1 (and nothing changed) when that cannot be done.
inline int silenceStdout() {
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    if (saved < 0) return -1;
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) {
        ::close(saved);
        return -1;
    }
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    return saved;
}

// Points fd 1 back at `saved` (from silenceStdout) and closes it; nothing for -1.
inline void restoreStdout(int saved) {
    std::fflush(stdout);
    if (saved < 0) return;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

// Standard output silenced for the rest of the process.
inline void discardStdout() {
    int saved = silenceStdout();
    if (saved >= 0) ::close(saved);
}

// Standard output silenced while in scope.
class QuietStdout {
public:
    QuietStdout() : saved_(silenceStdout()) {}
    ~QuietStdout() { restoreStdout(saved_); }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

    // The original standard output, or -1 when it could not be silenced.
    int savedFd() const { return saved_; }

private:
    int saved_;
};

}  // namespace orvel_test

#endif
