// The input of the parse fuzzer: a small prefix, then the image pool, the text
// pool and the document, each copied into storage of its own so that a read
// past any of them is caught by the address sanitizer.
//
//   byte 0      mode flags (below)
//   bytes 1-2   image pool length in bytes, little-endian
//   bytes 3-4   text pool length in bytes, little-endian (whole 16-bit units used)
//   then        image pool, text pool, document (the rest)
#ifndef ORVEL_FUZZ_PARSE_INPUT_H
#define ORVEL_FUZZ_PARSE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/exact_bytes.h"

namespace orvel_fuzz {

enum ParseMode : uint8_t {
    kCopyDocument = 1 << 0,     // setInput copies (else borrows)
    kCopyImage = 1 << 1,        // setImageData copies
    kCopyText = 1 << 2,         // setTextData copies
    kPoolsAfterInput = 1 << 3,  // the pools are set after setInput (else before)
    kSecondParser = 1 << 4,     // the second pass uses another parser on the same context
    kSerializerStep = 1 << 5,   // a serializer on the same context writes and reads a document between passes
    kPastErrors = 1 << 6,       // the walk goes on after ERROR events
    kAbandonFirst = 1 << 7,     // a first walk stops part way before the two full ones
};

constexpr size_t kPrefixLength = 5;

struct ParseInput {
    uint8_t mode = 0;
    orvel_test::ExactArray<uint8_t> image;
    orvel_test::ExactArray<uint16_t> text;
    orvel_test::ExactArray<uint8_t> document;
};

inline ParseInput splitParseInput(const uint8_t* data, size_t size) {
    ParseInput in;
    if (size < kPrefixLength) {
        in.document = orvel_test::ExactArray<uint8_t>(data, size);
        return in;
    }
    in.mode = data[0];
    size_t imageLength = static_cast<size_t>(data[1] | (data[2] << 8));
    size_t textLength = static_cast<size_t>(data[3] | (data[4] << 8));
    size_t rest = size - kPrefixLength;
    const uint8_t* p = data + kPrefixLength;
    if (imageLength > rest) imageLength = rest;
    in.image = orvel_test::ExactArray<uint8_t>(p, imageLength);
    p += imageLength;
    rest -= imageLength;
    if (textLength > rest) textLength = rest;
    in.text = orvel_test::ExactArray<uint16_t>(p, textLength);
    p += textLength;
    rest -= textLength;
    in.document = orvel_test::ExactArray<uint8_t>(p, rest);
    return in;
}

// The inverse, for the seed corpus.
inline std::vector<uint8_t> joinParseInput(uint8_t mode, const std::vector<uint8_t>& image,
                                           const std::vector<uint8_t>& text,
                                           const std::vector<uint8_t>& document) {
    std::vector<uint8_t> out;
    out.push_back(mode);
    out.push_back(static_cast<uint8_t>(image.size()));
    out.push_back(static_cast<uint8_t>(image.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.insert(out.end(), image.begin(), image.end());
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), document.begin(), document.end());
    return out;
}

}  // namespace orvel_fuzz

#endif
