// Bounding boxes of strokes and of the page.
#include "geometry/operations.h"

namespace orvel::geometry {

// Fills boxes with one box per stroke and page with their union. With kTransformed the points pass
// through the stroke's map first. A stroke without points keeps an empty box, which leaves page
// unchanged.
void strokeBounds(const PageView& in, int flags, std::vector<Box>& boxes, Box& page) {
    bool transformed = flags & kTransformed;
    boxes.resize(size_t(in.strokes()));
    page = Box{};
    for (int64_t s = 0; s < in.strokes(); ++s) {
        Box b;
        if (transformed) {
            Map m = in.map(s);
            for (int64_t k = in.first(s); k < in.end(s); ++k) b.add(m.apply(in.point(k)));
        } else {
            for (int64_t k = in.first(s); k < in.end(s); ++k) b.add(in.point(k));
        }
        if ((flags & kWidths) && !b.empty()) {
            double w = in.width(s);
            // A map stretching x by 4 and y by 1 has scale 2, so width 3 becomes 6 and the box
            // grows by 3.
            if (transformed) w = w * in.map(s).scale();
            b = b.grown(w * 0.5);
        }
        boxes[size_t(s)] = b;
        page.add(b);
    }
}

}  // namespace orvel::geometry
