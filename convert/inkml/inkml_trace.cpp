/*
 * Turns the text of a trace into one row of resolved values per point. parseTrace() walks the text
 * with a Lexer, which reads one value at a time and knows nothing of channels or points. A
 * ChannelState per channel carries the current mode and the history that differences need:
 * resolve() and decimalsOf() read it while a point is being read, and remember() moves it on once
 * the row is complete. Parsing stops at the first error, reported with its offset in the text.
 */
#include "inkml/inkml_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/base.h"

namespace ot::inkml {

namespace {

enum class Mode { Explicit, First, Second };

// The history counts points, not written numbers: a repeated or omitted value enters it too. The
// mode outlives the point and changes only when a prefix is met.
struct ChannelState {
    Mode mode = Mode::Explicit;
    double last = 0, before = 0;     // the values of the two previous points
    int lastDec = 0, beforeDec = 0;  // and their decimals
    int seen = 0;                    // how many previous points (0, 1, 2 or more)
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Repeat and Unknown resolve to the same value; they are kept apart so that the unknown ones can
// be counted.
enum class Tok { Number, Repeat, Unknown };

class Lexer {
public:
    explicit Lexer(std::string_view t) : t_(t) {}

    size_t pos() const { return i_; }
    bool atEnd() const { return i_ >= t_.size(); }
    // The '\0' at the end spares callers a bounds check, but a NUL in the text looks the same, so
    // atEnd() has to decide whether the text is over.
    char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
    void skipSpace() {
        while (i_ < t_.size() && isSpace(t_[i_])) ++i_;
    }
    void advance() { ++i_; }

    // One value after its prefix: a number, a boolean, * or ?.
    bool value(Tok& kind, double& v, int& dec, TraceError& err) {
        skipSpace();
        size_t start = i_;
        char c = peek();
        dec = 0;
        if (c == '*' || c == '?') {
            // v stays unset here, so the caller has to go by kind.
            ++i_;
            kind = c == '*' ? Tok::Repeat : Tok::Unknown;
            return true;
        }
        kind = Tok::Number;
        if (c == 'T' || c == 'F') {
            ++i_;
            v = c == 'T' ? 1.0 : 0.0;
            return true;
        }
        bool neg = false;
        if (c == '-' || c == '+') {
            neg = c == '-';
            ++i_;
            // White space may stand between a sign and its digits: "- 5" is -5.
            skipSpace();
            c = peek();
        }
        if (c == '#') return hex(start, neg, v, err);
        return decimal(start, neg, v, dec, err);
    }

private:
    // A view, not a copy: the text must outlive the lexer.
    std::string_view t_;
    size_t i_ = 0;

    bool fail(size_t at, const std::string& msg, TraceError& err) {
        err.offset = at;
        err.message = msg;
        return false;
    }

    bool hex(size_t start, bool neg, double& v, TraceError& err) {
        ++i_;
        double acc = 0;
        size_t digits = 0;
        // Takes as many digits as it can, so "#1F" is 31 and not 1 followed by the boolean F.
        // Summing in a double cannot wrap round; a very long run becomes infinite and is refused
        // below.
        for (int d; i_ < t_.size() && (d = hexDigit(t_[i_])) >= 0; ++i_, ++digits) acc = acc * 16 + d;
        if (!digits) return fail(start, "a '#' without hexadecimal digits", err);
        if (!std::isfinite(acc)) return fail(start, "a value beyond the range of numbers", err);
        v = neg ? -acc : acc;
        return true;
    }

    // The most decimals a value is taken to have (finer than any coordinate).
    static const int kMaxDecimals = 60;

    bool decimal(size_t start, bool neg, double& v, int& dec, TraceError& err) {
        size_t numStart = i_;
        uint64_t whole = 0;
        size_t intDigits = 0;
        while (i_ < t_.size() && isDigit(t_[i_])) {
            // 18 digits always fit in 64 bits. Later digits are only counted, and the count then
            // sends the number to strtod.
            if (intDigits < 18) whole = whole * 10 + uint64_t(t_[i_] - '0');
            ++intDigits;
            ++i_;
        }
        size_t fracDigits = 0;
        bool point = false;
        if (peek() == '.') {
            point = true;
            ++i_;
            while (i_ < t_.size() && isDigit(t_[i_])) ++fracDigits, ++i_;
        }
        // A lone point or sign ends here as well. The message shows the character at start, which
        // is the sign if there was one.
        if (!intDigits && !fracDigits) {
            if (i_ >= t_.size()) return fail(start, "a value is missing at the end of the trace", err);
            return fail(start, strprintf("unexpected character '%c' where a value should stand", t_[start]),
                        err);
        }
        bool exponent = false;
        long exp10 = 0;
        // An 'e' is taken only when digits follow, with or without a sign; otherwise it stays
        // unread and the next value fails on it.
        if ((peek() == 'e' || peek() == 'E') && i_ + 1 < t_.size()) {
            size_t j = i_ + 1;
            bool negExp = t_[j] == '-';
            if (t_[j] == '+' || t_[j] == '-') ++j;
            if (j < t_.size() && isDigit(t_[j])) {
                exponent = true;
                i_ = j;
                for (; i_ < t_.size() && isDigit(t_[i_]); ++i_)
                    if (exp10 < 100000) exp10 = exp10 * 10 + (t_[i_] - '0');
                if (negExp) exp10 = -exp10;
            }
        }
        // The exponent moves the point: "1.25e1" is 12.5 and has 2 - 1 = 1 decimal, "1.25e-2" is
        // 0.0125 and has 2 + 2 = 4. The upper bound also lets the count fit the unsigned char it
        // is stored in.
        dec = int(std::clamp(long(fracDigits) - exp10, 0L, long(kMaxDecimals)));
        if (!point && !exponent && intDigits <= 18) {
            v = double(whole);  // exact for the integers of 53 bits
        } else {
            // strtod needs a terminated string, which a view into the text is not, so the digits
            // are copied: to the stack when they and the terminator fit, else to the heap. The
            // sign is not among them and is applied below.
            char buf[128];
            size_t n = i_ - numStart;
            std::string big;
            const char* p = buf;
            if (n < sizeof buf) {
                for (size_t k = 0; k < n; ++k) buf[k] = t_[numStart + k];
                buf[n] = '\0';
            } else {
                big.assign(t_.data() + numStart, n);
                p = big.c_str();
            }
            v = std::strtod(p, nullptr);
        }
        if (!std::isfinite(v)) return fail(start, "a value beyond the range of numbers", err);
        if (neg) v = -v;
        return true;
    }
};

double resolve(ChannelState& s, Tok kind, double given, double def) {
    double x;
    if (kind != Tok::Number) {
        x = s.seen ? s.last : def;
    } else {
        double base = s.seen ? s.last : 0.0;
        switch (s.mode) {
            case Mode::Explicit:
                x = given;
                break;
            case Mode::First:
                x = base + given;
                break;
            default:
                // A second difference changes the previous step: after 10 and 13, a given 2 yields
                // 13 + 3 + 2 = 18. With fewer than two earlier points there is no step yet and 0
                // stands for it.
                x = base + (s.seen >= 2 ? s.last - s.before : 0.0) + given;
                break;
        }
    }
    return x;
}

// The decimals of a value: its own, or for a difference those of the values it adds to.
int decimalsOf(const ChannelState& s, Tok kind, int given) {
    if (kind != Tok::Number) return s.lastDec;
    switch (s.mode) {
        case Mode::Explicit:
            return given;
        case Mode::First:
            return std::max(s.lastDec, given);
        default:
            // Both earlier values enter the sum, so either can bring the most decimals.
            return std::max({s.lastDec, s.beforeDec, given});
    }
}

void remember(ChannelState& s, double x, int dec) {
    // The old last value has to be moved before it is overwritten. seen stops at 2, as resolve()
    // tells no higher counts apart.
    s.before = s.last;
    s.last = x;
    s.beforeDec = s.lastDec;
    s.lastDec = dec;
    if (s.seen < 2) ++s.seen;
}

}  // namespace

// Text of nothing but white space is a valid trace of no points. On failure out keeps what was
// read so far, and v may then end in part of a row that points does not count.
bool parseTrace(std::string_view text, const TraceLayout& layout, TraceValues& out, TraceError& err) {
    const size_t nch = layout.regular + layout.intermittent;
    // Emptied, not made anew: the buffers keep their room for the next trace
    // (a file has many traces of a few hundred values).
    out.points = 0;
    out.unknown = 0;
    out.v.clear();
    out.given.clear();
    out.decimals.clear();
    std::vector<ChannelState> st(nch);
    auto def = [&](size_t c) { return c < layout.defaults.size() ? layout.defaults[c] : 0.0; };
    Lexer lx(text);
    lx.skipSpace();
    if (lx.atEnd()) return true;
    for (;;) {
        size_t pointStart = lx.pos();
        size_t c = 0;
        for (;;) {
            lx.skipSpace();
            char ch = lx.peek();
            if (lx.atEnd() || ch == ',') break;
            // Without intermittent channels a full point may end without a comma
            // (the form of early InkML files: "10 0 9 14 8 28").
            if (c == nch && layout.intermittent == 0 && nch > 0) break;
            size_t valueStart = lx.pos();
            // Also reached when the format has no channels at all: the nch > 0 test above keeps
            // such text from ending empty points forever without moving on.
            if (c >= nch) {
                err.offset = valueStart;
                err.message = strprintf("point %zu has more values than the %zu channels of its trace format",
                                        out.points + 1, nch);
                return false;
            }
            if (ch == '!' || ch == '\'' || ch == '"') {
                st[c].mode = ch == '!' ? Mode::Explicit : ch == '\'' ? Mode::First : Mode::Second;
                lx.advance();
            }
            Tok kind;
            double given = 0;
            int dec = 0;
            if (!lx.value(kind, given, dec, err)) return false;
            double x = resolve(st[c], kind, given, def(c));
            // Finite numbers can still add up to infinity, as 1e308 followed by a first difference
            // of 1e308 does.
            if (!std::isfinite(x)) {
                err.offset = valueStart;
                err.message = "the differences add up to a value beyond the range of numbers";
                return false;
            }
            if (kind == Tok::Unknown) ++out.unknown;
            out.v.push_back(x);
            out.given.push_back(kind == Tok::Number);
            out.decimals.push_back((unsigned char)decimalsOf(st[c], kind, dec));
            ++c;
        }
        // A comma at the very end of the text opens one more point, which is refused here as empty
        // if the format has regular channels.
        if (c < layout.regular) {
            err.offset = c == 0 ? lx.pos() : pointStart;
            err.message = c == 0 ? strprintf("point %zu is empty", out.points + 1)
                                 : strprintf("point %zu has %zu value%s; the trace format has %zu channel%s",
                                             out.points + 1, c, c == 1 ? "" : "s", layout.regular,
                                             layout.regular == 1 ? "" : "s");
            return false;
        }
        for (; c < nch; ++c) {  // intermittent channels left out keep their value
            out.v.push_back(resolve(st[c], Tok::Repeat, 0, def(c)));
            out.given.push_back(0);
            out.decimals.push_back((unsigned char)st[c].lastDec);
        }
        // The row must hold exactly nch values by now, and points must not be raised yet, since
        // points * nch is where this row starts.
        for (size_t k = 0; k < nch; ++k)
            remember(st[k], out.v[out.points * nch + k], out.decimals[out.points * nch + k]);
        ++out.points;
        lx.skipSpace();
        if (lx.atEnd()) return true;
        // Without a comma the next point starts right here: with two channels, "10 0 9 14" gives
        // the points (10, 0) and (9, 14).
        if (lx.peek() == ',') lx.advance();
    }
}

}  // namespace ot::inkml
