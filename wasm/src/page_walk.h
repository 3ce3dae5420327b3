// The pull parser's walk of a document, one event at a time: the events as a
// flat log that the JavaScript side builds events() and the document's tree
// from, with every stroke's points, pressure and verbs for events(). (read()
// takes its arrays from the bulk page reader, bulk_read.h.)
#ifndef ORVEL_WASM_PAGE_WALK_H
#define ORVEL_WASM_PAGE_WALK_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_wasm {

// Integers per event in PageArrays::events (START_DOCUMENT to END_DOCUMENT,
// or to the last event before ERROR): event, tag, value type, a, b.
// a: the integer, the float's bits, the stroke's index or the byte value's
// offset in `bytes`; b: the byte value's length.
constexpr int kEventFields = 5;

struct PageArrays {
    std::vector<int32_t> events;
    std::vector<uint8_t> bytes;  // the byte values, one after another

    std::vector<float> points;              // x0, y0, x1, y1, ... of every stroke
    std::vector<float> pressure;            // of every track
    std::vector<uint8_t> verbs;             // of every outline
    std::vector<uint32_t> offsets;          // stroke i: points offsets[i] to offsets[i + 1]
    std::vector<uint32_t> pressureOffsets;  // its pressure values, the same way
    std::vector<uint32_t> verbOffsets;      // its verbs
    std::vector<uint8_t> tags;              // 84 (track) or 83 (outline)

    bool ok = true;
    std::string message;  // the library's diagnostic lines for a damaged document
};

struct PageInput {
    const uint8_t* document = nullptr;
    size_t documentSize = 0;
    const uint8_t* images = nullptr;
    size_t imagesSize = 0;
    const uint16_t* texts = nullptr;  // 16-bit units
    size_t textUnits = 0;
};

// Reads the whole document; a damaged one leaves ok false and the message set,
// with the events read before the damage.
void walkPage(const PageInput& input, PageArrays& out);

}  // namespace orvel_wasm

#endif
