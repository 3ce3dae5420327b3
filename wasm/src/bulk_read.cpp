/*
 * Reads the document JavaScript left in the input buffers and reshapes the library's page for it:
 * 64-bit offsets become 32-bit ones and each stroke gets six floats. read() makes the reader on
 * first use, fills page_ and then has readChannels() add the channels, which come from the same
 * reader. message(), offset() and offsetInImages() report on that last read.
 */
#include "bulk_read.h"

namespace orvel_wasm {

namespace {

// Offsets of at most 2^31 values (the document is below 2 GiB) as 32 bits.
const uint32_t* narrow(const int64_t* in, int64_t n, ScratchBuffer<uint32_t>& out) {
    uint32_t* o = out.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) o[i] = static_cast<uint32_t>(in[i]);
    return o;
}

}  // namespace

BulkRead::~BulkRead() { orvel_page_reader_free(reader_); }

void BulkRead::readChannels(int64_t strokes) {
    OrvelPageChannels& c = page_.channels;
    c = OrvelPageChannels{};
    c.structSize = sizeof(OrvelPageChannels);
    if (strokes < 0 || orvel_page_reader_channels(reader_, &c) != ORVEL_PAGE_OK) {
        c = OrvelPageChannels{};
        c.structSize = sizeof(OrvelPageChannels);
    }
    size_t count = static_cast<size_t>(c.channelCount);
    // Only ever grows, so a channel's buffer survives a page with fewer channels, while the views
    // match the page's count. After a failed read the count is 0 and the loop does not run.
    if (channelOffsets_.size() < count) channelOffsets_.resize(count);
    channelOffsetViews_.resize(count);
    for (size_t k = 0; k < count; ++k)
        channelOffsetViews_[k] = narrow(c.channels[k].offsets, strokes + 1, channelOffsets_[k]);
    page_.channelOffsets = channelOffsetViews_.data();
}

int BulkRead::read(int64_t size, int64_t imageSize, int64_t textUnits) {
    failure_ = nullptr;
    if (!reader_) reader_ = orvel_page_reader_new();
    if (!reader_) {
        failure_ = "out of memory";
        page_ = BulkPage{};
        return ORVEL_PAGE_NO_MEMORY;
    }
    OrvelPage& p = page_.page;
    int status = orvel_page_read(reader_, document_.data(), size, images_.data(), imageSize, texts_.data(),
                                 textUnits, &p);
    // With n at 0, after a failed read or for a page without strokes, each offset array still gets
    // one entry, the 0 from kNoStroke, and the page's own offset pointers are not followed.
    int64_t n = status == ORVEL_PAGE_OK ? p.strokeCount : 0;
    static const int64_t kNoStroke[1] = {0};
    page_.pointOffsets = narrow(n > 0 ? p.pointOffsets : kNoStroke, n + 1, pointOffsets_);
    page_.pressureOffsets = narrow(n > 0 ? p.pressureOffsets : kNoStroke, n + 1, pressureOffsets_);
    page_.verbOffsets = narrow(n > 0 ? p.verbOffsets : kNoStroke, n + 1, verbOffsets_);
    float* m = strokeTransform_.reserve(static_cast<size_t>(6 * n));
    static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
    for (int64_t i = 0; i < n; ++i) {
        int32_t t = p.strokeTransform[i];
        // A negative index means the stroke has no transform and takes the identity. Index 2 reads
        // doubles 12 to 17 of the matrix table.
        const double* from = t >= 0 ? p.transformMatrix + 6 * static_cast<int64_t>(t) : kIdentity;
        for (int k = 0; k < 6; ++k) m[6 * i + k] = static_cast<float>(from[k]);
    }
    page_.strokeTransform = m;
    readChannels(status == ORVEL_PAGE_OK ? n : -1);
    return status;
}

const char* BulkRead::message() const {
    if (failure_) return failure_;
    return reader_ ? orvel_page_reader_message(reader_) : "";
}

int64_t BulkRead::offset() const { return reader_ && !failure_ ? orvel_page_reader_offset(reader_) : -1; }

bool BulkRead::offsetInImages() const {
    return reader_ && !failure_ && orvel_page_reader_offset_in_images(reader_) != 0;
}

}  // namespace orvel_wasm
