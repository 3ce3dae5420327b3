/*
 * Calls write three times on one serializer, with a reset between, and takes the heap peak of the
 * first and third calls, both measured from the bytes live before the serializer existed.
 */
#include "write_memory.h"

#include "alloc_counter.h"
#include "orvel_handles.h"

namespace orvel_bench {

WriteMemory measureWriteMemory(const std::function<void(Serializer&)>& write) {
    WriteMemory result;
    const std::size_t before = liveBytes();
    resetPeakBytes();
    SerializerHandle serializer = newSerializer();
    write(*serializer);
    result.firstPeak = peakBytes() - before;
    serializer->reset();
    write(*serializer);
    serializer->reset();
    resetPeakBytes();
    write(*serializer);
    result.steadyPeak = peakBytes() - before;
    result.documentBytes = static_cast<std::size_t>(serializer->getDataSize());
    return result;
}

}  // namespace orvel_bench
