// The page an operation gives: strokes added point by point, each point
// either an input point kept, one made on an input segment (its values
// interpolated) or one moved (its values kept); the containers, transforms
// and per-stroke attributes of the input carried along. Its buffers stay
// grown from one operation to the next.
#ifndef ORVEL_GEOMETRY_PAGE_BUILDER_H
#define ORVEL_GEOMETRY_PAGE_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "geometry/page_view.h"

namespace orvel::geometry {

// A channel of the result: its values as bits, per stroke offsets and origins.
struct ChannelOut {
    std::string name, units;
    int32_t kind = 0;
    double scale = 1;
    std::vector<uint32_t> values;
    std::vector<int64_t> offsets, origins;
};

class PageBuilder {
public:
    // Empties the result and takes the input's containers and transforms.
    void begin(const PageView& in);

    void startStroke(int64_t source);
    void keep(int64_t k);
    // The point at t (0 to 1) of the segment from point k to point k + 1.
    void interpolate(int64_t k, double t);
    void moved(int64_t k, Vec at);
    // Ends the stroke; false (and nothing added) when it has fewer than
    // `least` points, or when `needsLength` and all its points coincide.
    bool endStroke(int64_t least, bool needsLength);
    // The input stroke as it is.
    void copyStroke(int64_t source);

    // Points added so far.
    int64_t pointCount() const { return int64_t(points_.size() / 2); }

    // The result; valid as this builder is.
    void describe(OrvelPage& page, const int64_t*& sourceStroke) const;
    const std::vector<ChannelOut>& channels() const { return channels_; }

private:
    void pointValues(int64_t k, int64_t k1, double t);
    void pushPoint(double x, double y);

    const PageView* in_ = nullptr;
    int64_t source_ = -1;
    bool perPointVerbs_ = false;
    int64_t strokePoints_ = 0;  // where the open stroke's points start (in points)
    std::vector<float> points_, pressure_, attributeFraction_, transformOwn_, containerAttributeFraction_;
    std::vector<double> transformMatrix_;
    std::vector<uint8_t> verbs_, tags_, attributeFlags_, containerAttributeFlags_;
    std::vector<int64_t> pointOffsets_, pressureOffsets_, verbOffsets_, sourceStroke_;
    std::vector<int32_t> strokeContainer_, attributeInt_, strokeTransform_, containerTag_, containerParent_,
        containerTransform_, containerAttributeInt_;
    std::vector<ChannelOut> channels_;
};

}  // namespace orvel::geometry

#endif  // ORVEL_GEOMETRY_PAGE_BUILDER_H
