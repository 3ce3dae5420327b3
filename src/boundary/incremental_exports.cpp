// The C interface of OrvelIncremental.h: a handle around the stroke batch
// reader, the argument checks, no exception across the boundary, and none
// of the library's lines printed.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "OrvelIncremental.h"
#include "codec/output.h"
#include "incremental/stroke_batches.h"

// Failures come from two sources: the checks in these functions, kept in failure, and the reader
// itself, which keeps its own message.
struct OrvelIncrementalReader {
    orvel::StrokeBatchReader reader;
    // Points at string literals only, so it needs no freeing and can be set when memory has run
    // out.
    const char* failure = nullptr;  // a message of the boundary's own, or null
};

namespace {

// The largest int32_t, 2^31 - 1, because setPools takes its lengths in that type.
constexpr int64_t kMaxLength = 0x7FFFFFFF;
const char* const kNoMemory = "out of memory";

// Null with length 0 counts as an empty buffer and passes; null with any other length does not.
bool badBuffer(const void* data, int64_t length, int64_t most) {
    return length < 0 || length > most || (data == nullptr && length != 0);
}

void emptyBatch(OrvelStrokeBatch* batch) {
    // Static, because the batch still points at it after the return.
    static const int64_t kNoOffsets[1] = {0};
    *batch = OrvelStrokeBatch{};
    // With no strokes an offset array still has its one entry, 0, so a caller may read the first
    // offset without a null check.
    batch->pointOffsets = batch->pressureOffsets = batch->verbOffsets = kNoOffsets;
}

// Runs f with the library's lines kept from the terminal; memory running
// out is ORVEL_PAGE_NO_MEMORY.
template <typename F>
int guarded(OrvelIncrementalReader* reader, F f) {
    std::string lines;
    // Declared after lines, so it is destroyed first and the capture ends while its string still
    // exists.
    orvel::LineCapture capture(lines);
    try {
        return f();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Reached only from the two empty handlers above, since a normal run has already returned.
    reader->failure = kNoMemory;
    return ORVEL_PAGE_NO_MEMORY;
}

}  // namespace

extern "C" {

OrvelIncrementalReader* orvel_incremental_reader_new(void) {
    std::string lines;
    orvel::LineCapture capture(lines);
    try {
        return new OrvelIncrementalReader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void orvel_incremental_reader_free(OrvelIncrementalReader* reader) {
    std::string lines;
    orvel::LineCapture capture(lines);
    delete reader;
}

int orvel_incremental_set_pools(OrvelIncrementalReader* reader, const uint8_t* images, int64_t imageSize,
                                const uint16_t* texts, int64_t textUnits) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->failure = nullptr;
    if (badBuffer(images, imageSize, kMaxLength) || badBuffer(texts, textUnits, kMaxLength)) {
        reader->failure =
            "a pool is null with a length, or its length is negative or beyond 2 GiB - 1 (units)";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    return guarded(reader, [&] {
        // The casts lose nothing, as badBuffer has held both lengths to kMaxLength.
        reader->reader.setPools(images, static_cast<int32_t>(imageSize), texts,
                                static_cast<int32_t>(textUnits));
        return ORVEL_PAGE_OK;
    });
}

int orvel_incremental_feed(OrvelIncrementalReader* reader, const uint8_t* bytes, int64_t length) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->failure = nullptr;
    // With INT64_MAX as the limit only a negative length or a null buffer with a length is
    // refused.
    if (badBuffer(bytes, length, INT64_MAX)) {
        reader->failure = "the bytes are null with a length, or the length is negative";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    return guarded(reader, [&] {
        reader->reader.feed(bytes, static_cast<size_t>(length));
        return ORVEL_PAGE_OK;
    });
}

int orvel_incremental_finish(OrvelIncrementalReader* reader) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->reader.finish();
    return ORVEL_PAGE_OK;
}

int orvel_incremental_read(OrvelIncrementalReader* reader, OrvelStrokeBatch* batch) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->failure = nullptr;
    if (batch == nullptr) {
        reader->failure = "batch is null";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    // Emptied before reading, so a result that describes no strokes leaves a valid empty batch and
    // not the previous one.
    emptyBatch(batch);
    int result = guarded(reader, [&] { return reader->reader.read(); });
    // Needing input is no failure: strokes completed so far are handed over then as well. Any
    // other result leaves the batch empty.
    if (result == ORVEL_INCREMENTAL_NEED_INPUT || result == ORVEL_INCREMENTAL_DOCUMENT_END)
        reader->reader.describe(*batch);
    return result;
}

int64_t orvel_incremental_needed(const OrvelIncrementalReader* reader) {
    return reader != nullptr ? reader->reader.needed() : 0;
}

int orvel_incremental_next_document(OrvelIncrementalReader* reader) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->failure = nullptr;
    int result = guarded(reader, [&] { return reader->reader.nextDocument(); });
    // The reader's refusal is given its text here, as this function has no argument but the handle
    // that could be wrong.
    if (result == ORVEL_PAGE_BAD_ARGUMENT) reader->failure = "the document has not ended";
    return result;
}

const char* orvel_incremental_message(const OrvelIncrementalReader* reader) {
    if (reader == nullptr) return "";
    // The boundary's own failure goes first; most calls reset it to null, and the reader's message
    // shows again.
    return reader->failure != nullptr ? reader->failure : reader->reader.message().c_str();
}

int64_t orvel_incremental_offset(const OrvelIncrementalReader* reader) {
    // -1 marks a missing handle, since 0 would be a real position.
    return reader != nullptr ? reader->reader.offset() : -1;
}

int orvel_incremental_offset_in_images(const OrvelIncrementalReader* reader) {
    return reader != nullptr && reader->reader.offsetInImages() ? 1 : 0;
}

}  // extern "C"
