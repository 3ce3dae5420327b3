/*
 * Builds a handwriting data set from a seed and saves it as one document. makeDataSet lays the
 * tracks end to end in flat arrays with trackStart marking the boundaries, and
 * writeDataSetDocument follows those boundaries to scale the codes to floats for the serializer.
 * One generator feeds every draw, so adding or reordering a draw changes the data after it.
 */
#include "data_set.h"

#include <Orvel.h>

#include <cstdio>
#include <random>

namespace orvel_tool_bench {

namespace {

constexpr int kContainerTag = 57;
constexpr std::uint16_t kMaxCode = 65535;

// A pen walking over the page: small steps, kept inside the coordinate range.
std::uint16_t step(std::mt19937& rng, std::uint16_t at) {
    int next = int(at) + int(rng() % 161) - 80;
    // A step is at most 80 either way, so one reflection is enough: 30 - 80 = -50 becomes 50, and
    // 65500 + 80 = 65580 becomes 131070 - 65580 = 65490.
    if (next < 0) next = -next;
    if (next > kMaxCode) next = 2 * kMaxCode - next;
    return std::uint16_t(next);
}

}  // namespace

DataSet makeDataSet(const DataSetShape& shape) {
    DataSet set;
    std::mt19937 rng(shape.seed);
    std::size_t tracks = shape.containers * shape.tracksPerContainer;
    for (std::size_t t = 0; t < tracks; ++t) {
        set.trackStart.push_back(set.x.size());
        int n = shape.minPoints + int(rng() % std::uint32_t(shape.maxPoints - shape.minPoints + 1));
        std::uint16_t x = std::uint16_t(rng() % 60000), y = std::uint16_t(rng() % 60000);
        for (int i = 0; i < n; ++i) {
            x = step(rng, x);
            y = step(rng, y);
            set.x.push_back(x);
            set.y.push_back(y);
            set.pressure.push_back(std::uint8_t(rng() % 256));
        }
    }
    set.trackStart.push_back(set.x.size());
    return set;
}

bool writeDataSetDocument(const DataSet& set, std::size_t tracksPerContainer, const std::string& path) {
    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    std::vector<float> points, pressure;
    std::size_t tracks = set.trackStart.size() - 1;
    for (std::size_t t = 0; t < tracks; ++t) {
        // With 45 tracks and 20 per container, containers open at tracks 0, 20 and 40, and the
        // last one is closed after the loop.
        if (t % tracksPerContainer == 0) {
            if (t) s->endTag(kContainerTag);
            s->startTag(kContainerTag);
        }
        points.clear();
        pressure.clear();
        for (std::size_t i = set.trackStart[t]; i < set.trackStart[t + 1]; ++i) {
            points.push_back(float(set.x[i]) * 0.0625f);
            points.push_back(float(set.y[i]) * 0.0625f);
            pressure.push_back(float(set.pressure[i]) * 0.00390625f);
        }
        PathData pd{points.data(), int(points.size()), pressure.data(), int(pressure.size()), nullptr, 0, 0};
        Orvel::writePathData(s, Orvel::TAG_TRACK, &pd);
    }
    if (tracks) s->endTag(kContainerTag);
    s->endDocument();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok =
        f && std::fwrite(s->getData(), 1, std::size_t(s->getDataSize()), f) == std::size_t(s->getDataSize());
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only then.
    ok = f && std::fclose(f) == 0 && ok;
    Orvel::Factory::delSerializer(s);
    return ok;
}

}  // namespace orvel_tool_bench
