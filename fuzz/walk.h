// Walks a parser to the end of its document and records, for every event,
// what the getters report; every byte a value points at is read, so that a
// value reaching outside its buffer is caught by the address sanitizer.
#ifndef ORVEL_FUZZ_WALK_H
#define ORVEL_FUZZ_WALK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Orvel.h"

namespace orvel_fuzz {

// What one event reports, with the contents of pointed-at values hashed, so
// that two walks of the same input can be compared.
struct WalkEvent {
    int event = 0;
    int tag = 0;
    int valueType = 0;
    int64_t value = 0;     // the integer, the float's bits, or a byte run's length
    uint64_t content = 0;  // hash of a byte run, or of a stroke record and its arrays
    // With WalkOptions::keepContent: the byte run itself, or for a stroke its
    // three counts (4 bytes each) followed by its point, pressure and verb bytes.
    std::vector<uint8_t> bytes;

    bool operator==(const WalkEvent& o) const {
        return event == o.event && tag == o.tag && valueType == o.valueType && value == o.value &&
               content == o.content;
    }
};

struct WalkOptions {
    bool pastErrors = false;   // go on after ERROR events
    size_t maxEvents = 0;      // more events than this is a runaway walk and aborts
    size_t stopAfter = 0;      // stop early after this many events (0: walk to the end)
    bool keepContent = false;  // keep a copy of every value's bytes
};

uint64_t hashBytes(const void* data, size_t length, uint64_t seed = 1469598103934665603ull);

// Walks `parser` from its current event on. Values handed out during the walk
// must keep their contents until its end; that is checked before returning.
std::vector<WalkEvent> walkDocument(PullParser* parser, const WalkOptions& options);

std::string describe(const std::vector<WalkEvent>& events, size_t from = 0, size_t count = 40);

// Aborts with a message (a fuzzer finding).
[[noreturn]] void fail(const std::string& message);

}  // namespace orvel_fuzz

#endif
