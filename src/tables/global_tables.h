// The global records of a context: the offset, draw-attribute and transform
// tables with the two index nodes into them, and the four stroke counters.
// The context holds one set; the nodes of the folders above that read or
// extend these records are handed it by reference.
#ifndef ORVEL_TABLES_GLOBAL_TABLES_H
#define ORVEL_TABLES_GLOBAL_TABLES_H

#include "codec/tags.h"
#include "tables/counters.h"
#include "tables/draw_attrib.h"
#include "tables/offset_table.h"
#include "tables/transform.h"

namespace orvel {

class Context;

struct GlobalTables {
    explicit GlobalTables(Context* context)
        : offsetTable{kTagOffsetTable, context},
          drawAttribTable{kTagDrawAttribTable, context},
          transformTable{kTagTransformTable, context},
          pathDataCount{kTagPathDataCount, context},
          pointCount{kTagPointCount, context},
          pressureCount{kTagPressureCount, context},
          verbsCount{kTagVerbsCount, context},
          transformIndex{kTagTransformIndex, context, transformTable},
          drawAttribIndex{kTagDrawAttribIndex, context, drawAttribTable} {}
    GlobalTables(const GlobalTables&) = delete;
    GlobalTables& operator=(const GlobalTables&) = delete;

    OffsetTable offsetTable;
    DrawAttribTable drawAttribTable;
    TransformTable transformTable;
    PathDataCount pathDataCount;
    PointCount pointCount;
    PressureCount pressureCount;
    VerbsCount verbsCount;
    TransformIndex transformIndex;
    DrawAttribIndex drawAttribIndex;
};

}  // namespace orvel

#endif
