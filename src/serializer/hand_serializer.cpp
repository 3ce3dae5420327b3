#include "serializer/hand_serializer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/output.h"
#include "nodes/trunk.h"

namespace orvel {

HandSerializer::HandSerializer(long handle) : context_(handle) {}

HandSerializer::~HandSerializer() {
    abandonOpenTags();
    if (context_->stagingOwner == &stash_) {
        // Staged records of a document that is given up.
        context_->imageStaging.clear();
        context_->textStaging.clear();
        context_->stagingOwner = nullptr;
    }
    // The last document goes on being handed out (or read) through the
    // context: its storage passes to the document buffer.
    SharedBuffer<uint8_t>& d = context_->document;
    if (assembled_ != nullptr) {
        const ByteArray& last = assembled_->bytes;
        if (inUse(last)) {
            d.adopt(std::move(assembled_));
        } else {
            d.forget(last.data(), last.capacity());
        }
    }
    // Only a walk given a document's pointer after that document was
    // replaced reads the working storage; it is kept for the walk too, unless
    // there is no memory left for the record that keeps it.
    if (d.readInside(local_.buffer.data(), local_.buffer.capacity())) {
        std::unique_ptr<LentStorage> kept(new (std::nothrow) LentStorage);
        if (kept != nullptr) {
            kept->bytes.swap(local_.buffer);
            d.adopt(std::move(kept));
        }
    }
}

// Every serializer of a context stages its own image and text records: the
// context's staging buffers hold those of the serializer whose call runs.
void HandSerializer::takeStaging() {
    HandContext& c = *context_;
    if (c.stagingOwner != nullptr) {
        c.stagingOwner->image.swap(c.imageStaging);
        c.stagingOwner->text.swap(c.textStaging);
    }
    stash_.image.swap(c.imageStaging);
    stash_.text.swap(c.textStaging);
    c.stagingOwner = &stash_;
}

// Sharing the embedded nodes between the serializers of one context: every
// open or single write of an embedded node by a serializer takes the node
// over. It gets an output in the taker's buffers and a fresh stamp; a record
// that another serializer (or an outer record of the same one) has open in
// that node is lost to it: what was collected in it is dropped, and so are
// that serializer's later writes into it and its close, each with a printed
// line. A serializer walks its own records through its frames, never through
// parent links, which the parsers on the context set while they read, and it
// sets no parent link on an embedded node. Nodes let go of their output when
// they are closed, and all of them when their serializer goes away or starts
// a new document, so no node keeps an output in a serializer's buffers then.
void HandSerializer::claim(Node& n, ByteArray* output) {
    DrawAttribIndex& index = context_->drawAttribIndex;
    if (index.writer != this && index.hasPending() && (&n == &index || index.m_pBuf == &n.payload.buffer)) {
        printLine("DrawAttribIndex pending attributes dropped: taken over by another serializer\n");
        index.reset();
    }
    if (n.writer != nullptr && &n != &index) {
        printLine("TAG:0x%x, open record taken over by a later open\n", static_cast<unsigned>(n.tag));
    }
    n.writer = this;
    n.writeStamp = context_->nextWriteStamp();
    n.m_pBuf = output;
}

void HandSerializer::anchorPendingAttributes(Trunk* t, const Node* p) {
    // Draw attributes pending for the record t is opened in go before t.
    DrawAttribIndex& index = context_->drawAttribIndex;
    if (index.writer == this && index.hasPending() && index.m_pBuf == &local_.buffer && index.scope == p &&
        index.anchor == nullptr) {
        index.anchor = t;
    }
}

ByteArray* HandSerializer::outputOf(Node& parent) {
    Trunk* t = parent.inPlaceTrunk();
    return t != nullptr ? t->childOutput() : &parent.payload.buffer;
}

size_t HandSerializer::localLength() const {
    // What an open container written in place holds is not part of the document.
    for (const Frame& f : open_) {
        if (!holds(f)) continue;
        Trunk* t = f.node->inPlaceTrunk();
        if (t != nullptr && t->inPlace()) return t->recordStart();
    }
    return local_.buffer.size();
}

void HandSerializer::abandonOpenTags() {
    for (const Frame& f : open_) {
        if (!holds(f)) continue;
        if (Trunk* t = f.node->inPlaceTrunk()) t->writeInPlace(nullptr);
        if (!f.node->dynamic) continue;
        f.node->m_pBuf = nullptr;
        f.node->writer = nullptr;
        context_->release(f.node);
    }
    open_.clear();
    // Pending draw attributes are this serializer's when it wrote them: their
    // record would go into its sections or into an abandoned container.
    context_->forEachEmbedded([this](Node& n) {
        if (n.writer != this) return;
        if (&n == &context_->drawAttribIndex) {
            context_->drawAttribIndex.reset();
            context_->drawAttribIndex.anchor = nullptr;
        }
        n.m_pBuf = nullptr;
        n.writer = nullptr;
    });
}

bool HandSerializer::inUse(const ByteArray& storage) const {
    const SharedBuffer<uint8_t>& d = context_->document;
    const uint8_t* p = storage.data();
    size_t n = storage.capacity();
    return (d.size() > 0 && d.pointsInto(p, n)) || d.readInside(p, n);
}

std::unique_ptr<LentStorage> HandSerializer::storageRecord() {
    std::unique_ptr<LentStorage> record = std::move(spareRecord_);
    if (record == nullptr) record = context_->document.takeSpare();
    if (record == nullptr) record.reset(new LentStorage);
    return record;
}

void HandSerializer::park(ByteArray& storage) {
    std::unique_ptr<LentStorage> kept = storageRecord();
    kept->bytes.swap(storage);
    context_->document.adopt(std::move(kept));
}

// A serializer writing one document after another holds one storage when
// each document is let go (reset) before the next is written, and two
// otherwise: the last document stays valid while the next one is written.
void HandSerializer::takeWorkingStorage() {
    ByteArray& work = local_.buffer;
    if (assembled_ != nullptr && !inUse(assembled_->bytes)) {
        ByteArray& last = assembled_->bytes;
        context_->document.forget(last.data(), last.capacity());
        if (last.capacity() > work.capacity() || inUse(work)) work.swap(last);
    }
    if (inUse(work)) park(work);
    if (work.capacity() != 0) return;
    // Storage that walks read and that the document buffer has kept since.
    std::unique_ptr<LentStorage> spare = context_->document.takeSpare();
    if (spare == nullptr) return;
    work.swap(spare->bytes);
    if (spareRecord_ == nullptr) spareRecord_ = std::move(spare);
}

void HandSerializer::startDocument() {
    bindStaging();
    abandonOpenTags();
    takeWorkingStorage();
    local_.buffer.clear();
    gaps_.clear();
    global_.buffer.clear();
    header_.buffer.clear();
    ended_ = false;
    context_->prepareForWrite();
    int32_t c = context_->document.capacity();
    if (c > 0) {
        int32_t g = context_->lastGlobalSize < c ? context_->lastGlobalSize : c;
        printLine("global : 0x%x, local : 0x%x", static_cast<unsigned>(g), static_cast<unsigned>(c - g));
        global_.buffer.reserve(static_cast<size_t>(g));
    }
    // The whole document is assembled in the local section's storage.
    local_.buffer.reserve(std::max(static_cast<size_t>(c), lastRoom_));
}

Node* HandSerializer::current() {
    if (open_.empty() || !holds(open_.back())) return nullptr;
    Frame& f = open_.back();
    f.node->tag = f.tag;  // a parser on the context may have used a value node since
    return f.node;
}

namespace {

// The draw attributes' host-side names (79 to 82) only mark values for the
// record at the end of their container. The index itself (48) is a record:
// opened or given a value inside a leaf, it would land in the leaf's payload.
bool givenAnywhere(int tag) {
    return recordKind(tag) == RecordKind::kDrawAttribIndex && tag != kTagDrawAttribIndex;
}

}  // namespace

bool HandSerializer::refusedInsideLeaf(int tag) {
    if (open_.empty() || tag == ROOT_TAG) return false;
    const Frame& f = open_.back();
    int32_t leaf = f.refusedIn;
    if (leaf < 0) {
        if (!holds(f) || holdsRecords(recordKind(f.tag))) return false;
        int mapped = context_->mapTag(tag);
        if (mapped == f.tag || givenAnywhere(mapped)) return false;
        leaf = f.openedTag;
    }
    printLine("TAG:0x%x, refused: written inside TAG:0x%x, which holds no records\n",
              static_cast<unsigned>(tag), static_cast<unsigned>(leaf));
    return true;
}

bool HandSerializer::refusedOpenInsideLeaf(int tag) {
    if (!refusedInsideLeaf(tag)) return false;
    const Frame& f = open_.back();
    int mapped = context_->mapTag(tag);
    open_.push_back(Frame{nullptr, mapped, 0, nullptr, mapped, f.refusedIn >= 0 ? f.refusedIn : f.openedTag});
    return true;
}

void HandSerializer::startTag(int tag) {
    bindStaging();
    if (refusedOpenInsideLeaf(tag)) return;
    openTag(tag);
}

Node* HandSerializer::openTag(int tag) {
    if (tag == ROOT_TAG) return nullptr;
    int mapped = context_->mapTag(tag);
    if (lost()) {
        // Kept as a frame of its own so that its endTag closes it, not the lost record.
        printLine("TAG:0x%x, dropped: written into a record taken over by a later open\n",
                  static_cast<unsigned>(tag));
        open_.push_back(Frame{nullptr, mapped, 0, nullptr, mapped, -1});
        return nullptr;
    }
    Node* p = current();
    Node* n = context_->writeNode(mapped, p);
    if (n == nullptr) return nullptr;
    if (n != p) {
        ByteArray* output = p == nullptr ? sectionOf(*n) : outputOf(*p);
        claim(*n, output);
        // An embedded node serves every occurrence of its tags and is never
        // reset: records written inside its previous occurrence must not come back.
        n->payload.buffer.clear();
        // Plain containers in the local section, at any depth, are written
        // there in place (a created node is this serializer's alone).
        bool inPlace = output == &local_.buffer && n->dynamic;
        if (Trunk* t = n->inPlaceTrunk()) {
            t->writeInPlace(inPlace ? &gaps_ : nullptr);
            if (inPlace) anchorPendingAttributes(t, p);
        }
        DrawAttribIndex& index = context_->drawAttribIndex;
        if (n == &index) {
            index.scope = p;
            index.anchor = nullptr;
        }
        open_.push_back(Frame{n, n->tag, n->writeStamp, outputOf(*n), mapped, -1});
    }
    return n->open(tag);
}

void HandSerializer::endTag(int tag) {
    bindStaging();
    if (open_.empty() || tag == ROOT_TAG) return;
    int mapped = context_->mapTag(tag);
    Frame f = open_.back();
    if (!holds(f)) {
        // The draw-attribute index closes on any tag, every other node on its own.
        bool closes = mapped == f.tag || f.node == &context_->drawAttribIndex;
        if (!closes) return;
        if (f.node != nullptr) {
            printLine("TAG:0x%x, not written: taken over by a later open\n", static_cast<unsigned>(f.tag));
        }
        open_.pop_back();
        return;
    }
    Node* n = current();
    if (mapped == n->tag) n->flush();
    if (n->close(tag) == n) return;
    open_.pop_back();
    // Pending draw attributes keep the index's output until their container ends.
    if (n == &context_->drawAttribIndex && context_->drawAttribIndex.hasPending()) return;
    n->m_pBuf = nullptr;
    n->writer = nullptr;
}

Node* HandSerializer::openRangeValue(int tag) {
    if (lost()) return nullptr;
    Node* p = current();
    Node* n = context_->rangeNode(static_cast<uint32_t>(tag), p);
    if (n == nullptr || n == p) return nullptr;
    // What the open, write, flush and close of the tag would leave behind;
    // the write itself follows, and the open node stays current.
    claim(*n, p != nullptr ? outputOf(*p) : sectionOf(*n));
    n->payload.buffer.clear();
    n->state = WRITING;
    return n;
}

void HandSerializer::endRangeValue(Node* n) {
    n->m_pBuf = nullptr;
    n->writer = nullptr;
}

// A typed write with the root tag writes nothing at any depth: the root is
// never opened, and its value handed to the open node would give a byte 85
// that reads as a container swallowing what follows.

void HandSerializer::writeBytes(int tag, const void* data, int length) {
    // The fast path first, for a serializer whose staging is in place (its
    // tag test leaves out the root tag); everything else the general way.
    uint32_t t = static_cast<uint32_t>(tag);
    bool arrayTag =
        t > static_cast<uint32_t>(kFloatTags.last) && t != kTagProxy && (t <= 255 || (t & 0x80) != 0);
    if (arrayTag && length >= 0 && (data != nullptr || length == 0) && stagingBound()) {
        HandContext& c = *context_;
        if (ByteArray* out = freeValueOutput(c.arrayNode, c.arrayNode, local_.buffer, t)) {
            c.arrayNode.s_dwSize = 0;  // the flush of an empty payload
            appendArrayRecord(*out, static_cast<uint8_t>(t), static_cast<const uint8_t*>(data),
                              static_cast<uint32_t>(length));
            return;
        }
    }
    writeBytesGenerally(tag, data, length);
}

void HandSerializer::writeBytesGenerally(int tag, const void* data, int length) {
    bindStaging();
    if (tag == ROOT_TAG || refusedInsideLeaf(tag)) return;
    if (!writtenAsItself(tag)) {
        printLine("TAG:0x%x, bytes refused: the tag's low byte 0x%x is no byte-array tag\n",
                  static_cast<unsigned>(tag), static_cast<unsigned>(tag) & 0xFFu);
        return;
    }
    if (Node* n = openRangeValue(tag)) {
        if (data != nullptr || length <= 0) n->writeBytes(tag, static_cast<const uint8_t*>(data), length);
        if (n == &context_->arrayNode) context_->arrayNode.s_dwSize = 0;  // the flush of an empty payload
        endRangeValue(n);
        return;
    }
    Node* n = openTag(tag);
    if (n != nullptr && (data != nullptr || length <= 0))
        n->writeBytes(tag, static_cast<const uint8_t*>(data), length);
    endTag(tag);
}

void HandSerializer::writeDouble(int tag, double value) {
    bindStaging();
    if (tag == ROOT_TAG || refusedInsideLeaf(tag)) return;
    Node* n = openTag(tag);
    if (n != nullptr) n->writeDouble(tag, value);
    endTag(tag);
}

void HandSerializer::writeFloat(int tag, float value) {
    if (kFloatTags.holds(tag) && stagingBound()) {
        HandContext& c = *context_;
        if (ByteArray* out =
                freeValueOutput(c.floatNode, c.floatNodeGlobal, global_.buffer, static_cast<uint32_t>(tag))) {
            appendFloatRecord(*out, static_cast<uint8_t>(tag), value);
            return;
        }
    }
    writeFloatGenerally(tag, value);
}

void HandSerializer::writeFloatGenerally(int tag, float value) {
    bindStaging();
    if (tag == ROOT_TAG || refusedInsideLeaf(tag)) return;
    if (Node* n = openRangeValue(tag)) {
        n->writeFloat(tag, value);
        endRangeValue(n);
        return;
    }
    Node* n = openTag(tag);
    if (n != nullptr) n->writeFloat(tag, value);
    endTag(tag);
}

bool HandSerializer::writeFreeStroke(int tag, int64_t address) {
    HandContext& c = *context_;
    StrokeNode& n = tag == kTagTrack ? static_cast<StrokeNode&>(c.trackNode) : c.outlineNode;
    ByteArray* out = freeValueOutput(n, n, local_.buffer, static_cast<uint32_t>(tag));
    if (out == nullptr) return false;
    n.m_pBuf = out;
    n.writer = this;
    if (sizeof(void*) > sizeof(int32_t)) {
        n.writeLong(tag, address);
    } else {
        n.writeInt(tag, static_cast<int32_t>(address));
    }
    // The flush of the close writes nothing (see StrokeNode::flush).
    n.m_pBuf = nullptr;
    n.writer = nullptr;
    return true;
}

void HandSerializer::writeLong(int tag, long long value) {
    bool strokeTag = tag == kTagTrack || tag == kTagOutline;
    if (strokeTag && sizeof(void*) > sizeof(int32_t) && stagingBound() && writeFreeStroke(tag, value)) return;
    writeLongGenerally(tag, value);
}

void HandSerializer::writeLongGenerally(int tag, long long value) {
    bindStaging();
    if (tag == ROOT_TAG || refusedInsideLeaf(tag)) return;
    Node* n = openTag(tag);
    if (n != nullptr) n->writeLong(tag, value);
    endTag(tag);
}

void HandSerializer::writeInt(int tag, int value) {
    if (kIntegerTags.holds(tag) && stagingBound()) {
        HandContext& c = *context_;
        if (ByteArray* out =
                freeValueOutput(c.longNode, c.longNodeGlobal, global_.buffer, static_cast<uint32_t>(tag))) {
            appendIntegerRecord(*out, static_cast<uint8_t>(tag), static_cast<uint32_t>(value));
            return;
        }
    }
    writeIntGenerally(tag, value);
}

void HandSerializer::writeIntGenerally(int tag, int value) {
    bindStaging();
    if (tag == ROOT_TAG || refusedInsideLeaf(tag)) return;
    RecordKind kind = recordKind(tag);
    if (!takesInteger(tag, open_.empty()) && kind != RecordKind::kNone) {
        // It would not read back as an integer (see takesInteger).
        printLine(kind == RecordKind::kCounter
                      ? "TAG:0x%x, integer refused: a counter goes at the top level only\n"
                      : "TAG:0x%x, integer refused: the tag's record is no integer\n",
                  static_cast<unsigned>(tag));
        return;
    }
    bool strokeTag = tag == kTagTrack || tag == kTagOutline;
    if (strokeTag && sizeof(void*) <= sizeof(int32_t) && writeFreeStroke(tag, value)) return;
    if (Node* n = openRangeValue(tag)) {
        n->writeInt(tag, value);
        endRangeValue(n);
        return;
    }
    Node* n = openTag(tag);
    if (n != nullptr) n->writeInt(tag, value);
    endTag(tag);
}

void HandSerializer::assembleInPlace(const ByteArray& h, const ByteArray& g, size_t local, size_t filled) {
    size_t front = h.size() + g.size();
    size_t total = front + filled;
    size_t room = std::max(local, total);
    // Everything that can fail comes before the first byte moves.
    if (assembled_ == nullptr) assembled_.reset(new LentStorage);
    // The last document's storage becomes the working storage, unless a walk
    // reads it (its document is replaced now).
    std::unique_ptr<LentStorage> kept;
    ByteArray& last = assembled_->bytes;
    if (context_->document.readInside(last.data(), last.capacity())) kept = storageRecord();
    ByteArray& work = local_.buffer;
    work.reserve(room);
    work.resize(room);  // the bytes past `local` are free room
    uint8_t* base = work.data();
    gaps_.fillInPlace(base, local, front);
    std::memcpy(base, h.data(), h.size());
    if (!g.empty()) std::memcpy(base + h.size(), g.data(), g.size());
    work.resize(total);
    work.swap(last);
    if (kept != nullptr) {
        kept->bytes.swap(work);
        context_->document.adopt(std::move(kept));
    }
    work.clear();
    gaps_.clear();
    lastRoom_ = room;
}

void HandSerializer::assembleCopy(const ByteArray& h, const ByteArray& g, size_t local, size_t filled) {
    size_t front = h.size() + g.size();
    size_t total = front + filled;
    if (assembled_ == nullptr) assembled_.reset(new LentStorage);
    ByteArray& out = assembled_->bytes;
    if (context_->document.readInside(out.data(), out.capacity())) park(out);
    out.clear();
    uint8_t* base = out.extend(total);
    std::memcpy(base, h.data(), h.size());
    if (!g.empty()) std::memcpy(base + h.size(), g.data(), g.size());
    if (local != 0) gaps_.copyFilled(local_.buffer.data(), local, base + front);
    lastRoom_ = std::max(local_.buffer.size(), total);
}

void HandSerializer::endDocument() {
    bindStaging();
    HandContext& c = *context_;
    if (!ended_) {
        ByteArray& g = global_.buffer;
        Node* tables[] = {&c.drawAttribTable, &c.transformTable, &c.pathDataCount, &c.pointCount,
                          &c.pressureCount,   &c.verbsCount,     &c.offsetTable};
        for (Node* table : tables) {
            // Lent for the flush only: a table may be open as a record of a
            // document of this or another serializer.
            ByteArray* saved = table->m_pBuf;
            table->m_pBuf = &g;
            table->flush();  // each writes nothing when it is empty
            table->m_pBuf = saved;
        }
        size_t local = localLength();
        size_t filled = gaps_.filledLength(local);
        header_.buffer.clear();
        writeVarint(header_.buffer, kVersionByte);
        writeVarint(header_.buffer, static_cast<uint32_t>(g.size() + filled));
        if (local == local_.buffer.size()) {
            assembleInPlace(header_.buffer, g, local, filled);
        } else {
            assembleCopy(header_.buffer, g, local, filled);
        }
        ended_ = true;
        endedSizes_ = {header_.buffer.size() + g.size(), assembled_->bytes.size(), c.imageStaging.size(),
                       c.textStaging.size()};
    }
    // Records written after the first endDocument are not part of the
    // document assembled then, which a repeated one hands out again.
    c.document.lend(assembled_->bytes.data(), static_cast<int32_t>(endedSizes_.document));
    c.lastGlobalSize = static_cast<int32_t>(endedSizes_.front);

    size_t n = std::min(c.imageStaging.size(), endedSizes_.image);
    if (n != 0) {
        std::memcpy(c.imagePool.ownStorage(static_cast<int32_t>(n)), c.imageStaging.data(), n);
    } else {
        c.imagePool.setSize(0);
    }
    size_t textBytes = std::min(c.textStaging.size(), endedSizes_.text);
    size_t units = textBytes / 2;
    if (textBytes != 0) {
        // Whole units only: an odd last byte is dropped.
        uint16_t* pool = c.textPool.ownStorage(static_cast<int32_t>(units));
        if (units != 0) std::memcpy(pool, c.textStaging.data(), units * 2);
    } else {
        c.textPool.setSize(0);
    }
}

}  // namespace orvel
