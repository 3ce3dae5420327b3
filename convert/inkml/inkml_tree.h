// The tree an InkML file is read into (inkml_read.cpp) and that the items of
// the document are made from (inkml_items.cpp).
#ifndef ORVEL_CONVERT_INKML_INKML_TREE_H
#define ORVEL_CONVERT_INKML_INKML_TREE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "inkml/inkml.h"
#include "inkml/inkml_trace.h"

namespace ot::inkml {

struct Channel {
    std::string name;
    std::string units;  // as the file gives them
    double unitCm = 0;  // the length of one unit in centimetres when its units are known, else 0
    // Values per unit (<channelProperty name="resolution">), 0 when not given:
    // one value is units / resolution.
    double resolution = 0;
    bool hasMin = false, hasMax = false;
    double min = 0, max = 0, def = 0;
};

struct Format {
    std::vector<Channel> ch;
    size_t regular = 0;
    int x = -1, y = -1, f = -1;
    // The other channels, kept as channel records: every one with a name
    // that a record holds, the first of each name.
    std::vector<int> kept;
    TraceLayout layout;  // how a trace of this format is parsed (made from ch and regular)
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
    double timeMs = NAN;  // its <timestamp>: milliseconds since 1970-01-01 UTC
};

// What the first pass learns of a kept channel over the whole file, by name:
// one scale for all its records.
struct ChannelStat {
    int decimals = 0;    // the most a value was written with (for T, also a trace's timeOffset)
    double maxAbs = 0;   // the largest magnitude of a value
    double maxSpan = 0;  // the largest range of its values within one trace
};

// A trace as the first pass over its text measures it. Its values are not
// held: every pass that needs them parses the text again (values()), which
// stays in the file's buffer until the items are made. A file holds many
// traces: a record keeps only what cannot be had from its context.
struct TraceRec {
    // The trace's text: in the file's buffer, or, for a trace given in
    // several pieces (CDATA sections), in a copy the reader keeps.
    std::string_view text;
    uint32_t points = 0;   // (a trace of more would be a file of tens of gigabytes)
    int16_t decimals = 0;  // the most decimals an X or Y value was written with
    uint8_t timeOffsetDecimals = 0;
    bool hasF = false;
    // Over all the points: the X and Y ranges, the largest F value.
    double loX = INFINITY, hiX = -INFINITY, loY = INFINITY, hiY = -INFINITY, hiF = -INFINITY;
    double timeOffset = NAN;  // the trace's timeOffset, in units of its T channel
    // What it is drawn with, its format always given; contexts that traces
    // share are held once, by the reader, as long as the tree.
    const Ctx* ctx = nullptr;

    const Format& fmt() const { return *ctx->fmt; }
    const Channel& fChannel() const { return fmt().ch[size_t(fmt().f)]; }
    // Whether its F channel declares the range that pressure is taken from
    // (only when hasF), and that range.
    bool fDeclared() const {
        const Channel& fc = fChannel();
        return fc.hasMax && fc.max > (fc.hasMin ? fc.min : 0.0);
    }
    double fMin() const { return fChannel().hasMin ? fChannel().min : 0.0; }
    double fMax() const { return fChannel().max; }
};

// A trace's X, Y and F values and the decimals of X and Y, read again from its text.
struct TracePoints {
    std::vector<double> x, y, f;
    std::vector<unsigned char> xd, yd;
    TraceValues values;  // the parse's own buffers, kept for the next trace
};

// Reads the values of a trace whose text has been read once already.
void values(const TraceRec& t, TracePoints& out);

// The type and text of an annotation.
struct NodeText {
    std::string type, text;
};

struct Node {
    enum class K : uint8_t { Group, Trace, Annotation, AnnotationXml } k = K::Group;
    bool hasType = false;
    // What it is drawn with: its trace's, its group's or the file's, which
    // stand as long as the tree.
    const Ctx* ctx = nullptr;
    const TraceRec* trace = nullptr;
    size_t from = 0, to = SIZE_MAX;  // the points of the trace that a trace view takes
    std::unique_ptr<NodeText> note;  // an annotation's
    std::vector<Node> children;
};

// What the items are made from: the tree, the formats the file declares (their
// X and Y ranges give the map of a file without points), and how many ?
// values the traces had.
struct Tree {
    Node top;
    std::vector<const Format*> formats;
    size_t unknownValues = 0;
    std::map<std::string, ChannelStat> channels;  // the kept channels
    size_t traces = 0;                            // <trace> elements read
    // Traces left out for want of X and Y channels or of points, and the
    // lines of the first few of each.
    size_t withoutXY = 0, withoutPoints = 0;
    std::string withoutXYLines, withoutPointsLines;
};

// Centimetres per unit of a length unit, 0 for units of no known length.
double centimetres(const char* units);

// The document's items, handed to the sink as each is made: one container of
// tag kInkTag with the coordinate map first. False with err, and nothing
// handed to the sink, when the coordinates cannot be held or nothing is left
// to convert.
bool treeToItems(const Tree& tree, ItemSink& sink, Report& report, std::string& err);

}  // namespace ot::inkml

#endif
