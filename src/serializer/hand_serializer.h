// The serializer: builds a document from the host's calls in a global and a
// local section and assembles it in place, in the local section's own
// storage, which the context's document buffer then designates.
#ifndef ORVEL_SERIALIZER_HAND_SERIALIZER_H
#define ORVEL_SERIALIZER_HAND_SERIALIZER_H

#include <memory>
#include <vector>

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "codec/prefix_gaps.h"
#include "context/hand_context.h"

namespace orvel {

class HandSerializer final : public ::Serializer {
public:
    explicit HandSerializer(long handle);
    ~HandSerializer() override;

    void reset() override { context_->reset(); }
    void startDocument() override;
    void endDocument() override;
    void startTag(int tag) override;
    void endTag(int tag) override;
    void writeBytes(int tag, const void* data, int length) override;
    void writeDouble(int tag, double value) override;
    void writeFloat(int tag, float value) override;
    void writeLong(int tag, long long value) override;
    void writeInt(int tag, int value) override;
    const unsigned char* getData() override { return context_->document.data(); }
    const unsigned char* getImageData() override { return context_->imagePool.data(); }
    const void* getReservedData() override { return nullptr; }
    const unsigned short* getTextData() override { return context_->textPool.data(); }
    int getDataSize() override { return context_->document.size(); }
    int getImageDataSize() override { return context_->imagePool.size(); }
    int getReservedDataSize() override { return 0; }
    int getTextDataSize() override { return context_->textPool.size(); }
    long getContext() override { return handleOf(context_.get()); }

private:
    // A record this serializer has open. The embedded nodes of the context
    // are shared by every serializer on it, so a record's node can be taken
    // over by a later open (see claim); the frame then no longer holds it.
    struct Frame {
        Node* node;      // null for a record opened inside one that was taken over
        int32_t tag;     // the node's tag at the open (the value nodes serve many tags)
        uint32_t stamp;  // the node's writeStamp given at the open
        // Where the records written inside it go (outputOf at the open; it
        // stays so while the frame holds the node).
        ByteArray* childOutput;
        // The tag it was opened with (the draw-attribute index keeps its own).
        int32_t openedTag = 0;
        // For a record refused because it was opened inside a leaf (node
        // null): the tag that leaf was opened with; else -1.
        int32_t refusedIn = -1;
    };

    // True, with the refusal's line, when a record of `tag` would go inside
    // the open record and that is a leaf, which holds no records (nor do the
    // records refused inside it): a reader would take the bytes for the
    // leaf's own. The leaf's own value, given while it is open, and draw
    // attributes (79 to 82), which are written at the end of their container,
    // are not records inside it; the draw-attribute index (48) is one.
    bool refusedInsideLeaf(int tag);
    // refusedInsideLeaf for startTag: the refused record stays a frame of its
    // own, so that its endTag closes it, not the leaf.
    bool refusedOpenInsideLeaf(int tag);
    // Opens the node of a tag and returns it; null when none was opened.
    Node* openTag(int tag);
    // For the value and byte-array tags under a node other than their own,
    // the embedded node ready for the write, in the state the whole cycle of
    // open, write, flush and close leaves it; null for every other case.
    Node* openRangeValue(int tag);
    // Gives up the output of a node used for a single write.
    void endRangeValue(Node* n);
    // The fast path of a stroke write (a track or outline given by address,
    // the call that carries an address on this build): when the stroke node
    // is free, as for a value (see freeValueOutput), the open, write, flush and
    // close of its tag come down to the write into the output. False when the
    // general path must run.
    bool writeFreeStroke(int tag, int64_t address);
    // The value writes where the fast path does not apply.
    void writeBytesGenerally(int tag, const void* data, int length);
    void writeFloatGenerally(int tag, float value);
    void writeIntGenerally(int tag, int value);
    void writeLongGenerally(int tag, long long value);
    // The fast path of the value writes: when the embedded node of the value
    // tag t is free (no record holds it, and no pending draw attributes wait
    // in it), its whole cycle of open, write, flush and close comes down to
    // the bookkeeping it leaves on the node, which this does, and the record
    // appended straight to the output, which the caller does. `inside` and
    // `atTop` are the nodes of t inside a record and at the top level, whose
    // output there is `topSection`. Returns the output, or null for the
    // general path.
    ByteArray* freeValueOutput(Node& inside, Node& atTop, ByteArray& topSection, uint32_t t) {
        Node* p = nullptr;
        Node* n = &atTop;
        ByteArray* out = &topSection;
        if (!open_.empty()) {
            Frame& f = open_.back();
            if (!holds(f) || !holdsRecords(recordKind(f.tag))) return nullptr;
            p = f.node;
            p->tag = f.tag;  // as current() does
            n = &inside;
            out = f.childOutput;
        }
        n->tag = static_cast<int32_t>(t);  // as rangeNode does
        if (n == p || n->writer != nullptr || context_->drawAttribIndex.m_pBuf == &n->payload.buffer)
            return nullptr;
        // What claim, the write and endRangeValue leave on the node.
        n->writeStamp = context_->nextWriteStamp();
        n->payload.buffer.clear();
        n->state = WRITING;
        n->m_pBuf = nullptr;
        return out;
    }
    // The node the next typed write and endTag go to: null at the top level
    // and when the open record was taken over (lost()).
    Node* current();
    bool holds(const Frame& f) const {
        return f.node != nullptr && f.node->writer == this && f.node->writeStamp == f.stamp;
    }
    bool lost() const { return !open_.empty() && !holds(open_.back()); }
    // Points a node's output at this serializer's buffers, taking it over
    // from whoever had it open.
    void claim(Node& n, ByteArray* output);
    // Called when t opens in place in p.
    void anchorPendingAttributes(Trunk* t, const Node* p);
    // Where the records written inside `parent` go.
    ByteArray* outputOf(Node& parent);
    // The bytes of the local section that belong to the document: up to the
    // first container still open that is written in place.
    size_t localLength() const;
    // The section of a top-level node.
    ByteArray* sectionOf(const Node& n) { return n.isGlobal() ? &global_.buffer : &local_.buffer; }
    // Puts this serializer's image and text staging into the context, where
    // the nodes write them, and gives the serializer that had them there its own back.
    bool stagingBound() const { return context_->stagingOwner == &stash_; }
    void bindStaging() {
        if (!stagingBound()) takeStaging();
    }
    void takeStaging();
    // Closes what is still open and lets go of everything that points into
    // this serializer's sections.
    void abandonOpenTags();

    // Storage of this serializer's that the context's document buffer hands
    // out (a document not yet replaced or reset) or that a walk reads.
    bool inUse(const ByteArray& storage) const;
    // Gives storage that a walk reads to the document buffer, which keeps it
    // until no walk reads it; the array is left empty, or with the buffer's
    // spare storage.
    void park(ByteArray& storage);
    // A record to give storage to the document buffer in: this serializer's
    // spare one, the buffer's spare (with its storage) or a new one.
    std::unique_ptr<LentStorage> storageRecord();
    // Picks the storage the next document's local section is written into:
    // the working storage, or the last document's when that is no longer in use.
    void takeWorkingStorage();
    // The document of header h, global section g and the first `local` bytes
    // of the local section (`filled` once its gaps are filled), assembled in
    // the local section's storage, which becomes the last document's; or
    // copied into the last document's storage when records still open follow
    // those bytes, which later calls may go on writing.
    void assembleInPlace(const ByteArray& h, const ByteArray& g, size_t local, size_t filled);
    void assembleCopy(const ByteArray& h, const ByteArray& g, size_t local, size_t filled);

    ContextRef context_;  // first: given up after everything else
    ByteStream header_;
    ByteStream global_;
    ByteStream local_;
    // The size prefixes of the containers written in place into local_.
    PrefixGaps gaps_;
    std::vector<Frame> open_;
    // This serializer's staging while another's is in the context, else spare storage.
    StagingStash stash_;
    // The storage of the last document this serializer assembled, kept as it
    // is until its next startDocument (a repeated endDocument hands it out
    // again); allocated with the first document, so that handing it to the
    // document buffer when the serializer goes allocates nothing.
    std::unique_ptr<LentStorage> assembled_;
    // The empty record of the document buffer's spare storage once taken.
    std::unique_ptr<LentStorage> spareRecord_;
    // The most room the local section and the assembled document took in
    // the last document: what the next one reserves.
    size_t lastRoom_ = 0;
    // Set by endDocument, cleared by startDocument: a second endDocument keeps
    // the document it assembled.
    bool ended_ = false;
    // The lengths of the document and the staging buffers that the first
    // endDocument assembled, which a repeated endDocument hands out again.
    struct EndedSizes {
        size_t front = 0;  // the header and the global section
        size_t document = 0;
        size_t image = 0;
        size_t text = 0;
    };
    EndedSizes endedSizes_;
};

}  // namespace orvel

#endif
