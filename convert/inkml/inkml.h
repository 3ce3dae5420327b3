// InkML in and out (docs/inkml.md): an InkML file to the items of a document
// (model.h) and back.
//
//   InkML text --inkmlToItems--> items --replay--> document
//   document --decode, toItems--> items --itemsToInkml--> InkML text
//
// The public header of convert/inkml: from-inkml and to-inkml in their library
// form come with it (inkml_commands.h).
#ifndef ORVEL_CONVERT_INKML_INKML_H
#define ORVEL_CONVERT_INKML_INKML_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "items/items.h"

namespace ot {
class OutputBuffer;
}

namespace ot::inkml {

// The container tags of a document made from InkML.
const int kInkTag = 57;            // the whole file: its first child is the coordinate transform
const int kGroupTag = 58;          // a trace group (or a group of trace views)
const int kTraceTag = 59;          // one trace whose brush or canvas transform differs from its group's
const int kAnnotationTag = 60;     // an annotation: its type (byte array 128), its text (text source 70)
const int kAnnotationXmlTag = 61;  // an annotationXML: its type (128), its content as XML text (70)
const int kTypeTag = 128;
const int kTextTag = 70;

// Source coordinates = scale * document coordinates + (tx, ty), the same for
// the whole file. The scale is a power of two, and tx and ty are multiples of
// the fixed-point step (scale / 16), so that the document's 16-bit codes map
// to source values exactly and back.
struct CoordMap {
    int exponent = 0;  // scale = 2^exponent
    double tx = 0, ty = 0;
    double scale() const;
    double step() const;  // source units of one code
    bool operator==(const CoordMap& o) const { return exponent == o.exponent && tx == o.tx && ty == o.ty; }
};

// The finest map that holds every value of [loX, hiX] x [loY, hiY] in the
// codes 0 to 65535. False (with err) when the values go beyond what a
// transform of 32-bit floats can hold.
bool chooseCoordMap(double loX, double hiX, double loY, double hiY, CoordMap& m, std::string& err);

// What a conversion could not carry over, by element or channel, and the other
// warnings, each saying what it cost (--strict fails on any of them).
struct Report {
    std::map<std::string, size_t> lost;  // "<inkSource>" -> how many
    std::vector<std::string> notes;      // what was changed or made up, with how much
    bool empty() const { return lost.empty() && notes.empty(); }
    void lose(const std::string& what, size_t n = 1) {
        if (n) lost[what] += n;
    }
};

// Reads an InkML file. Returns false with err ("line L, column C: ...") for
// bad XML, a file that is not InkML, or a bad trace.
bool inkmlToItems(const std::string& text, ItemDoc& out, Report& report, std::string& err);
// The same on a text that the reading changes (the XML is parsed in place),
// handing each item to the sink as it is made (a stroke at a time: the
// values of the traces are read from the text again, not held). On an error
// nothing has been handed to the sink.
bool inkmlToItemsInPlace(std::vector<uint8_t>& text, ItemSink& out, Report& report, std::string& err);

// Writes the items of a document as InkML.
std::string itemsToInkml(const ItemDoc& items, Report& report);

// The same as the items come, in two walks over the same items: the first
// only looks (after it, the report is whole), the second writes the text.
class InkmlWriter {
public:
    explicit InkmlWriter(Report& report);
    ~InkmlWriter();
    ItemSink& look();  // the first walk
    void planned();    // after the first walk
    // The second walk: writes the start of the file at once, then each item as it comes.
    ItemSink& write(OutputBuffer& out);
    void end();  // after the second walk

private:
    std::unique_ptr<ItemSink> impl_;  // the writer of both walks
};

}  // namespace ot::inkml

#include "inkml/inkml_commands.h"

#endif
