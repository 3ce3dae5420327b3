/*
 * Turns a decoded document into SVG text and, separately, into a plain-text report of counts. For
 * the SVG, Renderer walks the record tree, settles each scope's transform and style before
 * drawing, appends elements to a body string and grows a bounding box. renderSvg writes the head
 * last and puts it before the body, because the viewBox is known only after everything is drawn.
 * The report comes from a second walk, Stats, which also counts kinds that are not drawn, joined
 * with sizes taken directly from the Doc.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "util.h"

namespace ot {

namespace {

// An affine map whose implied third row is 0 0 1; the defaults are the identity.
struct M3 {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;  // x' = a x + b y + c, y' = d x + e y + f
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + b * y + c;
        oy = d * x + e * y + f;
    }
    // this * o: o applied first.
    M3 times(const M3& o) const {
        // With this = shift x by 10 and o = double x, r.a is 2 and r.c is 10, so x' = 2x + 10:
        // doubled first, then shifted.
        M3 r;
        r.a = a * o.a + b * o.d;
        r.b = a * o.b + b * o.e;
        r.c = a * o.c + b * o.f + c;
        r.d = d * o.a + e * o.d;
        r.e = d * o.b + e * o.e;
        r.f = d * o.c + e * o.f + f;
        return r;
    }
    // The square root of the area factor, a mean stretch for stroke widths: a = 2, e = 8 gives 4.
    // fabs keeps mirroring transforms, whose determinant is negative, from yielding NaN.
    double scale() const { return std::sqrt(std::fabs(a * e - b * d)); }
};

struct Style {
    std::string color = "#000000";
    double width = 2.0;
};

// Three decimals with trailing zeros cut: 12.500 gives "12.5", 100.000 gives "100", since the
// point stops the trimming. A tiny negative such as -0.0001 prints as "-0.000" and ends as "0".
std::string num(double v) {
    if (!std::isfinite(v)) v = 0;
    std::string s = strprintf("%.3f", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

struct Renderer {
    const Doc& d;
    std::string body;
    // The box starts inverted, so minx <= maxx holds only after see() has accepted a point.
    double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
    double maxw = 0;
    explicit Renderer(const Doc& doc) : d(doc) {}

    void see(double x, double y, double w) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        maxx = std::max(maxx, x);
        maxy = std::max(maxy, y);
        maxw = std::max(maxw, w);
    }

    // The records of a scope, with shapes opened (their children stand in their place).
    static void flatten(const std::vector<Rec>& in, std::vector<const Rec*>& out) {
        for (const Rec& r : in) {
            // A shape whose single child is PointsVerbs stays whole. Other shapes dissolve,
            // recursively, so transforms and draw entries inside them act on the enclosing scope.
            // out points into in, which must outlive it.
            if (r.kind == RK::Shape && !(r.kids.size() == 1 && r.kids[0].kind == RK::PointsVerbs)) {
                flatten(r.kids, out);
            } else {
                out.push_back(&r);
            }
        }
    }

    void scope(const std::vector<Rec>& recs, const M3& outer, const Style& outerStyle, int depth) {
        // Bounds the recursion; content nested deeper is left out without an error.
        if (depth > 500) return;
        std::vector<const Rec*> rs;
        flatten(recs, rs);
        M3 m = outer;
        Style st = outerStyle;
        // Transform and style are found before anything is drawn, so they also affect records that
        // stand ahead of them in the scope. The first transform wins.
        for (const Rec* r : rs) {
            if (r->kind == RK::TransformIndex) {
                const auto& x = r->xf;
                M3 t;
                t.a = bitsFloat(x[0]);
                t.b = bitsFloat(x[1]);
                t.c = bitsFloat(x[2]);
                t.d = bitsFloat(x[3]);
                t.e = bitsFloat(x[4]);
                t.f = bitsFloat(x[5]);
                m = outer.times(t);
                break;
            }
        }
        // Unlike the transform, all draw entries are applied in order, so a later one overrides an
        // earlier one field by field. Values not set are inherited from the enclosing scope.
        for (const Rec* r : rs) {
            if (r->kind == RK::DrawIndex) {
                const DrawEntry& e = r->draw;
                // Only the low 24 bits count: 0xFF102030 gives "#102030".
                if (e.flags & 1) st.color = strprintf("#%06x", uint32_t(e.intValue) & 0xFFFFFFu);
                // The width is in 1/256 units, so 512 means 2.0; zero keeps the inherited width.
                if ((e.flags & 2) && e.fixed) st.width = e.fixed * 0.00390625;
            }
        }
        for (const Rec* r : rs) draw(*r, m, st, depth);
    }

    void draw(const Rec& r, const M3& m, const Style& st, int depth) {
        double sc = m.scale();
        switch (r.kind) {
            case RK::Container:
            case RK::Candidate:
                scope(r.kids, m, st, depth + 1);
                break;
            case RK::Proxy:
                scope(r.kids, m, st, depth + 1);
                break;
            case RK::Shape:
                // flatten passes on only shapes of this form, so the drawing needs just the one
                // child.
                if (r.kids.size() == 1 && r.kids[0].kind == RK::PointsVerbs) outline(r.kids[0], m, st);
                break;
            case RK::PointsVerbs:
                outline(r, m, st);
                break;
            case RK::Track:
                track(r, m, st, sc);
                break;
            case RK::Points: {
                std::string pts;
                for (size_t i = 0; i < r.px.size(); ++i) {
                    double x, y;
                    // Coordinates are stored in sixteenths: 40 becomes 2.5. They are transformed
                    // here, so the SVG carries final positions and needs no transform attributes.
                    m.apply(r.px[i] * 0.0625, r.py[i] * 0.0625, x, y);
                    see(x, y, 1);
                    pts += (i ? " " : "") + num(x) + "," + num(y);
                }
                body += "  <polyline class=\"points\" fill=\"none\" stroke=\"" + st.color +
                        "\" stroke-width=\"1\" points=\"" + pts + "\"/>\n";
                break;
            }
            case RK::Rect: {
                double c[4];
                for (int k = 0; k < 4; ++k) c[k] = r.rect[k] * 0.0625;
                // The four corners in order round the rectangle. Each is transformed on its own
                // and written as a polygon, since a rotation or skew would not leave an
                // axis-aligned rectangle.
                double xs[4] = {c[0], c[2], c[2], c[0]}, ys[4] = {c[1], c[1], c[3], c[3]};
                std::string pts;
                for (int k = 0; k < 4; ++k) {
                    double x, y;
                    m.apply(xs[k], ys[k], x, y);
                    see(x, y, 1);
                    pts += (k ? " " : "") + num(x) + "," + num(y);
                }
                body += "  <polygon class=\"rect\" fill=\"none\" stroke=\"" + st.color +
                        "\" stroke-width=\"1\" points=\"" + pts + "\"/>\n";
                break;
            }
            // TransformIndex and DrawIndex records end here, already used by scope(); images and
            // texts also draw nothing.
            default:
                break;
        }
    }

    void track(const Rec& r, const M3& m, const Style& st, double sc) {
        size_t n = r.px.size();
        if (n == 0) return;
        auto pr = [&](size_t i) {
            // Without pressure values 0.5 gives the factor 0.2 + 1.6 * 0.5 = 1, the nominal width.
            // If there are fewer values than points, the last one is repeated.
            if (r.pressure.empty()) return 0.5;
            return r.pressure[std::min(i, r.pressure.size() - 1)] * 0.00390625;
        };
        // Pressure 64 is 0.25, factor 0.6, so a width of 2 at scale 1 becomes 1.2. The floor of
        // 0.3 keeps faint or strongly reduced strokes visible.
        auto width = [&](double p) { return std::max(0.3, st.width * sc * (0.2 + 1.6 * p)); };
        std::vector<double> xs(n), ys(n);
        for (size_t i = 0; i < n; ++i) m.apply(r.px[i] * 0.0625, r.py[i] * 0.0625, xs[i], ys[i]);
        body += "  <g class=\"track\" stroke=\"" + st.color + "\" fill=\"none\" stroke-linecap=\"round\">\n";
        // One point makes no segment, so it is drawn as a filled dot whose diameter is the stroke
        // width; the loop below then does not run.
        if (n == 1) {
            double w = width(pr(0));
            see(xs[0], ys[0], w);
            body += "    <circle cx=\"" + num(xs[0]) + "\" cy=\"" + num(ys[0]) + "\" r=\"" + num(w / 2) +
                    "\" fill=\"" + st.color + "\" stroke=\"none\"/>\n";
        }
        // An SVG line has one width along its length, so each segment is its own element, using
        // the mean pressure of its ends. The group's round caps cover the joints.
        for (size_t i = 0; i + 1 < n; ++i) {
            double w = width((pr(i) + pr(i + 1)) / 2);
            see(xs[i], ys[i], w);
            see(xs[i + 1], ys[i + 1], w);
            body += "    <line x1=\"" + num(xs[i]) + "\" y1=\"" + num(ys[i]) + "\" x2=\"" + num(xs[i + 1]) +
                    "\" y2=\"" + num(ys[i + 1]) + "\" stroke-width=\"" + num(w) + "\"/>\n";
        }
        body += "  </g>\n";
    }

    void outline(const Rec& r, const M3& m, const Style& st) {
        if (r.px.empty()) return;
        std::string dd;
        // Joins the points with straight lines; the verb bytes in r.data are not consulted here.
        for (size_t i = 0; i < r.px.size(); ++i) {
            double x, y;
            m.apply(r.px[i] * 0.0625, r.py[i] * 0.0625, x, y);
            see(x, y, 1);
            dd += (i ? " L " : "M ") + num(x) + " " + num(y);
        }
        dd += " Z";
        body += "  <path class=\"outline\" d=\"" + dd + "\" fill=\"" + st.color +
                "\" fill-opacity=\"0.35\" stroke=\"" + st.color +
                "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
    }
};

}  // namespace

std::string renderSvg(const Doc& d) {
    Renderer r(d);
    r.scope(d.top, M3(), Style(), 0);
    double x0 = 0, y0 = 0, w = 1, h = 1;
    // If nothing was seen, the 1 by 1 default stays and keeps the division below away from zero.
    if (r.minx <= r.maxx) {
        // The box holds centre lines, so half the widest stroke is added, plus 2 units. Points
        // from 0 to 100 with width 4 give a margin of 4 and w = 108.
        double margin = r.maxw / 2 + 2;
        x0 = r.minx - margin;
        y0 = r.miny - margin;
        w = r.maxx - r.minx + 2 * margin;
        h = r.maxy - r.miny + 2 * margin;
    }
    // Scales the longer side to about 600 pixels: 300 by 150 becomes 600 by 300. Rounding up keeps
    // a very thin side at one pixel or more.
    double s = 600.0 / std::max(w, h);
    std::string o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    o += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + num(x0) + " " + num(y0) + " " + num(w) +
         " " + num(h) + "\" width=\"" + num(std::ceil(w * s)) + "\" height=\"" + num(std::ceil(h * s)) +
         "\">\n";
    o += "  <rect x=\"" + num(x0) + "\" y=\"" + num(y0) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" fill=\"#ffffff\"/>\n";
    o += r.body;
    o += "</svg>\n";
    return o;
}

// Statistics --------------------------------------------------------------------

namespace {

struct Stats {
    // Records by (tag, class): the class as read at that place.
    std::map<std::pair<int, std::string>, std::pair<size_t, size_t>> recs;
    size_t tracks = 0, outlines = 0, points = 0, pressure = 0, verbs = 0, images = 0, imageBytes = 0,
           texts = 0, textBytes = 0, candidates = 0;

    void count(int tag, const char* cls, bool pool) {
        // The first number of the pair counts document records, the second those in the image
        // pool.
        auto& c = recs[{tag, cls}];
        (pool ? c.second : c.first)++;
    }

    void walk(const std::vector<Rec>& rs, bool inShape, bool top) {
        for (const Rec& r : rs) {
            count(r.tag, className(r.tag, top), r.inPool);
            switch (r.kind) {
                case RK::Track:
                    // The pressure values are held inside the track's Rec, so their row is counted
                    // here rather than by visiting a child; Verbs below works likewise.
                    count(51, "Pressure", r.inPool);
                    tracks++;
                    points += r.px.size();
                    pressure += r.pressure.size();
                    break;
                case RK::PointsVerbs:
                    count(52, "Verbs", r.inPool);
                    // inShape tells only whether the direct parent is a Shape. Elsewhere the
                    // points and verbs are still added, but no outline is.
                    if (inShape) outlines++;
                    points += r.px.size();
                    verbs += r.data.size();
                    break;
                case RK::Points:
                    points += r.px.size();
                    break;
                case RK::Image:
                    images++;
                    imageBytes += r.srcLen;
                    break;
                case RK::Text:
                    texts++;
                    textBytes += r.srcLen;
                    break;
                case RK::Candidate:
                    candidates++;
                    break;
                default:
                    break;
            }
            walk(r.kids, r.kind == RK::Shape, false);
        }
    }
};

}  // namespace

std::string statReport(const Doc& d, const std::string& name) {
    Stats s;
    s.walk(d.top, false, true);
    std::string o;
    size_t total = d.bytes.size();
    // The test stops the unsigned subtraction from wrapping. With a header of 20, localStart 120
    // and 1000 bytes in total, global is 100 and local 880.
    size_t global = d.localStart >= d.headerLen ? d.localStart - d.headerLen : 0;
    o += strprintf("%s: %zu bytes\n", name.c_str(), total);
    o += strprintf("  header          %8zu bytes\n", d.headerLen);
    o += strprintf("  global section  %8zu bytes\n", global);
    o += strprintf("  local section   %8zu bytes\n", total - d.headerLen - global);
    o += strprintf("image pool        %8zu bytes\n", d.images.size());
    o += strprintf("text pool         %8zu units (%zu bytes)\n", d.texts.size(), d.texts.size() * 2);
    o += "records by tag             document  image pool\n";
    for (auto& kv : s.recs) {
        std::string label = strprintf("%3d %s", kv.first.first, kv.first.second.c_str());
        o += strprintf("  %-24s %8zu  %10zu\n", label.c_str(), kv.second.first, kv.second.second);
    }
    o += strprintf("strokes           %8zu (tracks %zu, outlines %zu)\n", s.tracks + s.outlines, s.tracks,
                   s.outlines);
    o += strprintf("points            %8zu\n", s.points);
    o += strprintf("pressure values   %8zu\n", s.pressure);
    o += strprintf("verb bytes        %8zu\n", s.verbs);
    o += strprintf("images            %8zu (%zu bytes)\n", s.images, s.imageBytes);
    o += strprintf("texts             %8zu (%zu bytes)\n", s.texts, s.textBytes);
    o += strprintf("candidates        %8zu\n", s.candidates);
    o += "tables\n";
    o += strprintf("  draw attributes %8zu entries (%zu bytes)\n", d.draw.size(), d.draw.size() * 8);
    o += strprintf("  transforms      %8zu entries (%zu bytes)\n", d.xforms.size(), d.xforms.size() * 24);
    o += strprintf("  offsets         %8zu entries (%zu bytes)\n", d.offsets.size(), d.offsets.size() * 4);
    static const char* cn[4] = {"PathDataCount", "VerbsCount", "PointCount", "PressureCount"};
    // The print order; k indexes names, flags and values alike, so the arrays must stay parallel.
    // An absent counter prints "-", distinct from a zero.
    static const int order[4] = {0, 2, 3, 1};
    o += "counters\n";
    for (int k : order) {
        if (d.haveCount[k])
            o += strprintf("  %-15s %8u\n", cn[k], d.counts[k]);
        else
            o += strprintf("  %-15s %8s\n", cn[k], "-");
    }
    return o;
}

}  // namespace ot
