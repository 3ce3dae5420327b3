// The items of a document from the tree of an InkML file: the coordinate map
// for the whole file, then containers, strokes and annotations (docs/inkml.md).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "inkml/inkml_tree.h"

namespace ot::inkml {

namespace {

class ItemMaker {
public:
    explicit ItemMaker(Report& r) : report_(r) {}

    bool run(const Tree& tree, ItemDoc& out, std::string& err) {
        const Node& top = tree.top;
        Ranges r;
        measure(top, r);
        if (!chooseMap(tree, r, err)) return false;
        fMax_ = r.fMax;
        Item ink = container(kInkTag);
        Xf m;
        float s = float(map_.scale());
        m.m = {s, 0, float(map_.tx), 0, s, float(map_.ty)};
        ink.children.push_back(transformItem(m));
        items(top, ink.children);
        if (tree.traces && !strokes_) {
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
        if (fClamped_) report_.lose("channel F values outside the declared range (made 0 or 1)", fClamped_);
        if (tree.unknownValues)
            report_.notes.push_back(strprintf(
                "%zu unknown value%s (?) given the previous value of %s channel", tree.unknownValues,
                tree.unknownValues == 1 ? "" : "s", tree.unknownValues == 1 ? "its" : "their"));
        out.body.clear();
        out.body.push_back(std::move(ink));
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
        size_t n = t.trace->x.size();
        a = std::min(t.from, n);
        b = std::min(t.to, n);
        if (b < a) b = a;
    }

    void measure(const Node& n, Ranges& r) {
        if (n.k == Node::K::Trace) {
            const TraceRec& t = *n.trace;
            size_t a, b;
            span(n, a, b);
            for (size_t i = a; i < b; ++i) {
                r.see(r.loX, r.hiX, t.x[i]);
                r.see(r.loY, r.hiY, t.y[i]);
                r.decimals = std::max({r.decimals, int(t.xd[i]), int(t.yd[i])});
                if (t.hasF && !t.fDeclared) r.fMax = std::max(r.fMax, t.f[i]);
            }
            if (t.hasF && !t.fDeclared && b > a) r.fUndeclared = true, ++r.fTraces;
            if (b > a) r.declare(*t.fmt);
            if (b > a && xUnitCm_ == 0) xUnitCm_ = t.fmt->ch[size_t(t.fmt->x)].unitCm;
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
        Loss loss;
        if (costs(tree.top, map_, r.decimals, loss, false)) reportLoss(tree.top, r, loss);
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
    void costsIn(const Node& n, const CoordMap& m, Loss& loss, bool firstOnly) const {
        if (n.k == Node::K::Trace) {
            const TraceRec& t = *n.trace;
            size_t a, b;
            span(n, a, b);
            double step = m.step();
            auto check = [&](double v, int d, double o) {
                double c = std::clamp(std::round((v - o) / step), 0.0, 65535.0);
                double off = std::fabs(o + c * step - v);
                double tol =
                    0.5 * tenTo(d) * (1 + 1e-9) + 8 * std::numeric_limits<double>::epsilon() * std::fabs(v);
                if (off > tol) {
                    ++loss.values;
                    loss.most = std::max(loss.most, off);
                }
            };
            for (size_t i = a; i < b && !(firstOnly && loss.values); ++i) {
                check(t.x[i], t.xd[i], m.tx);
                check(t.y[i], t.yd[i], m.ty);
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
            const TraceRec& t = *n.trace;
            size_t a, b;
            span(n, a, b);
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
        report_.notes.push_back(strprintf(
            "coordinate precision lost: the ink spans %g by %g units, which the document's 65536 "
            "steps hold at %g units a step, coarser than the source's %g: %zu value%s moved by more "
            "than half their last digit (by up to %g), %zu point%s merged onto the code of a "
            "different point",
            r.hiX - r.loX, r.hiY - r.loY, map_.step(), tenTo(r.decimals), loss.values,
            loss.values == 1 ? "" : "s", loss.most, merged, merged == 1 ? "" : "s"));
    }

    CoordMap map_;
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

    size_t strokes_ = 0;
    double xUnitCm_ = 0;  // the length of the X unit of the first trace whose X channel has units

    uint16_t code(double v, double t) const {
        double c = std::round((v - t) / map_.step());
        return uint16_t(std::clamp(c, 0.0, 65535.0));
    }

    float pressure(const TraceRec& t, double v) {
        double lo = t.fDeclared ? t.fMin : 0.0, hi = t.fDeclared ? t.fMax : fMax_;
        double p = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        if (p < 0 || p > 1) {
            ++fClamped_;
            p = std::clamp(p, 0.0, 1.0);
        }
        return float(p);
    }

    void stroke(const Node& n, std::vector<Item>& out) {
        const TraceRec& t = *n.trace;
        size_t a, b;
        span(n, a, b);
        if (b == a) return;
        ++strokes_;
        Item it;
        it.kind = t.hasF ? IK::Track : IK::Points;
        it.tag = t.hasF ? 84 : 50;
        it.points.resize(2 * (b - a));
        for (size_t i = a; i < b; ++i) {
            it.points[2 * (i - a)] = float(code(t.x[i], map_.tx)) * 0.0625f;
            it.points[2 * (i - a) + 1] = float(code(t.y[i], map_.ty)) * 0.0625f;
        }
        if (t.hasF) {
            it.pressure.resize(b - a);
            for (size_t i = a; i < b; ++i) it.pressure[i - a] = pressure(t, t.f[i]);
        }
        out.push_back(std::move(it));
    }

    void items(const Node& parent, std::vector<Item>& out) {
        for (const Node& n : parent.children) {
            switch (n.k) {
                case Node::K::Trace: {
                    size_t a, b;
                    span(n, a, b);
                    if (a == b) break;
                    if (n.ctx.brush == parent.ctx.brush && n.ctx.xf == parent.ctx.xf) {
                        stroke(n, out);
                        break;
                    }
                    Item w = container(kTraceTag);
                    if (!(n.ctx.xf == parent.ctx.xf)) w.children.push_back(transformItem(n.ctx.xf));
                    if (!(n.ctx.brush == parent.ctx.brush)) w.children.push_back(attrsItem(n.ctx.brush));
                    stroke(n, w.children);
                    if (w.children.size() > 0) out.push_back(std::move(w));
                    break;
                }
                case Node::K::Group: {
                    Item g = container(kGroupTag);
                    if (!(n.ctx.xf == parent.ctx.xf)) g.children.push_back(transformItem(n.ctx.xf));
                    if (!(n.ctx.brush == parent.ctx.brush)) g.children.push_back(attrsItem(n.ctx.brush));
                    items(n, g.children);
                    out.push_back(std::move(g));
                    break;
                }
                case Node::K::Annotation: {
                    Item a = container(kAnnotationTag);
                    if (n.hasType) a.children.push_back(typeItem(n.type));
                    Item t;
                    if (textItem(n.text, t)) a.children.push_back(std::move(t));
                    out.push_back(std::move(a));
                    break;
                }
                case Node::K::AnnotationXml: {
                    Item a = container(kAnnotationXmlTag);
                    Item t;
                    if (textItem(n.text, t)) a.children.push_back(std::move(t));
                    out.push_back(std::move(a));
                    break;
                }
            }
        }
    }
};

}  // namespace

bool treeToItems(const Tree& tree, ItemDoc& out, Report& report, std::string& err) {
    ItemMaker m(report);
    return m.run(tree, out, err);
}

}  // namespace ot::inkml
