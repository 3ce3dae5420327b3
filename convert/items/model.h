// The content of the JSON form: a tree of serializer calls (docs/json.md).
//
//   framer's records (record_framer.h) --ItemConverter (item_stream.h)--> items
//   items --SerializerSink--> Serializer;  items --JsonWriter (json_writer.h)--> JSON text
//   JSON text --json_form.h--> items
// The tool streams the items; toItems, replay and itemsToJson collect them in a
// tree for the tests and other converters.
#ifndef ORVEL_CONVERT_ITEMS_MODEL_H
#define ORVEL_CONVERT_ITEMS_MODEL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "records/records.h"

class Serializer;

namespace ot {

enum class IK {
    Container,  // startTag(tag) children endTag(tag); 72 is written out of line, 56 is a shape
    Int,        // writeInt(tag, value)
    Float,      // writeFloat(tag, value)
    Bytes,      // writeBytes(tag, bytes): arrays, void, offsets, images, texts
    Rect,       // writeBytes(tag, four floats, 16)
    Transform,  // writeBytes(49, nine floats, 36)
    DrawAttr,   // writeInt(82) / writeFloat(81) and a flush of the index record
    Track,      // writePathData(84)
    Outline,    // writePathData(83)
    Points,     // writeBytes(50 or 67, floats)
};

struct Item {
    IK kind = IK::Container;
    int tag = 0;
    bool local = false;          // a top-level record of a global class that stands in the local section
    bool orphan = false;         // DrawAttr: a table entry without a record
    int32_t i = 0;               // Int
    uint32_t fbits = 0;          // Float bit pattern
    std::vector<uint8_t> bytes;  // Bytes
    size_t pad = 0;              // Bytes of a text: bytes missing from the text pool
    bool asText = false;         // Bytes of a text given as a string
    std::array<float, 4> rect{};
    std::array<uint32_t, 6> xf{};  // Transform bit patterns
    int daFlags = 0;               // DrawAttr: 1 int present, 2 fraction present
    int32_t daInt = 0;
    uint16_t daFixed = 0;  // the fraction in 1/256 units
    std::vector<float> points, pressure;
    std::vector<uint8_t> verbs;
    // A stroke of a channel group, as the InkML writer takes it: the payloads of its channel records.
    std::vector<std::vector<uint8_t>> channels;
    std::vector<Item> children;
};

struct ItemDoc {
    std::vector<Item> body;
};

// Receives items one at a time, in document order: a container's children come
// between its beginContainer and endContainer.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    virtual void beginContainer(const Item& container) = 0;  // kind Container; no children given
    virtual void endContainer() = 0;
    virtual void item(const Item& it) = 0;  // every other item
};

// Hands the items of a tree to a sink.
void sendItems(const std::vector<Item>& items, ItemSink& sink);

// Collects the items in a tree.
class ItemCollector : public ItemSink {
public:
    explicit ItemCollector(std::vector<Item>& body);
    void beginContainer(const Item& container) override;
    void endContainer() override;
    void item(const Item& it) override;

private:
    std::vector<std::vector<Item>*> open_;
};

// Writes each item through a serializer as it comes.
class SerializerSink : public ItemSink {
public:
    explicit SerializerSink(Serializer* s) : s_(s) {}
    void beginContainer(const Item& container) override;
    void endContainer() override;
    void item(const Item& it) override;

private:
    Serializer* s_;
    std::vector<int> open_;
};

// Builds the items of a decoded document (its bytes, read again by the framer). Returns false with err for
// what cannot be written by the serializer; warnings name what may not come back byte for byte.
bool toItems(const Doc& d, ItemDoc& out, std::string& err, std::vector<std::string>& warnings);

// The bytes a replay produced.
struct Output {
    std::vector<uint8_t> doc;
    std::vector<uint8_t> images;
    std::vector<uint16_t> texts;
};

// Writes the items through a serializer on a fresh context and collects the
// document and the two pools.
void replay(const ItemDoc& items, Output& out);
// Reads a replay's document and pools back into items (toItems on their walk).
bool outputToItems(const Output& o, ItemDoc& out, std::string& err, std::vector<std::string>& warnings);
// The same through a given serializer (startDocument to endDocument).
void replayInto(const ItemDoc& items, Serializer* s);
// The calls of the replay for one item (and its children), on a serializer
// between startDocument and endDocument.
void replayItem(Serializer* s, const Item& item);

}  // namespace ot

#endif
