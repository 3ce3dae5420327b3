// The examples of docs/format.md: fenced blocks marked `orvel-example`, each
// a small script of writer calls, document bytes, side pools and the events
// a reader reports (the notation is described at the end of format.md).
#ifndef ORVEL_TESTS_DOCS_DOC_EXAMPLE_H
#define ORVEL_TESTS_DOCS_DOC_EXAMPLE_H

#include <string>
#include <vector>

namespace doc {

using Bytes = std::vector<unsigned char>;

// A stroke: points with either pressure (track) or verbs (outline).
struct Stroke {
    std::vector<float> points;
    std::vector<float> pressure;
    Bytes verbs;
    bool withVerbs = false;
};

enum class CallKind {
    StartDocument,
    EndDocument,
    StartTag,
    EndTag,
    WriteInt,
    WriteLong,
    WriteFloat,
    WriteDouble,
    WriteBytes,
    WriteFloats,
    WritePathData,
};

// One call on a serializer.
struct Call {
    CallKind kind = CallKind::StartDocument;
    int tag = 0;
    long long integer = 0;
    double real = 0.0;
    Bytes bytes;
    std::vector<float> floats;
    Stroke stroke;
};

// How the value of a VALUE event is read and shown.
enum class ValueKind { None, Int, Float, Bytes, Floats, Path, Unexpected };

// One parser event. `code` is an event code of Orvel.h.
struct Event {
    int code = 0;
    bool hasTag = false;
    int tag = 0;
    ValueKind kind = ValueKind::None;
    long long integer = 0;  // Int; the value type for Unexpected
    float real = 0.0f;
    Bytes bytes;
    std::vector<float> floats;
    Stroke stroke;
};

struct Example {
    std::string name;
    int line = 0;  // line of the opening fence in the markdown
    std::vector<Call> calls;
    Bytes document;
    Bytes image;
    Bytes text;  // the text pool as bytes, two per 16-bit unit
    std::vector<Event> events;
};

// The body of one fenced block.
struct Block {
    int line = 0;  // line of the opening fence (1-based)
    std::vector<std::string> lines;
};

// The `orvel-example` blocks of a markdown text, in order. Throws
// std::invalid_argument for a block that is never closed.
std::vector<Block> extractBlocks(const std::string& markdown);

// Reads one block. Throws std::invalid_argument naming the markdown line of
// the first statement that is not understood, or what the example lacks.
Example parseExample(const Block& block);

}  // namespace doc

#endif  // ORVEL_TESTS_DOCS_DOC_EXAMPLE_H
