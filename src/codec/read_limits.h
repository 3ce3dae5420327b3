// The bounds every read of a document keeps, in one place: the context
// enforces them, and the command-line tool reads the same values.
#ifndef ORVEL_CODEC_READ_LIMITS_H
#define ORVEL_CODEC_READ_LIMITS_H

#include <cstdint>

namespace orvel {

// Nesting deeper than any real document; bounds the open nodes one document
// can tie up while it is read.
constexpr uint32_t kMaxNesting = 100000;
// Proxies inside records reached through proxies; a deeper chain is a loop
// or an attack (recursion bounds of this order are common in binary formats).
constexpr uint32_t kMaxProxyChain = 100;
// Bytes read through proxies, as a multiple of the bytes given (document and
// image pool), so that proxies that point at the same records again and
// again cannot make a read take more than linear time.
constexpr int64_t kProxyReadFactor = 8;

}  // namespace orvel

#endif  // ORVEL_CODEC_READ_LIMITS_H
