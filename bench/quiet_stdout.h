// The library prints progress lines with printf. While benchmarks run, the
// process's standard output (fd 1) points at /dev/null, and the benchmark's
// own output goes to a stream on a duplicate of the original fd 1.
#ifndef ORVEL_BENCH_QUIET_STDOUT_H
#define ORVEL_BENCH_QUIET_STDOUT_H

#include <ostream>
#include <streambuf>

namespace orvel_bench {

// A write-only stream buffer over a file descriptor.
class FdStreamBuf : public std::streambuf {
public:
    explicit FdStreamBuf(int fd);
    ~FdStreamBuf() override;
    FdStreamBuf(const FdStreamBuf&) = delete;
    FdStreamBuf& operator=(const FdStreamBuf&) = delete;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool drain();

    int fd_;
    char buffer_[4096];
};

// Silences fd 1 for its lifetime and offers the original as a stream.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

    bool ok() const { return saved_ >= 0; }
    std::ostream& out() { return stream_; }

private:
    int saved_;
    FdStreamBuf buf_;
    std::ostream stream_;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_QUIET_STDOUT_H
