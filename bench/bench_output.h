// The library prints progress lines with printf. While benchmarks run, the
// process's standard output (fd 1) points at /dev/null, and the benchmark's
// own output goes to a stream on a duplicate of the original fd 1.
#ifndef ORVEL_BENCH_BENCH_OUTPUT_H
#define ORVEL_BENCH_BENCH_OUTPUT_H

#include <ostream>
#include <streambuf>

#include "support/quiet_stdout.h"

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
class BenchOutput {
public:
    BenchOutput() : buf_(quiet_.savedFd()), stream_(&buf_) {}
    ~BenchOutput() { stream_.flush(); }
    BenchOutput(const BenchOutput&) = delete;
    BenchOutput& operator=(const BenchOutput&) = delete;

    bool ok() const { return quiet_.savedFd() >= 0; }
    std::ostream& out() { return stream_; }

private:
    orvel_test::QuietStdout quiet_;  // restores fd 1 last, after buf_ has drained
    FdStreamBuf buf_;
    std::ostream stream_;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_BENCH_OUTPUT_H
