// The bulk page reader: a document and its pools to flat arrays in one pass.
//
// Two walks give the same page. The direct walk reads the records that make
// up pages of ink (containers, shapes, strokes and bare points, attribute and
// transform records, the global tables and counters, scalar and byte
// values) straight from the bytes into the arrays, with no node, event or
// virtual call per record. Any other record, and anything not well formed,
// sends the document to the event walk: the pull parser's reading, event by
// event, which takes every record kind and says what is wrong with a damaged
// document in the library's own words.
#ifndef ORVEL_PAGE_PAGE_READER_H
#define ORVEL_PAGE_PAGE_READER_H

#include <cstdint>
#include <memory>
#include <string>

#include "OrvelChannels.h"
#include "OrvelPage.h"
#include "page/page_arrays.h"

namespace orvel {

class HandPullParser;

class PageReader {
public:
    PageReader();
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // Which walk a read takes: the direct one where it can (as hosts get),
    // or the event walk only (for tests that compare the two).
    enum class Walk { kDirect, kEventsOnly };

    // Reads a document (lengths checked by the caller: each fits in 31 bits)
    // and returns an ORVEL_PAGE_ result; the arrays then hold the page, or
    // nothing after an error.
    int read(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
             const uint16_t* texts, int32_t textUnits, Walk walk = Walk::kDirect);

    void describe(OrvelPage& page) const { arrays_.describe(page); }
    void describeChannels(OrvelPageChannels& out) const { arrays_.channels.describe(out); }
    const std::string& message() const { return message_; }
    int64_t offset() const { return offset_; }
    bool offsetInImages() const { return offsetInImages_; }
    // Whether the last read was taken by the direct walk to its end.
    bool tookDirectWalk() const { return direct_; }

private:
    bool walkDirect(const uint8_t* document, int32_t size);
    int walkEvents(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
                   const uint16_t* texts, int32_t textUnits);
    // The captured lines without the progress lines, joined by "; ".
    void takeMessage();

    struct Frame {
        const uint8_t* p;
        const uint8_t* end;
        int32_t container;
    };

    PageArrays arrays_;
    FlatArray<Frame> frames_;
    FlatArray<int32_t> open_;  // the event walk's open containers
    Orvel::ChannelGroup group_;
    std::unique_ptr<HandPullParser> parser_;
    std::string lines_;
    std::string message_;
    int64_t offset_ = -1;
    bool offsetInImages_ = false;
    bool direct_ = false;
};

}  // namespace orvel

#endif
