// The ink pages through protobuf, the peer a user would pick instead: the
// writer converts the float data to fixed point as Orvel's writer does, the
// reader converts it back to floats as Orvel's reader does and hands them to
// the same consumer.
#ifndef ORVEL_BENCH_PROTOBUF_INK_H
#define ORVEL_BENCH_PROTOBUF_INK_H

#include "fixed_point.h"
#include "ink.pb.h"
#include "ink_page.h"

#include <cstddef>
#include <vector>

namespace orvel_bench {

// Scratch floats of a reader, kept across documents.
struct ProtobufScratch {
    std::vector<float> points;
    std::vector<float> pressure;
};

// Fills the (reused, cleared) message from the page and serializes it into
// out (reused, resized to the message's length).
void writeProtobufPage(const InkPage& page, pb::Page& message, std::vector<unsigned char>& out);

// One stroke's codes into floats, as Orvel's reader returns them.
inline void decodeProtobufStroke(const pb::Stroke& stroke, ProtobufScratch& scratch) {
    const int n = stroke.x_size();
    scratch.points.resize(2 * static_cast<std::size_t>(n));
    scratch.pressure.resize(static_cast<std::size_t>(n));
    const std::uint32_t* x = stroke.x().data();
    const std::uint32_t* y = stroke.y().data();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(stroke.pressure().data());
    float* points = scratch.points.data();
    float* pressure = scratch.pressure.data();
    for (int i = 0; i < n; ++i) {
        points[2 * i] = decodeCoordinate(x[i]);
        points[2 * i + 1] = decodeCoordinate(y[i]);
    }
    for (int i = 0; i < n; ++i) {
        pressure[i] = decodePressure(p[i]);
    }
}

// Parses into the (reused) message and hands every value to the consumer.
// Out of line, so that a profile (bench/profile.sh) finds one document's work.
template <typename Consumer>
[[gnu::noinline]] bool readProtobufPage(const std::vector<unsigned char>& data, pb::Page& message,
                                        ProtobufScratch& scratch, Consumer& consumer) {
    if (!message.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
        return false;
    }
    for (const pb::Group& group : message.groups()) {
        for (const pb::Stroke& stroke : group.strokes()) {
            const int n = stroke.x_size();
            if (stroke.y_size() != n || stroke.pressure().size() != static_cast<std::size_t>(n)) {
                return false;
            }
            decodeProtobufStroke(stroke, scratch);
            consumer.addStroke(scratch.points.data(), 2 * n, scratch.pressure.data(), n);
        }
        consumer.addInt(group.attrib_int());
        consumer.addFloat(decodeFraction(group.attrib_fraction()));
        consumer.addTransform(group.transform().data(), group.transform_size());
    }
    return true;
}

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_PROTOBUF_INK_H
