// convert/render: the ink drawn. svg (tracks, outlines, rectangles, the
// sources in rectangles, render_sources.h) streamed through the buffered
// writer, and png, the SVG rasterised (raster.h: librsvg, or none).
#ifndef ORVEL_CONVERT_RENDER_RENDER_H
#define ORVEL_CONVERT_RENDER_RENDER_H

#include <string>

#include "base/base.h"
#include "records/records.h"
#include "render/raster.h"

namespace ot {

struct RenderOptions {
    std::string name;  // the document's name in messages
    std::string out;   // the SVG or PNG file ("" or "-": io.standardOutput)
    int width = 0;     // png: the picture's width in pixels (0: the SVG's own)
};

// svg: 0, or 1 with the error told.
CommandResult svg(const RenderOptions& options, const DocumentBytes& bytes, CommandIo& io);
// The SVG into o: opened on *path once the document is known to read whole,
// or collecting the text when path is null. False with the error told.
bool writeSvg(const std::string& name, const DocumentBytes& bytes, OutputBuffer& o, const std::string* path,
              CommandIo& io);
// png: the SVG rasterised; 0, or 1 with the error told.
CommandResult png(const RenderOptions& options, const DocumentBytes& bytes, CommandIo& io);

}  // namespace ot

#endif
