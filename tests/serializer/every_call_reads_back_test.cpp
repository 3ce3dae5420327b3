// Every document the serializer hands out reads back to END_DOCUMENT: every
// kind of call on every tag 0 to 255, at the top level and inside a
// container, and every kind of child inside a node opened by startTag. A
// record that reads back wrongly swallows what follows it, so each document
// ends with a marker record that must come back last. A call that writes
// nothing prints a line naming its tag and leaves the document as it was
// without the call; a value the serializer took comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/tags.h"
#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

using orvel::RecordKind;

const float kPoints[] = {1.0f, 2.0f, 3.0f, 4.0f};
const float kPressure[] = {0.5f, 0.25f};
const uint8_t kVerbs[] = {0, 1};
// Nine floats: a transform (36 bytes); its first 16 bytes a rectangle, its
// first 8 or 32 bytes a run of points.
const float kFloats[] = {1.0f, 0.0f, 10.0f, 0.0f, 1.0f, 20.0f, 0.0f, 0.0f, 1.0f};

// The marker record that closes every document (or container) under test.
constexpr int kMarkerTag = 201;
const uint8_t kMarker[] = {0x6D, 0x6B};

void writeMarker(Serializer* s) { s->writeBytes(kMarkerTag, kMarker, 2); }

std::string tagText(int tag) {
    char text[32];
    std::snprintf(text, sizeof text, "TAG:0x%x,", static_cast<unsigned>(tag));
    return text;
}

// One kind of call on a tag.
struct Call {
    const char* name;
    void (*write)(Serializer*, int tag);
};

void writeStroke(Serializer* s, int tag, bool track) {
    PathData withPressure{kPoints, 4, kPressure, 2, nullptr, 0, 0};
    PathData withVerbs{kPoints, 4, nullptr, 0, kVerbs, 2, 0};
    Orvel::writePathData(s, tag, track ? &withPressure : &withVerbs);
}

const Call kCalls[] = {
    {"writeInt", [](Serializer* s, int t) { s->writeInt(t, 300); }},
    {"writeIntNegative", [](Serializer* s, int t) { s->writeInt(t, -1); }},
    {"writeLong", [](Serializer* s, int t) { s->writeLong(t, 5); }},
    {"writeFloat", [](Serializer* s, int t) { s->writeFloat(t, 1.5f); }},
    {"writeDouble", [](Serializer* s, int t) { s->writeDouble(t, 2.5); }},
    {"writeBytes3", [](Serializer* s, int t) { s->writeBytes(t, "abc", 3); }},
    {"writeBytes8", [](Serializer* s, int t) { s->writeBytes(t, kFloats, 8); }},
    {"writeBytes16", [](Serializer* s, int t) { s->writeBytes(t, kFloats, 16); }},
    {"writeBytes36", [](Serializer* s, int t) { s->writeBytes(t, kFloats, 36); }},
    {"writeBytesEmpty", [](Serializer* s, int t) { s->writeBytes(t, "", 0); }},
    {"track", [](Serializer* s, int t) { writeStroke(s, t, true); }},
    {"outline", [](Serializer* s, int t) { writeStroke(s, t, false); }},
    {"openAndClose",
     [](Serializer* s, int t) {
         s->startTag(t);
         s->endTag(t);
     }},
};

// A child written inside an open node, and what it reads back as when taken.
struct Child {
    const char* name;
    int tag;  // the tag whose value comes back
    void (*write)(Serializer*);
};

const Child kChildren[] = {
    {"int", 96, [](Serializer* s) { s->writeInt(96, 7); }},
    {"float", 112, [](Serializer* s) { s->writeFloat(112, 1.5f); }},
    {"bytes", 200, [](Serializer* s) { s->writeBytes(200, "xyz", 3); }},
    {"track", 84, [](Serializer* s) { writeStroke(s, 84, true); }},
    {"container", 96,
     [](Serializer* s) {
         s->startTag(58);
         s->writeInt(96, 7);
         s->endTag(58);
     }},
    // The draw-attribute index, a record of its own: opened and closed, or
    // given a value (it then stands for no draw attributes and reports nothing).
    {"attribute index", 48,
     [](Serializer* s) {
         s->startTag(48);
         s->endTag(48);
     }},
    {"attribute index float", 48, [](Serializer* s) { s->writeFloat(48, 2.0f); }},
};

// The stroke tags take a PathData record's address as a 64-bit value, or on
// 32-bit builds as an int: any other number there is the host's fault.
bool carriesAddress(const Call& call, int tag) {
    if (orvel::recordKind(tag) != RecordKind::kStroke) return false;
    std::string name = call.name;
    return name == "writeLong" || (sizeof(void*) <= sizeof(int) && name.rfind("writeInt", 0) == 0);
}

std::string describeCalls(const std::string& what, int tag, bool inside) {
    return what + " on tag " + std::to_string(tag) + (inside ? " inside container 57" : " at the top level");
}

// The document read back: to END_DOCUMENT without an error, the marker last
// among the values (but for the draw attributes, whose record a container
// gets at its end).
void expectReadsBack(const Writing& w, const std::string& where) {
    Reading r = readDocument(w.document, w.imagePool, w.textPool);
    ASSERT_FALSE(r.events.empty()) << where;
    EXPECT_EQ(r.events.back().event, Orvel::END_DOCUMENT)
        << where << "\n  document: " << toHex(w.document) << "\n  events: " << r.trace;
    for (const Event& e : r.events) EXPECT_NE(e.event, Orvel::ERROR) << where << "\n  events: " << r.trace;
    size_t last = r.events.size();
    while (last > 0 && (r.events[last - 1].event != Orvel::VALUE || r.events[last - 1].tag == 81 ||
                        r.events[last - 1].tag == 82))
        --last;
    ASSERT_GE(last, 1u) << where << "\n  events: " << r.trace;
    const Event& marker = r.events[last - 1];
    EXPECT_TRUE(marker.event == Orvel::VALUE && marker.tag == kMarkerTag &&
                marker.bytes == Bytes(kMarker, kMarker + 2))
        << where << ": the marker is not read last\n  document: " << toHex(w.document)
        << "\n  events: " << r.trace;
}

bool hasValue(const Reading& r, int tag, int valueType) {
    for (const Event& e : r.events) {
        if (e.event == Orvel::VALUE && e.tag == tag && e.valueType == valueType) return true;
    }
    return false;
}

// Every tag value, and tags beyond one byte (byte-array tags written as
// their low 8 bits, which must then name a byte array too).
std::vector<int> everyTag() {
    std::vector<int> tags;
    for (int tag = 0; tag < 256; ++tag) tags.push_back(tag);
    for (int tag : {0x160, 0x1C8, 0x7FFFFFFF, -1, -56, -200}) tags.push_back(tag);
    return tags;
}

TEST(EveryCallReadsBack, EveryTypedWriteOnEveryTag) {
    for (bool inside : {false, true}) {
        for (int tag : everyTag()) {
            for (const Call& call : kCalls) {
                if (carriesAddress(call, tag)) continue;
                std::string where = describeCalls(call.name, tag, inside);
                auto calls = [&](bool withCall) {
                    return [&, withCall](Serializer* s) {
                        if (inside) s->startTag(57);
                        if (withCall) call.write(s, tag);
                        writeMarker(s);
                        if (inside) s->endTag(57);
                    };
                };
                Writing w = writeDocument(calls(true));
                expectReadsBack(w, where);
                // An integer write is taken, and read back, exactly by the
                // integer tags and the counters; every other tag refuses it
                // with a line and writes nothing.
                if (std::string(call.name).rfind("writeInt", 0) != 0) continue;
                RecordKind kind = orvel::recordKind(tag);
                bool integer = kind == RecordKind::kInteger || tag == orvel::kTagDrawAttribInt ||
                               (kind == RecordKind::kCounter && !inside);
                bool stroke = kind == RecordKind::kStroke;
                if (integer) {
                    if (kind == RecordKind::kInteger) {
                        EXPECT_TRUE(hasValue(readDocument(w.document), tag, Orvel::VALUE_INT)) << where;
                    }
                    EXPECT_EQ(w.output, "") << where;
                } else if (!stroke && kind != RecordKind::kNone && tag != orvel::kTagRoot) {
                    EXPECT_EQ(w.document, writeDocument(calls(false)).document) << where;
                    EXPECT_NE(w.output.find(tagText(tag)), std::string::npos)
                        << where << ": the refusal names the tag\n  output: " << w.output;
                    EXPECT_EQ(std::count(w.output.begin(), w.output.end(), '\n'), 1)
                        << where << ": one line\n  output: " << w.output;
                }
            }
        }
    }
}

// The kinds whose open node takes records written inside it: containers,
// and the sources, whose children pass through into their parent.
bool holdsChildren(RecordKind kind) {
    switch (kind) {
        case RecordKind::kContainer:
        case RecordKind::kShape:
        case RecordKind::kCandidate:
        case RecordKind::kImageSource:
        case RecordKind::kTextSource:
        case RecordKind::kOldImageSource:
        case RecordKind::kOldTextSource:
            return true;
        default:
            return false;
    }
}

TEST(EveryCallReadsBack, EveryChildInsideEveryOpenTag) {
    for (bool inside : {false, true}) {
        for (int tag = 0; tag < 256; ++tag) {
            if (tag == orvel::kTagRoot) continue;  // never opened: a child is written where it stands
            RecordKind kind = orvel::recordKind(tag);
            for (const Child& child : kChildren) {
                std::string where =
                    describeCalls(std::string(child.name) + " child in startTag", tag, inside);
                auto calls = [&](bool withChild) {
                    return [&, withChild](Serializer* s) {
                        if (inside) s->startTag(57);
                        s->startTag(tag);
                        if (withChild) child.write(s);
                        s->endTag(tag);
                        writeMarker(s);
                        if (inside) s->endTag(57);
                    };
                };
                Writing w = writeDocument(calls(true));
                expectReadsBack(w, where);
                // The index opened under a host-side name of its own is its own record.
                bool ownRecord = child.tag == tag || (kind == RecordKind::kDrawAttribIndex &&
                                                      child.tag == orvel::kTagDrawAttribIndex);
                if (kind == RecordKind::kNone || ownRecord) continue;
                if (holdsChildren(kind)) {
                    // A child of a shape or candidate at the top level is not
                    // reported (the parser passes over such records there).
                    bool hidden = !inside && (kind == RecordKind::kShape || kind == RecordKind::kCandidate);
                    if (!hidden && child.tag != orvel::kTagTrack && child.tag != orvel::kTagDrawAttribIndex) {
                        Reading r = readDocument(w.document, w.imagePool, w.textPool);
                        int type = child.tag == 112   ? Orvel::VALUE_FLOAT
                                   : child.tag == 200 ? Orvel::VALUE_BYTES
                                                      : Orvel::VALUE_INT;
                        EXPECT_TRUE(hasValue(r, child.tag, type)) << where << "\n  events: " << r.trace;
                    }
                } else {
                    EXPECT_EQ(w.document, writeDocument(calls(false)).document) << where;
                    EXPECT_NE(w.output.find("written inside " + tagText(tag)), std::string::npos)
                        << where << ": the refusal names the open tag\n  output: " << w.output;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvel_test
