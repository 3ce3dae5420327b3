// The module's read: a document into flat arrays through the library's bulk
// page reader (OrvelPage.h), on one reader kept for the module's life. The
// input buffers and the arrays derived from the page (32-bit offsets, each
// stroke's transform as six floats) are kept grown too: a warm read
// allocates nothing.
#ifndef ORVEL_WASM_BULK_READ_H
#define ORVEL_WASM_BULK_READ_H

#include <OrvelPage.h>

#include <cstdint>
#include <vector>

#include "scratch_buffer.h"

namespace orvel_wasm {

// What JavaScript reads after BulkRead::read, valid until the next call of the
// module.
struct BulkPage {
    OrvelPage page;
    const uint32_t* pointOffsets;
    const uint32_t* pressureOffsets;
    const uint32_t* verbOffsets;
    const float* strokeTransform;  // a b c d e f per stroke
    // The page's channels (orvel_page_reader_channels), each channel's
    // offsets as 32 bits in channelOffsets.
    OrvelPageChannels channels;
    const uint32_t* const* channelOffsets;
};

class BulkRead {
public:
    BulkRead() = default;
    ~BulkRead();
    BulkRead(const BulkRead&) = delete;
    BulkRead& operator=(const BulkRead&) = delete;

    // Where JavaScript puts the document and its pools before read(): room for
    // the sizes given, in bytes and 16-bit units.
    uint8_t* document(size_t size) { return document_.reserve(size); }
    uint8_t* images(size_t size) { return images_.reserve(size); }
    uint16_t* texts(size_t units) { return texts_.reserve(units); }

    // Reads what was put there; an ORVEL_PAGE_ result.
    int read(int64_t size, int64_t imageSize, int64_t textUnits);

    const BulkPage& page() const { return page_; }
    const char* message() const;
    int64_t offset() const;
    bool offsetInImages() const;

private:
    // The page's channels after a read of `strokes` strokes (-1: failed).
    void readChannels(int64_t strokes);

    OrvelPageReader* reader_ = nullptr;
    ScratchBuffer<uint8_t> document_, images_;
    ScratchBuffer<uint16_t> texts_;
    ScratchBuffer<uint32_t> pointOffsets_, pressureOffsets_, verbOffsets_;
    ScratchBuffer<float> strokeTransform_;
    std::vector<ScratchBuffer<uint32_t>> channelOffsets_;  // one per channel, kept grown
    std::vector<const uint32_t*> channelOffsetViews_;
    BulkPage page_{};
    const char* failure_ = nullptr;  // when the reader could not be made
};

}  // namespace orvel_wasm

#endif
