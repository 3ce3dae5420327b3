// The items of a document from the tree of an InkML file: the coordinate map
// for the whole file, then containers, strokes and annotations (docs/inkml.md).
// The map comes from what the first pass measured of each trace (a trace view
// of part of a trace reads that part again); the items are then handed to the
// sink one at a time, each stroke made from its trace's text as it comes.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "inkml/inkml_tree.h"

namespace ot::inkml {

namespace {

class ItemMaker {
public:
    explicit ItemMaker(Report& r) : report_(r) {}

    bool run(const Tree& tree, ItemSink& out, std::string& err) {
        const Node& top = tree.top;
        channelStats_ = &tree.channels;
        Ranges r;
        measure(top, r);
        if (!chooseMap(tree, r, err)) return false;
        fMax_ = r.fMax;
        if (tree.traces && !r.strokes) {
            err = tree.withoutXY == tree.traces ? "no trace has X and Y channels: nothing to convert"
                  : tree.withoutXY ? "no trace has both X and Y channels and points: nothing to convert"
                  : tree.withoutPoints == tree.traces
                      ? "no trace has points: nothing to convert"
                      : "no trace stands outside <definitions>: nothing to convert";
            return false;
        }
        if (tree.withoutXY)
            report_.lose("trace without X and Y channels, skipped (line " + tree.withoutXYLines + ")",
                         tree.withoutXY);
        if (tree.withoutPoints)
            report_.lose("trace without points, skipped (line " + tree.withoutPointsLines + ")",
                         tree.withoutPoints);
        if (r.fUndeclared)
            report_.notes.push_back(strprintf(
                "channel F has no declared maximum: the pressure of %zu trace%s is the value divided by "
                "the largest value met (%g)",
                r.fTraces, r.fTraces == 1 ? "" : "s", fMax_));
        if (tree.unknownValues)
            report_.notes.push_back(strprintf(
                "%zu unknown value%s (?) given the previous value of %s channel", tree.unknownValues,
                tree.unknownValues == 1 ? "" : "s", tree.unknownValues == 1 ? "its" : "their"));
        out.beginContainer(container(kInkTag));
        Xf m;
        float s = float(map_.scale());
        m.m = {s, 0, float(map_.tx), 0, s, float(map_.ty)};
        out.item(transformItem(m));
        coordinateUnits(out);
        items(top, out);
        out.endContainer();
        if (loss_.values) reportLoss(top, r, loss_);
        if (fClamped_) report_.lose("channel F values outside the declared range (made 0 or 1)", fClamped_);
        for (const auto& [name, n] : floatChannels_)
            report_.notes.push_back(strprintf(
                "channel %s: the values of %zu trace%s are beyond what 32-bit integers hold at their last "
                "digit, kept as 32-bit floats",
                name.c_str(), n, n == 1 ? "" : "s"));
        if (floatsClamped_)
            report_.lose("channel values beyond 32-bit floats (made the largest float)", floatsClamped_);
        if (timestampsLeft_)
            report_.lose(
                "<timestamp> of traces whose T channel has no units of time (or a step it is no whole number "
                "of)",
                timestampsLeft_);
        return true;
    }

private:
    Report& report_;

    struct Ranges {
        double loX = INFINITY, hiX = -INFINITY, loY = INFINITY, hiY = -INFINITY;  // the values
        double dloX = INFINITY, dhiX = -INFINITY, dloY = INFINITY,
               dhiY = -INFINITY;  // and the declared ranges
        int decimals = 0;         // the most any X or Y value was written with
        double fMax = 0;
        size_t fTraces = 0;
        bool fUndeclared = false;
        size_t strokes = 0;  // trace nodes with points
        void see(double& lo, double& hi, double v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        void declare(const Format& f) {
            const Channel& cx = f.ch[size_t(f.x)];
            const Channel& cy = f.ch[size_t(f.y)];
            if (cx.hasMin) see(dloX, dhiX, cx.min);
            if (cx.hasMax) see(dloX, dhiX, cx.max);
            if (cy.hasMin) see(dloY, dhiY, cy.min);
            if (cy.hasMax) see(dloY, dhiY, cy.max);
        }
    };

    static void span(const Node& t, size_t& a, size_t& b) {
        size_t n = t.trace->points;
        a = std::min(t.from, n);
        b = std::min(t.to, n);
        if (b < a) b = a;
    }

    // The values of a trace node's trace, read again from its text.
    const TracePoints& pointsOf(const Node& n) const {
        values(*n.trace, points_);
        return points_;
    }

    void measure(const Node& n, Ranges& r) {
        if (n.k == Node::K::Trace) {
            const TraceRec& t = *n.trace;
            size_t a, b;
            span(n, a, b);
            if (a == 0 && b == t.points) {
                if (b > 0) {
                    r.see(r.loX, r.hiX, t.loX);
                    r.see(r.loX, r.hiX, t.hiX);
                    r.see(r.loY, r.hiY, t.loY);
                    r.see(r.loY, r.hiY, t.hiY);
                    r.decimals = std::max(r.decimals, int(t.decimals));
                    if (t.hasF && !t.fDeclared()) r.fMax = std::max(r.fMax, t.hiF);
                }
            } else if (b > a) {  // a view of part of the trace
                const TracePoints& p = pointsOf(n);
                for (size_t i = a; i < b; ++i) {
                    r.see(r.loX, r.hiX, p.x[i]);
                    r.see(r.loY, r.hiY, p.y[i]);
                    r.decimals = std::max({r.decimals, int(p.xd[i]), int(p.yd[i])});
                    if (t.hasF && !t.fDeclared()) r.fMax = std::max(r.fMax, p.f[i]);
                }
            }
            if (t.hasF && !t.fDeclared() && b > a) r.fUndeclared = true, ++r.fTraces;
            if (b > a) r.declare(t.fmt()), ++r.strokes;
            if (b > a && !xChannel_) {
                xChannel_ = &t.fmt().ch[size_t(t.fmt().x)];
                yChannel_ = &t.fmt().ch[size_t(t.fmt().y)];
                xUnitCm_ = xChannel_->unitCm;
                if (xChannel_->resolution > 0) xUnitCm_ /= xChannel_->resolution;
            }
        }
        for (const Node& k : n.children) measure(k, r);
    }

    // The map: the finest that holds the values; the declared ranges widen it
    // when every value still comes back to its last written digit from its
    // code (so a range written by to-inkml gives its map back, and one of
    // +-2^31 around ink 20,000 units across does not). Without points the
    // declared ranges give it.
    bool chooseMap(const Tree& tree, const Ranges& r, std::string& err) {
        std::string e;
        if (!(r.loX <= r.hiX)) {
            Ranges d;
            for (const Format* f : tree.formats)
                if (f->x >= 0 && f->y >= 0) d.declare(*f);
            if (!chooseCoordMap(d.dloX, d.dhiX, d.dloY, d.dhiY, map_, e)) return err = e, false;
            return true;
        }
        if (!chooseCoordMap(r.loX, r.hiX, r.loY, r.hiY, map_, e)) return err = e, false;
        CoordMap wide;
        if ((r.dloX <= r.dhiX || r.dloY <= r.dhiY) &&
            chooseCoordMap(std::min(r.loX, r.dloX), std::max(r.hiX, r.dhiX), std::min(r.loY, r.dloY),
                           std::max(r.hiY, r.dhiY), wide, e) &&
            !(wide == map_)) {
            Loss loss;
            if (wide.exponent == map_.exponent || !costs(tree.top, wide, r.decimals, loss, true)) map_ = wide;
        }
        // Whether the map moves values farther than half their last digit is
        // seen as the strokes are made; the note takes its place here then.
        lossCheck_ = map_.step() > tenTo(r.decimals) * (1 + 1e-9);
        lossNoteAt_ = report_.notes.size();
        return true;
    }

    static double tenTo(int d) { return std::pow(10.0, -d); }

    struct Loss {
        size_t values = 0;
        double most = 0;  // the largest distance of a value from its code
    };

    // Whether a map moves a value farther than half its last written digit
    // from where its code puts it: at the first one when firstOnly.
    bool costs(const Node& n, const CoordMap& m, int decimals, Loss& loss, bool firstOnly) const {
        double step = m.step();
        if (step <= tenTo(decimals) * (1 + 1e-9)) return false;  // within half of every last digit
        costsIn(n, m, loss, firstOnly);
        return loss.values > 0;
    }
    // Counts a value that its code puts farther than half its last digit away.
    static void check(double v, int d, double o, double step, Loss& loss) {
        double c = std::clamp(std::round((v - o) / step), 0.0, 65535.0);
        double off = std::fabs(o + c * step - v);
        double tol = 0.5 * tenTo(d) * (1 + 1e-9) + 8 * std::numeric_limits<double>::epsilon() * std::fabs(v);
        if (off > tol) {
            ++loss.values;
            loss.most = std::max(loss.most, off);
        }
    }
    void costsIn(const Node& n, const CoordMap& m, Loss& loss, bool firstOnly) const {
        if (n.k == Node::K::Trace) {
            size_t a, b;
            span(n, a, b);
            if (b == a) return;
            const TracePoints& t = pointsOf(n);
            for (size_t i = a; i < b && !(firstOnly && loss.values); ++i) {
                check(t.x[i], t.xd[i], m.tx, m.step(), loss);
                check(t.y[i], t.yd[i], m.ty, m.step(), loss);
            }
        }
        for (const Node& k : n.children) {
            if (firstOnly && loss.values) return;
            costsIn(k, m, loss, firstOnly);
        }
    }

    // Points of different source values that share a code.
    void codesOf(const Node& n, std::vector<std::array<double, 3>>& out) const {
        if (n.k == Node::K::Trace) {
            size_t a, b;
            span(n, a, b);
            const TracePoints& t = pointsOf(n);
            for (size_t i = a; i < b; ++i)
                out.push_back(
                    {double(uint32_t(code(t.x[i], map_.tx)) << 16 | code(t.y[i], map_.ty)), t.x[i], t.y[i]});
        }
        for (const Node& k : n.children) codesOf(k, out);
    }

    void reportLoss(const Node& top, const Ranges& r, const Loss& loss) {
        std::vector<std::array<double, 3>> pts;
        codesOf(top, pts);
        std::sort(pts.begin(), pts.end());
        size_t merged = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            if (pts[i][0] == pts[i - 1][0] && (pts[i][1] != pts[i - 1][1] || pts[i][2] != pts[i - 1][2]))
                ++merged;
        report_.notes.insert(
            report_.notes.begin() + ptrdiff_t(lossNoteAt_),
            strprintf(
                "coordinate precision lost: the ink spans %g by %g units, which the document's 65536 "
                "steps hold at %g units a step, coarser than the source's %g: %zu value%s moved by more "
                "than half their last digit (by up to %g), %zu point%s merged onto the code of a "
                "different point",
                r.hiX - r.loX, r.hiY - r.loY, map_.step(), tenTo(r.decimals), loss.values,
                loss.values == 1 ? "" : "s", loss.most, merged, merged == 1 ? "" : "s"));
    }

    CoordMap map_;
    bool lossCheck_ = false;  // whether the strokes' values are checked against the map
    size_t lossNoteAt_ = 0;   // where the note of what the map loses goes among the notes
    Loss loss_;
    double fMax_ = 0;
    size_t fClamped_ = 0;

    static Item container(int tag) {
        Item it;
        it.kind = IK::Container;
        it.tag = tag;
        return it;
    }
    static Item transformItem(const Xf& x) {
        Item it;
        it.kind = IK::Transform;
        it.tag = 49;
        for (int k = 0; k < 6; ++k) it.xf[k] = floatBits(x.m[k]);
        return it;
    }
    // A width with units in a file whose X channel has units is made
    // coordinate units, then document units, so that it is drawn as wide
    // against the ink as the source draws it.
    Item attrsItem(const DrawValue& d) {
        Item it;
        uint16_t fixed = d.fixed;
        if ((d.flags & 2) && d.widthCm > 0 && xUnitCm_ > 0) {
            double fx = std::round(d.widthCm / xUnitCm_ / map_.scale() * 256.0);
            if (fx > 65535) {
                report_.lose(
                    "<brushProperty name=\"width\"> beyond 255.99 units of the document (made 255.99)");
                fx = 65535;
            }
            fixed = uint16_t(std::max(fx, 1.0));
        }
        it.kind = IK::DrawAttr;
        it.tag = 48;
        it.daFlags = d.flags;
        it.daInt = d.i;
        it.daFixed = fixed;
        return it;
    }
    static bool textItem(const std::string& s, Item& it) {
        it = Item();
        it.kind = IK::Bytes;
        it.tag = kTextTag;
        it.asText = true;
        return utf8ToUtf16le(s, it.bytes) && !it.bytes.empty();
    }
    static Item typeItem(const std::string& s) {
        Item it;
        it.kind = IK::Bytes;
        it.tag = kTypeTag;
        it.bytes.assign(s.begin(), s.end());
        return it;
    }

    double xUnitCm_ = 0;  // the length of one X value of the first trace whose X channel has units
    // The X and Y channels of the first trace with points: their units and
    // resolution are the file's coordinate units.
    const Channel* xChannel_ = nullptr;
    const Channel* yChannel_ = nullptr;
    const std::map<std::string, ChannelStat>* channelStats_ = nullptr;
    std::map<std::string, size_t> floatChannels_;  // traces whose channel is kept as floats, by name
    size_t timestampsLeft_ = 0;
    size_t floatsClamped_ = 0;  // channel values beyond the 32-bit floats
    Item channelItem_;          // a channel record being made
    ChannelData channel_;       // and its values
    std::vector<int> present_;  // the kept channels the trace being made gives

    static constexpr size_t kMaxUnits = 31;  // the longest units a channel record holds

    // The units of a channel as a record holds them (too long: none, counted).
    std::string recordUnits(const std::string& u) {
        if (u.size() <= kMaxUnits && holdsAsChannelText(u)) return u;
        report_.lose("channel units longer than 31 bytes or not UTF-8 (left out)");
        return "";
    }

    // After the map, the units of the file's coordinates, when its X or Y
    // channel has units or a resolution: for each, a channel record without
    // values (one coordinate unit is scale units), so that widths with units
    // are drawn as wide and the channels are declared again on the way back.
    void coordinateUnits(ItemSink& out) {
        if (!xChannel_) return;
        const Channel* cs[2] = {xChannel_, yChannel_};
        ChannelData ds[2];
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            ds[k].name = cs[k]->name;
            ds[k].units = recordUnits(cs[k]->units);
            ds[k].scale = cs[k]->resolution > 0 ? 1.0 / cs[k]->resolution : 1.0;
            any = any || !ds[k].units.empty() || ds[k].scale != 1.0;
        }
        if (!any) return;
        for (const ChannelData& d : ds) {
            Item it;
            it.kind = IK::Bytes;
            it.tag = Orvel::CHANNEL_RECORD_TAG;
            if (writeChannel(d, it.bytes)) out.item(it);
        }
    }

    // Seconds per unit of a unit of time, 0 for other units.
    static double secondsPer(const std::string& u) {
        if (u == "s") return 1;
        if (u == "ms") return 1e-3;
        if (u == "us" || u == "\u00b5s") return 1e-6;
        if (u == "ns") return 1e-9;
        return 0;
    }
    static double powerOfTen(int d) {
        static const double p[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        return p[std::clamp(d, 0, 22)];
    }

    // The channel record of kept channel k for the points [a, b) of a trace:
    // int32 at the file's last written digit of the channel (T from the
    // trace's start, its absolute start the origin), float32 where those
    // integers do not fit.
    bool makeChannel(const TraceRec& t, int k, size_t a, size_t b, const TraceValues& tv) {
        const Format& f = t.fmt();
        const Channel& c = f.ch[size_t(k)];
        const ChannelStat& st = channelStats_->at(c.name);
        size_t nch = f.ch.size();
        auto v = [&](size_t i) { return tv.v[i * nch + size_t(k)]; };
        bool isTime = c.name == "T";
        double perUnit = secondsPer(c.units);
        ChannelData& d = channel_;
        d.name = c.name;
        d.units = perUnit > 0 ? "s" : recordUnits(c.units);
        double unit = perUnit > 0 ? perUnit : 1.0, res = c.resolution > 0 ? c.resolution : 1.0;
        double p10 = powerOfTen(st.decimals);
        d.ints.clear();
        d.floats.clear();
        d.origin = 0;
        const double kInt = 2147483647.0;
        bool ints = st.decimals <= 15 && st.maxAbs * p10 < 0x1p53 && st.maxSpan * p10 <= kInt;
        if (ints) {
            d.kind = ChannelKind::Int32;
            d.scale = unit / p10 / res;
            auto tick = [&](double x) { return int64_t(std::llround(x * p10)); };
            if (isTime || st.maxAbs * p10 > kInt) d.origin = tick(v(a));
            if (isTime) d.origin += timeBase(t, c, perUnit, p10);
            int64_t first = isTime || st.maxAbs * p10 > kInt ? tick(v(a)) : 0;
            for (size_t i = a; i < b; ++i) d.ints.push_back(int32_t(tick(v(i)) - first));
        } else {
            d.kind = ChannelKind::Float32;
            d.scale = unit / res;
            for (size_t i = a; i < b; ++i) {
                double x = std::clamp(v(i), -double(FLT_MAX), double(FLT_MAX));
                if (x != v(i)) ++floatsClamped_;
                d.floats.push_back(float(x));
            }
            ++floatChannels_[c.name];
        }
        channelItem_.kind = IK::Bytes;
        channelItem_.tag = Orvel::CHANNEL_RECORD_TAG;
        return writeChannel(d, channelItem_.bytes);
    }

    // The ticks of T before a trace's first value: its context's timestamp
    // and its own timeOffset.
    int64_t timeBase(const TraceRec& t, const Channel&, double perUnit, double p10) {
        int64_t base = 0;
        if (!std::isnan(t.timeOffset)) base += std::llround(t.timeOffset * p10);
        double ms = t.ctx->timeMs;
        if (std::isnan(ms)) return base;
        double q = perUnit > 0 ? ms * p10 * (1e-3 / perUnit) : NAN;
        if (perUnit == 1e-3) q = ms * p10;
        if (!(std::fabs(q) < 0x1p62) || std::fabs(q - std::round(q)) > 1e-6) {
            ++timestampsLeft_;
            return base;
        }
        return base + std::llround(q);
    }

    uint16_t code(double v, double t) const {
        double c = std::round((v - t) / map_.step());
        return uint16_t(std::clamp(c, 0.0, 65535.0));
    }

    float pressure(const TraceRec& t, double v) {
        double lo = t.fDeclared() ? t.fMin() : 0.0, hi = t.fDeclared() ? t.fMax() : fMax_;
        double p = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        if (p < 0 || p > 1) {
            ++fClamped_;
            p = std::clamp(p, 0.0, 1.0);
        }
        return float(p);
    }

    void stroke(const Node& n, ItemSink& out) {
        const TraceRec& t = *n.trace;
        size_t a, b;
        span(n, a, b);
        if (b == a) return;
        const TracePoints& p = pointsOf(n);
        Item& it = stroke_;
        it.kind = t.hasF ? IK::Track : IK::Points;
        it.tag = t.hasF ? 84 : 50;
        it.points.resize(2 * (b - a));
        if (lossCheck_)
            for (size_t i = a; i < b; ++i) {
                check(p.x[i], p.xd[i], map_.tx, map_.step(), loss_);
                check(p.y[i], p.yd[i], map_.ty, map_.step(), loss_);
            }
        for (size_t i = a; i < b; ++i) {
            it.points[2 * (i - a)] = float(code(p.x[i], map_.tx)) * 0.0625f;
            it.points[2 * (i - a) + 1] = float(code(p.y[i], map_.ty)) * 0.0625f;
        }
        it.pressure.clear();
        if (t.hasF) {
            it.pressure.resize(b - a);
            for (size_t i = a; i < b; ++i) it.pressure[i - a] = pressure(t, p.f[i]);
        }
        // The kept channels that the trace gives: a channel group around the stroke.
        const Format& f = t.fmt();
        size_t nch = f.ch.size();
        present_.clear();
        for (int k : f.kept) {
            bool given = size_t(k) < f.regular;
            for (size_t i = a; i < b && !given; ++i) given = p.values.given[i * nch + size_t(k)];
            if (given) present_.push_back(k);
        }
        if (present_.empty()) {
            out.item(it);
            return;
        }
        out.beginContainer(container(Orvel::CHANNEL_GROUP_TAG));
        out.item(it);
        for (int k : present_) {
            if (makeChannel(t, k, a, b, p.values)) {
                out.item(channelItem_);
            } else {
                report_.lose("channel " + f.ch[size_t(k)].name +
                             " whose name or units a channel record cannot hold");
            }
        }
        out.endContainer();
    }

    void items(const Node& parent, ItemSink& out) {
        for (const Node& n : parent.children) {
            switch (n.k) {
                case Node::K::Trace: {
                    size_t a, b;
                    span(n, a, b);
                    if (a == b) break;
                    if (n.ctx->brush == parent.ctx->brush && n.ctx->xf == parent.ctx->xf) {
                        stroke(n, out);
                        break;
                    }
                    // A container of its own (never empty: the transform or brush that differs).
                    out.beginContainer(container(kTraceTag));
                    if (!(n.ctx->xf == parent.ctx->xf)) out.item(transformItem(n.ctx->xf));
                    if (!(n.ctx->brush == parent.ctx->brush)) out.item(attrsItem(n.ctx->brush));
                    stroke(n, out);
                    out.endContainer();
                    break;
                }
                case Node::K::Group: {
                    out.beginContainer(container(kGroupTag));
                    if (!(n.ctx->xf == parent.ctx->xf)) out.item(transformItem(n.ctx->xf));
                    if (!(n.ctx->brush == parent.ctx->brush)) out.item(attrsItem(n.ctx->brush));
                    items(n, out);
                    out.endContainer();
                    break;
                }
                case Node::K::Annotation: {
                    out.beginContainer(container(kAnnotationTag));
                    if (n.hasType) out.item(typeItem(n.note->type));
                    Item t;
                    if (textItem(n.note->text, t)) out.item(t);
                    out.endContainer();
                    break;
                }
                case Node::K::AnnotationXml: {
                    out.beginContainer(container(kAnnotationXmlTag));
                    Item t;
                    if (textItem(n.note->text, t)) out.item(t);
                    out.endContainer();
                    break;
                }
            }
        }
    }

    mutable TracePoints points_;  // the values of the trace being read
    Item stroke_;                 // the stroke being made (its buffers are reused)
};

}  // namespace

bool treeToItems(const Tree& tree, ItemSink& out, Report& report, std::string& err) {
    ItemMaker m(report);
    return m.run(tree, out, err);
}

}  // namespace ot::inkml
