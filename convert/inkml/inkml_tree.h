// The tree an InkML file is read into (inkml_read.cpp) and that the items of
// the document are made from (inkml_items.cpp).
#ifndef ORVEL_CONVERT_INKML_INKML_TREE_H
#define ORVEL_CONVERT_INKML_INKML_TREE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/base.h"
#include "inkml/inkml.h"

namespace ot::inkml {

struct Channel {
    std::string name;
    double unitCm = 0;  // the length of one unit in centimetres when its units are known, else 0
    bool hasMin = false, hasMax = false;
    double min = 0, max = 0, def = 0;
};

struct Format {
    std::vector<Channel> ch;
    size_t regular = 0;
    int x = -1, y = -1, f = -1;
};

// Draw attributes as the document stores them.
struct DrawValue {
    int flags = 0;  // 1 the integer attribute (colour, transparency), 2 the fraction (width)
    int32_t i = 0;
    uint16_t fixed = 0;
    double widthCm = 0;  // the width in centimetres when its units are known (then made coordinate units)
    bool operator==(const DrawValue& o) const {
        return flags == o.flags && (!(flags & 1) || i == o.i) && (!(flags & 2) || fixed == o.fixed);
    }
};

struct Xf {
    std::array<float, 6> m{1, 0, 0, 0, 1, 0};
    bool operator==(const Xf& o) const {
        for (int k = 0; k < 6; ++k)
            if (floatBits(m[k]) != floatBits(o.m[k])) return false;
        return true;
    }
};

struct Ctx {  // what a trace or group is drawn with
    const Format* fmt = nullptr;
    DrawValue brush;
    Xf xf;
};

struct TraceRec {
    std::vector<double> x, y, f;
    std::vector<unsigned char> xd, yd;  // the decimals each X and Y value was written with
    bool hasF = false;
    bool fDeclared = false;
    double fMin = 0, fMax = 0;
    Ctx ctx;
    const Format* fmt = nullptr;
};

struct Node {
    enum class K { Group, Trace, Annotation, AnnotationXml } k = K::Group;
    Ctx ctx;
    const TraceRec* trace = nullptr;
    size_t from = 0, to = SIZE_MAX;  // the points of the trace that a trace view takes
    bool hasType = false;
    std::string type, text;
    std::vector<Node> children;
};

// What the items are made from: the tree, the formats the file declares (their
// X and Y ranges give the map of a file without points), and how many ?
// values the traces had.
struct Tree {
    Node top;
    std::vector<const Format*> formats;
    size_t unknownValues = 0;
    size_t traces = 0;  // <trace> elements read
    // Traces left out for want of X and Y channels or of points, and the
    // lines of the first few of each.
    size_t withoutXY = 0, withoutPoints = 0;
    std::string withoutXYLines, withoutPointsLines;
};

// Centimetres per unit of a length unit, 0 for units of no known length.
double centimetres(const char* units);

// The document's items: one container of tag kInkTag with the coordinate map
// first. False with err when the coordinates cannot be held.
bool treeToItems(const Tree& tree, ItemDoc& out, Report& report, std::string& err);

}  // namespace ot::inkml

#endif
