// Small helpers of the conversions: files, hex, base64, UTF-16,
// float formatting and the tag catalogue's class names.
#ifndef ORVEL_CONVERT_BASE_UTIL_H
#define ORVEL_CONVERT_BASE_UTIL_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ot {

// Reads a whole file ("-" is standard input). Returns false and sets err.
bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& err);
// The same into a string (the JSON form's text).
bool readTextFile(const std::string& path, std::string& text, std::string& err);
// Writes a whole file ("-" is standardOutput, flushed). Returns false and sets err.
bool writeFile(const std::string& path, const void* data, size_t size, std::string& err,
               std::FILE* standardOutput);
bool fileExists(const std::string& path);
// The pool of the document at path (suffix ".images" or ".texts"): the file
// given, else the one beside the document when it exists, else none ("").
// Standard input ("-") has no pool beside it.
std::string poolPath(const std::string& document, const std::string& given, const char* suffix);
// A text pool's bytes (UTF-16LE) as code units, an odd last byte left out, and back.
std::vector<uint16_t> textUnits(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> textBytes(const uint16_t* units, size_t count);

std::string toHex(const uint8_t* p, size_t n, const char* sep = "");
// Accepts upper and lower case, and ignores spaces. Returns false on a bad digit or odd count.
bool fromHex(const std::string& s, std::vector<uint8_t>& out, std::string& why);
std::string toBase64(const uint8_t* p, size_t n);
bool fromBase64(const std::string& s, std::vector<uint8_t>& out, std::string& why);

// UTF-16LE bytes to UTF-8; false when the bytes are not well-formed UTF-16
// (odd length, lone surrogates) or contain U+0000.
bool utf16leToUtf8(const uint8_t* p, size_t n, std::string& out);
// UTF-8 to UTF-16LE bytes; false when the string is not valid UTF-8.
bool utf8ToUtf16le(const std::string& s, std::vector<uint8_t>& out);

inline uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// Shortest decimal text that reads back as the same float ("1.5", "0.1", "1e-45").
std::string floatText(float f);
// The double whose shortest text is floatText(f): what the JSON form stores for a float.
double floatAsDouble(float f);

// The class of the node that handles a tag; atTop selects the
// global variants of 96 to 126.
const char* className(int tag, bool atTop);
// What the JSON form writes for a tag, from the library's tag table: an
// integer, a float, bytes (image, text or other), or children.
bool isIntegerTag(int tag);
bool isFloatTag(int tag);
bool isImageTag(int tag);
bool isTextTag(int tag);
bool isBytesTag(int tag);
bool isContainerTag(int tag);  // not the root's tag
// Tags without a node (0, 1, negative values).
bool isNoNodeTag(int tag);
// The global tables and counters, which the serializer writes by itself.
bool isTableTag(int tag);
// The host-side names of the draw attributes (79 to 82): written inside a
// draw-attribute record (48), never as records of their own.
bool isDrawAttribName(int tag);
// The class reported with a parser event's tag (82/81 are draw attributes,
// 77 and 78 the values of sources, 83/84 strokes, 85 the document root).
const char* eventClassName(int tag, bool atTop);

// "PNG", "JPEG", "GIF", "BMP", "WebP" or "unknown" from the magic bytes.
const char* imageKind(const uint8_t* p, size_t n);

std::string strprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ot

#endif
