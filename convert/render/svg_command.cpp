// svg: tracks as one shape each, the outline of a pen whose width follows
// the pressure (a path of one width where the pressure does not change), strokes
// without pressure (bare points records) as lines of the width of a track at
// middle pressure, outlines as closed shapes, rectangles as outlines, each
// with the transform of its enclosing containers applied; the image and text
// sources of a container in its first rectangle (render_sources.h); the
// viewBox fits the content.
//
// A container's first transform and its draw attributes apply to all of its
// records, also those before them, and the viewBox comes first in the file:
// so three walks. The first finds each container's own transform and style
// (kept only for the containers that have one) and the rectangle and the
// number of sources that its sources are laid out with, the second the
// bounds, the third writes the elements.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "OrvelGeometry.h"
#include "base/base.h"
#include "codec/affine.h"
#include "render/render.h"
#include "render/render_sources.h"

namespace ot {

namespace {

// Containers nested deeper than this are not drawn.
constexpr int kMaxDrawnDepth = 500;

// The pressure that a stroke without pressure values is drawn with.
constexpr double kMiddlePressure = 0.5;

using Matrix = orvel::Affine;

struct Style {
    uint32_t color = 0;  // 0xRRGGBB
    double width = 0;    // 0: none given, drawn at the ink's own width (inkWidth)
    double unitCm = 0;   // the length of a coordinate unit, when the document gives it
};

// The width a stroke without one is drawn at: 1/300 of the diagonal of the
// bounds of the page's ink (after the transforms), so that ink of any
// coordinate range draws neither blank nor as a blob. No width is drawn
// finer than a tenth of it.
constexpr double kInkWidthPerDiagonal = 1.0 / 300;
double inkWidth(double w, double h) {
    double d = std::hypot(w, h);
    return d > 0 && std::isfinite(d) ? d * kInkWidthPerDiagonal : 1.0;
}

// A per-point width channel (W) of a channel group, in drawing units: a
// length in its units through the length of a coordinate unit, else a value
// in coordinate units.
struct WidthChannel {
    ChannelView v;
    double unitsCm = 0;  // centimetres of one of its units, 0 when they are no length
    double at(size_t i, double coordinateUnitCm) const {
        double w = v.value(std::min(i, size_t(v.count ? v.count - 1 : 0)));
        if (unitsCm > 0 && coordinateUnitCm > 0) w = w * unitsCm / coordinateUnitCm;
        return std::isfinite(w) && w > 0 ? w : 0;
    }
};

double lengthCm(std::string_view u) {
    static const struct {
        const char* name;
        double cm;
    } lengths[] = {{"cm", 1},         {"mm", 0.1},      {"m", 100},          {"in", 2.54},
                   {"pt", 2.54 / 72}, {"pc", 2.54 / 6}, {"himetric", 0.001}, {"um", 1e-4}};
    for (const auto& l : lengths)
        if (u == l.name) return l.cm;
    return 0;
}

// What a container sets for its records.
struct Look {
    bool hasTransform = false;
    TransformEntry transform{};
    bool hasColor = false, hasWidth = false;
    uint32_t color = 0;
    double width = 0;
    double unitCm = 0;             // its coordinate units record (X): the length of one unit
    bool hasWidthChannel = false;  // a channel group: its W channel
    WidthChannel widthChannel;
    bool hasFrame = false;  // the first rectangle, which holds the sources
    std::array<uint16_t, 4> frame{};
    uint32_t images = 0, texts = 0;
};

bool opensScope(RecordKind k) {
    return k == RecordKind::Container || k == RecordKind::Candidate || k == RecordKind::Proxy;
}

// Counts the containers in walk order and skips what is never drawn: the
// records inside a bare stroke record.
class ScopeWalk : public RecordVisitor {
public:
    void open(const Record& r, const Place& p) override {
        if (hidden_ || r.kind == RecordKind::BareStroke) {
            ++hidden_;
            return;
        }
        if (opensScope(r.kind)) openScope(r, p, next_++);
    }
    void close(const Record& r, const Place& p) override {
        if (hidden_) {
            --hidden_;
            return;
        }
        if (opensScope(r.kind)) closeScope(r, p);
    }
    void leaf(const Record& r, const Place& p) override {
        if (!hidden_) record(r, p);
    }
    // A record where the read stopped is kept as far as it was read.
    void broken(const Record& r, const Place& p) override { leaf(r, p); }
    void skippedPartFailed(const Record& r, const std::string&) override {
        hidden_ = 0;
        unwindTo(r);
    }

protected:
    virtual void openScope(const Record& r, const Place& p, uint64_t ordinal) = 0;
    virtual void closeScope(const Record& r, const Place& p) = 0;
    virtual void record(const Record& r, const Place& p) = 0;
    virtual void unwindTo(const Record& r) = 0;

private:
    uint64_t next_ = 1;  // 0 is the document body
    int hidden_ = 0;
};

// First walk: each container's own transform and style.
class LookFinder : public ScopeWalk {
public:
    std::unordered_map<uint64_t, Look> looks;
    std::unordered_set<uint64_t> dropped;        // top-level proxies whose record could not be read
    size_t missingImages = 0, missingTexts = 0;  // sources and proxies of the missing pools

    LookFinder() { open_.push_back(0); }

protected:
    void record(const Record& r, const Place&) override {
        if (r.kind == RecordKind::Track || r.kind == RecordKind::Points || r.kind == RecordKind::PointsVerbs)
            seeStroke(r);
        if (r.kind == RecordKind::TransformIndex) {
            Look& l = looks[open_.back()];
            if (!l.hasTransform) {
                l.hasTransform = true;
                l.transform = r.transform;
            }
        } else if (r.kind == RecordKind::DrawIndex) {
            const DrawEntry& e = r.draw;
            if (e.flags & 1) {
                Look& l = looks[open_.back()];
                l.hasColor = true;
                l.color = uint32_t(e.intValue) & 0xFFFFFFu;
            }
            if ((e.flags & 2) && e.fixed) {
                Look& l = looks[open_.back()];
                l.hasWidth = true;
                l.width = e.fixed * 0.00390625;
            }
        } else if (r.kind == RecordKind::ByteArray && r.tag == Orvel::CHANNEL_RECORD_TAG) {
            channel(r);
        } else if (r.kind == RecordKind::Rect) {
            Look& l = looks[open_.back()];
            if (!l.hasFrame) {
                l.hasFrame = true;
                l.frame = r.rect;
            }
        } else if (r.kind == RecordKind::Image) {
            ++looks[open_.back()].images;
            if (r.poolMissing) ++missingImages;
        } else if (r.kind == RecordKind::Text && (!r.skipped || r.poolMissing)) {
            ++looks[open_.back()].texts;
            if (r.poolMissing) ++missingTexts;
        }
    }
    void unwindTo(const Record& r) override {
        if (r.kind == RecordKind::Proxy) dropped.insert(open_.size() > 1 ? open_[1] : 0);
        open_.resize(r.kind == RecordKind::Proxy ? 2 : 1);
        groupOpen_.assign(open_.size(), false);
    }
    void openScope(const Record& r, const Place&, uint64_t ordinal) override {
        if (r.poolMissing) ++missingImages;  // a proxy whose record lies in the missing image pool
        open_.push_back(ordinal);
        groupOpen_.push_back(r.tag == Orvel::CHANNEL_GROUP_TAG && r.kind == RecordKind::Container);
        strokeSeen_ = 0;
    }
    void closeScope(const Record&, const Place&) override {
        open_.pop_back();
        groupOpen_.pop_back();
    }

private:
    std::vector<uint64_t> open_;
    std::vector<bool> groupOpen_{false};
    size_t strokeSeen_ = 0;  // points of the stroke of the channel group open

    void seeStroke(const Record& r) {
        if (groupOpen_.back()) strokeSeen_ = r.pointCount;
    }
    // A W channel of a channel group drawn as its stroke's widths; a channel
    // record X without values directly in a container, the length of one
    // unit of its coordinates.
    void channel(const Record& r) {
        ChannelView v;
        if (!readChannel(r.bytes.data, r.bytes.size, v)) return;
        Look& l = looks[open_.back()];
        if (v.count == 0 && v.name == "X" && !groupOpen_.back()) {
            l.unitCm = lengthCm(v.units) * v.scale;
        } else if (groupOpen_.back() && v.name == "W" && v.count > 0 && v.count == strokeSeen_) {
            l.hasWidthChannel = true;
            l.widthChannel.v = v;
            l.widthChannel.unitsCm = lengthCm(v.units);
        }
    }
};

// Second and third walks: the records drawn with their container's transform and style.
class Drawing : public ScopeWalk {
public:
    double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY, maxw = 0;
    bool inkWidthUsed = false;  // a stroke drawn at the ink's width

    ~Drawing() override { orvel_geometry_free(geometry_); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    // inkWidth: the width of a stroke without one (0 while the bounds are measured).
    Drawing(const LookFinder& looks, const DocumentBytes& bytes, OutputBuffer* out, double inkWidth = 0)
        : inkWidth_(inkWidth), looks_(looks), bytes_(bytes), out_(out) {
        scopes_.push_back(Scope{Matrix(), Style(), 0, true});
        auto body = looks_.looks.find(0);
        if (body != looks_.looks.end()) scopes_.back().look = &body->second;
    }

protected:
    struct Scope {
        Matrix m;
        Style st;
        int depth;
        bool drawn;
        const Look* look = nullptr;
        uint32_t imagesDrawn = 0, textsDrawn = 0;
    };

    void openScope(const Record&, const Place&, uint64_t ordinal) override {
        const Scope& outer = scopes_.back();
        Scope s{outer.m, outer.st, outer.depth + 1, outer.drawn && outer.depth + 1 <= kMaxDrawnDepth};
        if (looks_.dropped.count(ordinal)) s.drawn = false;
        auto it = looks_.looks.find(ordinal);
        if (it != looks_.looks.end()) {
            const Look& l = it->second;
            s.look = &l;
            if (l.hasTransform) {
                Matrix t;
                const TransformEntry& x = l.transform;
                t.a = bitsFloat(x[0]);
                t.b = bitsFloat(x[1]);
                t.c = bitsFloat(x[2]);
                t.d = bitsFloat(x[3]);
                t.e = bitsFloat(x[4]);
                t.f = bitsFloat(x[5]);
                s.m = outer.m.after(t);
            }
            if (l.hasColor) s.st.color = l.color;
            if (l.hasWidth) s.st.width = l.width;
            if (l.unitCm > 0) s.st.unitCm = l.unitCm;
        }
        scopes_.push_back(s);
    }
    void closeScope(const Record&, const Place&) override { scopes_.pop_back(); }
    void unwindTo(const Record& r) override { scopes_.resize(r.kind == RecordKind::Proxy ? 2 : 1); }

    void record(const Record& r, const Place&) override {
        const Scope& s = scopes_.back();
        if (!s.drawn) return;
        switch (r.kind) {
            case RecordKind::PointsVerbs:
                outline(r, s);
                break;
            case RecordKind::Track:
                track(r, s);
                break;
            case RecordKind::Points:
                points(r, s);
                break;
            case RecordKind::Rect:
                rect(r, s);
                break;
            case RecordKind::Image:
            case RecordKind::Text:
                source(r, scopes_.back());
                break;
            default:
                break;
        }
    }

private:
    void see(double x, double y, double w) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        maxx = std::max(maxx, x);
        maxy = std::max(maxy, y);
        maxw = std::max(maxw, w);
    }
    void put(std::string_view s) {
        if (out_) out_->put(s);
    }
    void num(double v) {
        if (out_) out_->putThreeDecimals(v);
    }
    void color(const Style& st) {
        if (!out_) return;
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%06x", st.color);
        out_->put(std::string_view(buf, 7));
    }
    void point(const Scope& s, const Record& r, size_t i, double& x, double& y) {
        s.m.apply(r.x(i) * 0.0625, r.y(i) * 0.0625, x, y);
    }

    // The pen's width at a pressure (0 to 1); base is the style's width scaled
    // by the transform.
    double penWidth(double base, double pressure) const {
        return std::max(inkWidth_ / 10, base * (0.2 + 1.6 * pressure));
    }
    double baseWidth(const Scope& s) {
        if (s.st.width > 0) return s.st.width * s.m.scale();
        inkWidthUsed = true;
        return inkWidth_;
    }
    // The W channel of the stroke's channel group, if it has one.
    static const WidthChannel* widthChannel(const Scope& s) {
        return s.look && s.look->hasWidthChannel ? &s.look->widthChannel : nullptr;
    }
    double channelWidth(const WidthChannel& c, const Scope& s, size_t i) const {
        return std::max(inkWidth_ / 10, c.at(i, s.st.unitCm));
    }
    double inkWidth_;

    // A dot where a stroke has a single point.
    void dot(const Scope& s, const char* indent, const char* cls, double x, double y, double w) {
        see(x, y, w);
        put(indent);
        put("<circle");
        if (cls) {
            put(" class=\"");
            put(cls);
            put("\"");
        }
        put(" cx=\"");
        num(x);
        put("\" cy=\"");
        num(y);
        put("\" r=\"");
        num(w / 2);
        put("\" fill=\"");
        color(s.st);
        put("\" stroke=\"none\"/>\n");
    }

    // A stroke without pressure: drawn as a track whose pressure is the middle
    // of the range all along, one line of that width.
    void points(const Record& r, const Scope& s) {
        size_t n = r.pointCount;
        if (n == 0) return;
        const WidthChannel* wc = widthChannel(s);
        if (wc && n > 1) return track(r, s);  // widths that change along the stroke: its pen's outline
        double w = wc ? channelWidth(*wc, s, 0) : penWidth(baseWidth(s), kMiddlePressure);
        if (n == 1) {
            double x, y;
            point(s, r, 0, x, y);
            dot(s, "  ", "points", x, y, w);
            return;
        }
        put("  <polyline class=\"points\" fill=\"none\" stroke=\"");
        color(s.st);
        put("\" stroke-width=\"");
        num(w);
        put("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
        for (size_t i = 0; i < n; ++i) {
            double x, y;
            point(s, r, i, x, y);
            see(x, y, w);
            if (i) put(" ");
            num(x);
            put(",");
            num(y);
        }
        put("\"/>\n");
    }

    void rect(const Record& r, const Scope& s) {
        double c[4];
        for (size_t k = 0; k < 4; ++k) c[k] = r.rect[k] * 0.0625;
        double xs[4] = {c[0], c[2], c[2], c[0]}, ys[4] = {c[1], c[1], c[3], c[3]};
        put("  <polygon class=\"rect\" fill=\"none\" stroke=\"");
        color(s.st);
        put("\" stroke-width=\"1\" points=\"");
        for (int k = 0; k < 4; ++k) {
            double x, y;
            s.m.apply(xs[k], ys[k], x, y);
            see(x, y, 1);
            if (k) put(" ");
            num(x);
            put(",");
            num(y);
        }
        put("\"/>\n");
    }

    // A track: one element. Of one width all along, a path stroked with that
    // width; else the outline of its pen (OrvelGeometry.h), filled.
    void track(const Record& r, const Scope& s) {
        size_t n = r.pointCount;
        if (n == 0) return;
        double base = baseWidth(s);
        const ByteSpan& p = r.pressure;
        auto pr = [&](size_t i) {
            if (p.size == 0) return kMiddlePressure;
            return p.data[std::min(i, p.size - 1)] * 0.00390625;
        };
        // The pen's width at each point: its W channel's, else the pressure's.
        const WidthChannel* wc = widthChannel(s);
        xy_.resize(2 * n);
        widths_.resize(n);
        bool even = true;
        for (size_t i = 0; i < n; ++i) {
            point(s, r, i, xy_[2 * i], xy_[2 * i + 1]);
            widths_[i] = wc ? channelWidth(*wc, s, i) : penWidth(base, pr(i));
            even = even && widths_[i] == widths_[0];
            see(xy_[2 * i], xy_[2 * i + 1], widths_[i]);
        }
        if (!out_) return;
        if (n == 1) {
            dot(s, "  ", "track", xy_[0], xy_[1], widths_[0]);
            return;
        }
        if (even) {
            put("  <path class=\"track\" fill=\"none\" stroke=\"");
            color(s.st);
            put("\" stroke-width=\"");
            num(widths_[0]);
            put("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M");
            for (size_t i = 0; i < n; ++i) {
                put(i ? " " : "");
                num(xy_[2 * i]);
                put(" ");
                num(xy_[2 * i + 1]);
            }
            put("\"/>\n");
            return;
        }
        const OrvelGeometryOutlineNode* nodes = nullptr;
        int64_t count = 0;
        if (!geometry_ || orvel_geometry_outline(geometry_, xy_.data(), widths_.data(), int64_t(n), &nodes,
                                                 &count) != ORVEL_PAGE_OK)
            count = 0;  // a coordinate beyond a double's range: nothing to draw
        if (count == 0) return;
        put("  <path class=\"track\" stroke=\"none\" fill=\"");
        color(s.st);
        put("\" d=\"M");
        for (int64_t k = 0; k < count; ++k) {
            const OrvelGeometryOutlineNode& v = nodes[k];
            if (k > 0 && v.radius > 0) {
                put(" A");
                num(v.radius);
                put(" ");
                num(v.radius);
                put(" 0 0 0 ");
            } else if (k > 0) {
                put(" L");
            }
            num(v.x);
            put(" ");
            num(v.y);
        }
        put(" Z\"/>\n");
    }

    // A source goes into its container's first rectangle (a container without
    // one has nowhere to show it); the rectangle was seen for the bounds.
    void source(const Record& r, Scope& s) {
        if (!out_ || !s.look || !s.look->hasFrame ||
            (r.kind == RecordKind::Text && r.skipped && !r.poolMissing))
            return;
        const Look& l = *s.look;
        SourceFrame f;
        f.x0 = l.frame[0] * 0.0625;
        f.y0 = l.frame[1] * 0.0625;
        f.x1 = l.frame[2] * 0.0625;
        f.y1 = l.frame[3] * 0.0625;
        const Matrix& m = s.m;
        if (!(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 0 && m.e == 1 && m.f == 0))
            f.matrix = "matrix(" + svgNumber(m.a) + " " + svgNumber(m.d) + " " + svgNumber(m.b) + " " +
                       svgNumber(m.e) + " " + svgNumber(m.c) + " " + svgNumber(m.f) + ")";
        f.color = strprintf("#%06x", s.st.color);
        f.images = l.images;
        f.texts = l.texts;
        // A source where the read stopped may name bytes beyond its pool: those
        // are not drawn.
        uint64_t end = uint64_t(r.sourceOffset) + r.sourceLength;
        if (r.kind == RecordKind::Image && r.poolMissing)
            out_->put(missingImageInFrame(f, s.imagesDrawn++, bytes_.missingImages));
        else if (r.kind == RecordKind::Image && end <= bytes_.images.size)
            out_->put(imageInFrame(f, s.imagesDrawn++, bytes_.images.data + r.sourceOffset, r.sourceLength));
        else if (r.kind == RecordKind::Image)
            s.imagesDrawn++;
        else if (r.poolMissing)
            out_->put(missingTextInFrame(f, s.textsDrawn++, bytes_.missingTexts));
        else if (end <= 2 * uint64_t(bytes_.textUnits))
            out_->put(
                textInFrame(f, s.textsDrawn++, textOfSource(bytes_.texts, r.sourceOffset, r.sourceLength)));
        else
            s.textsDrawn++;
    }

    void outline(const Record& r, const Scope& s) {
        if (r.pointCount == 0) return;
        put("  <path class=\"outline\" d=\"");
        for (size_t i = 0; i < r.pointCount; ++i) {
            double x, y;
            point(s, r, i, x, y);
            see(x, y, 1);
            put(i ? " L " : "M ");
            num(x);
            put(" ");
            num(y);
        }
        put(" Z\" fill=\"");
        color(s.st);
        put("\" fill-opacity=\"0.35\" stroke=\"");
        color(s.st);
        put("\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n");
    }

    const LookFinder& looks_;
    const DocumentBytes& bytes_;
    OutputBuffer* out_;
    std::vector<Scope> scopes_;
    // The track being drawn, and the handle that outlines it (null when
    // memory ran out: varying tracks are then not drawn).
    std::vector<double> xy_, widths_;
    OrvelGeometry* geometry_ = orvel_geometry_new();
};

void header(OutputBuffer& o, const Drawing& bounds, double inkWidth) {
    double x0 = 0, y0 = 0, w = 1, h = 1;
    if (bounds.minx <= bounds.maxx) {
        // The widest stroke's half and a border, which for small ink is a
        // share of it rather than two units.
        double maxw = std::max(bounds.maxw, bounds.inkWidthUsed ? 1.8 * inkWidth : 0.0);
        double margin = maxw / 2 + std::min(2.0, 300 * inkWidth / 20);
        x0 = bounds.minx - margin;
        y0 = bounds.miny - margin;
        w = bounds.maxx - bounds.minx + 2 * margin;
        h = bounds.maxy - bounds.miny + 2 * margin;
    }
    double s = 600.0 / std::max(w, h);
    o.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"");
    o.putThreeDecimals(x0);
    o.put(" ");
    o.putThreeDecimals(y0);
    o.put(" ");
    o.putThreeDecimals(w);
    o.put(" ");
    o.putThreeDecimals(h);
    o.put("\" width=\"");
    o.putThreeDecimals(std::ceil(w * s));
    o.put("\" height=\"");
    o.putThreeDecimals(std::ceil(h * s));
    o.put("\">\n  <rect x=\"");
    o.putThreeDecimals(x0);
    o.put("\" y=\"");
    o.putThreeDecimals(y0);
    o.put("\" width=\"");
    o.putThreeDecimals(w);
    o.put("\" height=\"");
    o.putThreeDecimals(h);
    o.put("\" fill=\"#ffffff\"/>\n");
}

// "1 image source drawn as a placeholder", "2 text sources drawn as placeholders".
std::string placeholders(size_t n, const char* kind) {
    return n == 1 ? strprintf("1 %s source drawn as a placeholder", kind)
                  : strprintf("%zu %s sources drawn as placeholders", n, kind);
}

// Sources drawn as placeholders, since their pool is missing: one warning each pool.
void warnOfMissingPools(const std::string& name, const DocumentBytes& bytes, const LookFinder& looks,
                        CommandIo& io) {
    if (looks.missingImages)
        io.warning(name + ": " + missingPoolNote(bytes, Pool::Images) +
                   " (give --images): " + placeholders(looks.missingImages, "image"));
    if (looks.missingTexts)
        io.warning(name + ": " + missingPoolNote(bytes, Pool::Texts) +
                   " (give --texts): " + placeholders(looks.missingTexts, "text"));
}

}  // namespace

bool writeSvg(const std::string& name, const DocumentBytes& bytes, OutputBuffer& o, const std::string* path,
              CommandIo& io) {
    Progress progress(bytes.document.size * 3, io.progress);
    LookFinder looks;
    RecordFramer first(bytes);
    first.drawSourcesOfMissingPools();
    ProgressVisitor firstProgress(looks, progress, 0);
    if (!first.walk(firstProgress)) {
        const FrameError& e = first.error();
        io.error(name + ": error at " + posText(e.offset, e.inPool) + ": " + e.message);
        return false;
    }
    warnOfMissingPools(name, bytes, looks, io);
    Drawing bounds(looks, bytes, nullptr);
    RecordFramer second(bytes);
    second.drawSourcesOfMissingPools();
    ProgressVisitor secondProgress(bounds, progress, bytes.document.size);
    second.walk(secondProgress);
    std::string err;
    if (path && !o.open(*path, err, io.standardOutput)) {
        io.error(err);
        return false;
    }
    double unit =
        bounds.minx <= bounds.maxx ? inkWidth(bounds.maxx - bounds.minx, bounds.maxy - bounds.miny) : 1.0;
    header(o, bounds, unit);
    Drawing drawing(looks, bytes, &o, unit);
    RecordFramer third(bytes);
    third.drawSourcesOfMissingPools();
    ProgressVisitor thirdProgress(drawing, progress, 2 * bytes.document.size);
    third.walk(thirdProgress);
    o.put("</svg>\n");
    progress.done();
    return true;
}

CommandResult svg(const RenderOptions& options, const DocumentBytes& bytes, CommandIo& io) {
    OutputBuffer o;
    std::string path = options.out.empty() ? "-" : options.out, err;
    if (!writeSvg(options.name, bytes, o, &path, io)) return resultOf(1, io);
    if (!o.close(err)) {
        io.error(err);
        return resultOf(1, io);
    }
    return resultOf(0, io);
}

}  // namespace ot
