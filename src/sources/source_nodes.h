// Image and text sources: records that name bytes in the image pool or the
// text pool through an entry of the offset table (or, in the older forms,
// through the offset itself).
#ifndef ORVEL_SOURCES_SOURCE_NODES_H
#define ORVEL_SOURCES_SOURCE_NODES_H

#include "codec/tags.h"
#include "nodes/node.h"
#include "tables/global_tables.h"

namespace orvel {

// What image and text sources share: the write into a staging buffer with a
// fresh offset-table entry, the pass-through flush and the three-event walk.
class SourceNode : public HandVolatileNode {
public:
    // `tables`: the offset table the sources index and the draw-attribute
    // index whose pending attributes a source record passes through.
    SourceNode(int32_t tag, Context* context, GlobalTables& tables)
        : HandVolatileNode(tag, context), tables_(tables) {}
    Node* pullNext() override;
    void flush() override;

protected:
    // Appends data to staging, takes an offset entry for it and writes the
    // record `recordTag, slot, length` to m_pBuf.
    void writeSource(ByteArray& staging, uint8_t recordTag, const uint8_t* data, int length);

    GlobalTables& tables_;
    int32_t valueTag_ = 0;  // tag of the VALUE event
    int32_t endTag_ = 0;    // tag of the END_TAG event
};

class ImageSource : public SourceNode {
public:
    ImageSource(int32_t tag, Context* context, GlobalTables& tables) : SourceNode(tag, context, tables) {
        valueTag_ = kTagImageValue;
        endTag_ = kTagImageSource;
    }
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

protected:
    // Points the value at length bytes of the image pool at offset; false when
    // they do not lie inside it.
    bool pointIntoPool(uint32_t offset, uint32_t length);
};

class ImageSourceOld final : public ImageSource {
public:
    using ImageSource::ImageSource;
    int parse(ByteStream& in) override;
};

class TextSource : public SourceNode {
public:
    TextSource(int32_t tag, Context* context, GlobalTables& tables) : SourceNode(tag, context, tables) {
        valueTag_ = kTagTextValue;
        endTag_ = kTagTextSource;
    }
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

protected:
    // Whether length bytes at byte offset lie inside the text pool.
    bool fitsPool(uint32_t offset, uint32_t length) const;
    void pointIntoPool(uint32_t offset, uint32_t length);
};

class TextSourceOld final : public TextSource {
public:
    using TextSource::TextSource;
    int parse(ByteStream& in) override;
};

}  // namespace orvel

#endif
