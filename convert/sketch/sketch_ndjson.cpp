// The ndjson form, read a line at a time with simdjson's DOM parser (its
// kernels chosen for the machine at run time).
#include <simdjson.h>

#include <cmath>

#include "sketch/sketch.h"

namespace ot::sketch {

using dataset::Diagnostics;
using dataset::Drawing;
using dataset::LineReader;

namespace {

// The line's fault, told once with the line's number.
struct Damaged {
    // Thrown from any depth below parse() and caught in next(), so that a bad line costs only
    // itself and reading goes on with the next one.
    std::string what;
};

// Unwraps a simdjson result, or throws Damaged with `what` as the reason, so that parse() and
// strokes() can go down the nested arrays without passing error codes back up.
template <typename T>
T take(simdjson::simdjson_result<T> r, const char* what) {
    T v;
    if (std::move(r).get(v) != simdjson::SUCCESS) throw Damaged{what};
    return v;
}

class NdjsonReader : public dataset::DrawingReader {
public:
    NdjsonReader(dataset::ByteInput& in, Diagnostics& diag) : in_(in), lines_(in), diag_(diag) {}

    bool next(Drawing& d) override {
        std::string_view line;
        while (!diag_.stopped()) {
            LineReader::Got got = lines_.next(line);
            if (got == LineReader::Got::End) {
                if (in_.failed()) diag_.fail("read error");
                return false;
            }
            uint64_t number = lines_.lineNumber();
            if (got == LineReader::Got::TooLong) {
                diag_.warn(dataset::lineAt(number), "line longer than 64 MiB, skipped");
                continue;
            }
            if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
            // Cleared before each parse, because a line found damaged halfway has already put the
            // points of its earlier strokes into d.
            d.clear();
            d.where = number;
            try {
                parse(line, d);
                return true;
            } catch (const Damaged& e) {
                diag_.warn(dataset::lineAt(number), "damaged line (" + e.what + "), skipped");
            }
        }
        // Reached only when diag_ has stopped; the end of the input returns from inside the loop.
        return false;
    }
    uint64_t offset() const override { return lines_.offset(); }

private:
    void parse(std::string_view line, Drawing& d) {
        simdjson::dom::element doc;
        // The false tells simdjson not to copy the line into a padded buffer of its own, so
        // SIMDJSON_PADDING readable bytes must follow the line's end in the line reader's buffer.
        if (parser_.parse(line.data(), line.size(), false).get(doc) != simdjson::SUCCESS)
            throw Damaged{"not JSON"};
        simdjson::dom::object o = take(doc.get_object(), "not a JSON object");
        bool sawDrawing = false;
        for (simdjson::dom::key_value_pair field : o) {
            if (field.key == "drawing") {
                // simdjson hands over repeated keys as separate fields, and a second drawing would
                // add its strokes to those of the first.
                if (sawDrawing) throw Damaged{"two drawing fields"};
                sawDrawing = true;
                strokes(field.value, d);
                // One unit of the finest decimal written: with 12.5 and 3.25 the most is two
                // decimals, so 10^-2 = 0.01; whole numbers give 10^0 = 1.
                d.resolution = std::pow(10.0, -decimalsAfter(line, "\"drawing\""));
            } else {
                label(field.key, field.value, d);
            }
        }
        if (!sawDrawing) throw Damaged{"no drawing field"};
    }

    // Turns a field other than the drawing into a label. Keys and strings are views into the
    // parser's memory, which the next parse reuses, so they are copied into std::string.
    void label(std::string_view key, simdjson::dom::element v, Drawing& d) {
        if (v.is_string()) {
            d.addLabel(std::string(key), std::string(take(v.get_string(), "bad string")));
        } else if (key == "recognized" && v.is_bool()) {
            d.addLabel("recognized", take(v.get_bool(), "bad boolean") ? "true" : "false");
        } else {
            // Any other value is kept as its JSON text.
            d.addLabel("json:" + std::string(key), simdjson::minify(v));
        }
    }

    void strokes(simdjson::dom::element v, Drawing& d) {
        simdjson::dom::array strokes = take(v.get_array(), "drawing is not an array");
        bool timed = false, first = true;
        size_t index = 0;
        for (simdjson::dom::element sv : strokes) {
            // Counts from 1 and includes empty strokes, so the number in a warning is the stroke's
            // place in the line.
            ++index;
            simdjson::dom::array stroke = take(sv.get_array(), "a stroke is not an array");
            size_t parts = stroke.size();
            if (parts != 2 && parts != 3) throw Damaged{"a stroke is not [x, y] or [x, y, t]"};
            simdjson::dom::array xs = take(stroke.at(0).get_array(), "a stroke's x is not an array");
            simdjson::dom::array ys = take(stroke.at(1).get_array(), "a stroke's y is not an array");
            size_t n = xs.size();
            // Compared before anything is pushed: x, y and t run in parallel, one entry a point,
            // through all strokes of the drawing.
            if (ys.size() != n) throw Damaged{"a stroke's x and y differ in length"};
            for (simdjson::dom::element e : xs) d.x.push_back(number(e));
            for (simdjson::dom::element e : ys) d.y.push_back(number(e));
            if (parts == 3) {
                simdjson::dom::array ts = take(stroke.at(2).get_array(), "a stroke's t is not an array");
                if (ts.size() != n) throw Damaged{"a stroke's t and x differ in length"};
                for (simdjson::dom::element e : ts) d.t.push_back(integer(e));
            }
            // The first stroke, even an empty one, settles whether the drawing has times; a mix
            // would leave d.t shorter than d.x.
            if (first) timed = parts == 3;
            if ((parts == 3) != timed) throw Damaged{"strokes with and without time"};
            first = false;
            if (n == 0) {
                diag_.warn(dataset::lineAt(d.where), "empty stroke " + std::to_string(index) + ", skipped");
                continue;
            }
            d.endStroke();
        }
    }

    // get_double also takes JSON integers, so 3 and 3.0 both pass.
    static double number(simdjson::dom::element e) {
        double x;
        if (e.get_double().get(x) != simdjson::SUCCESS || !std::isfinite(x))
            throw Damaged{"a coordinate is not a number"};
        return x;
    }

    // Takes 12 as it stands and 12.0 by way of double, and refuses 12.5. The bound of 9e15 lies
    // below 2^53, where a double still holds every whole number exactly; it also turns away
    // integers too large for int64.
    static int64_t integer(simdjson::dom::element e) {
        int64_t t;
        if (e.get_int64().get(t) == simdjson::SUCCESS) return t;
        double f;
        if (e.get_double().get(f) != simdjson::SUCCESS) throw Damaged{"a time is not a number"};
        if (!(std::fabs(f) < 9e15) || f != std::floor(f)) throw Damaged{"a time is not a whole number of ms"};
        return int64_t(f);
    }

    // The most decimals of the numbers after `key` in the line (the values
    // were parsed already: this only looks at how they were written).
    static int decimalsAfter(std::string_view line, std::string_view key) {
        size_t at = 0;
        for (;; at += key.size()) {
            // The key's text may also stand as a value, as in {"word":"drawing","drawing":[...]}:
            // the first find is followed by a comma, so the search moves on to the one with a
            // colon.
            at = line.find(key, at);
            if (at == std::string_view::npos) return 0;
            size_t colon = line.find_first_not_of(" \t", at + key.size());
            if (colon != std::string_view::npos && line[colon] == ':') break;
        }
        int most = 0;
        // Starts behind the key's closing quote, so the next quote is that of the following field
        // and ends the scan; the arrays of numbers hold none.
        const char* p = line.data() + at + key.size();
        const char* end = line.data() + line.size();
        // One pass: the digits after each '.', and a number with an exponent
        // measured on its own.
        while (p < end && *p != '"') {
            char c = *p;
            if (c == '.') {
                const char* d = ++p;
                while (p < end && *p >= '0' && *p <= '9') ++p;
                most = std::max(most, int(p - d));
            } else if (c == 'e' || c == 'E') {
                // The scan is at the e by now, so b walks back over digits, point and sign to the
                // number's start: for 1.5e-3 the whole of it goes to writtenDecimals.
                const char* b = p;
                while (b > line.data() && ((b[-1] >= '0' && b[-1] <= '9') || b[-1] == '.' || b[-1] == '-'))
                    --b;
                while (p < end && *p != ',' && *p != ']') ++p;
                most = std::max(most, dataset::writtenDecimals(b, size_t(p - b)));
            } else {
                ++p;
            }
        }
        return std::min(most, 15);
    }

    // Held by reference, so the caller keeps the input and the diagnostics alive as long as the
    // reader.
    dataset::ByteInput& in_;
    LineReader lines_;
    Diagnostics& diag_;
    // Kept for all lines so that its buffers are reused; elements of one parse are invalid after
    // the next.
    simdjson::dom::parser parser_;
};

}  // namespace

std::unique_ptr<dataset::DrawingReader> ndjsonReader(dataset::ByteInput& in, Diagnostics& diag) {
    return std::make_unique<NdjsonReader>(in, diag);
}

}  // namespace ot::sketch
