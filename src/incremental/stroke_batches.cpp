/*
 * Drains the incremental reader's events into flat arrays, one batch per read(), and hands out
 * pointers to them through describe(). START_TAG and END_TAG keep a stack of open containers,
 * whose top gives each stroke its container index. Stroke arrays are emptied at each read(), while
 * the container table grows until the next document, so indexes stay valid across batches.
 */
#include "incremental/stroke_batches.h"

#include <cstring>
#include <string_view>

#include "codec/output.h"
#include "codec/tags.h"
#include "page/failure_message.h"

namespace orvel {

namespace {

// The diagnosis kept of one document at most.
constexpr size_t kMaxLines = 64 * 1024;

}  // namespace

void StrokeBatchReader::setPools(const uint8_t* images, int32_t imageSize, const uint16_t* texts,
                                 int32_t textUnits) {
    reader_.setImageData(images, imageSize, true);
    reader_.setTextData(texts, textUnits, true);
}

void StrokeBatchReader::startDocument() {
    rootSeen_ = false;
    strokesBefore_ = 0;
    containerTag_.clear();
    containerParent_.clear();
    // Entry 0 is the root, present before any event, so a stroke can name its container at once.
    containerTag_.push(kTagRoot);
    containerParent_.push(-1);
    open_.clear();
    open_.push(0);
    lines_.clear();
    message_.clear();
    startBatch();
}

void StrokeBatchReader::startBatch() {
    // Must precede tags_.clear(): the size of the batch being dropped moves the index of the next
    // batch's first stroke.
    strokesBefore_ += static_cast<int64_t>(tags_.size());
    points_.clear();
    pressure_.clear();
    verbs_.clear();
    tags_.clear();
    strokeContainer_.clear();
    pointOffsets_.clear();
    pressureOffsets_.clear();
    verbOffsets_.clear();
    // Offsets hold one entry more than there are strokes: strokes of 3 and 2 points give 0, 3, 5,
    // and stroke i spans entries i to i + 1.
    pointOffsets_.push(0);
    pressureOffsets_.push(0);
    verbOffsets_.push(0);
}

void StrokeBatchReader::takeStroke() {
    int32_t tag = reader_.getTag();
    if (const ::PathData* r = reader_.pathData()) {
        // Rounds down to whole x, y pairs: 7 values give 6.
        size_t n = static_cast<size_t>(r->nPointValues / 2) * 2;
        if (n != 0) std::memcpy(points_.extend(n), r->pPoints, n * sizeof(float));
        size_t m = static_cast<size_t>(r->nPressure);
        if (m != 0) std::memcpy(pressure_.extend(m), r->pPressure, m * sizeof(float));
        size_t v = static_cast<size_t>(r->nVerbs);
        if (v != 0) std::memcpy(verbs_.extend(v), r->pVerbs, v);
    } else if ((tag == kTagPoints || tag == kTagLocalPoints) && reader_.getValueType() == VALUE_BYTES) {
        // A point is two floats, 8 bytes: 20 bytes give 2 points, and the last 4 bytes are
        // dropped.
        size_t n = static_cast<size_t>(reader_.getBytesLength() / 8) * 2;
        if (n != 0) std::memcpy(points_.extend(n), reader_.getBytes(), n * sizeof(float));
    } else {
        // Leaves before any per-stroke array grows, which keeps them all in step.
        return;
    }
    tags_.push(static_cast<uint8_t>(tag));
    strokeContainer_.push(open_.back());
    pointOffsets_.push(static_cast<int64_t>(points_.size() / 2));
    pressureOffsets_.push(static_cast<int64_t>(pressure_.size()));
    verbOffsets_.push(static_cast<int64_t>(verbs_.size()));
}

int StrokeBatchReader::read() {
    startBatch();
    // A stream that ends where a document would begin has ended well.
    if (continued_ && reader_.atEndOfStream() && reader_.consumed() == 0)
        return ORVEL_INCREMENTAL_END_OF_STREAM;
    LineCapture capture(lines_);
    for (;;) {
        if (lines_.size() > kMaxLines) lines_.resize(kMaxLines);
        switch (reader_.next()) {
            case IncrementalReader::NEED_INPUT:
                return ORVEL_INCREMENTAL_NEED_INPUT;
            case END_DOCUMENT:
                return ORVEL_INCREMENTAL_DOCUMENT_END;
            case ERROR:
                // An error discards the strokes gathered by this call, so the batch comes out
                // empty.
                startBatch();
                takeMessage();
                return ORVEL_PAGE_DAMAGED;
            case START_TAG:
                // The first START_TAG is the root's, already entry 0; adding it again would shift
                // every index.
                if (!rootSeen_) {
                    rootSeen_ = true;
                } else {
                    containerTag_.push(reader_.getTag());
                    containerParent_.push(open_.back());
                    open_.push(static_cast<int32_t>(containerTag_.size() - 1));
                }
                break;
            case END_TAG:
                // The root entry stays, so open_.back() is valid even after the last END_TAG.
                if (open_.size() > 1) open_.pop();
                break;
            case VALUE:
                takeStroke();
                break;
            default:
                break;
        }
    }
}

int StrokeBatchReader::nextDocument() {
    if (reader_.eventType() != END_DOCUMENT) return ORVEL_PAGE_BAD_ARGUMENT;
    // Empties tags_ before startDocument() zeroes strokesBefore_; otherwise its own startBatch()
    // would add the old strokes to the new document's count.
    startBatch();
    {
        LineCapture capture(lines_);
        reader_.nextDocument();
    }
    startDocument();
    continued_ = true;
    return reader_.atEndOfStream() ? ORVEL_INCREMENTAL_END_OF_STREAM : ORVEL_PAGE_OK;
}

void StrokeBatchReader::describe(OrvelStrokeBatch& b) const {
    b = OrvelStrokeBatch{};
    b.strokeCount = static_cast<int64_t>(tags_.size());
    b.firstStroke = strokesBefore_;
    b.points = points_.data();
    b.pointCount = static_cast<int64_t>(points_.size() / 2);
    b.pressure = pressure_.data();
    b.pressureCount = static_cast<int64_t>(pressure_.size());
    b.verbs = verbs_.data();
    b.verbCount = static_cast<int64_t>(verbs_.size());
    b.pointOffsets = pointOffsets_.data();
    b.pressureOffsets = pressureOffsets_.data();
    b.verbOffsets = verbOffsets_.data();
    b.tags = tags_.data();
    b.strokeContainer = strokeContainer_.data();
    // Counts closed containers too, not just those met in this batch.
    b.containerCount = static_cast<int64_t>(containerTag_.size());
    b.containerTag = containerTag_.data();
    b.containerParent = containerParent_.data();
}

void StrokeBatchReader::takeMessage() { message_ = failureMessage(lines_); }

}  // namespace orvel
