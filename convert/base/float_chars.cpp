#include "base/float_chars.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if !defined(__EMSCRIPTEN__)
#include <charconv>
#endif

namespace ot {

namespace {

// The most significant digits a float needs to read back.
constexpr int kMaxFloatDigits = 9;

char* putText(char* p, const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

// A decimal mantissa × 10^exponent.
struct Decimal {
    uint64_t mantissa;
    int exponent;
};

constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The decimal digits of v at p (v > 0), and their count.
int putDigits(char* p, uint64_t v) {
    char reversed[20];
    int n = 0;
    for (; v > 0; v /= 10) reversed[n++] = static_cast<char>('0' + v % 10);
    for (int i = 0; i < n; ++i) p[i] = reversed[n - 1 - i];
    return n;
}

// The values that read back as a float: those strictly between the
// midpoints to its neighbours (exact in double), the midpoints themselves
// when the float's last bit is 0 (ties go to even).
struct ReadBackRange {
    float a;
    double low, high;
};

ReadBackRange readBackRange(float a) {
    float below = std::nextafter(a, 0.0f);
    float above = std::nextafter(a, std::numeric_limits<float>::infinity());
    double up = std::isinf(above) ? static_cast<double>(a) - below : static_cast<double>(above) - a;
    return {a, (static_cast<double>(a) + below) / 2, a + up / 2};
}

// 10^e in double for the exponents a float's decimals take, within a few
// units of the last place.
double powerOfTen(int e) {
    double p = 1;
    double base = e < 0 ? 0.1 : 10;
    for (int k = e < 0 ? -e : e; k > 0; k >>= 1, base *= base) {
        if (k & 1) p *= base;
    }
    return p;
}

// Whether d reads back as range.a. Its value in double decides unless it lies
// within a hair of a midpoint; then strtof of its text does.
bool readsBack(Decimal d, const ReadBackRange& range) {
    constexpr double kHair = 1e-12;
    double v = static_cast<double>(d.mantissa) * powerOfTen(d.exponent);
    if (v < range.low * (1 - kHair) || v > range.high * (1 + kHair)) return false;
    if (v > range.low * (1 + kHair) && v < range.high * (1 - kHair)) return true;
    char text[40];
    char* t = text + putDigits(text, d.mantissa);
    *t++ = 'e';
    if (d.exponent < 0) *t++ = '-';
    t += putDigits(t, static_cast<uint64_t>(d.exponent < 0 ? -d.exponent : d.exponent));
    if (d.exponent == 0) *t++ = '0';
    *t = '\0';
    return std::strtof(text, nullptr) == range.a;
}

// a (finite, > 0) correctly rounded to `digits` significant digits, by snprintf.
Decimal roundedBySnprintf(float a, int digits) {
    char sci[40];
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(a));
    Decimal d{0, 0};
    const char* s = sci;
    for (; *s != 'e'; ++s) {
        if (*s != '.') d.mantissa = 10 * d.mantissa + static_cast<uint64_t>(*s - '0');
    }
    d.exponent = std::atoi(s + 1) - (digits - 1);
    return d;
}

// a (finite, > 0) correctly rounded to nine significant digits: the quotient
// by a power of ten in double, which is off by far less than a unit of its
// last digit, rounded; snprintf decides when it lies near a half.
Decimal nineDigits(float a) {
    int e = static_cast<int>(std::floor(std::log10(static_cast<double>(a)))) - (kMaxFloatDigits - 1);
    double q = a / powerOfTen(e);
    if (q >= static_cast<double>(kPow10[kMaxFloatDigits])) q = a / powerOfTen(++e);
    if (q < static_cast<double>(kPow10[kMaxFloatDigits - 1])) q = a / powerOfTen(--e);
    double whole = std::floor(q);
    double part = q - whole;
    if (std::fabs(part - 0.5) < 1e-4 || q < 0.99e8 || q >= 1.001e9)
        return roundedBySnprintf(a, kMaxFloatDigits);
    Decimal d{static_cast<uint64_t>(whole) + (part > 0.5 ? 1 : 0), e};
    if (d.mantissa == kPow10[kMaxFloatDigits]) d = Decimal{kPow10[kMaxFloatDigits - 1], e + 1};
    return d;
}

// The decimal of `digits` digits nearest a: the nine-digit one rounded again,
// which gives the same digits unless its dropped part is exactly a half (then
// snprintf rounds a itself).
Decimal rounded(Decimal nine, float a, int digits) {
    uint64_t unit = kPow10[kMaxFloatDigits - digits];
    uint64_t q = nine.mantissa / unit, r = nine.mantissa % unit;
    if (unit > 1 && 2 * r == unit) return roundedBySnprintf(a, digits);
    if (2 * r > unit) ++q;
    Decimal d{q, nine.exponent + kMaxFloatDigits - digits};
    if (q == kPow10[digits]) d = Decimal{kPow10[digits - 1], d.exponent + 1};
    return d;
}

// A decimal of `digits` digits that reads back as a, nearest a first: the
// nearest one, else the next one down or up (one of them lies between a and
// any other that reads back). False when none does.
bool nearestReadingBack(Decimal nine, const ReadBackRange& range, int digits, Decimal& out) {
    Decimal r = rounded(nine, range.a, digits);
    if (readsBack(r, range)) {
        out = r;
        return true;
    }
    // Below 10^(digits-1) the decimals of that many digits are ten times finer.
    Decimal down = r.mantissa == kPow10[digits - 1] ? Decimal{kPow10[digits] - 1, r.exponent - 1}
                                                    : Decimal{r.mantissa - 1, r.exponent};
    Decimal up{r.mantissa + 1, r.exponent};
    if (readsBack(down, range)) {
        out = down;
        return true;
    }
    if (readsBack(up, range)) {
        out = up;
        return true;
    }
    return false;
}

// The fewest significant digits that read back as a (finite, > 0), the
// nearest such decimal among them, as std::to_chars gives. Nine digits always
// read back, and when some decimal of n digits does, one of n + 1 does too:
// so the search goes down from nine until a count has none.
Decimal shortestDecimal(float a) {
    Decimal nine = nineDigits(a);
    Decimal best = nine;
    ReadBackRange range = readBackRange(a);
    for (int digits = kMaxFloatDigits - 1; digits >= 1; --digits) {
        Decimal d;
        if (!nearestReadingBack(nine, range, digits, d)) break;
        best = d;
    }
    return best;
}

}  // namespace

char* putShortestFloatBySearch(char* p, float f) {
    if (std::isnan(f)) return putText(p, std::signbit(f) ? "-nan" : "nan");
    if (std::isinf(f)) return putText(p, f < 0 ? "-inf" : "inf");
    if (std::signbit(f)) *p++ = '-';
    float a = std::fabs(f);
    if (a == 0) {
        *p++ = '0';
        return p;
    }
    Decimal shortest = shortestDecimal(a);
    char digits[24];
    int n = putDigits(digits, shortest.mantissa);
    int exponent = shortest.exponent + n - 1;
    while (n > 1 && digits[n - 1] == '0') --n;
    // The scientific form: d[.ddd]e[+-]xx, the exponent of at least two digits.
    char scientific[40];
    int k = 0;
    scientific[k++] = digits[0];
    if (n > 1) {
        scientific[k++] = '.';
        for (int i = 1; i < n; ++i) scientific[k++] = digits[i];
    }
    k += std::snprintf(scientific + k, sizeof scientific - static_cast<size_t>(k), "e%c%02d",
                       exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    // The fixed form of the same digits.
    char fixed[64];
    int m = 0;
    if (exponent >= 0) {
        for (int i = 0; i <= exponent || i < n; ++i) {
            if (i == exponent + 1) fixed[m++] = '.';
            fixed[m++] = i < n ? digits[i] : '0';
        }
    } else {
        fixed[m++] = '0';
        fixed[m++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) fixed[m++] = '0';
        for (int i = 0; i < n; ++i) fixed[m++] = digits[i];
    }
    if (m <= k) {
        // A whole number is written with its exact digits, as std::to_chars
        // does ("123456792", not "123456790"): the same length.
        if (exponent >= n - 1) m = std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(a));
        std::memcpy(p, fixed, static_cast<size_t>(m));
        return p + m;
    }
    std::memcpy(p, scientific, static_cast<size_t>(k));
    return p + k;
}

char* putShortestFloat(char* p, float f) {
#if defined(__EMSCRIPTEN__)
    return putShortestFloatBySearch(p, f);
#else
    return std::to_chars(p, p + kFloatCharsRoom, f).ptr;
#endif
}

char* putFixed(char* p, double v, int decimals) {
#if defined(__EMSCRIPTEN__)
    int n = std::snprintf(p, kFixedCharsRoom, "%.*f", decimals, v);
    return p + (n > 0 ? n : 0);
#else
    return std::to_chars(p, p + kFixedCharsRoom, v, std::chars_format::fixed, decimals).ptr;
#endif
}

}  // namespace ot
