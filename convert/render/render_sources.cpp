/*
 * Builds the SVG elements that show a container's images and texts inside its frame. Nothing is
 * kept between calls: an element's place follows from its index and the counts in SourceFrame, so
 * the caller must number images and texts separately from 0 and give final counts. Images and
 * texts share the frame's height through textBand, which keeps the two areas from overlapping.
 * Positions stay in the container's coordinates, and the frame's matrix goes onto the outermost
 * element. A frame without area, or an index beyond its count, gives an empty string.
 */
#include "render/render_sources.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/base.h"

namespace ot {

std::string svgNumber(double v) {
    // SVG has no notation for NaN or infinity.
    if (!std::isfinite(v)) v = 0;
    // The three decimals guarantee a point, which stops the loop below before it reaches the whole
    // part: 100.000 becomes "100." and then "100". A value of -0.0001 prints as "-0.000" and ends
    // as "0".
    std::string s = strprintf("%.3f", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

namespace {

std::string num(double v) { return svgNumber(v); }

// Text for an SVG text node: markup characters escaped, control characters
// (not allowed in XML) and U+FFFE/U+FFFF shown as spaces.
std::string xmlText(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; the mask ignores the one bit in
        // which they differ. Three bytes become one space.
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
            o += ' ';
            i += 2;
        } else if (c < 0x20) {
            o += ' ';
        } else if (c == '&') {
            o += "&amp;";
        } else if (c == '<') {
            o += "&lt;";
        } else if (c == '>') {
            o += "&gt;";
        } else {
            // Bytes of multi-byte characters pass through unchanged. Quotes do too, so the result
            // suits element content but not an attribute value.
            o += s[i];
        }
    }
    return o;
}

struct Box {
    double x, y, w, h;
};

// The frame with its corners in order.
Box frameBox(const SourceFrame& f) {
    return {std::min(f.x0, f.x1), std::min(f.y0, f.y1), std::fabs(f.x1 - f.x0), std::fabs(f.y1 - f.y0)};
}

// The height kept for texts at the bottom of the frame. In a frame 100 high holding both kinds,
// texts get the lower 30 and images the upper 70.
double textBand(const SourceFrame& f, const Box& b) {
    return f.texts == 0 ? 0 : f.images == 0 ? b.h : b.h * 0.3;
}

std::string transformAttribute(const SourceFrame& f) {
    return f.matrix.empty() ? "" : " transform=\"" + f.matrix + "\"";
}

// The font size at which a line of text fits a box: at most `share` of its
// height, and narrow enough for its width (sans-serif glyphs average about
// 0.62 of the font size; renderers do not all honour textLength).
double fittingFontSize(const std::string& text, const Box& b, double share) {
    size_t chars = 0;
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes.
    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // For a 100 x 20 box and share 0.7, ten characters are limited by height to 14, twenty by
    // width to about 7.42. Counting at least one character avoids dividing by zero for empty text.
    return std::min(b.h * share, b.w * 0.92 / (0.62 * double(std::max<size_t>(chars, 1))));
}

std::string textElement(const char* cls, const std::string& text, const Box& b, double fs, const char* color,
                        const std::string& transform) {
    // SVG places text by its baseline, so y lies 0.35 of the font size below the middle to make
    // the line look centred.
    return "  <text class=\"" + std::string(cls) + "\"" + transform + " x=\"" + num(b.x + b.w / 2) +
           "\" y=\"" + num(b.y + b.h / 2 + fs * 0.35) + "\" font-family=\"sans-serif\" font-size=\"" +
           num(fs) + "\" text-anchor=\"middle\" fill=\"" + color + "\">" + xmlText(text) + "</text>\n";
}

// The place of the index-th image of the frame; false when it has none.
bool imageBox(const SourceFrame& f, size_t index, Box& b) {
    Box fb = frameBox(f);
    // The index test also rules out a frame with zero images before the division below.
    if (!(fb.w > 0 && fb.h > 0) || index >= f.images) return false;
    double cw = fb.w / double(f.images), ch = fb.h - textBand(f, fb);
    double pad = std::min(cw, ch) * 0.05;
    // In a 200 x 100 frame at the origin with two images and one text, each cell is 100 x 70 and
    // the pad 3.5, so image 1 gets x 103.5, y 3.5 and 93 x 63.
    b = Box{fb.x + cw * double(index) + pad, fb.y + pad, cw - 2 * pad, ch - 2 * pad};
    return true;
}

std::string boxAttributes(const Box& b) {
    return " x=\"" + num(b.x) + "\" y=\"" + num(b.y) + "\" width=\"" + num(b.w) + "\" height=\"" + num(b.h) +
           "\"";
}

// The last part of a path: what a picture has room for.
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string missingImageInFrame(const SourceFrame& f, size_t index, const std::string& pool) {
    Box b;
    if (!imageBox(f, index, b)) return "";
    std::string label = "image missing: " + baseName(pool);
    double fs = fittingFontSize(label, b, 0.3);
    // The group carries the transform; the label inside gets an empty one, or it would be
    // transformed twice.
    return "  <g class=\"image-missing\"" + transformAttribute(f) + ">\n    <rect" + boxAttributes(b) +
           " fill=\"#fdf2f2\" stroke=\"#c0392b\" stroke-dasharray=\"" + num(fs / 2) + "\" stroke-width=\"" +
           num(fs / 10) + "\"/>\n" + "  " + textElement("image-label", label, b, fs, "#c0392b", "") +
           "  </g>\n";
}

std::string missingTextInFrame(const SourceFrame& f, size_t index, const std::string& pool) {
    SourceFrame grey = f;
    grey.color = "#c0392b";
    return textInFrame(grey, index, "[text missing: " + baseName(pool) + "]");
}

std::string imageInFrame(const SourceFrame& f, size_t index, const uint8_t* data, size_t size) {
    Box b;
    if (!imageBox(f, index, b)) return "";
    std::string at = boxAttributes(b);
    // The kind comes from the bytes themselves, and it decides between embedding the picture and
    // drawing a labelled box.
    std::string kind = imageKind(data, size);
    if (kind == "PNG" || kind == "JPEG") {
        std::string mime = kind == "PNG" ? "image/png" : "image/jpeg";
        // Pixelated: a picture of a few pixels shows its pixels, not a blur.
        return "  <image class=\"image\"" + transformAttribute(f) + at +
               " preserveAspectRatio=\"xMidYMid meet\" style=\"image-rendering:pixelated\" href=\"data:" +
               mime + ";base64," + toBase64(data, size) + "\"/>\n";
    }
    std::string label = kind + " image, " + std::to_string(size) + " bytes";
    double fs = fittingFontSize(label, b, 0.3);
    return "  <g class=\"image-box\"" + transformAttribute(f) + ">\n    <rect" + at +
           " fill=\"#eeeeee\" stroke=\"#888888\" stroke-width=\"" + num(fs / 10) + "\"/>\n" + "  " +
           textElement("image-label", label, b, fs, "#555555", "") + "  </g>\n";
}

std::string textInFrame(const SourceFrame& f, size_t index, const std::string& text) {
    Box fb = frameBox(f);
    if (!(fb.w > 0 && fb.h > 0) || index >= f.texts) return "";
    double band = textBand(f, fb);
    double lh = band / double(f.texts);
    Box line{fb.x, fb.y + (fb.h - band) + lh * double(index), fb.w, lh};
    return textElement("text", text, line, fittingFontSize(text, line, 0.7), f.color.c_str(),
                       transformAttribute(f));
}

std::string textOfSource(const uint16_t* units, size_t offset, size_t length) {
    std::vector<uint8_t> b(length);
    for (size_t i = 0; i < length; ++i) {
        // Offsets count bytes and may be odd: byte 3 is the high half of unit 1. Shifting gives
        // little-endian order on any host. Nothing is checked against the pool's size here, so the
        // caller must ensure that offset plus length lies within it.
        size_t at = offset + i;
        uint16_t unit = units[at / 2];
        b[i] = uint8_t(at % 2 ? unit >> 8 : unit & 0xFF);
    }
    std::string s;
    if (utf16leToUtf8(b.data(), b.size(), s)) return s;
    return strprintf("[text of %zu bytes, not UTF-16LE]", length);
}

}  // namespace ot
