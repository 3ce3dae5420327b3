#include "base/float_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // The fewest digits whose correctly rounded text reads back as a.
    char sci[40];
    for (int digits = 1; digits <= kMaxFloatDigits; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(a));
        if (std::strtof(sci, nullptr) == a) break;
    }
    // sci is d[.ddd]e[+-]xx: its digits and exponent.
    char digits[kMaxFloatDigits + 1];
    int n = 0;
    const char* s = sci;
    for (; *s != 'e'; ++s) {
        if (*s != '.') digits[n++] = *s;
    }
    while (n > 1 && digits[n - 1] == '0') --n;  // "%.2e" of 1.5 gives 1.50e+00
    int exponent = std::atoi(s + 1);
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
