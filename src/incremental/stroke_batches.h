// The incremental reader's strokes as flat arrays, a batch per read: what
// OrvelIncremental.h hands out.
#ifndef ORVEL_INCREMENTAL_STROKE_BATCHES_H
#define ORVEL_INCREMENTAL_STROKE_BATCHES_H

#include <cstdint>
#include <string>

#include "OrvelIncremental.h"
#include "incremental/incremental_reader.h"
#include "page/flat_array.h"

namespace orvel {

class StrokeBatchReader {
public:
    StrokeBatchReader() { startDocument(); }

    void setPools(const uint8_t* images, int32_t imageSize, const uint16_t* texts, int32_t textUnits);
    void feed(const uint8_t* bytes, size_t n) { reader_.feed(bytes, n); }
    void finish() { reader_.finish(); }
    // Reads on until more input is needed, the document ends or an error;
    // returns the ORVEL_INCREMENTAL_ or ORVEL_PAGE_ result. The batch then
    // holds the strokes that completed.
    int read();
    int nextDocument();
    int64_t needed() const { return reader_.needed(); }
    void describe(OrvelStrokeBatch& batch) const;

    const std::string& message() const { return message_; }
    int64_t offset() const { return reader_.errorOffset(); }
    bool offsetInImages() const { return reader_.errorInImages(); }

private:
    void startDocument();
    void startBatch();
    void takeStroke();
    void takeMessage();

    IncrementalReader reader_;
    bool rootSeen_ = false;
    bool continued_ = false;  // a document after the first of a stream
    int64_t strokesBefore_ = 0;
    FlatArray<float> points_;
    FlatArray<float> pressure_;
    FlatArray<uint8_t> verbs_;
    FlatArray<int64_t> pointOffsets_;
    FlatArray<int64_t> pressureOffsets_;
    FlatArray<int64_t> verbOffsets_;
    FlatArray<uint8_t> tags_;
    FlatArray<int32_t> strokeContainer_;
    FlatArray<int32_t> containerTag_;
    FlatArray<int32_t> containerParent_;
    FlatArray<int32_t> open_;  // the containers open now, innermost last
    std::string lines_;
    std::string message_;
};

}  // namespace orvel

#endif
