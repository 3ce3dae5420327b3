/*
 * Collects what goes wrong while an input is read, and works out how many decimals a number was
 * written with. Warnings are counted and add up, while an error is recorded once.
 */
#include "dataset/diagnostics.h"

#include <algorithm>

#include "base/util.h"

namespace ot::dataset {

void Diagnostics::warn(const std::string& where, const std::string& what) {
    // Counted even when the message is dropped, so the total stays right and strict mode can stop
    // on it.
    ++warnings_;
    if (messages_.size() < kMaxMessages)
        messages_.push_back(input_ + ": " + (where.empty() ? "" : where + ": ") + what);
}

void Diagnostics::fail(const std::string& what) {
    // The first error is kept; later ones are often only its consequences.
    if (failed_) return;
    failed_ = true;
    error_ = what;
}

std::string lineAt(uint64_t line) { return strprintf("line %llu", static_cast<unsigned long long>(line)); }
std::string byteAt(uint64_t offset) {
    return strprintf("byte %llu", static_cast<unsigned long long>(offset));
}

}  // namespace ot::dataset

#include "dataset/drawing_reader.h"

namespace ot::dataset {

int writtenDecimals(const char* p, size_t n) {
    int decimals = 0, exponent = 0;
    size_t i = 0;
    while (i < n && p[i] != '.' && p[i] != 'e' && p[i] != 'E') ++i;
    if (i < n && p[i] == '.')
        for (++i; i < n && p[i] >= '0' && p[i] <= '9'; ++i) ++decimals;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        bool negative = ++i < n && p[i] == '-';
        if (i < n && (p[i] == '-' || p[i] == '+')) ++i;
        // The limit of 400 keeps a long run of digits from overflowing the int.
        for (; i < n && p[i] >= '0' && p[i] <= '9' && exponent < 400; ++i)
            exponent = exponent * 10 + (p[i] - '0');
        if (negative) exponent = -exponent;
    }
    // "1.25e-3" has 2 decimals and exponent -3, so 5; "1.5e3" gives 1 - 3, raised to 0.
    return std::max(0, decimals - exponent);
}

}  // namespace ot::dataset
