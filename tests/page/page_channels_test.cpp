// Channels in the bulk page interface: strokes written as channel groups,
// read back into the per-channel arrays by both walks, written back to the
// same bytes; containers 92 of any other shape read as ordinary ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OrvelChannels.h"
#include "OrvelPage.h"
#include "channels/channel_record.h"
#include "page/page_reader.h"
#include "support/page_input.h"
#include "support/test_support.h"

namespace orvel_test {
namespace {

// Channels held in vectors, as a host gives them.
struct ChannelInput {
    std::string name, units;
    int32_t kind = ORVEL_CHANNEL_INT32;
    double scale = 1;
    std::vector<uint32_t> values;  // raw bits
    // Holds one entry more than there are strokes: stroke s owns values from offsets[s] up to, but
    // not including, offsets[s + 1]. The leading 0 is the start of the first stroke.
    std::vector<int64_t> offsets{0};
    // One entry per stroke, including strokes without values, so that an index means the same
    // stroke here as in the page.
    std::vector<int64_t> origins;

    // Stroke values for the next stroke (none: the stroke has no value here).
    void stroke(std::vector<uint32_t> v, int64_t origin = 0) {
        values.insert(values.end(), v.begin(), v.end());
        // Must follow the insert, because the entry is the end of this stroke's range. An empty
        // stroke repeats the previous offset, which gives it a range of length zero.
        offsets.push_back(static_cast<int64_t>(values.size()));
        origins.push_back(origin);
    }
    // The entry borrows pointers into this object's strings and vectors. It stays usable only
    // while the object lives and its members are left unchanged.
    OrvelPageChannel entry() const {
        return OrvelPageChannel{name.c_str(), units.c_str(), kind,           0,
                                scale,        values.data(), offsets.data(), origins.data()};
    }
};

struct ChannelsInput {
    std::vector<ChannelInput> list;
    std::vector<OrvelPageChannel> entries;
    // Rebuilds the entries on each call, so it has to be called after the last change to the list.
    // The result points into entries, which means that a second call or the end of this object
    // invalidates an earlier view.
    OrvelPageChannels view() {
        entries.clear();
        // The loop variable must be a reference. A copy would be destroyed after each round and
        // leave the entry pointing at freed strings and arrays.
        for (const ChannelInput& c : list) entries.push_back(c.entry());
        return OrvelPageChannels{sizeof(OrvelPageChannels), static_cast<int64_t>(entries.size()),
                                 entries.data()};
    }
};

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A body (0) and a container 57 (1): a track with T and OTx, bare points
// with OTx alone, an outline with nothing, a track in container 1 with T.
struct Sample {
    PageInput page;
    ChannelsInput channels;
    Sample() {
        // The containers are parallel arrays indexed together: index 0 is the body, with tag 85
        // and parent -1, and index 1 is a container 57 whose parent is 0.
        page.containerTag = {85, 57};
        page.containerParent = {-1, 0};
        page.containerTransform = {-1, -1};
        page.containerAttributeFlags = {0, 0};
        page.containerAttributeInt = {0, 0};
        page.containerAttributeFraction = {0, 0};
        // Appends one stroke to the page's flat arrays. The offsets are pushed after the inserts,
        // so each one is the end of this stroke's range; a stroke without pressure or verbs gets
        // an empty range there.
        auto stroke = [&](uint8_t tag, int32_t container, std::vector<float> xy, std::vector<float> z,
                          std::vector<uint8_t> verbs) {
            page.points.insert(page.points.end(), xy.begin(), xy.end());
            page.pressure.insert(page.pressure.end(), z.begin(), z.end());
            page.verbs.insert(page.verbs.end(), verbs.begin(), verbs.end());
            // Points are stored as x, y pairs while the offset counts points, hence the division:
            // the first stroke adds six floats and so three points.
            page.pointOffsets.push_back(static_cast<int64_t>(page.points.size() / 2));
            page.pressureOffsets.push_back(static_cast<int64_t>(page.pressure.size()));
            page.verbOffsets.push_back(static_cast<int64_t>(page.verbs.size()));
            page.tags.push_back(tag);
            page.strokeContainer.push_back(container);
        };
        stroke(84, 0, {1, 2, 3, 4, 5, 6}, {0.5f, 0.5f, 0.25f}, {});
        stroke(50, 0, {7, 8, 9, 10}, {}, {});
        stroke(83, 1, {1, 1, 2, 2}, {}, {0, 1});
        stroke(84, 1, {4, 4}, {0.75f}, {});
        ChannelInput t{"T", "s", ORVEL_CHANNEL_INT32, 0.001, {}, {0}, {}};
        // A value stands for (origin + raw) * scale. With scale 0.001 the raw values 0, 8 and 16
        // become 1700000000.000, 1700000000.008 and 1700000000.016.
        t.stroke({0, 8, 16}, 1700000000000LL);
        // The empty calls are needed: they keep the channel's offsets and origins in step with the
        // page's strokes, so that the last value lands on stroke 3.
        t.stroke({});
        t.stroke({});
        // A negative raw value relative to its origin: (5 - 3) * 0.001 gives 0.002.
        t.stroke({static_cast<uint32_t>(-3)}, 5);
        ChannelInput tilt{"OTx", "deg", ORVEL_CHANNEL_FLOAT32, 1, {}, {0}, {}};
        tilt.stroke({bitsOf(10.5f), bitsOf(11), bitsOf(-12)});
        tilt.stroke({bitsOf(1), bitsOf(2)});
        tilt.stroke({});
        tilt.stroke({});
        // The channels are copied into the list, so later changes must be made through
        // channels.list, as the refusal cases do.
        channels.list = {t, tilt};
    }
};

struct Written {
    int result;
    Bytes doc;
    std::string message;
};

// Runs one write on a fresh writer and copies both the bytes and the message before the writer is
// freed, so the result does not depend on its lifetime. The document is filled only on
// ORVEL_PAGE_OK and stays empty otherwise. A null channels pointer writes the page without
// channels.
Written writeWith(const OrvelPage& page, const OrvelPageChannels* channels) {
    OrvelPageWriter* w = orvel_page_writer_new();
    OrvelPageDocument out;
    Written r;
    r.result = orvel_page_write_channels(w, &page, channels, &out);
    if (r.result == ORVEL_PAGE_OK) r.doc.assign(out.data, out.data + out.size);
    r.message = orvel_page_writer_message(w);
    orvel_page_writer_free(w);
    return r;
}

TEST(PageChannels, WritesGroupsThatThePullParserReads) {
    Sample s;
    OrvelPage page = s.page.page();
    OrvelPageChannels channels = s.channels.view();
    Written w = writeWith(page, &channels);
    ASSERT_EQ(w.result, ORVEL_PAGE_OK) << w.message;
    // Without channels: the bytes of orvel_page_write, and no group at all.
    Written plain = writeWith(page, nullptr);
    OrvelPageChannels none{sizeof(OrvelPageChannels), 0, nullptr};
    // A channel list with a count of zero must behave exactly like no list at all, down to the
    // bytes.
    EXPECT_EQ(writeWith(page, &none).doc, plain.doc);
    EXPECT_LT(plain.doc.size(), w.doc.size());

    PullParser* parser = quietParser();
    parser->setInput(w.doc.data(), static_cast<int>(w.doc.size()), false);
    // One collector serves the groups in turn: start() at the group's start tag, see() for each
    // event inside, and isGroup() at the end tag to tell whether what was seen forms a group.
    Orvel::ChannelGroup group;
    std::vector<std::string> seen;
    bool inGroup = false;
    // The loop stops on an error as well as at the end of the document; the check of the last
    // event type after the loop tells the two apart.
    for (int e = parser->next(); e != Orvel::END_DOCUMENT && e != Orvel::ERROR; e = parser->next()) {
        if (e == Orvel::START_TAG && parser->getTag() == Orvel::CHANNEL_GROUP_TAG) {
            group.start();
            // Tested before the inGroup branch, so the group's own end tag closes it and is not
            // passed to see().
            inGroup = true;
        } else if (e == Orvel::END_TAG && parser->getTag() == Orvel::CHANNEL_GROUP_TAG) {
            ASSERT_TRUE(group.isGroup());
            std::string line = std::to_string(group.pointCount()) + ":";
            for (int i = 0; i < group.channelCount(); ++i) {
                const Orvel::ChannelRecord& r = group.channelAt(i);
                // The name is built from a pointer and a length, so nothing here relies on a
                // terminating zero.
                line += " " + std::string(r.name, static_cast<size_t>(r.nameLength)) + "=";
                for (int k = 0; k < r.count; ++k) {
                    if (k != 0) line += ',';
                    // valueAt gives the value with origin and scale applied, and to_string prints
                    // six decimals, which is why the expected T values end in .008000 rather than
                    // in the raw 8.
                    line += std::to_string(r.valueAt(k));
                }
            }
            seen.push_back(line);
            inGroup = false;
        } else if (inGroup) {
            group.see(parser);
        }
        // Kept apart from the chain above because the bare points lie inside a group: the same
        // event must both reach the collector and be readable on its own.
        if (e == Orvel::VALUE && parser->getTag() == Orvel::TAG_POINTS) {
            Orvel::PointsValue bare;
            ASSERT_TRUE(Orvel::readBarePoints(parser, &bare));
            ASSERT_EQ(bare.count, 2);
            // The stroke's floats are 7, 8, 9, 10, so index 3 is the y of its second point.
            EXPECT_EQ(bare.xy[3], 10.0f);
        }
    }
    EXPECT_EQ(parser->getEventType(), Orvel::END_DOCUMENT);
    deleteQuietly(parser);
    // Three groups for four strokes: the outline has no value in either channel and is written
    // without a group. The second line shows that a channel with an empty range is left out of a
    // stroke's group.
    const std::vector<std::string> expected = {
        "3: T=1700000000.000000,1700000000.008000,1700000000.016000 OTx=10.500000,11.000000,-12.000000",
        "2: OTx=1.000000,2.000000",
        "1: T=0.002000",
    };
    EXPECT_EQ(seen, expected);
}

TEST(PageChannels, RefusesChannelsItCannotWrite) {
    struct Case {
        const char* what;
        void (*edit)(ChannelsInput&);
        // A piece of the writer's message that must be present, so a row cannot pass by being
        // refused for some other reason.
        const char* message;
    };
    // The first row shortens the range of a three-point stroke to two values, which is neither
    // empty nor one value per point. The row with two equal names fails on stroke 0, the one
    // stroke where both channels have values. The units row uses 32 bytes, one above the limit of
    // 31.
    const Case cases[] = {
        {"a range of another length", [](ChannelsInput& c) { c.list[0].offsets[1] = 2; }, "neither empty"},
        {"offsets from 1", [](ChannelsInput& c) { c.list[0].offsets[0] = 1; }, "start at 0"},
        {"an empty name", [](ChannelsInput& c) { c.list[0].name = ""; }, "1 to 63"},
        {"scale 0", [](ChannelsInput& c) { c.list[1].scale = 0; }, "scale"},
        {"kind 3", [](ChannelsInput& c) { c.list[1].kind = 3; }, "kind"},
        {"a float32 origin", [](ChannelsInput& c) { c.list[1].origins[0] = 4; }, "origin"},
        {"two channels of one name on a stroke", [](ChannelsInput& c) { c.list[1].name = "T"; }, "same name"},
        {"units of 32 bytes", [](ChannelsInput& c) { c.list[1].units = std::string(32, 'u'); }, "31"},
    };
    for (const Case& c : cases) {
        // A new sample for each row, so that one row's edit does not carry over into the next.
        Sample s;
        // The edit has to come before view(), which takes pointers into the strings and vectors
        // that the edit may reallocate.
        c.edit(s.channels);
        OrvelPage page = s.page.page();
        OrvelPageChannels channels = s.channels.view();
        Written w = writeWith(page, &channels);
        EXPECT_EQ(w.result, ORVEL_PAGE_BAD_ARGUMENT) << c.what;
        EXPECT_NE(w.message.find(c.message), std::string::npos) << c.what << ": " << w.message;
    }
    // One name under two kinds is fine on different strokes.
    Sample s;
    s.channels.list[1].name = "T";
    // Leaves this channel with values on stroke 1 alone. The other T has its values on strokes 0
    // and 3, so no stroke gets the name twice.
    s.channels.list[1].offsets = {0, 0, 2, 2, 2};
    // The values are cut to the two that the last offset announces.
    s.channels.list[1].values.resize(2);
    OrvelPage page = s.page.page();
    OrvelPageChannels channels = s.channels.view();
    EXPECT_EQ(writeWith(page, &channels).result, ORVEL_PAGE_OK);
    // The first field gives the size of the struct as the caller knows it. A size smaller than the
    // struct must be refused even though the rest of the arguments are valid.
    OrvelPageChannels small{sizeof(OrvelPageChannels) - 8, 2, channels.channels};
    EXPECT_EQ(writeWith(page, &small).result, ORVEL_PAGE_BAD_ARGUMENT);
}

// What a read gives of the channels, as text: one line per channel, then
// per stroke its range and origin.
std::string channelsText(const OrvelPageChannels& c, int64_t strokes) {
    // The stroke count is passed in because the channels struct is used with the page's strokes
    // and gives only a channel count here.
    std::string out;
    for (int64_t i = 0; i < c.channelCount; ++i) {
        const OrvelPageChannel& ch = c.channels[i];
        out += std::string(ch.name) + "/" + ch.units + "/" + std::to_string(ch.kind) + "/" +
               std::to_string(ch.scale) + ":";
        // Values are printed as raw 32-bit numbers whatever the kind, so float channels are
        // compared bit for bit and negative integers appear as large unsigned ones.
        const uint32_t* v = static_cast<const uint32_t*>(ch.values);
        for (int64_t s = 0; s < strokes; ++s) {
            out += " [";
            for (int64_t k = ch.offsets[s]; k < ch.offsets[s + 1]; ++k) {
                if (k > ch.offsets[s]) out += ',';
                out += std::to_string(v[k]);
            }
            out += "]@";
            out += std::to_string(ch.origins[s]);
        }
        out += "\n";
    }
    return out;
}

// Builds the text that channelsText should give for the same channels. The two formats must be
// changed together, since the round-trip test compares their results directly.
std::string inputText(const ChannelsInput& in, int64_t strokes) {
    std::string out;
    for (const ChannelInput& ch : in.list) {
        out +=
            ch.name + "/" + ch.units + "/" + std::to_string(ch.kind) + "/" + std::to_string(ch.scale) + ":";
        for (int64_t s = 0; s < strokes; ++s) {
            out += " [";
            for (int64_t k = ch.offsets[static_cast<size_t>(s)]; k < ch.offsets[static_cast<size_t>(s) + 1];
                 ++k) {
                if (k > ch.offsets[static_cast<size_t>(s)]) out += ',';
                out += std::to_string(ch.values[static_cast<size_t>(k)]);
            }
            // A stroke without values has no channel record to carry an origin, so 0 is expected
            // there whatever the input held.
            bool has = ch.offsets[static_cast<size_t>(s) + 1] != ch.offsets[static_cast<size_t>(s)];
            out += "]@";
            out += std::to_string(has ? ch.origins[static_cast<size_t>(s)] : 0);
        }
        out += "\n";
    }
    return out;
}

// Both walks of the page reader: the containers and strokes (as
// "tag>container" per stroke, then the containers' tags) and the channels.
struct ReadBoth {
    std::string direct, events;
    // Tells whether the first read really used the direct walk. Without it, two equal texts could
    // both come from the event walk.
    bool tookDirect = false;
};

std::string pageText(orvel::PageReader& r) {
    OrvelPage page;
    r.describe(page);
    OrvelPageChannels channels{sizeof(OrvelPageChannels), 0, nullptr};
    r.describeChannels(channels);
    std::string out;
    // The entry 84>0(3) means tag 84 in container 0 with three points, the count being the
    // difference of two neighbouring offsets.
    for (int64_t s = 0; s < page.strokeCount; ++s)
        out += std::to_string(page.tags[s]) + ">" + std::to_string(page.strokeContainer[s]) + "(" +
               std::to_string(page.pointOffsets[s + 1] - page.pointOffsets[s]) + ") ";
    out += "| containers";
    for (int64_t c = 0; c < page.containerCount; ++c) {
        out += ' ';
        out += std::to_string(page.containerTag[c]);
    }
    // The newline is written even without channels. It separates the page line from the channel
    // lines, and the tests search and split on it.
    out += "\n" + channelsText(channels, page.strokeCount);
    return out;
}

ReadBoth readBoth(const Bytes& doc) {
    ReadBoth b;
    orvel::PageReader r;
    int direct = r.read(doc.data(), static_cast<int32_t>(doc.size()), nullptr, 0, nullptr, 0);
    // Asked before the second read, which runs on the same reader and would replace the answer.
    b.tookDirect = r.tookDirectWalk();
    b.direct = direct == ORVEL_PAGE_OK ? pageText(r) : "damaged";
    // Reusing the reader also checks that nothing of the first read, such as its channels, is left
    // over in the second.
    int events = r.read(doc.data(), static_cast<int32_t>(doc.size()), nullptr, 0, nullptr, 0,
                        orvel::PageReader::Walk::kEventsOnly);
    b.events = events == ORVEL_PAGE_OK ? pageText(r) : "damaged";
    return b;
}

TEST(PageChannels, ReadBackAsWrittenAndWrittenBackToTheSameBytes) {
    Sample s;
    OrvelPage page = s.page.page();
    OrvelPageChannels channels = s.channels.view();
    Written w = writeWith(page, &channels);
    ASSERT_EQ(w.result, ORVEL_PAGE_OK) << w.message;

    ReadBoth both = readBoth(w.doc);
    // Groups written by the page writer must be handled by the direct walk itself, not by falling
    // back to events.
    EXPECT_TRUE(both.tookDirect);
    EXPECT_EQ(both.direct, both.events);
    // The groups are no containers of the page: the strokes keep theirs.
    EXPECT_EQ(both.direct.substr(0, both.direct.find('\n')),
              "84>0(3) 50>0(2) 83>1(2) 84>1(1) | containers 85 57");

    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPage back;
    ASSERT_EQ(orvel_page_read(reader, w.doc.data(), static_cast<int64_t>(w.doc.size()), nullptr, 0, nullptr,
                              0, &back),
              ORVEL_PAGE_OK);
    // The size has to be set before the call, because the reader checks it; the struct with size 4
    // at the end of this test is refused.
    OrvelPageChannels got{sizeof(OrvelPageChannels), 0, nullptr};
    ASSERT_EQ(orvel_page_reader_channels(reader, &got), ORVEL_PAGE_OK);
    EXPECT_EQ(channelsText(got, back.strokeCount), inputText(s.channels, page.strokeCount));
    // Read, then written from what was read: the same bytes.
    EXPECT_EQ(writeWith(back, &got).doc, w.doc);
    // A page without channels after one with them gives none.
    Written plain = writeWith(page, nullptr);
    ASSERT_EQ(orvel_page_read(reader, plain.doc.data(), static_cast<int64_t>(plain.doc.size()), nullptr, 0,
                              nullptr, 0, &back),
              ORVEL_PAGE_OK);
    ASSERT_EQ(orvel_page_reader_channels(reader, &got), ORVEL_PAGE_OK);
    EXPECT_EQ(got.channelCount, 0);
    OrvelPageChannels small{4, 0, nullptr};
    EXPECT_EQ(orvel_page_reader_channels(reader, &small), ORVEL_PAGE_BAD_ARGUMENT);
    orvel_page_reader_free(reader);
}

// Serializer calls of one document.
Bytes documentBy(const std::function<void(Serializer*)>& calls) {
    // The calls must lie between startDocument and endDocument, and the bytes are fetched after
    // the end but before the serializer is deleted.
    Serializer* s = quietSerializer();
    s->startDocument();
    calls(s);
    s->endDocument();
    Bytes doc = documentOf(s);
    deleteQuietly(s);
    return doc;
}

// Builds one channel record's payload with every value set to 7. Units, scale and origin keep the
// defaults of ChannelHead, which show up as an empty unit, 1.000000 and 0 in the expected text of
// the contrast case.
Bytes channelPayload(const std::string& name, uint32_t count, int32_t kind = ORVEL_CHANNEL_INT32) {
    orvel::ChannelHead h;
    h.name = name;
    h.kind = kind;
    h.count = count;
    std::vector<int32_t> values(count, 7);
    // The buffer size is computed from the head, so name, kind and count must be set before this
    // line.
    Bytes out(orvel::channelPayloadSize(h));
    orvel::putChannelPayload(out.data(), h, values.data());
    return out;
}

TEST(PageChannels, OtherContainers92AreOrdinary) {
    const float xy[] = {1, 2, 3, 4};
    const float z[] = {0.5f, 0.5f};
    // The 4 counts floats, not points: the track has two points with one pressure value each.
    // Channels in the cases below therefore need a count of 2 to match it.
    const PathData track{xy, 4, z, 2, nullptr, 0, 0};
    auto channel = [](Serializer* s, const std::string& name, uint32_t count) {
        Bytes b = channelPayload(name, count);
        s->writeBytes(224, b.data(), static_cast<int>(b.size()));
    };
    struct Case {
        const char* what;
        std::function<void(Serializer*)> inside;  // the records inside the container 92
    };
    // Each row departs from the one accepted shape, a single stroke followed by channel records
    // with distinct names and matching counts. The order matters too, as the row with the channel
    // first shows. Most rows keep a well-formed channel of count 2, so that the extra or misplaced
    // record alone decides the outcome.
    const Case cases[] = {
        {"no channel record", [&](Serializer* s) { Orvel::writePathData(s, 84, &track); }},
        {"a count other than the points'",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 3);
         }},
        {"two of one name",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 2);
             channel(s, "T", 2);
         }},
        {"a damaged record",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             Bytes b = channelPayload("T", 2);
             // Changing one byte of an otherwise valid payload is enough to make the record
             // unreadable as a channel.
             b[2] = 9;
             s->writeBytes(224, b.data(), static_cast<int>(b.size()));
         }},
        {"the channel first",
         [&](Serializer* s) {
             channel(s, "T", 2);
             Orvel::writePathData(s, 84, &track);
         }},
        {"two strokes",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 2);
         }},
        {"an integer value",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 2);
             s->writeInt(96, 1);
         }},
        {"draw attributes",
         [&](Serializer* s) {
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 2);
             s->writeInt(82, 0xFF0000);
         }},
        {"a transform",
         [&](Serializer* s) {
             const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
             // Nine floats of four bytes each make the 36 bytes of the transform.
             s->writeBytes(49, m, 36);
             Orvel::writePathData(s, 84, &track);
             channel(s, "T", 2);
         }},
        {"a container inside",
         [&](Serializer* s) {
             s->startTag(57);
             Orvel::writePathData(s, 84, &track);
             s->endTag(57);
             channel(s, "T", 2);
         }},
    };
    for (const Case& c : cases) {
        Bytes doc = documentBy([&](Serializer* s) {
            s->startTag(92);
            c.inside(s);
            s->endTag(92);
        });
        ReadBoth both = readBoth(doc);
        EXPECT_EQ(both.direct, both.events) << c.what;
        // The container must be listed as 92 after the body's 85, which shows that it was kept as
        // a container of the page.
        EXPECT_NE(both.direct.find("| containers 85 92"), std::string::npos) << c.what << ": " << both.direct;
        // A failed read gives the text "damaged" for both walks, which would pass the equality
        // above. The trailing newline proves that the page was really read.
        EXPECT_EQ(both.direct.back(), '\n') << c.what;
        // In this text a slash occurs only in channel lines, so its absence means that no channel
        // was taken from the container.
        EXPECT_EQ(both.direct.find('/'), std::string::npos) << c.what << ": no channel in " << both.direct;
    }
    // The same track and channel as a group, for contrast.
    Bytes group = documentBy([&](Serializer* s) {
        s->startTag(92);
        Orvel::writePathData(s, 84, &track);
        channel(s, "T", 2);
        s->endTag(92);
    });
    ReadBoth both = readBoth(group);
    EXPECT_EQ(both.direct, both.events);
    // As a group, the container 92 disappears from the list and the stroke belongs to container 0.
    // The channel line reads name, empty units, kind 1 and scale, then the two values 7 and the
    // origin 0.
    EXPECT_EQ(both.direct, "84>0(2) | containers 85\nT//1/1.000000: [7,7]@0\n");
}

TEST(PageChannels, AGroupBeyondThePagesChannelsIsAnOrdinaryContainer) {
    const float xy[] = {1, 2};
    // A single point, so its first float can double as the one pressure value.
    const PathData track{xy, 2, xy, 1, nullptr, 0, 0};
    Bytes doc = documentBy([&](Serializer* s) {
        // The bound is inclusive on purpose: it writes one group more than the page can hold
        // channels, each with a new name so that none of them share a channel.
        for (int i = 0; i <= ORVEL_PAGE_MAX_CHANNELS; ++i) {
            s->startTag(92);
            Orvel::writePathData(s, 84, &track);
            std::string name = "c";
            name += std::to_string(i);
            Bytes b = channelPayload(name, 1);
            s->writeBytes(224, b.data(), static_cast<int>(b.size()));
            s->endTag(92);
        }
    });
    ReadBoth both = readBoth(doc);
    EXPECT_EQ(both.direct, both.events);
    // The last stroke alone moves into container 1, the 92 that was not taken as a group, while
    // the strokes before it stay in the body.
    EXPECT_NE(both.direct.find("84>1(1) | containers 85 92\n"), std::string::npos);
    // Names count from c0, so c31 is the 32nd channel and the last one kept. The name c32 must be
    // missing, because its group became an ordinary container.
    EXPECT_NE(both.direct.find("c31/"), std::string::npos);
    EXPECT_EQ(both.direct.find("c32/"), std::string::npos);
}

}  // namespace
}  // namespace orvel_test
