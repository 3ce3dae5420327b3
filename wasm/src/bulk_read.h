// The module's read: a document into flat arrays through the library's bulk
// page reader (OrvelPage.h), on one reader kept for the module's life. The
// input buffers and the arrays derived from the page (32-bit offsets, each
// stroke's transform as six floats) are kept grown too: a warm read
// allocates nothing.
#ifndef ORVEL_WASM_BULK_READ_H
#define ORVEL_WASM_BULK_READ_H

#include <OrvelPage.h>

#include <cstdint>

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
    OrvelPageReader* reader_ = nullptr;
    ScratchBuffer<uint8_t> document_, images_;
    ScratchBuffer<uint16_t> texts_;
    ScratchBuffer<uint32_t> pointOffsets_, pressureOffsets_, verbOffsets_;
    ScratchBuffer<float> strokeTransform_;
    BulkPage page_{};
    const char* failure_ = nullptr;  // when the reader could not be made
};

}  // namespace orvel_wasm

#endif
