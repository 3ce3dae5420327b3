// The image and text sources of a container, drawn inside its first
// rectangle by `orvel svg`: PNG and JPEG images as embedded data: URIs, other
// images as a labelled box, texts as SVG text lines below the images.
#ifndef ORVEL_CONVERT_RENDER_RENDER_SOURCES_H
#define ORVEL_CONVERT_RENDER_RENDER_SOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace ot {

// A coordinate as SVG text: three decimals, trailing zeros dropped, "-0" as
// "0" (as OutputBuffer::putThreeDecimals writes it).
std::string svgNumber(double v);

// The rectangle that holds a container's sources, and how many it holds.
struct SourceFrame {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in the container's coordinates
    std::string matrix;                     // SVG transform of those coordinates ("" for none)
    std::string color;                      // the text colour, "#rrggbb"
    size_t images = 0, texts = 0;
};

// The SVG element of the index-th image of the frame: the images stand side
// by side, each keeping its proportions, above the band of the texts.
std::string imageInFrame(const SourceFrame& f, size_t index, const uint8_t* data, size_t size);
// What stands in the place of an image or a text whose pool is missing: a
// dashed box, a text line, naming the pool (its file name).
std::string missingImageInFrame(const SourceFrame& f, size_t index, const std::string& pool);
std::string missingTextInFrame(const SourceFrame& f, size_t index, const std::string& pool);
// The SVG element of the index-th text of the frame: one line each, in a band
// at the bottom (the whole frame when it holds no image).
std::string textInFrame(const SourceFrame& f, size_t index, const std::string& text);
// The text of a source: length bytes at byte offset of the text pool, as
// UTF-8 (a note in brackets when they are not UTF-16LE).
std::string textOfSource(const uint16_t* units, size_t offset, size_t length);

}  // namespace ot

#endif
