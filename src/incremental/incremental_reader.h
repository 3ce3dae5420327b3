// The incremental reader: a document read as its bytes arrive, in any split.
//
// The host feeds bytes as they come and calls next(), which gives the pull
// parser's events (the same events, values and errors as HandPullParser on
// the whole document) as soon as the top-level record they belong to is
// complete, or NEED_INPUT when it is not yet. finish() says the input has
// ended: a document cut short is then an error at the byte where it stopped.
//
// Memory. Top-level records are framed, so only the record being read and
// the bytes fed after it are held; a record is kept until its last event has
// been passed. The global tables are top-level records the context copies in
// as they arrive; the side pools are given whole beforehand (they are
// separate files). Values (byte runs, strokes) stay valid until the next
// call of next(): the stroke pools hold the values of one record at most
// (those of a record beyond 1 MiB only until the next event).
//
// A stream of documents: after END_DOCUMENT, nextDocument() starts the next
// document from the bytes fed beyond the end of this one.
#ifndef ORVEL_INCREMENTAL_INCREMENTAL_READER_H
#define ORVEL_INCREMENTAL_INCREMENTAL_READER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "context/hand_context.h"

namespace orvel {

class IncrementalReader {
public:
    // Beside the parser's events: the record under way is not complete yet.
    static constexpr int NEED_INPUT = 8;

    IncrementalReader();
    ~IncrementalReader();
    IncrementalReader(const IncrementalReader&) = delete;
    IncrementalReader& operator=(const IncrementalReader&) = delete;

    // The side pools, as the pull parser's setters take them; given before
    // the records that use them are read.
    void setImageData(const uint8_t* data, int32_t length, bool copy);
    void setTextData(const uint16_t* data, int32_t units, bool copy);

    // Starts over with a new document: every byte fed so far is dropped.
    void restart();
    // Appends the next n bytes of the input (copied).
    void feed(const uint8_t* data, size_t n);
    // No more input comes.
    void finish();
    bool finished() const { return finished_; }

    // The next event: START_DOCUMENT once the header is in, then what the
    // pull parser's next() gives; NEED_INPUT when more bytes are needed;
    // ERROR stays (every later call gives it again).
    int next();
    int eventType() const { return event_; }
    // After NEED_INPUT: at least this many more bytes are needed (1 when the
    // framing of the record under way has not arrived yet).
    int64_t needed() const { return needed_; }

    int getTag() const { return current_ != nullptr ? current_->eventTag : ROOT_TAG; }
    int getValueType() const { return current_ != nullptr ? current_->valueType : VALUE_NONE; }
    int getInt() const { return current_ != nullptr ? current_->value.i : 0; }
    long long getLong() const;
    float getFloat() const { return current_ != nullptr ? current_->value.f : 0.0f; }
    int getBytesLength() const { return current_ != nullptr ? current_->value.bytes.length : 0; }
    const unsigned char* getBytes() const {
        return current_ != nullptr ? current_->value.bytes.data : nullptr;
    }
    // The stroke of a VALUE of tag 84 or 83, or null.
    const ::PathData* pathData() const;

    // After ERROR: the byte where the read stopped, in the document or, when
    // errorInImages(), in the image pool; -1 when nothing was read.
    int64_t errorOffset() const { return errorOffset_; }
    bool errorInImages() const { return errorInImages_; }

    // Bytes of the document taken so far (its header and whole records).
    int64_t consumed() const { return base_ + stream_.pos; }
    // Bytes fed beyond the end of the document (the next document of a stream).
    int64_t trailingBytes() const;
    // After END_DOCUMENT: starts the next document of a stream from the bytes
    // fed beyond this one. False, with nothing changed, before END_DOCUMENT.
    bool nextDocument();
    // Whether the input has ended with no byte of a further document.
    bool atEndOfStream() const { return finished_ && bufferedBytes() == 0; }
    // Bytes held: unread input and the record being read.
    size_t bufferedBytes() const {
        return window_.size() - static_cast<size_t>(stream_.pos) + pending_.size();
    }
    // Storage held for input, in bytes.
    size_t heldCapacity() const { return window_.capacity() + pending_.capacity(); }

private:
    void beginDocument();
    int readHeader();
    int walkTopLevel();
    int fail(int64_t offset);
    int endOfInput();
    void noteErrorPoint();
    // Moves the bytes fed while a record was in flight behind the window,
    // dropping the records read before it first when that pays.
    void absorbPending();
    void dropConsumed();
    void abandonWalk();
    // The document offset just past the last byte fed.
    int64_t heldEnd() const { return base_ + static_cast<int64_t>(window_.size() + pending_.size()); }

    ContextRef context_;
    Node* current_ = nullptr;
    int32_t event_ = NEED_INPUT;
    // Bytes from document offset base_ on; stream_ reads them (pos is the
    // next top-level byte, size the end of the record being read).
    std::vector<uint8_t> window_;
    std::vector<uint8_t> pending_;
    ByteStream stream_;
    int64_t base_ = 0;
    int64_t documentEnd_ = -1;  // known once the header is in
    uint32_t bodyLength_ = 0;
    int64_t needed_ = 1;
    int64_t awaiting_ = 0;  // after NEED_INPUT: where the record under way ends
    bool rewindEachEvent_ = false;
    int64_t errorOffset_ = -1;
    bool errorInImages_ = false;
    bool headerRead_ = false;
    bool finished_ = false;
    bool inFlight_ = false;  // a record's nodes read the window
};

}  // namespace orvel

#endif
