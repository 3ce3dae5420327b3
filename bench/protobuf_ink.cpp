/*
 * Converts a page to a protobuf message and serializes it into a byte vector, encoding
 * coordinates, pressures and fractions on the way.
 */
#include "protobuf_ink.h"

namespace orvel_bench {

namespace {

// The first two rows; makeTransform always gives the third as 0, 0, 1, so it is left out.
constexpr int STORED_TRANSFORM_FLOATS = 6;

void fillStroke(const InkStroke& stroke, pb::Stroke& out) {
    const std::size_t n = stroke.pressure.size();
    auto* x = out.mutable_x();
    auto* y = out.mutable_y();
    x->Reserve(static_cast<int>(n));
    y->Reserve(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Adds without a capacity check, so it relies on the Reserve calls above.
        x->AddAlreadyReserved(encodeCoordinate(stroke.points[2 * i]));
        y->AddAlreadyReserved(encodeCoordinate(stroke.points[2 * i + 1]));
    }
    std::string* pressure = out.mutable_pressure();
    pressure->resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        (*pressure)[i] = static_cast<char>(encodePressure(stroke.pressure[i]));
    }
}

}  // namespace

void writeProtobufPage(const InkPage& page, pb::Page& message, std::vector<unsigned char>& out) {
    // Without this, a reused message would keep the groups of the previous call.
    message.Clear();
    for (const InkGroup& group : page.groups) {
        pb::Group* g = message.add_groups();
        g->set_attrib_int(group.attribInt);
        g->set_attrib_fraction(encodeFraction(group.attribFraction));
        for (int k = 0; k < STORED_TRANSFORM_FLOATS; ++k) {
            g->add_transform(group.transform[static_cast<std::size_t>(k)]);
        }
        for (std::size_t i = 0; i < group.strokeCount; ++i) {
            fillStroke(page.strokes[group.firstStroke + i], *g->add_strokes());
        }
    }
    // This also caches the nested sizes that the serializing call relies on, so the message must
    // not change in between.
    const std::size_t size = message.ByteSizeLong();
    out.resize(size);
    message.SerializeWithCachedSizesToArray(out.data());
}

}  // namespace orvel_bench
