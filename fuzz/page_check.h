// The bulk page reader and writer on a fuzz input: the direct walk must give
// what the event walk gives, bit for bit (and both what the pull parser
// reports, which the event walk is made of), and a page that reads must
// write and read again.
#ifndef ORVEL_FUZZ_PAGE_CHECK_H
#define ORVEL_FUZZ_PAGE_CHECK_H

#include <cstdint>

namespace orvel_fuzz {

void checkPage(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
               const uint16_t* texts, int32_t textUnits);

}  // namespace orvel_fuzz

#endif
