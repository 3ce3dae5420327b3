// Isolated on-line Chinese characters in .pot files (docs/datasets.md): per
// sample, little-endian, u16 sample size, a 4-byte label field (a GB2312/GBK
// code stored trail byte first), u16 stroke count, then int16 (x, y) pairs,
// (-1, 0) ending a stroke and (-1, -1) the sample.
#ifndef ORVEL_CONVERT_POT_POT_H
#define ORVEL_CONVERT_POT_POT_H

#include <cstdint>
#include <memory>
#include <string>

#include "dataset/dataset.h"

namespace ot::pot {

std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, dataset::Diagnostics& diag);

// The character of a GBK (and so GB2312) code, lead byte high, as UTF-8;
// false when the code names none.
bool gbkToUtf8(uint16_t code, std::string& out);

}  // namespace ot::pot

#endif
