// A full account of a document's read, for fixtures that pin the read path
// byte for byte: every event with what its getters give (a stroke's points,
// pressure and verbs spelled out), every line printed, and how the stroke
// pools stand at the end.
#ifndef ORVEL_TESTS_SUPPORT_READ_TRACE_H
#define ORVEL_TESTS_SUPPORT_READ_TRACE_H

#include <string>

#include "support/test_support.h"

namespace orvel_test {

// The document (its body wrapped in the version byte and the body length)
// read on a fresh parser from exact-size copies of it and of the image pool.
// One line per event: "event:tag" and the value; "| line" for each line the
// library printed; last, "pools" with the three pools' capacities and, for
// each stroke with pressure, whether its pressure lies right after its points.
std::string readTrace(const Bytes& body, const Bytes& imagePool = {});

}  // namespace orvel_test

#endif
