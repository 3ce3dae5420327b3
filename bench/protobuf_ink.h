// The ink page through protobuf, the peer a user would pick instead: the
// writer converts the float data to fixed point as Orvel's writer does, the
// reader converts it back to floats as Orvel's reader does.
#ifndef ORVEL_BENCH_PROTOBUF_INK_H
#define ORVEL_BENCH_PROTOBUF_INK_H

#include "ink.pb.h"
#include "ink_page.h"
#include "value_sink.h"

#include <cstddef>
#include <vector>

namespace orvel_bench {

// Scratch floats of a reader, kept across documents.
struct ProtobufScratch {
    std::vector<float> points;
    std::vector<float> pressure;
};

// Fills the (reused) message from the page and serializes it into out
// (reused, resized to the message's length).
void writeProtobufPage(const InkPage& page, pb::Page& message, std::vector<unsigned char>& out);

// Parses into the (reused) message and hands every value to the sink.
bool readProtobufPage(const std::vector<unsigned char>& data, pb::Page& message, ProtobufScratch& scratch,
                      ValueSink& sink);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_PROTOBUF_INK_H
