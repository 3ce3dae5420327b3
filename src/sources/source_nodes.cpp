/*
 * Reads and writes records whose image or text bytes lie outside the document. A write appends the
 * bytes to a staging buffer and puts only a slot number and a byte length in the record; a parse
 * looks the slot up in the offset table, checks the range against the pool and points the node's
 * value there. Image and text share that one table. The Old classes differ on parsing: their
 * records hold the offset itself, so no table is consulted.
 */
#include "sources/source_nodes.h"

#include <cinttypes>

#include "codec/output.h"
#include "nodes/node_context.h"

namespace orvel {

// Steps a parsed record from START_TAG to VALUE to END_TAG, one event per call, then leaves the
// rest to leafStep. A parse that ends in VALUE, as in TextSourceOld, gets its end event on the
// first call, and one that ends in NONE gets no events from here.
Node* SourceNode::pullNext() {
    if (state == START_TAG) {
        state = VALUE;
        eventTag = valueTag_;
        return this;
    }
    if (state == VALUE) {
        state = END_TAG;
        eventTag = endTag_;
        return this;
    }
    return leafStep();
}

void SourceNode::flush() {
    if (m_pBuf == nullptr) {
        refuseWrite("TAG:0x%x, m_pBuf=NULL\n", static_cast<unsigned>(tag));
        return;
    }
    // Records written by nodes opened inside this one pass through unframed,
    // draw attributes written inside it too (else they would be written
    // later into the payload of a node that has gone out, and be lost).
    DrawAttribIndex& index = tables_.drawAttribIndex;
    if (index.m_pBuf == &payload.buffer) index.flushPendingOf(writer);
    if (!payload.buffer.empty()) m_pBuf->appendRange(payload.buffer);
}

// The record is the tag byte, the slot and the length, in the order parse reads them. m_pBuf must
// already be set. Empty data leaves no record and takes no slot.
void SourceNode::writeSource(ByteArray& staging, uint8_t recordTag, const uint8_t* data, int length) {
    if (length <= 0) return;
    // Taken before the append, so it is where the new bytes start: with 100 bytes staged, a
    // 20-byte source gets offset 100 and its record says length 20.
    uint32_t offset = static_cast<uint32_t>(staging.size());
    staging.appendBytes(data, static_cast<size_t>(length));
    int32_t slot = tables_.offsetTable.addOffset(offset);
    m_pBuf->appendByte(recordTag);
    writeVarint(*m_pBuf, static_cast<uint32_t>(slot));
    writeVarint(*m_pBuf, static_cast<uint32_t>(length));
}

// Image sources.

bool ImageSource::pointIntoPool(uint32_t offset, uint32_t length) {
    uint32_t size = static_cast<uint32_t>(context->imagePool.size());
    // Subtracting instead of adding keeps a huge offset plus length from wrapping past 32 bits. In
    // a pool of 100, offset 90 with length 10 fits and length 11 does not.
    if (offset > size || length > size - offset) return false;
    setBytes(context->imagePool.data() + offset, static_cast<int32_t>(length));
    return true;
}

void ImageSource::writeBytes(int, const uint8_t* data, int length) {
    writeSource(context->imageStaging, kTagImageSource, data, length);
}

int ImageSource::parse(ByteStream& in) {
    eventTag = tag;
    state = START_TAG;
    viewRemainder(payload, in);
    uint32_t index = 0;
    uint32_t length = 0;
    if (!readVarint(payload, &index) || !readVarint(payload, &length)) return fail();
    s_dwSize = length;
    const SlotTable<uint32_t>& offsets = tables_.offsetTable.table;
    // The index comes from the document, so it must be checked before it selects an entry.
    if (index >= offsets.count()) return failRecord("ImageSource index:%d\n", static_cast<int>(index));
    uint32_t offset = offsets.entries[index];
    if (!pointIntoPool(offset, length))
        return failRecord("ImageSource index:%d, offset:0x%x\n", static_cast<int>(index), offset);
    return payload.pos;
}

int ImageSourceOld::parse(ByteStream& in) {
    eventTag = tag;
    state = START_TAG;
    viewRemainder(payload, in);
    uint32_t offset = 0;
    uint32_t length = 0;
    if (!readVarint(payload, &offset) || !readVarint(payload, &length)) return fail();
    s_dwSize = length;
    if (!pointIntoPool(offset, length))
        return failRecord("ImageSourceOld size:%d, offset:0x%x\n", static_cast<int>(length), offset);
    return payload.pos;
}

// Text sources. Offsets and lengths count bytes; the pool counts 16-bit units.

bool TextSource::fitsPool(uint32_t offset, uint32_t length) const {
    // Units become bytes in 64 bits, so the doubling cannot wrap: 10 units give 20 bytes, and
    // offset 16 leaves room for 4.
    uint64_t total = 2ull * static_cast<uint32_t>(context->textPool.size());
    return offset <= total && length <= total - offset;
}

// Call only after fitsPool has accepted the range. The cast makes the offset advance by bytes, not
// by 16-bit units.
void TextSource::pointIntoPool(uint32_t offset, uint32_t length) {
    setBytes(reinterpret_cast<const uint8_t*>(context->textPool.data()) + offset,
             static_cast<int32_t>(length));
}

void TextSource::writeBytes(int, const uint8_t* data, int length) {
    writeSource(context->textStaging, kTagTextSource, data, length);
}

int TextSource::parse(ByteStream& in) {
    eventTag = tag;
    viewRemainder(payload, in);
    uint32_t index = 0;
    if (!readVarint(payload, &index)) return fail();
    const SlotTable<uint32_t>& offsets = tables_.offsetTable.table;
    if (index >= offsets.count()) return failRecord("TextSource index:%d\n", static_cast<int>(index));
    uint32_t length = 0;
    if (!readVarint(payload, &length)) return fail();
    s_dwSize = length;
    uint32_t offset = offsets.entries[index];
    if (!fitsPool(offset, length)) {
        const SharedBuffer<uint16_t>& pool = context->textPool;
        // With no unit in the pool the last field shows 0 and nothing is read.
        unsigned first = pool.size() > 0 && pool.data() != nullptr ? pool.data()[0] : 0;
        printLine("TextSource size:%d, offset:0x%x, total:0x%x:0x%" PRIxPTR ":0x%x data:0x%x\n",
                  static_cast<int>(length), offset,
                  static_cast<unsigned>(2u * static_cast<uint32_t>(pool.size())),
                  reinterpret_cast<uintptr_t>(pool.data()), static_cast<unsigned>(pool.size()), first);
        state = NONE;  // the record is skipped
        // Returning the bytes consumed, not a failure, lets the caller go on after this record.
        return payload.pos;
    }
    state = START_TAG;
    eventTag = kTagTextSource;
    pointIntoPool(offset, length);
    return payload.pos;
}

int TextSourceOld::parse(ByteStream& in) {
    eventTag = tag;
    viewRemainder(payload, in);
    uint32_t offset = 0;
    uint32_t length = 0;
    if (!readVarint(payload, &offset) || !readVarint(payload, &length)) return fail();
    s_dwSize = length;
    if (!fitsPool(offset, length))
        return failRecord("TextSourceOld size:%d, offset:0x%x\n", static_cast<int>(length), offset);
    // The record starts at its value, with no separate start event before it.
    state = VALUE;
    valueType = VALUE_BYTES;
    eventTag = kTagTextValue;
    pointIntoPool(offset, length);
    return payload.pos;
}

}  // namespace orvel
