// png: the SVG of `orvel svg`, rasterised (raster.h).
#include "base/base.h"
#include "render/raster.h"
#include "render/render.h"

namespace ot {

CommandResult png(const RenderOptions& options, const DocumentBytes& bytes, CommandIo& io) {
    OutputBuffer svg;
    // The null path keeps the SVG in memory, where svg.text() can hand it to the rasteriser.
    // writeSvg has already told its own errors, so a failure here only sets the result.
    if (!writeSvg(options.name, bytes, svg, nullptr, io)) return resultOf(1, io);
    std::vector<uint8_t> png;
    std::string err;
    if (!svgToPng(svg.text(), options.width, png, err)) {
        io.error(options.name + ": png: " + err);
        return resultOf(1, io);
    }
    if (!writeFile(options.out.empty() ? "-" : options.out, png.data(), png.size(), err, io.standardOutput)) {
        io.error(err);
        return resultOf(1, io);
    }
    return resultOf(0, io);
}

}  // namespace ot
