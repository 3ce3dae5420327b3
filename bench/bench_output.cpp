/*
 * Collects stream output in a fixed array and passes it to write() when the array fills, on a
 * flush and at destruction, each time through drain().
 */
#include "bench_output.h"

#include <unistd.h>
#include <cstdio>

namespace orvel_bench {

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof(buffer_)); }

FdStreamBuf::~FdStreamBuf() { drain(); }

bool FdStreamBuf::drain() {
    const char* p = pbase();
    while (p < pptr()) {
        // write may take only part of the range, so the loop resumes after the bytes accepted; a
        // negative fd counts as failure.
        ssize_t written = fd_ >= 0 ? ::write(fd_, p, static_cast<std::size_t>(pptr() - p)) : -1;
        if (written <= 0) {
            setp(buffer_, buffer_ + sizeof(buffer_));
            return false;
        }
        p += written;
    }
    setp(buffer_, buffer_ + sizeof(buffer_));
    return true;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type ch) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int FdStreamBuf::sync() { return drain() ? 0 : -1; }

}  // namespace orvel_bench
