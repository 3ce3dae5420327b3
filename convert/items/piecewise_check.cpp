/*
 * Replays a document's items through a library serializer piece by piece and compares the bytes
 * with the input. The walk calls atTopRecord before the items of a top-level record;
 * beginContainer uses that offset to decide on a cut, and the items go on to the SerializerSink.
 * endPiece closes a piece and has splitPiece compare it; finish does this for the last piece, then
 * checks the global section. Once a piece differs, same_ stays false and no further item is
 * replayed.
 */
#include "items/piecewise_check.h"

#include <Orvel.h>

#include <cstring>

#include "base/base.h"
#include "codec/tags.h"

namespace ot {

namespace {

// Low seven bits come first, in at most five bytes: AC 02 gives 0x2C + (2 << 7) = 300. Fails at
// end, or when the fifth byte still asks for another.
bool varint(const uint8_t* d, size_t& pos, size_t end, uint32_t& v) {
    v = 0;
    for (int k = 0; k < 5; ++k) {
        if (pos >= end) return false;
        uint8_t b = d[pos++];
        v |= uint32_t(b & 0x7F) << (7 * k);
        if (!(b & 0x80)) return true;
    }
    return false;
}

size_t varintLength(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Steps over one top-level record of a global section (a table or a record of
// a global class); false for any other record or one that runs past end.
bool skipGlobalRecord(const uint8_t* d, size_t& pos, size_t end) {
    int t = d[pos++];
    const orvel::TagInfo& info = orvel::tagInfo(t);
    using orvel::RecordKind;
    uint32_t v = 0;
    if (info.kind == RecordKind::kDrawAttribTable || info.kind == RecordKind::kTransformTable ||
        info.kind == RecordKind::kOffsetTable) {
        // Comparing v with the bytes left, instead of pos + v with end, keeps the sum from
        // wrapping around.
        if (!varint(d, pos, end, v) || v > end - pos) return false;
        pos += v;
        return true;
    }
    bool global = info.globalAt(true);
    if (info.kind == RecordKind::kCounter || (info.kind == RecordKind::kInteger && global))
        return varint(d, pos, end, v);
    size_t fixed = !global ? 0 : info.kind == RecordKind::kRect ? 8 : info.kind == RecordKind::kFloat ? 4 : 0;
    if (fixed == 0 || fixed > end - pos) return false;
    pos += fixed;
    return true;
}

// An empty vector may give a null pointer, which memcmp must not get even for length 0.
bool same(const uint8_t* a, const uint8_t* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

bool cuttable(const Item& c) {
    return c.kind == IK::Container && c.tag != orvel::kTagShape && c.tag != orvel::kTagCandidate && !c.local;
}

}  // namespace

PiecewiseCheck::PiecewiseCheck(const DocumentBytes& input, size_t localStart, size_t pieceBytes,
                               LibraryLines* lines)
    : input_(input),
      lines_(lines),
      localStart_(localStart),
      pieceBytes_(pieceBytes),
      usable_(input.images.size == 0 && input.textUnits == 0 && localStart <= input.document.size),
      pieceStart_(localStart) {
    // sink_ stays null here, so the caller may send items only when usable() is true.
    if (!usable_) return;
    serializer_ = Orvel::Factory::newSerializer(0);
    sink_ = std::make_unique<SerializerSink>(serializer_);
    serializer_->startDocument();
}

PiecewiseCheck::~PiecewiseCheck() {
    // The sink holds a plain pointer to the serializer and so goes first.
    sink_.reset();
    if (serializer_) Orvel::Factory::delSerializer(serializer_);
}

void PiecewiseCheck::atTopRecord(const Record& r) {
    topOffset_ = r.offset;
    topTag_ = r.tag;
    topKind_ = r.kind;
}

void PiecewiseCheck::beginContainer(const Item& c) {
    if (depth_ == 0) {
        bool here = cuttable(c) && topKind_ == RecordKind::Container && topTag_ == c.tag;
        // The unsigned difference is taken only once topOffset_ >= pieceStart_ holds. With
        // pieceStart_ 100 and pieceBytes_ 50, a container at 140 joins the piece and one at 160
        // ends it. The last test prevents an empty piece when pieceBytes_ is 0.
        if (afterContainer_ && here && same_ && topOffset_ >= pieceStart_ &&
            topOffset_ - pieceStart_ >= pieceBytes_ && topOffset_ > pieceStart_) {
            endPiece(topOffset_);
            // The library's line at the start of a document is not one the user asked for.
            dropLines(lines_);
            serializer_->startDocument();
            if (lines_) lines_->discard();
        }
        afterContainer_ = here;
    }
    ++depth_;
    if (same_) sink_->beginContainer(c);
}

void PiecewiseCheck::endContainer() {
    --depth_;
    if (same_) sink_->endContainer();
}

void PiecewiseCheck::item(const Item& it) {
    if (depth_ == 0) afterContainer_ = false;
    if (same_) sink_->item(it);
}

void PiecewiseCheck::endPiece(size_t inputEnd) {
    serializer_->endDocument();
    ++pieces_;
    same_ = serializer_->getImageDataSize() == 0 && serializer_->getTextDataSize() == 0 &&
            serializer_->getDataSize() >= 0 &&
            splitPiece(serializer_->getData(), size_t(serializer_->getDataSize()), inputEnd - pieceStart_);
    pieceStart_ = inputEnd;
    first_ = false;
}

// A piece is a header, the global records (the first piece only), the tables
// and the local records, which must be the input's from pieceStart_ on.
bool PiecewiseCheck::splitPiece(const uint8_t* d, size_t n, size_t localLength) {
    size_t pos = 0;
    uint32_t body = 0;
    if (n == 0 || d[pos++] != 0 || !varint(d, pos, n, body) || body != n - pos) return false;
    size_t headerEnd = pos;
    if (n - pos < localLength || input_.document.size - pieceStart_ < localLength) return false;
    // The input tells how long the local records are, so they are counted back from the end: n 120
    // and localLength 100 put globalEnd at 20.
    size_t globalEnd = n - localLength;
    if (!same(d + globalEnd, input_.document.data + pieceStart_, localLength)) return false;
    size_t tablesAt = pos;
    while (pos < globalEnd) {
        bool table = isTableTag(d[pos]);
        // tablesAt equals pos until the first table is passed; after that a global record is
        // refused, and in later pieces any is.
        if (!table && (!first_ || tablesAt != pos)) return false;  // global records come first
        if (!skipGlobalRecord(d, pos, globalEnd)) return false;
        if (!table) tablesAt = pos;
    }
    if (first_) globals_.assign(d + headerEnd, d + tablesAt);
    // Overwritten by each piece, so finish sees the tables of the last one.
    tables_.assign(d + tablesAt, d + globalEnd);
    return true;
}

bool PiecewiseCheck::finish() {
    if (!usable_ || !same_) return false;  // a piece differed: the rest was not replayed
    endPiece(input_.document.size);
    if (!same_) return false;
    // The input: a header of the shortest form, the global records, the tables.
    const uint8_t* in = input_.document.data;
    size_t size = input_.document.size, pos = 0;
    uint32_t body = 0;
    // A length in more bytes than it needs fails here: a body of 300 must take exactly two.
    if (size == 0 || in[pos++] != 0 || !varint(in, pos, size, body) || body != size - pos ||
        pos != 1 + varintLength(body))
        return false;
    return localStart_ >= pos && localStart_ - pos == globals_.size() + tables_.size() &&
           same(in + pos, globals_.data(), globals_.size()) &&
           same(in + pos + globals_.size(), tables_.data(), tables_.size());
}

}  // namespace ot
