// The heap a serializer holds while it writes a document, as a multiple of
// the document's size: for the first document of a fresh serializer (growth
// of every buffer included) and for a later one after reset(), when every
// buffer has its size already (the steady state of a writer of many
// documents).
#ifndef ORVEL_BENCH_WRITE_MEMORY_H
#define ORVEL_BENCH_WRITE_MEMORY_H

#include <Orvel.h>

#include <cstddef>
#include <functional>

namespace orvel_bench {

struct WriteMemory {
    std::size_t documentBytes = 0;
    std::size_t firstPeak = 0;   // bytes, fresh serializer and context included
    std::size_t steadyPeak = 0;  // bytes, the same, while writing the third document
    double first() const { return static_cast<double>(firstPeak) / static_cast<double>(documentBytes); }
    double steady() const { return static_cast<double>(steadyPeak) / static_cast<double>(documentBytes); }
};

WriteMemory measureWriteMemory(const std::function<void(Serializer&)>& write);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_WRITE_MEMORY_H
