// SVG rendering and statistics of a decoded document.
#ifndef ORVEL_TOOL_RENDER_H
#define ORVEL_TOOL_RENDER_H

#include <string>

#include "decode.h"

namespace ot {

// Tracks as runs of segments whose width follows the pressure, outlines as
// closed shapes, rectangles as outlines, each with the transform of its
// enclosing containers applied; the viewBox fits the content.
std::string renderSvg(const Doc& d);

// The human-readable report of `orvel stat`.
std::string statReport(const Doc& d, const std::string& name);

}  // namespace ot

#endif
