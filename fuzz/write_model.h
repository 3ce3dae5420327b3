// What a document written through the serializer must read back as: the
// events of every value written, in order, placed the way the serializer
// places records (global section first at the top level, containers around
// their children, transparent records in their parent's place) and decoded
// by the format's fixed-point rules.
#ifndef ORVEL_FUZZ_WRITE_MODEL_H
#define ORVEL_FUZZ_WRITE_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "walk.h"

namespace orvel_fuzz {

// One expected event. A text source is one entry standing for its three
// events, which appear only when its bytes lie inside the text pool.
struct Expected {
    enum Kind { Plain, Transform, Text };
    Kind kind = Plain;
    int event = 0;
    int tag = 0;
    int valueType = 0;
    int64_t value = 0;
    std::vector<uint8_t> bytes;
    uint32_t textOffset = 0;  // Text: byte offset in the text staging buffer
};

// How a record behaves at the top level of the document.
enum class AtTop {
    Global,  // goes into the global section, reported
    Local,   // goes into the local section, reported
    Hidden,  // goes into the local section, the parser passes over it
};

class WriteModel {
public:
    enum class Frame { Trunk, Shape, Candidate, Pass };

    void startDocument();
    // A record of `events` written by a leaf; `wrote` is whether it put bytes down.
    void leaf(std::vector<Expected> events, AtTop atTop, bool wrote);
    void text(std::vector<uint8_t> bytes);
    void open(Frame frame, int tag);
    void close();
    // A typed write that reaches the draw-attribute index node (tags 79 to 82):
    // it now writes into the open container, and stores what it is given.
    void drawAttrib(bool storeInt, int32_t intValue, bool storeFloat, float floatValue);

    bool atRoot() const { return stack_.empty(); }
    bool topIsPass() const { return !stack_.empty() && stack_.back().frame == Frame::Pass; }
    size_t depth() const { return stack_.size(); }
    int topTag() const { return stack_.back().tag; }

    // The events the finished document must give (the root's START_TAG first,
    // END_DOCUMENT last), once every frame is closed.
    std::vector<Expected> expected() const;

private:
    struct Entry {
        Frame frame;
        int tag;
        bool wrote = false;
        std::vector<Expected> items;
    };
    // Whether records written now stand at the top level of a section.
    bool effectiveTop() const;
    void deliver(std::vector<Expected>& items, bool wrote, bool hiddenAtTop, bool global);
    void flushDrawAttrib();

    std::vector<Entry> stack_;
    std::vector<Expected> global_;
    std::vector<Expected> local_;
    uint32_t textStaging_ = 0;
    // The draw-attribute index node's pending marks and where its record goes
    // (an index into stack_, or -1 for the local section).
    int pendingFlags_ = 0;
    int32_t pendingInt_ = 0;
    uint16_t pendingFixed_ = 0;
    int pendingTarget_ = -1;
};

// The stored codes of the fixed-point rules, and the floats read back.
float coordinateRead(float v);
float pressureRead(float v);
uint16_t fractionCode(float v);

Expected value(int tag, int valueType, int64_t v);
Expected byteValue(int tag, const void* data, size_t length);
Expected floatsValue(int tag, const std::vector<float>& floats);

// Compares a walk with the model; returns a description of the first
// difference, or an empty string.
std::string compareWithModel(const std::vector<Expected>& expected, const std::vector<WalkEvent>& got,
                             uint32_t textPoolBytes);

}  // namespace orvel_fuzz

#endif
