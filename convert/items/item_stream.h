// Turns the framer's records into the items of the JSON form (model.h) as the
// walk goes: each record gives its item, or the draw-attribute entries that
// come before it, to an ItemSink at once; only the open records are held.
#ifndef ORVEL_CONVERT_ITEMS_ITEM_STREAM_H
#define ORVEL_CONVERT_ITEMS_ITEM_STREAM_H

#include <cstdint>
#include <string>
#include <vector>

#include "items/model.h"
#include "records/records.h"

namespace ot {

class ItemConverter : public RecordVisitor {
public:
    // localStart: where the local section starts (RecordFramer::localStart() of
    // an earlier walk); SIZE_MAX when only checking.
    ItemConverter(const RecordFramer& framer, const DocumentBytes& bytes, ItemSink& sink, size_t localStart)
        : framer_(framer), bytes_(bytes), sink_(sink), localStart_(localStart) {}

    void open(const Record& r, const Place& place) override;
    void close(const Record& r, const Place& place) override;
    void leaf(const Record& r, const Place& place) override;
    void skippedPartFailed(const Record& r, const std::string& message) override;
    // After the walk: the table entries that no record refers to.
    void finish();

    // The first record that the serializer cannot write, or empty.
    const std::string& error() const { return error_; }
    // What may not come back byte for byte.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    enum class Closing { Container, Proxy, Shape };
    struct Frame {
        Closing closing = Closing::Container;
        Record record;         // the shape or proxy itself
        bool started = false;  // shape: the container is written (it is not an outline)
        bool holding = false;  // shape: its first child, an outline's points and verbs, is held
        Record held;
    };

    bool fail(const Record& r, const std::string& message);
    void warn(const Record& r, const std::string& message);
    bool takeChild(const Record& r);
    void startShape(Frame& f);
    void convertLeaf(const Record& r, bool top);
    void emitOutline(const Record& shape, const Record& pv);

    Item& drawItem(size_t index, bool orphan);
    void applyAttributes(const Item& it);
    void prepareEntry(size_t k);
    void orphansUpTo(size_t index);
    void emitOrphan(size_t index);

    void pointFloats(const Record& r, std::vector<float>& out);
    void beginContainer(int tag);

    const RecordFramer& framer_;
    DocumentBytes bytes_;
    ItemSink& sink_;
    size_t localStart_;
    std::string error_;
    std::vector<std::string> warnings_;
    std::vector<Frame> frames_;
    Item item_;             // the item being made (its buffers are reused)
    Item orphan_;           // the orphan entry being made
    size_t nextAlloc_ = 0;  // the next draw-attribute entry the replay will allocate
    // The draw-attribute index node's own values during the replay: a table entry
    // is a copy of them, so the fields that its flags leave out (the values of
    // earlier writes) must stand as the entry holds them when it is made.
    int32_t ownInt_ = 0;
    uint16_t ownFixed_ = 0;
};

}  // namespace ot

#endif
