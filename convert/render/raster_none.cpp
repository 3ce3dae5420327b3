// svgToPng in a tool built without librsvg.
#include "render/raster.h"

namespace ot {

bool svgToPng(const std::string&, int, std::vector<uint8_t>&, std::string& err) {
    err = "this orvel was built without librsvg (scripts/install-deps tool, then build again)";
    return false;
}

}  // namespace ot
