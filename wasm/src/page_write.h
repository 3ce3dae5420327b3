// A document written from a flat list of serializer calls that the
// JavaScript side makes from its tree (index.js: writeOps). Each call is
// kOpFields integers: op, tag, a, b.
//   kStart, kEnd      startTag / endTag of the tag
//   kInt              writeInt(tag, a)
//   kFloat            writeFloat(tag, the float whose bits are a)
//   kBytes            writeBytes(tag, bytes[a .. a + b))
//   kTrack, kOutline  writePathData: the stroke of index a in the stroke arrays
#ifndef ORVEL_WASM_PAGE_WRITE_H
#define ORVEL_WASM_PAGE_WRITE_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_wasm {

enum Op : int32_t { kStart = 1, kEnd = 2, kInt = 3, kFloat = 4, kBytes = 5, kTrack = 6, kOutline = 7 };
constexpr int kOpFields = 4;

struct WriteInput {
    std::vector<int32_t> ops;
    std::vector<uint8_t> bytes;
    std::vector<float> points;  // the strokes, laid out as PageArrays's
    std::vector<float> pressure;
    std::vector<uint8_t> verbs;
    std::vector<uint32_t> offsets, pressureOffsets, verbOffsets;
};

struct WriteOutput {
    std::vector<uint8_t> document, images;
    std::vector<uint16_t> texts;
    bool ok = true;
    std::string message;  // what was wrong with the calls
    std::string lines;    // the library's diagnostic lines (refused writes)
};

void writePage(const WriteInput& input, WriteOutput& out);

}  // namespace orvel_wasm

#endif
