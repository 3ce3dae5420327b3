#include "protobuf_ink.h"

#include "fixed_point.h"

namespace orvel_bench {

namespace {

constexpr int STORED_TRANSFORM_FLOATS = 6;

void fillStroke(const InkStroke& stroke, pb::Stroke& out) {
    const std::size_t n = stroke.pressure.size();
    auto* x = out.mutable_x();
    auto* y = out.mutable_y();
    x->Reserve(static_cast<int>(n));
    y->Reserve(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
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
    const std::size_t size = message.ByteSizeLong();
    out.resize(size);
    message.SerializeWithCachedSizesToArray(out.data());
}

bool readProtobufPage(const std::vector<unsigned char>& data, pb::Page& message, ProtobufScratch& scratch,
                      ValueSink& sink) {
    if (!message.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
        return false;
    }
    for (const pb::Group& group : message.groups()) {
        for (const pb::Stroke& stroke : group.strokes()) {
            const int n = stroke.x_size();
            if (stroke.y_size() != n || stroke.pressure().size() != static_cast<std::size_t>(n)) {
                return false;
            }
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
                pressure[i] = decodePressure(p[i]);
            }
            sink.addStroke(points, 2 * n, pressure, n);
        }
        sink.addInt(group.attrib_int());
        sink.addFloat(decodeFraction(group.attrib_fraction()));
        sink.addTransform(group.transform().data(), group.transform_size());
    }
    return true;
}

}  // namespace orvel_bench
