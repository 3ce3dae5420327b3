/*
 * Collects output in a buffer that drain empties into a file, or into a string when no file is
 * open. The number writers reserve room for their longest text, write in place and commit the end
 * they reached. A failed write is remembered and later ones are skipped, so the error surfaces at
 * close.
 */
#include "base/output_buffer.h"

#include <cstdint>

#include <cerrno>
#include <charconv>
#include <cmath>

#include "base/float_chars.h"

namespace ot {

OutputBuffer::~OutputBuffer() {
    if (file_ && own_) std::fclose(file_);
}

bool OutputBuffer::open(const std::string& path, std::string& err, std::FILE* standardOutput) {
    path_ = path;
    own_ = path != "-";
    file_ = own_ ? std::fopen(path.c_str(), "wb") : standardOutput;
    if (!file_) {
        err = path + ": " + (own_ ? std::strerror(errno) : "no standard output to write to");
        return false;
    }
    return true;
}

bool OutputBuffer::close(std::string& err) {
    drain();
    if (!file_) return true;
    bool ok = !failed_;
    if (own_) {
        // fclose flushes what stdio still holds, so a full disk may show only here; an earlier
        // failure keeps its own errno.
        if (std::fclose(file_) != 0 && ok) {
            ok = false;
            errno_ = errno;
        }
    } else if (std::fflush(file_) != 0 && ok) {
        ok = false;
        errno_ = errno;
    }
    file_ = nullptr;
    if (!ok) err = path_ + ": " + std::strerror(errno_);
    return ok;
}

void OutputBuffer::drain() {
    size_t n = size_t(at_ - buffer_.data());
    if (n == 0) return;
    if (!file_) {
        collected_.append(buffer_.data(), n);
    } else if (!failed_ && std::fwrite(buffer_.data(), 1, n, file_) != n) {
        failed_ = true;
        errno_ = errno;
    }
    // Also counts the bytes dropped after a failed write.
    drained_ += n;
    at_ = buffer_.data();
}

void OutputBuffer::putLarge(std::string_view s) {
    while (!s.empty()) {
        // Fills the room left before draining, so text longer than the buffer goes out in pieces;
        // the last piece stays until a later drain.
        size_t n = std::min(s.size(), size_t(end_ - at_));
        std::memcpy(at_, s.data(), n);
        at_ += n;
        s.remove_prefix(n);
        if (!s.empty()) drain();
    }
}

void OutputBuffer::putInt(long long v) {
    char* p = reserve(24);
    commit(std::to_chars(p, p + 24, v).ptr);
}

void OutputBuffer::putShortest(float f) {
    char* p = reserve(kFloatCharsRoom);
    commit(putShortestFloat(p, f));
}

namespace {

// v at three decimals without trailing zeros, from v * 1000 rounded as an
// integer: the text of the exact decimal rounding whenever the product lies
// clear of a half (its own rounding error is far below a millionth in this
// range). False, writing nothing, when it does not or is out of range.
bool putThousandths(char*& at, double v) {
    double r = v * 1000.0;
    if (!(r > -2e9 && r < 2e9)) return false;
    double whole = std::floor(r), frac = r - whole;
    if (std::fabs(frac - 0.5) < 1e-6) return false;
    // floor goes towards minus infinity, so frac is never negative: -1.2342 gives -1235 and 0.8,
    // which rounds to -1234. -0.0004 gives -1 and 0.6, hence 0 and no sign.
    int64_t n = int64_t(whole) + (frac > 0.5 ? 1 : 0);
    char* p = at;
    if (n < 0) *p++ = '-';
    uint64_t u = uint64_t(n < 0 ? -n : n);
    char digits[24];
    int len = 0;
    for (uint64_t i = u / 1000; len == 0 || i; i /= 10) digits[len++] = char('0' + i % 10);
    while (len) *p++ = digits[--len];
    unsigned thousandths = unsigned(u % 1000);
    if (thousandths) {
        *p++ = '.';
        char d[3] = {char('0' + thousandths / 100), char('0' + thousandths / 10 % 10),
                     char('0' + thousandths % 10)};
        // 12.34 arrives as 12340: thousandths is 340 and two digits are kept.
        int keep = d[2] != '0' ? 3 : (d[1] != '0' ? 2 : 1);
        for (int k = 0; k < keep; ++k) *p++ = d[k];
    }
    at = p;
    return true;
}

}  // namespace

void OutputBuffer::putThreeDecimals(double v) {
    if (!std::isfinite(v)) v = 0;
    char* p = reserve(kFixedCharsRoom);
    char* fast = p;
    if (putThousandths(fast, v)) return commit(fast);
    char* e = putFixed(p, v, 3);
    while (e > p && e[-1] == '0') --e;
    if (e > p && e[-1] == '.') --e;
    // A tiny negative value can print as "-0.000", cut to "-0" by now; zero is written without a
    // sign.
    if (e - p == 2 && p[0] == '-' && p[1] == '0') {
        p[0] = '0';
        e = p + 1;
    }
    commit(e);
}

}  // namespace ot
