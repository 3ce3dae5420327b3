// OrvelChannels.h as a host uses it, against the shared library: bare points
// read from the parser's value, channel records decoded from the bytes it
// hands out, and groups told from other containers 92 event by event.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OrvelChannels.h"
#include "host_support.h"

namespace {

using orvel_host::captured;
using Bytes = std::vector<unsigned char>;

// The time channel's payload for `count` points 8 ms apart (docs/format.md).
Bytes timePayload(unsigned count) {
    Bytes b = {0x4F, 0x43, 0x01, 0x01, 0x01, 'T',  0x01, 's',  0xFC, 0xA9, 0xF1, 0xD2,
               0x4D, 0x62, 0x50, 0x3F, 0x00, 0x68, 0xE5, 0xCF, 0x8B, 0x01, 0x00, 0x00};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(count >> (8 * i)));
    for (unsigned k = 0; k < count; ++k) {
        unsigned v = 8 * k;
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    return b;
}

// Writes one document; `body` makes the calls between start and end.
template <typename Body>
Bytes document(Body body) {
    Bytes doc;
    captured([&] {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        body(s);
        s->endDocument();
        doc.assign(s->getData(), s->getData() + s->getDataSize());
        Orvel::Factory::delSerializer(s);
    });
    return doc;
}

// Walks a document as a host would: every stroke (path or bare points) with
// its point count, and after it the channels of its group, if it is in one.
std::string strokesOf(const Bytes& doc) {
    std::string out;
    captured([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), static_cast<int>(doc.size()), false);
        Orvel::ChannelGroup group;
        bool candidate = false;  // inside a container 92 with nothing opened in it yet
        for (int e = p->next(); e != Orvel::END_DOCUMENT && e != Orvel::ERROR; e = p->next()) {
            if (e == Orvel::START_TAG) {
                candidate = p->getTag() == Orvel::CHANNEL_GROUP_TAG;
                if (candidate) group.start();
            } else if (e == Orvel::END_TAG) {
                if (candidate && p->getTag() == Orvel::CHANNEL_GROUP_TAG && group.isGroup()) {
                    for (int i = 0; i < group.channelCount(); ++i) {
                        const Orvel::ChannelRecord& r = group.channelAt(i);
                        out += " +";
                        out.append(r.name, static_cast<size_t>(r.nameLength));
                        for (int k = 0; k < r.count; ++k) {
                            out += ' ';
                            out += std::to_string(r.intAt(k));
                        }
                    }
                }
                candidate = false;
            } else if (e == Orvel::VALUE) {
                if (candidate) group.see(p);
                Orvel::PointsValue bare;
                const PathData* path = Orvel::readPathData(p);
                if (path != nullptr) {
                    out += " path";
                    out += std::to_string(path->nPointValues / 2);
                } else if (Orvel::readBarePoints(p, &bare)) {
                    out += " points";
                    out += std::to_string(bare.count);
                    for (int k = 0; k < 2 * bare.count; ++k) {
                        out += ' ';
                        out += std::to_string(static_cast<int>(bare.xy[k]));
                    }
                }
            }
        }
        EXPECT_EQ(p->getEventType(), Orvel::END_DOCUMENT);
        Orvel::Factory::delPullParser(p);
    });
    return out;
}

TEST(HostChannels, BarePointsAndGroupsReadThroughTheHeader) {
    const float xy[] = {1, 2, 3, 4};
    const float z[] = {0.5f, 0.5f};
    const PathData track = {xy, 4, z, 2, nullptr, 0, 0};
    Bytes two = timePayload(2), three = timePayload(3);
    Bytes doc = document([&](Serializer* s) {
        s->writeBytes(Orvel::TAG_POINTS, xy, 16);  // bare points at the top level
        s->startTag(57);
        s->startTag(Orvel::CHANNEL_GROUP_TAG);
        Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
        s->writeBytes(Orvel::CHANNEL_RECORD_TAG, two.data(), static_cast<int>(two.size()));
        s->endTag(Orvel::CHANNEL_GROUP_TAG);
        s->startTag(Orvel::CHANNEL_GROUP_TAG);  // three values for two points: no group
        s->writeBytes(Orvel::TAG_LOCAL_POINTS, xy, 16);
        s->writeBytes(Orvel::CHANNEL_RECORD_TAG, three.data(), static_cast<int>(three.size()));
        s->endTag(Orvel::CHANNEL_GROUP_TAG);
        s->endTag(57);
    });
    EXPECT_EQ(strokesOf(doc), " points2 1 2 3 4 path2 +T 0 8 points2 1 2 3 4");
}

TEST(HostChannels, DecodingNeverReadsPastTheBytes) {
    Bytes good = timePayload(2);
    Orvel::ChannelRecord r;
    ASSERT_TRUE(Orvel::decodeChannelRecord(good.data(), static_cast<int>(good.size()), &r));
    EXPECT_DOUBLE_EQ(r.valueAt(1), 1700000000.008);
    // Each cut copy lives in a buffer of exactly its length (AddressSanitizer
    // sees a read past it).
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Orvel::decodeChannelRecord(cut.empty() ? nullptr : cut.data(), static_cast<int>(n), &r))
            << n;
    }
    EXPECT_FALSE(Orvel::decodeChannelRecord(good.data(), -1, &r));
}

}  // namespace
