#include "strokes/stroke_store.h"

#include <algorithm>

#include "nodes/node_context.h"

namespace orvel {

namespace {

// The least number of document bytes that one value of each pool costs.
constexpr int64_t kBytesPerFloat = 1;  // a pressure value; a point costs 4 for 2 floats
constexpr int64_t kBytesPerVerb = 1;
constexpr int64_t kBytesPerStroke = 8;  // points record plus the joined record

size_t boundedCount(uint64_t asked, int64_t bytes, int64_t bytesPerValue) {
    uint64_t limit = static_cast<uint64_t>(bytes / bytesPerValue);
    return static_cast<size_t>(std::min(asked, limit));
}

}  // namespace

size_t StrokeStore::floatPresize() const {
    uint64_t asked = 2ull * tables.pointCount.count + tables.pressureCount.count;
    return boundedCount(asked, context_->presizeBytes(), kBytesPerFloat);
}

size_t StrokeStore::verbPresize() const {
    return boundedCount(tables.verbsCount.count, context_->presizeBytes(), kBytesPerVerb);
}

size_t StrokeStore::pathDataPresize() const {
    return boundedCount(tables.pathDataCount.count, context_->presizeBytes(), kBytesPerStroke);
}

void StrokeStore::rewindPools() {
    pathDataPool_.rewind();
    floatPool_.rewind();
    verbPool_.rewind();
}

}  // namespace orvel
