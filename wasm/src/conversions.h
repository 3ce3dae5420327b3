// The conversions of the module, on convert/: the JSON form both ways, SVG,
// stat and check, each as the program gives them (the same bytes and text).
//
// The conversions walk records and items recursively, once per level of
// nesting, on the engine's own stack (about 1 MB in Node and Chromium, where
// these walks ran out between 3,000 and 5,000 levels, depending on how far
// the engine had optimised them): a document or a JSON form nested deeper
// than kMaxConversionDepth is refused before any walk. The depths are found
// without recursion. A walk that still runs out throws in JavaScript, which
// replaces the module.
#ifndef ORVEL_WASM_CONVERSIONS_H
#define ORVEL_WASM_CONVERSIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_wasm {

// Containers nested deeper than this are not converted.
constexpr int kMaxConversionDepth = 1000;

struct ConversionInput {
    std::string name = "document";  // in stat's report and the messages
    const uint8_t* document = nullptr;
    size_t documentSize = 0;
    const uint8_t* images = nullptr;
    size_t imagesSize = 0;
    const uint16_t* texts = nullptr;
    size_t textUnits = 0;
    // The names of the pools not given ("" for a pool given): svg draws their
    // sources as placeholders, and the messages say that they are missing.
    std::string missingImages, missingTexts;
};

struct Converted {
    bool ok = false;     // the conversion ran (check: whatever the document holds)
    bool whole = false;  // check: the document reads whole
    std::string text;    // the JSON form, the SVG, stat's report or check's line
    std::string error;
    // fromJson: the document and its pools.
    std::vector<uint8_t> document, images;
    std::vector<uint16_t> texts;
};

// The deepest nesting of containers the pull parser reports (up to an ERROR).
int documentDepth(const ConversionInput& in);
// The deepest nesting of arrays and objects in a JSON text (outside strings).
int jsonDepth(const std::string& text);

void toJson(const ConversionInput& in, Converted& out);
void fromJson(const std::string& text, Converted& out);
void toSvg(const ConversionInput& in, Converted& out);
void stat(const ConversionInput& in, Converted& out);
// whole: the document reads whole; text: "ok" or what is wrong and where.
void check(const ConversionInput& in, Converted& out);
// "images" or "texts" when the document fails at a record outside that pool
// and the pool is missing, else "".
std::string missingPool(const ConversionInput& in);

}  // namespace orvel_wasm

#endif
