// png: the SVG of `orvel svg`, rasterised (raster.h).
#include <cstdio>

#include "raster.h"
#include "stream_commands.h"
#include "util.h"

namespace ot {

int pngCommand(const std::string& name, const DocumentBytes& bytes, const std::string& out, int width) {
    OutputBuffer svg;
    // With a null path the SVG text stays in memory for svgToPng; writeSvg has already printed its
    // own error, so this failure returns silently.
    if (!writeSvg(name, bytes, svg, nullptr)) return 1;
    std::vector<uint8_t> png;
    std::string err;
    if (!svgToPng(svg.text(), width, png, err)) {
        std::fprintf(stderr, "orvel: %s: png: %s\n", name.c_str(), err.c_str());
        return 1;
    }
    // Reached only once the whole PNG is encoded, so a failed render leaves out untouched.
    if (!writeFile(out.empty() ? "-" : out, png.data(), png.size(), err)) {
        std::fprintf(stderr, "orvel: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

}  // namespace ot
