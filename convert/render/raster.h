// `orvel png`: an SVG rasterised to PNG bytes (librsvg and cairo).
#ifndef ORVEL_CONVERT_RENDER_RASTER_H
#define ORVEL_CONVERT_RENDER_RASTER_H

#include <cstdint>
#include <string>
#include <vector>

namespace ot {

// The largest picture, in pixels each way.
constexpr int kMaxPngSide = 16384;

// Renders svg to a PNG `width` pixels wide (0: the SVG's own width), its
// height keeping the SVG's proportions. False with err when the SVG does not
// render, the picture would exceed kMaxPngSide, or the tool was built without
// librsvg.
bool svgToPng(const std::string& svg, int width, std::vector<uint8_t>& png, std::string& err);

}  // namespace ot

#endif
