// The context's stroke store: the embedded stroke nodes and the pools that
// decoded strokes are handed out from. The pools are sized at their first use
// after a rewind from the stroke counters, bounded by what the bytes given can
// hold, so that counters read from a document cannot ask for more.
#ifndef ORVEL_STROKES_STROKE_STORE_H
#define ORVEL_STROKES_STROKE_STORE_H

#include <cstddef>
#include <cstdint>

#include "Orvel.h"
#include "codec/tags.h"
#include "strokes/chained_pool.h"
#include "strokes/stroke_runs.h"
#include "strokes/track_outline.h"
#include "tables/global_tables.h"

namespace orvel {

class StrokeStore {
public:
    StrokeStore(Context* context, GlobalTables& globals)
        : tables(globals),
          pointsNode{kTagPoints, context, *this},
          pressureNode{kTagPressure, context, *this},
          verbsNode{kTagVerbs, context, *this},
          trackNode{kTagTrack, context, *this},
          outlineNode{kTagOutline, context, *this},
          context_(context) {
        // After its event the points record's turn passes to its container.
        pointsNode.passesTurnUp = true;
    }
    StrokeStore(const StrokeStore&) = delete;
    StrokeStore& operator=(const StrokeStore&) = delete;

    // Stroke pools: room for k values (or one PathData) of the current read.
    // The figure a pool is sized for is worked out only when it is used.
    float* allocFloats(int32_t k) {
        return floatPool_.take(static_cast<size_t>(k), floatPool_.sized() ? 0 : floatPresize());
    }
    // allocFloats(k1), then allocFloats(k2) into *second, in one request.
    float* allocFloatPair(int32_t k1, int32_t k2, float** second) {
        return floatPool_.takePair(static_cast<size_t>(k1), static_cast<size_t>(k2),
                                   floatPool_.sized() ? 0 : floatPresize(), second);
    }
    uint8_t* allocVerbs(int32_t k) {
        return verbPool_.take(static_cast<size_t>(k), verbPool_.sized() ? 0 : verbPresize());
    }
    ::PathData* allocPathData() {
        return pathDataPool_.take(1, pathDataPool_.sized() ? 0 : pathDataPresize());
    }
    // Hands every pooled value back (the context's reset).
    void rewindPools();
    // Room the stroke pools hold, in values.
    size_t floatPoolCapacity() const { return floatPool_.capacity(); }
    size_t verbPoolCapacity() const { return verbPool_.capacity(); }
    size_t pathDataPoolCapacity() const { return pathDataPool_.capacity(); }

    // The counters the pools are sized from and the stroke nodes count into.
    GlobalTables& tables;
    // Embedded nodes.
    Points pointsNode;
    Pressure pressureNode;
    Verbs verbsNode;
    Track trackNode;
    Outline outlineNode;

private:
    // What the pools are sized for at their first request after a rewind.
    size_t floatPresize() const;
    size_t verbPresize() const;
    size_t pathDataPresize() const;

    Context* context_;
    ChainedPool<::PathData> pathDataPool_;
    ChainedPool<float> floatPool_;
    ChainedPool<uint8_t> verbPool_;
};

}  // namespace orvel

#endif
