// Round trips: documents mixing every kind of record, written by the
// serializer and read back as the same events and values, alone and several
// in a row on one shared context; and the layout of the sections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

// One event as read, with copies of everything its value points at.
struct ReadEvent {
    int event = 0;
    // For a byte value intValue holds the byte count, because describeEvent prints it after "=b"
    // and the Recorder puts the array's size there.
    int tag = 0;
    int valueType = 0;
    int intValue = 0;
    float floatValue = 0;
    Bytes bytes;
    std::vector<float> points, pressure;
    Bytes verbs;
};

// Stroke values are fetched through readPathData instead of getInt or getBytes, so the reading,
// printing and comparing code all branch on this one test. Tag 84 is what Recorder::track writes
// and tag 83 what Recorder::outline writes.
bool isStroke(const ReadEvent& e) { return e.event == Orvel::VALUE && (e.tag == 84 || e.tag == 83); }

// The token is event number, colon, tag and, for values, a typed suffix: the integer 300 under tag
// 100 becomes "5:100=300". The Recorder builds its expected tokens by hand in the same format,
// floats included (default stream formatting on both sides), so a change here has to be made there
// too. A stroke shows only "=path"; its contents are left to checkValues.
std::string describeEvent(const ReadEvent& e) {
    std::ostringstream os;
    os << e.event << ":" << e.tag;
    if (e.event == Orvel::VALUE) {
        if (isStroke(e)) {
            os << "=path";
        } else if (e.valueType == Orvel::VALUE_INT) {
            os << "=" << e.intValue;
        } else if (e.valueType == Orvel::VALUE_FLOAT) {
            os << "=f" << e.floatValue;
        } else if (e.valueType == Orvel::VALUE_BYTES) {
            os << "=b" << e.intValue;
        }
    }
    return os.str();
}

std::vector<ReadEvent> walkWith(PullParser* p) {
    std::vector<ReadEvent> out;
    // The bound keeps a parser that never reaches its end from hanging the test. The trace would
    // then simply lack its final event and the comparison would fail.
    for (int i = 0; i < 100000; ++i) {
        ReadEvent e;
        e.event = p->next();
        e.tag = p->getTag();
        e.valueType = p->getValueType();
        e.intValue = p->getInt();
        e.floatValue = p->getFloat();
        if (isStroke(e)) {
            // The arrays are copied out before the next call to next(), so the returned structure
            // is not needed beyond this step. A null result leaves the vectors empty, which shows
            // up as a mismatch in checkValues. Pressure and verbs are tested for null separately
            // because a track is written without verbs and an outline without pressure.
            const PathData* r = Orvel::readPathData(p);
            if (r != nullptr) {
                e.points.assign(r->pPoints, r->pPoints + r->nPointValues);
                if (r->pPressure != nullptr) e.pressure.assign(r->pPressure, r->pPressure + r->nPressure);
                if (r->pVerbs != nullptr) e.verbs.assign(r->pVerbs, r->pVerbs + r->nVerbs);
            }
        } else if (e.event == Orvel::VALUE && e.valueType == Orvel::VALUE_BYTES && p->getBytesLength() > 0) {
            e.bytes.assign(p->getBytes(), p->getBytes() + p->getBytesLength());
        }
        // The event is stored before the stop test, so END_DOCUMENT or ERROR is itself the last
        // token of the trace.
        out.push_back(e);
        if (e.event == Orvel::END_DOCUMENT || e.event == Orvel::ERROR) break;
    }
    return out;
}

std::string traceOfEvents(const std::vector<ReadEvent>& events) {
    std::string t;
    for (const ReadEvent& e : events) {
        if (!t.empty()) t += ' ';
        t += describeEvent(e);
    }
    return t;
}

// What a document should read back as: the events in the order of the
// document (top-level records of the global section first), and for some
// of them the value's bytes or stroke contents.
struct Expected {
    struct Item {
        std::string token;
        // When false, only the token is compared, through the trace; when true, checkValues also
        // compares the contents held in value.
        bool checked = false;
        ReadEvent value;
    };
    std::vector<Item> global, local;

    // Global records come before local ones whatever the order of the calls, which is why the two
    // lists are kept apart until this point.
    std::vector<Item> items() const {
        std::vector<Item> all = global;
        all.insert(all.end(), local.begin(), local.end());
        return all;
    }
    // The root tag 85 opens and closes the document and is added here, not by the Recorder, so the
    // items are two fewer than the events read.
    std::string trace() const {
        std::string t = "3:85";
        for (const Item& i : items()) t += ' ' + i.token;
        return t + " 2:85";
    }
};

// Drives a serializer and records what a reader must see for each call.
class Recorder {
public:
    // Both pointers are borrowed: the serializer and the Expected must outlive the Recorder.
    Recorder(Serializer* s, Expected* expected) : s_(s), e_(expected) {}

    void integer(int tag, int v) {
        s_->writeInt(tag, v);
        add(tag, "5:" + std::to_string(tag) + "=" + std::to_string(v));
    }
    void real(int tag, float v) {
        s_->writeFloat(tag, v);
        std::ostringstream os;
        os << "5:" << tag << "=f" << v;
        add(tag, os.str());
    }
    // A byte value read back unchanged: arrays, voids, offsets, points.
    void bytes(int tag, const Bytes& b) {
        s_->writeBytes(tag, b.data(), static_cast<int>(b.size()));
        valueBytes(tag, tag, b);
    }
    // Rectangles and transforms, whose floats come back exactly as given
    // (multiples of 1/16 below 4096; a transform's last row is 0, 0, 1).
    void floats(int tag, const std::vector<float>& f) {
        s_->writeBytes(tag, f.data(), static_cast<int>(f.size() * sizeof(float)));
        std::vector<float> back = f;
        // Whatever last row is given is replaced by 0, 0, 1, yet the value still reads back as
        // nine floats (36 bytes). writeMixed passes 5, 5, 5 there on purpose, so the replacement
        // is really exercised.
        if (tag == 49) back = {f[0], f[1], f[2], f[3], f[4], f[5], 0, 0, 1};
        Bytes b(back.size() * sizeof(float));
        std::memcpy(b.data(), back.data(), b.size());
        valueBytes(tag, tag, b);
    }
    // One write reads back as three events: a start of 69, the bytes under tag 77 and an end of
    // 69. Five bytes give "3:69 5:77=b5 4:69". The section is still chosen by the tag written, 69,
    // and not by 77.
    void image(const Bytes& b) {
        s_->writeBytes(69, b.data(), static_cast<int>(b.size()));
        add(69, "3:69");
        valueBytes(69, 77, b);
        add(69, "4:69");
    }
    void text(const Bytes& b) {
        s_->writeBytes(70, b.data(), static_cast<int>(b.size()));
        add(70, "3:70");
        valueBytes(70, 78, b);
        add(70, "4:70");
    }
    void track(const std::vector<float>& points, const std::vector<float>& pressure) {
        // The counts are numbers of floats, not of points: four values describe two x, y pairs.
        PathData r = {points.data(),
                      static_cast<int>(points.size()),
                      pressure.data(),
                      static_cast<int>(pressure.size()),
                      nullptr,
                      0,
                      0};
        Orvel::writePathData(s_, 84, &r);
        // The token has no sizes in it, so the item is marked as checked; otherwise lost points or
        // pressure would go unnoticed.
        Expected::Item i{"5:84=path", true, {}};
        i.value.points = points;
        i.value.pressure = pressure;
        list(84).push_back(i);
    }
    void outline(const std::vector<float>& points, const Bytes& verbs) {
        PathData r = {points.data(), static_cast<int>(points.size()), nullptr, 0,
                      verbs.data(),  static_cast<int>(verbs.size()),  0};
        Orvel::writePathData(s_, 83, &r);
        Expected::Item i{"5:83=path", true, {}};
        i.value.points = points;
        i.value.verbs = verbs;
        list(83).push_back(i);
    }
    // A container (or a candidate) with its children; draw attributes given
    // last, so that they read back just before its end. Containers are read
    // only inside another: a top-level shape or candidate reports nothing.
    void container(int tag, const std::function<void()>& children, int attribInt = -1,
                   float attribFraction = -1) {
        // The start is recorded before depth_ grows and the end after it shrinks, so the
        // container's own events are filed by the depth it stands at and its children by the depth
        // inside. Tag 56 adds no events of its own, but its children are still expected. A
        // negative attribute means none is written, while 0 would be written. With attribInt 6 and
        // no children, tag 86 gives "3:86 5:82=6 4:86".
        s_->startTag(tag);
        if (tag != 56) add(tag, "3:" + std::to_string(tag));
        ++depth_;
        children();
        if (attribInt >= 0) s_->writeInt(82, attribInt);
        if (attribFraction >= 0) s_->writeFloat(81, attribFraction);
        if (attribInt >= 0) add(82, "5:82=" + std::to_string(attribInt));
        if (attribFraction >= 0) {
            std::ostringstream os;
            os << "5:81=f" << attribFraction;
            add(81, os.str());
        }
        --depth_;
        s_->endTag(tag);
        if (tag != 56) add(tag, "4:" + std::to_string(tag));
    }

private:
    // Records of these tags go to the global section when written at the top level.
    static bool globalAtTopLevel(int tag) {
        return tag == 2 || tag == 9 || tag == 75 || (tag >= 96 && tag <= 126);
    }
    std::vector<Expected::Item>& list(int tag) {
        // Depth matters as much as the tag: an integer of tag 96 at depth 0 is expected in the
        // global list, but the same tag inside container 57 stays with its parent in the local
        // one.
        return depth_ == 0 && globalAtTopLevel(tag) ? e_->global : e_->local;
    }
    void add(int tag, const std::string& token) { list(tag).push_back({token, false, {}}); }
    // tag selects the section and eventTag is what the reader reports; they differ only for image
    // and text.
    void valueBytes(int tag, int eventTag, const Bytes& b) {
        Expected::Item i{"5:" + std::to_string(eventTag) + "=b" + std::to_string(b.size()), true, {}};
        i.value.bytes = b;
        list(tag).push_back(i);
    }

    Serializer* s_;
    Expected* e_;
    int depth_ = 0;
};

// The values wrap modulo 256 in the cast, and n of 0 gives an empty array. For example run(3, 0)
// is 0, 7, 14.
Bytes run(int n, int seed) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + 7 * i);
    return b;
}

// Document k of a series: every kind of record, with values that depend on k
// and draw attributes and transforms that repeat across documents.
void writeMixed(Recorder& r, int k) {
    const float f = static_cast<float>(k);
    r.integer(9, k);
    r.integer(100, 300 + k);
    r.integer(63, -k);
    // The callers pass k from 0 to 3, so the shift stays between 20 and 23. A much larger k would
    // overflow the int, and k above 15 would also take the tag 111 - k below the 96 to 126 range.
    r.integer(75, 1 << (k + 20));
    r.real(112, 1.5f + f);
    r.real(62, -2.25f);
    r.real(76, 1e30f);
    r.bytes(200, run(3 + k, k));
    // Empty for document 0 and one byte longer in each following one, so both an empty and a
    // filled value of this tag are covered.
    r.bytes(73, run(k, 1));
    r.bytes(74, {});
    r.floats(2, {1.5f, 2.25f, 100.0f + f, 200.5f});
    r.floats(49, {1, 0, 10, 0, 1, 20, 5, 5, 5});
    r.image(run(5 + k, 3));
    r.container(
        57,
        [&] {
            r.integer(96, k);
            // 0.0625 is 1/16 and 4095.9375 is 4096 - 1/16, the smallest step and the largest value
            // that come back exactly.
            r.floats(54, {0.0625f, 4095.9375f, f, 3});
            r.track({1.0f, 2.0f, 3.5f, 0.25f}, {0.5f, 0.25f});
            r.floats(49, {2, 0, f, 0, 2, 0, 0, 0, 1});
            r.container(56, [&] {
                r.integer(97, 1);
                r.outline({10, 20, 30, 40, 50, 60}, {0, 1, 1, 3});
            });
            r.container(58, [&] {
                r.text(run(4, 0x41));
                r.integer(111 - k, 5);
                r.container(
                    86, [] {}, 6);  // only the draw attribute inside
            });
            r.container(72, [&] {
                r.integer(98, k);
                r.image(run(3, 9));
                r.container(
                    72, [&] { r.bytes(201, run(2, k)); }, 8, 0.5f);
            });
            r.bytes(66, {1, 0, 0, 0, 2, 0, 0, 0});
            r.container(95, [&] { r.container(10, [&] { r.container(47, [&] { r.integer(111, 7); }); }); });
            r.container(51, [&] { r.integer(99, 51); });
            r.bytes(50, Bytes(floatBytes({1.0f, 1.0f, 2.0f, 2.0f})));
            r.integer(96, 0);
        },
        5, 1.5f);
    // The attribute alternates 5, 6, 5, 6 over documents 0 to 3, so later documents on a shared
    // context repeat attributes that earlier ones have already used.
    r.container(
        61,
        [&] {
            r.track({7, 8}, {0.75f});
        },
        5 + k % 2);
    // The length is kept even because text is handed to the parser in units of two bytes.
    r.text(run(2 + 2 * k, 0x61));
    r.bytes(255, run(130, k));
}

void checkValues(const std::vector<ReadEvent>& events, const Expected& expected) {
    std::vector<Expected::Item> items = expected.items();
    // Besides the two root events the counts must agree, since the loop indexes events[k + 1].
    // ASSERT returns from this helper only, so the calling test goes on.
    ASSERT_EQ(events.size(), items.size() + 2);
    for (size_t k = 0; k < items.size(); ++k) {
        if (!items[k].checked) continue;
        const ReadEvent& got = events[k + 1];
        const ReadEvent& want = items[k].value;
        if (isStroke(got)) {
            EXPECT_EQ(got.points, want.points) << k;
            EXPECT_EQ(got.pressure, want.pressure) << k;
            EXPECT_EQ(toHex(got.verbs), toHex(want.verbs)) << k;
        } else {
            EXPECT_EQ(toHex(got.bytes), toHex(want.bytes)) << k << " " << describeEvent(got);
        }
    }
}

struct Written {
    Writing writing;
    Expected expected;
};

Written writeMixedOn(Serializer* s, int k) {
    Written w;
    // The Recorder lives only within the callback, so its pointer to w.expected is gone before w
    // is returned.
    w.writing = writeDocumentOn(s, [&](Serializer* ser) {
        Recorder r(ser, &w.expected);
        writeMixed(r, k);
    });
    return w;
}

std::vector<ReadEvent> readWith(PullParser* p, const Writing& w) {
    // These buffers have to stay alive until walkWith has finished, as the parser is given
    // pointers to them. The events may outlive them because walkWith copies the contents. Image
    // data is counted in bytes, text in 16-bit units.
    ExactBytes doc(w.document);
    ExactBytes image(w.imagePool);
    std::vector<uint16_t> text = w.textPool;
    std::vector<ReadEvent> events;
    captureOutput([&] {
        p->setInput(doc.data(), doc.size(), false);
        p->setImageData(image.data(), image.size(), false);
        p->setTextData(text.data(), static_cast<int>(text.size()), false);
        events = walkWith(p);
    });
    return events;
}

class RoundTrip : public testing::Test {
protected:
    RoundTrip() {
        captureOutput([&] {
            // Passing 0 here and for the parser gives each its own context, so the reader can take
            // nothing from the serializer's tables and has to rebuild every value from the
            // document and the pools.
            s = Orvel::Factory::newSerializer(0);
            p = Orvel::Factory::newPullParser(0);
        });
    }
    ~RoundTrip() override {
        captureOutput([&] {
            Orvel::Factory::delPullParser(p);
            Orvel::Factory::delSerializer(s);
        });
    }
    Serializer* s = nullptr;
    PullParser* p = nullptr;  // on a context of its own
};

TEST_F(RoundTrip, OneDocumentOfEveryKind) {
    Written w = writeMixedOn(s, 0);
    std::vector<ReadEvent> events = readWith(p, w.writing);
    EXPECT_EQ(traceOfEvents(events), w.expected.trace());
    checkValues(events, w.expected);
}

TEST_F(RoundTrip, SeveralDocumentsOnOneContext) {
    std::vector<Written> docs;
    // All four are written before the first is read, so each document must carry what it needs
    // even though the serializer's context has moved on since. One parser then reads them in turn,
    // which also shows that nothing of one document leaks into the next.
    for (int k = 0; k < 4; ++k) docs.push_back(writeMixedOn(s, k));
    for (const Written& w : docs) {
        std::vector<ReadEvent> events = readWith(p, w.writing);
        EXPECT_EQ(traceOfEvents(events), w.expected.trace());
        checkValues(events, w.expected);
    }
}

TEST_F(RoundTrip, ReadingBetweenDocumentsOnTheSameContextChangesNothing) {
    // A parser on the serializer's context resets it and loads each document's
    // tables and counters back: the next documents come out the same.
    std::vector<Written> alone;
    // The reference series: the same three documents from one serializer, with no reading in
    // between.
    for (int k = 0; k < 3; ++k) alone.push_back(writeMixedOn(s, k));

    Serializer* shared = nullptr;
    PullParser* reader = nullptr;
    captureOutput([&] {
        shared = Orvel::Factory::newSerializer(0);
        reader = Orvel::Factory::newPullParser(shared->getContext());
    });
    for (int k = 0; k < 3; ++k) {
        Written w = writeMixedOn(shared, k);
        EXPECT_EQ(toHex(w.writing.document), toHex(alone[static_cast<size_t>(k)].writing.document)) << k;
        std::vector<ReadEvent> events;
        captureOutput([&] {
            // The parser reads straight from the serializer's own buffers, so the walk has to be
            // complete before the next writeMixedOn call fills them again.
            reader->setInput(shared->getData(), shared->getDataSize(), true);
            reader->setImageData(shared->getImageData(), shared->getImageDataSize(), true);
            reader->setTextData(shared->getTextData(), shared->getTextDataSize(), true);
            events = walkWith(reader);
        });
        EXPECT_EQ(traceOfEvents(events), w.expected.trace()) << k;
        checkValues(events, w.expected);
    }
    captureOutput([&] {
        // The serializer that created the context is deleted first, while the parser is still
        // attached to it.
        Orvel::Factory::delSerializer(shared);
        Orvel::Factory::delPullParser(reader);
    });
}

TEST_F(RoundTrip, SectionLayout) {
    const std::vector<float> points = {1.0f, 2.0f, 3.5f, 0.25f};
    const std::vector<float> pressure = {0.5f, 1.0f};
    const Bytes verbs = {1, 2, 2, 3};
    const float rect[4] = {1.5f, 2.25f, 100.0f, 200.5f};
    const float matrix[9] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
    const uint8_t image[5] = {1, 2, 3, 4, 5};
    Writing w = writeDocumentOn(s, [&](Serializer* ser) {
        ser->writeInt(100, 1);
        ser->writeBytes(200, image, 1);
        ser->startTag(57);
        ser->writeInt(82, 5);
        ser->writeBytes(49, matrix, 36);
        PathData track = {points.data(), 4, pressure.data(), 2, nullptr, 0, 0};
        Orvel::writePathData(ser, 84, &track);
        PathData outline = {points.data(), 4, nullptr, 0, verbs.data(), 4, 0};
        Orvel::writePathData(ser, 83, &outline);
        ser->endTag(57);
        ser->writeBytes(69, image, 5);
        // The rectangle is written last, yet it stands in the global section, ahead of the array
        // and the container written before it.
        ser->writeBytes(2, rect, 16);
    });
    // Rectangle sides are stored as 16-bit little-endian multiples of 1/16: 1.5 is 24 (18 00),
    // 2.25 is 36 (24 00), 100 is 1600 (40 06) and 200.5 is 3208 (88 0C). The transform keeps six
    // floats, 0x18 bytes, without its last row. The tables follow the global records because their
    // contents are known only once everything has been written.
    const std::string global =
        "64 01 02 18 00 24 00 40 06 88 0C "                                               // global records
        "03 08 05 00 00 00 00 00 00 01 "                                                  // draw attributes
        "04 18 00 00 80 3F 00 00 00 00 00 00 20 41 00 00 00 00 00 00 80 3F 00 00 A0 41 "  // transforms
        "05 02 07 04 08 02 06 04 "  // strokes, points, pressure, verbs
        "44 04 00 00 00 00";        // offsets
    // Container 57 is 0x2C = 44 bytes: 2 for the transform reference, 12 for the track's points, 6
    // for its pressure, 2 + 20 for the outline in its own container 0x38, and 2 for the draw
    // attributes, which are written first but stand last. Points are split into all x, then all y,
    // in sixteenths: 1.0 and 3.5 (10 00 38 00), then 2.0 and 0.25 (20 00 04 00). Pressure takes
    // one byte each: 0.5 is 80 and 1.0 is FF.
    const std::string local =
        "C8 02 00 01 "
        "39 2C 31 00 "
        "32 0A 02 40 10 00 38 00 20 00 04 00 33 04 02 40 80 FF "
        "38 14 32 0A 02 40 10 00 38 00 20 00 04 00 34 06 04 00 01 02 02 03 "
        "30 00 "
        "45 00 05";
    EXPECT_EQ(toHex(bodyOf(w.document)), toHex(hex(global + " " + local)));
    EXPECT_EQ(toHex(w.imagePool), "01 02 03 04 05");
    std::vector<ReadEvent> events = readWith(p, w);
    EXPECT_EQ(traceOfEvents(events),
              "3:85 5:100=1 5:2=b16 5:200=b1 3:57 5:49=b36 5:84=path 5:83=path 5:82=5 4:57 "
              "3:69 5:77=b5 4:69 2:85");
}

}  // namespace
}  // namespace orvel_test
