// One input page of the geometry operations: its arrays checked once, and
// each stroke's points, pressure, verbs, channels, transform and width as
// the operations need them.
#ifndef ORVEL_GEOMETRY_PAGE_VIEW_H
#define ORVEL_GEOMETRY_PAGE_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "geometry/geometry_math.h"

namespace orvel::geometry {

// A per-point channel as the host gives it (OrvelPageChannel's fields).
struct ChannelIn {
    const char* name = "";
    const char* units = "";
    int32_t kind = 0;  // 1 int32, 2 float32
    double scale = 1;
    const void* values = nullptr;
    const int64_t* offsets = nullptr;  // strokeCount + 1
    const int64_t* origins = nullptr;  // per stroke
};

constexpr int32_t kChannelInt32 = 1;
constexpr int32_t kChannelFloat32 = 2;

class PageView {
public:
    // Checks the page and resolves what the operations need; the message
    // when something is out of range, else empty.
    std::string open(const OrvelPage& page, const ChannelIn* channels, int64_t channelCount);

    const OrvelPage& page() const { return *page_; }
    int64_t strokes() const { return page_->strokeCount; }
    int64_t first(int64_t s) const { return page_->pointOffsets[s]; }
    int64_t end(int64_t s) const { return page_->pointOffsets[s + 1]; }
    Vec point(int64_t k) const { return {page_->points[2 * k], page_->points[2 * k + 1]}; }

    // The stroke's pressure range (empty when it has none).
    int64_t pressureFirst(int64_t s) const { return offset(page_->pressureOffsets, s); }
    int64_t pressureEnd(int64_t s) const { return offset(page_->pressureOffsets, s + 1); }
    int64_t verbFirst(int64_t s) const { return offset(page_->verbOffsets, s); }
    int64_t verbEnd(int64_t s) const { return offset(page_->verbOffsets, s + 1); }

    const std::vector<ChannelIn>& channels() const { return channels_; }

    // The transform the stroke is under (identity when none).
    Map map(int64_t s) const;
    // The stroke's width attribute, 0 when it has none.
    double width(int64_t s) const;

private:
    static int64_t offset(const int64_t* offsets, int64_t s) { return offsets ? offsets[s] : 0; }
    std::string checkStrokes() const;
    std::string checkContainers() const;
    std::string checkChannels() const;
    void resolveContainers();

    const OrvelPage* page_ = nullptr;
    std::vector<ChannelIn> channels_;
    // Per container (when the page has no per-stroke values): the transform
    // and width its strokes are under.
    std::vector<Map> containerMap_;
    std::vector<uint8_t> containerHasMap_;
    std::vector<double> containerWidth_;
};

}  // namespace orvel::geometry

#endif  // ORVEL_GEOMETRY_PAGE_VIEW_H
