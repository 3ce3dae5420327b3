// The items of a document from the tree of an InkML file: the coordinate map
// for the whole file, then containers, strokes and annotations (docs/inkml.md).
#include <algorithm>
#include <cmath>

#include "inkml_tree.h"

namespace ot::inkml {

namespace {

// Builds the items in two passes over the tree: measure() finds the ranges of the coordinates and
// of F, then items() encodes with them. code() and pressure() read map_ and fMax_, so both must be
// set before items() runs.
class ItemMaker {
public:
    explicit ItemMaker(Report& r) : report_(r) {}

    bool run(const Tree& tree, ItemDoc& out, std::string& err) {
        const Node& top = tree.top;
        Ranges r;
        measure(top, r);
        // With no points the ranges keep their start values, low at +infinity and high at
        // -infinity, and the comparison fails.
        if (!(r.loX <= r.hiX)) {  // no points: the declared ranges still give the map
            for (const Format* f : tree.formats) {
                // A negative index means the format lacks that channel, and ch must not be indexed
                // with it.
                if (f->x < 0 || f->y < 0) continue;
                const Channel& cx = f->ch[size_t(f->x)];
                const Channel& cy = f->ch[size_t(f->y)];
                if (cx.hasMin) r.see(r.loX, r.hiX, cx.min);
                if (cx.hasMax) r.see(r.loX, r.hiX, cx.max);
                if (cy.hasMin) r.see(r.loY, r.hiY, cy.min);
                if (cy.hasMax) r.see(r.loY, r.hiY, cy.max);
            }
        }
        std::string e;
        // Nothing has been put into out or the report when this fails.
        if (!chooseCoordMap(r.loX, r.hiX, r.loY, r.hiY, map_, e)) {
            err = e;
            return false;
        }
        fMax_ = r.fMax;
        if (r.fUndeclared)
            report_.notes.push_back(
                strprintf("channel F has no declared maximum: pressure is the value divided by the largest "
                          "value met (%g)",
                          fMax_));
        Item ink = container(kInkTag);
        // The outer container undoes the map: the one scale sits on the diagonal, the translation
        // in the third and sixth places.
        Xf m;
        float s = float(map_.scale());
        m.m = {s, 0, float(map_.tx), 0, s, float(map_.ty)};
        ink.children.push_back(transformItem(m));
        items(top, ink.children);
        // fClamped_ is counted by pressure() while items() runs, so it can be reported only after
        // that call.
        if (fClamped_) report_.lose("channel F values outside the declared range (made 0 or 1)", fClamped_);
        if (tree.unknownValues)
            report_.notes.push_back(strprintf(
                "%zu unknown values (?) were given the previous value of their channel", tree.unknownValues));
        out.body.clear();
        out.body.push_back(std::move(ink));
        return true;
    }

private:
    Report& report_;

    struct Ranges {
        // Starting inverted lets the first value seen become both ends.
        double loX = INFINITY, hiX = -INFINITY, loY = INFINITY, hiY = -INFINITY;
        double fMax = 0;
        bool fUndeclared = false;
        void see(double& lo, double& hi, double v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };

    // Gives the half-open range [a, b) of points that the node selects, cut to the points the
    // trace has. With 5 points, from 2 to 10 gives [2, 5), and from 7 to 10 gives [5, 5), which is
    // empty.
    static void span(const Node& t, size_t& a, size_t& b) {
        size_t n = t.trace->x.size();
        a = std::min(t.from, n);
        b = std::min(t.to, n);
        if (b < a) b = a;
    }

    // Only selected points count, so a view of part of a trace does not widen the map by the rest.
    // The declared ranges of a trace with points are added as well, which keeps the map wide
    // enough for both.
    void measure(const Node& n, Ranges& r) {
        if (n.k == Node::K::Trace) {
            const TraceRec& t = *n.trace;
            size_t a, b;
            span(n, a, b);
            for (size_t i = a; i < b; ++i) {
                r.see(r.loX, r.hiX, t.x[i]);
                r.see(r.loY, r.hiY, t.y[i]);
                if (t.hasF && !t.fDeclared) r.fMax = std::max(r.fMax, t.f[i]);
            }
            if (t.hasF && !t.fDeclared) r.fUndeclared = true;
            if (b > a) {
                const Format& f = *t.fmt;
                const Channel& cx = f.ch[size_t(f.x)];
                const Channel& cy = f.ch[size_t(f.y)];
                if (cx.hasMin) r.see(r.loX, r.hiX, cx.min);
                if (cx.hasMax) r.see(r.loX, r.hiX, cx.max);
                if (cy.hasMin) r.see(r.loY, r.hiY, cy.min);
                if (cy.hasMax) r.see(r.loY, r.hiY, cy.max);
            }
        }
        for (const Node& k : n.children) measure(k, r);
    }

    CoordMap map_;
    double fMax_ = 0;
    // Pressure values that had to be brought into 0 to 1.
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
        // The coefficients are kept as the bit patterns of their floats, not as converted
        // integers.
        for (int k = 0; k < 6; ++k) it.xf[k] = floatBits(x.m[k]);
        return it;
    }
    static Item attrsItem(const DrawValue& d) {
        Item it;
        it.kind = IK::DrawAttr;
        it.tag = 48;
        it.daFlags = d.flags;
        it.daInt = d.i;
        it.daFixed = d.fixed;
        return it;
    }
    // False when the text does not convert or is empty; the callers then leave the text child out
    // but keep its container.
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
        // The type keeps its bytes as they are, unlike a text, which textItem() turns into
        // UTF-16LE.
        it.bytes.assign(s.begin(), s.end());
        return it;
    }

    // Rounds to the nearest step and clamps, since converting a double outside 0 to 65535 to
    // uint16_t is undefined. With t = 10 and a step of 0.5, v = 12.3 gives 4.6, so code 5, which
    // stroke() stores as 5 * 0.0625 = 0.3125.
    uint16_t code(double v, double t) const {
        double c = std::round((v - t) / map_.step());
        return uint16_t(std::clamp(c, 0.0, 65535.0));
    }

    // Declared ranges map to 0 to 1: with 0 to 1024, 256 gives 0.25, and 1100 gives about 1.07,
    // which is counted and made 1. Without a declaration the value is divided by fMax_. An empty
    // range gives 0 instead of a division by zero.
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
        Item it;
        it.kind = t.hasF ? IK::Track : IK::Points;
        it.tag = t.hasF ? 84 : 50;
        // Two floats per point, x then y; pressure, when present, has one value per point at the
        // same index.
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
                    // An empty selection leaves nothing behind, not even a wrapper container.
                    if (a == b) break;
                    // A trace that shares its parent's brush and transform needs no container of
                    // its own.
                    if (n.ctx.brush == parent.ctx.brush && n.ctx.xf == parent.ctx.xf) {
                        stroke(n, out);
                        break;
                    }
                    Item w = container(kTraceTag);
                    // Only what differs from the parent is written, and it goes ahead of the
                    // stroke it applies to.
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
                    // A group is kept even when it has no children, unlike an empty trace.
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

// Each call has a maker of its own, so no map, maximum or count carries over between files.
bool treeToItems(const Tree& tree, ItemDoc& out, Report& report, std::string& err) {
    ItemMaker m(report);
    return m.run(tree, out, err);
}

}  // namespace ot::inkml
