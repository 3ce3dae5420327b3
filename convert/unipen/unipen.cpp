/*
 * Reads pen data line by line and turns it into drawings, one for each readable .SEGMENT and a
 * last one for the strokes that no segment names. Lines beginning with a dot are keywords, which
 * change the reader's state: the header values, the column layout and whether the following lines
 * are points. Points gather in numbered components that are kept to the end, because a segment
 * refers to them by number and may come before them. Such early segments wait until the input is
 * used up. Finished drawings go into a queue from which they are handed out one at a time.
 */
#include "unipen/unipen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "base/util.h"

namespace ot::unipen {

using dataset::Diagnostics;
using dataset::Drawing;
using dataset::lineAt;

namespace {

// The top file counts too, so includes go at most 15 levels below it.
const int kMaxIncludeDepth = 16;

struct Component {
    uint64_t line = 0;
    std::vector<double> x, y;
    std::vector<int64_t> t;
    std::vector<std::vector<int64_t>> extra;  // the other .COORD channels
};

// One part of a segment's range: points [first, last] of a component (last -1: to its end).
struct Span {
    size_t component;
    size_t first = 0;
    long long last = -1;
};

// A .SEGMENT as read. The labels are complete copies, so it can be built long after the header has
// changed.
struct Segment {
    std::vector<dataset::Label> labels;
    std::vector<Span> spans;
    uint64_t line;
};

// Reads digits from `at` on and moves it past them; false if there are none. Twelve digits at most
// keep v from overflowing 64 bits, and a thirteenth stays unread and makes parseRange() fail.
bool parseIndex(const std::string& s, size_t& at, size_t& v) {
    size_t start = at;
    v = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 12)
        v = v * 10 + size_t(s[at++] - '0');
    return at > start;
}

// "3", "3-5", "3:2-5:7", and lists of those separated by commas.
bool parseRange(const std::string& s, std::vector<Span>& out) {
    size_t at = 0;
    while (at < s.size()) {
        size_t c1, p1 = 0, c2, p2 = 0;
        bool hasP1 = false, hasP2 = false;
        if (!parseIndex(s, at, c1)) return false;
        if (at < s.size() && s[at] == ':') {
            ++at;
            if (!parseIndex(s, at, p1)) return false;
            hasP1 = true;
        }
        c2 = c1;
        if (at < s.size() && s[at] == '-') {
            ++at;
            if (!parseIndex(s, at, c2)) return false;
            if (at < s.size() && s[at] == ':') {
                ++at;
                if (!parseIndex(s, at, p2)) return false;
                hasP2 = true;
            }
        } else if (hasP1) {
            // A single point, "3:2", is a range from point 2 to point 2, not from there to the
            // end.
            p2 = p1, hasP2 = true;
        }
        // Refuses backward ranges, and bounds the number of spans that one short piece of text can
        // ask for.
        if (c2 < c1 || c2 - c1 > 1000000) return false;
        for (size_t c = c1; c <= c2; ++c) {
            Span sp{c};
            // Point numbers apply only at the two ends: "3:2-5:7" gives component 3 from point 2
            // on, all of 4, and 5 up to and including point 7.
            if (c == c1 && hasP1) sp.first = p1;
            if (c == c2 && hasP2) sp.last = (long long)p2;
            out.push_back(sp);
        }
        if (at < s.size() && s[at] == ',')
            ++at;
        else if (at < s.size())
            return false;
    }
    return !out.empty();
}

// The conversion serves as the test; its output is thrown away.
bool validUtf8(const std::string& s) {
    std::vector<uint8_t> ignored;
    return utf8ToUtf16le(s, ignored);
}

std::string latin1ToUtf8(const std::string& s) {
    std::string o;
    for (unsigned char c : s) {
        if (c < 0x80)
            o += char(c);
        else
            o += char(0xC0 | c >> 6), o += char(0x80 | (c & 0x3F));
    }
    return o;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The label's type for a keyword: WRITER_ID is the writer, the others their name in lower case.
std::string typeOf(const std::string& keyword) {
    if (keyword == "WRITER_ID") return "writer";
    std::string t;
    for (char c : keyword) t += char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// One file of the include stack. The destructor and the unique_ptr rule out both moving and
// copying, so the stack holds pointers and a handle is closed exactly once.
struct OpenFile {
    std::FILE* file = nullptr;
    dataset::ByteInput input;
    std::unique_ptr<dataset::LineReader> lines;
    std::string path;
    // The top file leaves `file` null, as its input belongs to the caller.
    ~OpenFile() {
        if (file) std::fclose(file);
    }
};

class Reader : public dataset::DrawingReader {
public:
    Reader(dataset::ByteInput& in, Diagnostics& diag, const std::string& path) : top_(in), diag_(diag) {
        auto f = std::make_unique<OpenFile>();
        f->lines = std::make_unique<dataset::LineReader>(top_);
        f->path = path;
        files_.push_back(std::move(f));
        coord_ = {"X", "Y"};
    }

    // Steps through the input until a drawing is ready. One step can queue several, as at the end,
    // and they go out in order; once diag_ has stopped, queued ones are no longer handed out.
    bool next(Drawing& d) override {
        while (ready_.empty() && !finished_ && !diag_.stopped()) step();
        if (ready_.empty() || diag_.stopped()) return false;
        d = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    // Counts the top input only; bytes of included files do not show in it.
    uint64_t offset() const override { return top_.offset(); }

private:
    // The current line, with the path in front inside an include. Needs an open file, so finish(),
    // which runs when none is left, uses stored line numbers instead.
    std::string where() const {
        std::string w = lineAt(files_.back()->lines->lineNumber());
        return files_.size() > 1 ? files_.back()->path + ", " + w : w;
    }

    void step() {
        if (files_.empty()) {
            finish();
            return;
        }
        std::string_view lv;
        dataset::LineReader::Got got = files_.back()->lines->next(lv);
        if (got == dataset::LineReader::Got::End) {
            // The top file reads through top_, not through its own `input`, so it is asked
            // separately.
            if (files_.back()->input.failed() || (files_.size() == 1 && top_.failed()))
                diag_.fail("read error");
            // Going back to the including file keeps the header, the columns and the open
            // component as the included one left them.
            files_.pop_back();
            return;
        }
        if (got == dataset::LineReader::Got::TooLong) {
            diag_.warn(where(), "line longer than 64 MiB, skipped");
            return;
        }
        std::string line(lv);
        if (line.find('\0') != std::string::npos) {
            diag_.warn(where(), "NUL characters in the line left out");
            // point() walks a C string, which would end at the first NUL and lose the rest of the
            // line.
            line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        }
        std::string t = trim(line);
        if (t.empty()) return;
        if (t[0] == '.') {
            size_t sp = t.find_first_of(" \t");
            // ".SEGMENT WORD 0-2" gives the keyword SEGMENT and the value "WORD 0-2".
            keyword(t.substr(1, sp == std::string::npos ? std::string::npos : sp - 1),
                    sp == std::string::npos ? "" : trim(t.substr(sp)));
        } else if (inData_) {
            point(t);
        } else if (!lastKeyword_.empty()) {
            // A keyword's value may go on over the lines that follow it.
            std::string& v = header_[lastKeyword_];
            v += (v.empty() ? "" : "\n") + t;
        } else {
            diag_.warn(where(), "text outside a component or a keyword's value, skipped");
        }
    }

    void keyword(const std::string& k, const std::string& value) {
        // Any keyword ends the component being read, so a component's points all share one .COORD
        // layout.
        inData_ = false;
        lastKeyword_.clear();
        if (k == "PEN_DOWN" || k == "PEN_UP") {
            components_.emplace_back();
            // One list for each extra column as .COORD stands now; point() fills them in that
            // order.
            components_.back().extra.resize(extraColumns());
            components_.back().line = files_.back()->lines->lineNumber();
            penUp_.push_back(k == "PEN_UP");
            inData_ = true;
        } else if (k == "COORD") {
            coord_.clear();
            for (size_t a = 0, b; a < value.size(); a = b) {
                a = value.find_first_not_of(" \t", a);
                if (a == std::string::npos) break;
                b = value.find_first_of(" \t", a);
                if (b == std::string::npos) b = value.size();
                coord_.push_back(value.substr(a, b - a));
            }
            // Upholds the rule that coord_ has at least two entries, X and Y first, on which
            // extraColumns() and point() rely.
            if (coord_.size() < 2 || coord_[0] != "X" || coord_[1] != "Y") {
                diag_.warn(where(), ".COORD does not start with X Y; read as X Y");
                coord_ = {"X", "Y"};
            }
            header_["COORD"] = value;
            noteOrder("COORD");
        } else if (k == "INCLUDE") {
            include(value);
        } else if (k == "SEGMENT") {
            segment(value);
        } else if (k == "POINTS_PER_SECOND") {
            // Text that is no number gives 0, which build() takes as no rate given.
            pointsPerSecond_ = std::strtod(value.c_str(), nullptr);
            set(k, value);
        } else if (k == "DT" || k == "DATE") {
            set(k, value);
        } else {
            set(k, value);
            lastKeyword_ = k;
        }
    }

    void set(const std::string& k, const std::string& v) {
        // A repeated keyword replaces the value but keeps its first place in order_, and so in the
        // labels.
        header_[k] = v;
        noteOrder(k);
    }
    void noteOrder(const std::string& k) {
        for (const std::string& o : order_)
            if (o == k) return;
        order_.push_back(k);
    }

    // X Y T P has 4 - 2 - 1 = 1 extra column. The subtraction cannot wrap, since T is looked for
    // only from the third column on.
    size_t extraColumns() const { return coord_.size() - 2 - (timeColumn() >= 0 ? 1 : 0); }
    int timeColumn() const {
        for (size_t i = 2; i < coord_.size(); ++i)
            if (coord_[i] == "T") return int(i);
        return -1;
    }

    // Reads all values of the line before it stores any, so a damaged line or one of the wrong
    // length leaves the component's lists equally long.
    void point(const std::string& t) {
        Component& c = components_.back();
        const char* p = t.c_str();
        std::vector<double> v;
        while (*p) {
            char* end;
            double x = std::strtod(p, &end);
            if (end == p || !std::isfinite(x)) {
                diag_.warn(where(), "damaged point line, skipped");
                return;
            }
            v.push_back(x);
            // Only the first two values, x and y, count for the resolution.
            decimals_ = std::max(decimals_, v.size() <= 2 ? dataset::writtenDecimals(p, size_t(end - p)) : 0);
            p = end;
            while (*p == ' ' || *p == '\t') ++p;
        }
        if (v.size() != coord_.size()) {
            diag_.warn(where(), strprintf("point line of %zu values where .COORD has %zu, skipped", v.size(),
                                          coord_.size()));
            return;
        }
        c.x.push_back(v[0]);
        c.y.push_back(v[1]);
        int tc = timeColumn();
        // Times and extra channels are kept as whole numbers, rounded to the nearest, halves away
        // from zero: 12.5 becomes 13.
        if (tc >= 0) c.t.push_back(std::llround(v[size_t(tc)]));
        size_t e = 0;
        for (size_t i = 2; i < v.size(); ++i)
            if (int(i) != tc && e < c.extra.size()) c.extra[e++].push_back(std::llround(v[i]));
    }

    void include(const std::string& name) {
        if (files_.size() >= size_t(kMaxIncludeDepth)) {
            diag_.warn(where(), ".INCLUDE " + name + " nested too deep, skipped");
            return;
        }
        std::string from = files_.back()->path, dir = from.find('/') == std::string::npos
                                                          ? std::string()
                                                          : from.substr(0, from.find_last_of('/') + 1);
        std::string top = files_.front()->path, topDir = top.find('/') == std::string::npos
                                                             ? std::string()
                                                             : top.substr(0, top.find_last_of('/') + 1);
        // Only files still open are compared, so one file may be included twice in a row, but not
        // from within itself.
        for (const auto& f : files_)
            if (f->path == dir + name) {
                diag_.warn(where(), ".INCLUDE " + name + " includes itself, skipped");
                return;
            }
        auto f = std::make_unique<OpenFile>();
        uint64_t size;
        std::string err;
        // Looks beside the including file first and then beside the top file: from "data/a/m.dat",
        // the name "x.dat" means "data/a/x.dat". Without a known path there is no folder to look
        // in, and the include is reported missing.
        bool opened = !from.empty() && dataset::openInput(f->path = dir + name, f->file, size, err);
        if (!opened && !from.empty() && topDir != dir)
            opened = dataset::openInput(f->path = topDir + name, f->file, size, err);
        if (!opened) {
            diag_.warn(where(), "missing include " + name + ", skipped");
            // Keeps the destructor from closing a handle after the failed open.
            f->file = nullptr;
            return;
        }
        f->input = dataset::ByteInput::file(f->file, size);
        f->lines = std::make_unique<dataset::LineReader>(f->input);
        files_.push_back(std::move(f));
    }

    void segment(const std::string& value) {
        // TYPE RANGE [QUALITY] ["label"]
        Segment s;
        s.line = files_.back()->lines->lineNumber();
        std::string rest = value, label;
        bool hasLabel = false;
        size_t q = rest.find('"');
        if (q != std::string::npos) {
            size_t e = rest.rfind('"');
            hasLabel = true;
            // From the first quote to the last, so quotes inside the label stay in it; with a
            // single quote, the label is all that follows it.
            label = e > q ? rest.substr(q + 1, e - q - 1) : rest.substr(q + 1);
            rest = rest.substr(0, q);
        }
        std::vector<std::string> w;
        for (size_t a = 0, b; a < rest.size(); a = b) {
            a = rest.find_first_not_of(" \t", a);
            if (a == std::string::npos) break;
            b = rest.find_first_of(" \t", a);
            if (b == std::string::npos) b = rest.size();
            w.push_back(rest.substr(a, b - a));
        }
        if (w.size() < 2 || !parseRange(w[1], s.spans)) {
            diag_.warn(where(), "damaged .SEGMENT (" + value + "), skipped");
            return;
        }
        if (!validUtf8(label)) {
            diag_.warn(where(), "segment label is not UTF-8: read as ISO-8859-1");
            label = latin1ToUtf8(label);
        }
        // Taken now, since later keywords may change the header before a deferred segment is
        // built.
        for (const std::string& k : order_) s.labels.push_back({typeOf(k), header_[k]});
        s.labels.push_back({"segment", w[0]});
        s.labels.push_back({"range", w[1]});
        if (w.size() > 2) s.labels.push_back({"quality", w[2]});
        if (hasLabel) s.labels.push_back({"label", label});
        for (dataset::Label& l : s.labels)
            if (!validUtf8(l.text)) l.text = latin1ToUtf8(l.text);
        // Built at once when the component of its last span has been begun; otherwise it waits for
        // finish().
        if (s.spans.back().component < components_.size())
            emit(s);
        else
            deferred_.push_back(std::move(s));
    }

    void emit(const Segment& s) {
        Drawing d;
        d.where = s.line;
        d.labels = s.labels;
        build(s.spans, d, s.line);
        ready_.push_back(std::move(d));
    }

    // Joins the spans into the strokes of one drawing and marks their components as covered, so
    // that finish() does not give them out again.
    void build(const std::vector<Span>& spans, Drawing& d, uint64_t line) {
        d.resolution = std::pow(10.0, -std::min(decimals_, 15));
        bool timed = true;
        for (const Span& sp : spans) {
            if (sp.component >= components_.size()) {
                diag_.warn(lineAt(line), strprintf("segment names component %zu of %zu, left out",
                                                   sp.component, components_.size()));
                continue;
            }
            const Component& c = components_[sp.component];
            if (covered_.size() < components_.size()) covered_.resize(components_.size(), false);
            covered_[sp.component] = true;
            if (penUp_[sp.component]) continue;
            // sp.last is inclusive, hence the + 1, and it is cut to the points there are: points 2
            // to 7 of a component with 6 give 2 up to 5.
            size_t last = sp.last < 0 ? c.x.size() : std::min(c.x.size(), size_t(sp.last) + 1);
            if (sp.first >= last) continue;
            // One stroke without times takes them from the whole drawing: no more are added, and
            // those already there are cleared below.
            if (c.t.size() != c.x.size()) timed = false;
            for (size_t i = sp.first; i < last; ++i) {
                d.addPoint(c.x[i], c.y[i]);
                if (timed) d.t.push_back(c.t[i]);
            }
            for (size_t e = 0; e < c.extra.size(); ++e) {
                if (d.channels.size() <= e) {
                    d.channels.emplace_back();
                    d.channels.back().name = extraName(e);
                }
                auto& v = d.channels[e].values;
                // Same range as the points, so that each channel stays parallel to d.x over all
                // strokes.
                v.insert(v.end(), c.extra[e].begin() + long(sp.first), c.extra[e].begin() + long(last));
            }
            d.endStroke();
        }
        if (!timed) d.t.clear();
        for (const auto& ch : d.channels)
            if (ch.values.size() != d.x.size()) {
                d.channels.clear();  // components read under different .COORD lines
                // Needed: clear() has made the loop's iterators invalid.
                break;
            }
        if (pointsPerSecond_ > 0) {
            // A rate of 100 points per second gives a tick of 0.01.
            d.tick = 1 / pointsPerSecond_;
        } else {
            d.tick = 1;
            d.timeUnits = "";
        }
    }

    // Walks the columns behind X Y and skips T: under X Y T P Z, channel 0 is "F" and channel 1 is
    // "Z". The "C" names are for channels beyond the columns that .COORD has when the drawing is
    // built.
    std::string extraName(size_t e) const {
        size_t k = 0;
        for (size_t i = 2; i < coord_.size(); ++i) {
            if (coord_[i] == "T") continue;
            if (k++ == e) return coord_[i] == "P" ? "F" : coord_[i];
        }
        return "C" + std::to_string(e);
    }

    void finish() {
        finished_ = true;
        covered_.resize(components_.size(), false);
        std::vector<Segment> deferred;
        deferred.swap(deferred_);
        // Before the rest is gathered, because building these marks further components as covered.
        // Components that never came are reported by build().
        for (const Segment& s : deferred) emit(s);
        // What no segment names.
        std::vector<Span> rest;
        size_t penUpPoints = 0;
        for (size_t c = 0; c < components_.size(); ++c) {
            if (penUp_[c]) penUpPoints += components_[c].x.size();
            if (!penUp_[c] && components_[c].x.empty())
                diag_.warn(lineAt(components_[c].line),
                           strprintf("empty stroke (component %zu), skipped", c));
            // Pen-up and empty components are left out, so a last drawing is made only if it has
            // points.
            if (!covered_[c] && !penUp_[c] && !components_[c].x.empty()) rest.push_back({c});
        }
        if (!rest.empty()) {
            Drawing d;
            for (const std::string& k : order_) d.labels.push_back({typeOf(k), header_[k]});
            for (dataset::Label& l : d.labels)
                if (!validUtf8(l.text)) l.text = latin1ToUtf8(l.text);
            d.labels.push_back({"segment", ""});
            build(rest, d, 0);
            ready_.push_back(std::move(d));
        }
        if (penUpPoints)
            diag_.warn("", strprintf("%zu points of pen-up components (the pen's moves in the air) not kept",
                                     penUpPoints));
    }

    dataset::ByteInput& top_;
    Diagnostics& diag_;
    std::vector<std::unique_ptr<OpenFile>> files_;
    std::vector<std::string> coord_;
    std::map<std::string, std::string> header_;
    std::vector<std::string> order_;
    std::string lastKeyword_;
    double pointsPerSecond_ = 0;
    int decimals_ = 0;
    bool inData_ = false, finished_ = false;
    std::vector<Component> components_;
    // Both go by component number: penUp_ grows along with components_, while covered_ is brought
    // to length when build() or finish() needs it.
    std::vector<bool> penUp_, covered_;
    std::vector<Segment> deferred_;
    std::deque<Drawing> ready_;
};

}  // namespace

std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, Diagnostics& diag,
                                               const std::string& path) {
    return std::make_unique<Reader>(in, diag, path);
}

}  // namespace ot::unipen
