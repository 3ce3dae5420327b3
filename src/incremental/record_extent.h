// How many bytes a top-level record needs before its node may read it: the
// bytes its framing covers, never more than what is left of the body.
#ifndef ORVEL_INCREMENTAL_RECORD_EXTENT_H
#define ORVEL_INCREMENTAL_RECORD_EXTENT_H

#include <cstddef>
#include <cstdint>

namespace orvel {

// The bytes, from its tag byte at p, that the top-level record needs so that
// its node reads it exactly as it would in the whole document. `have` bytes
// are at p; `left` is what remains of the body from p (have <= left). The
// answer is at most `left`. When the framing is not complete yet it is have
// + 1 (at least one more byte); a framing that claims more than is left, and
// a record kind whose reading is not bounded by a framing of its own, need
// all of `left`: their node then sees what the whole document shows it.
size_t topRecordNeed(const uint8_t* p, size_t have, size_t left);

}  // namespace orvel

#endif
