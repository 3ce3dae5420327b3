// A reader of one data-set input: its drawings one at a time. What it skips
// it tells its Diagnostics; it stops when they say so (--strict).
#ifndef ORVEL_CONVERT_DATASET_DRAWING_READER_H
#define ORVEL_CONVERT_DATASET_DRAWING_READER_H

#include <cstdint>

#include "dataset/drawing.h"

namespace ot::dataset {

class DrawingReader {
public:
    virtual ~DrawingReader() = default;
    // The next drawing (d is cleared first); false at the end of the input,
    // or when the diagnostics stopped the reading.
    virtual bool next(Drawing& d) = 0;
    // The bytes of the input gone through (for the progress line).
    virtual uint64_t offset() const = 0;
};

// The decimals of a number as written ("12.50" 2, "3" 0, "1e-3" 3, "1.5e2" 0).
int writtenDecimals(const char* p, size_t n);

}  // namespace ot::dataset

#endif
