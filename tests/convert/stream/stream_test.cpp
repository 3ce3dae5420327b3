// Streams of documents: the batch writer's batches, each a whole document
// with the tables of its own records, found again by their headers; a batch
// with sources refused; a stream cut short or not starting with a document
// refused where it is wrong.
#include <gtest/gtest.h>

#include <Orvel.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stream/stream.h"
#include "support/quiet_stdout.h"

namespace ot {
namespace {

const float kPoints[] = {1.0f, 2.0f, 3.0f, 4.0f};
const float kPressure[] = {0.5f, 0.75f};

void stroke(Serializer* s, int colour) {
    s->startTag(57);
    s->writeInt(82, colour);
    PathData r = {kPoints, 4, kPressure, 2, nullptr, 0, 0};
    Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
    s->endTag(57);
}

// The events of one document read alone, as "event:tag" words.
std::string eventsOf(const uint8_t* p, size_t n) {
    orvel_test::QuietStdout quiet;
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(p, static_cast<int>(n), false);
    std::string out;
    for (int e = parser->getEventType();; e = parser->next()) {
        out += std::to_string(e) + ":" + std::to_string(parser->getTag());
        if (e == Orvel::VALUE && parser->getTag() == 82) out += "=" + std::to_string(parser->getInt());
        out += " ";
        if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR) break;
    }
    Orvel::Factory::delPullParser(parser);
    return out;
}

TEST(DocumentStream, BatchesAreWholeDocumentsWithTheirOwnTables) {
    std::vector<uint8_t> stream;
    std::vector<size_t> ends;
    std::vector<bool> taken;
    {
        orvel_test::QuietStdout quiet;
        Serializer* s = Orvel::Factory::newSerializer(0);
        StreamWriter writer(s);
        for (int k = 0; k < 3; ++k) {
            stroke(writer.serializer(), 0x100 * (k + 1));  // a colour of its own each
            taken.push_back(writer.endBatch(stream));
            ends.push_back(stream.size());
        }
        writer.serializer()->writeBytes(69, "image", 5);
        taken.push_back(writer.endBatch(stream));  // a stream carries no pools
        Orvel::Factory::delSerializer(s);
    }
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(stream.size(), ends.back());

    std::vector<StreamPiece> pieces;
    std::string err;
    ASSERT_TRUE(documentsOf(stream.data(), stream.size(), pieces, err)) << err;
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(pieces[k].offset + pieces[k].length, ends[k]);
        // Each batch alone: its container, its stroke, its own colour.
        EXPECT_EQ(eventsOf(stream.data() + pieces[k].offset, pieces[k].length),
                  "1:85 3:85 3:57 5:84 5:82=" + std::to_string(0x100 * (k + 1)) + " 4:57 2:85 ")
            << "batch " << k;
    }
    // The same size each: no table entry of an earlier batch comes again.
    EXPECT_EQ(pieces[0].length, pieces[2].length);
}

TEST(DocumentStream, DamagedStreamsAreRefusedWhereTheyGoWrong) {
    const std::vector<uint8_t> doc = {0x00, 0x03, 0x64, 0xAC, 0x02};
    struct Case {
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {{0x00, 0x03, 0x64, 0xAC}, "byte 0: the document's body of 3 bytes is cut off after 2"},
        {{0x00, 0x03, 0x64, 0xAC, 0x02, 0x01}, "byte 5: no document starts here"},
        {{0x00, 0x03, 0x64, 0xAC, 0x02, 0x00, 0x80}, "byte 5: the document's length is cut off"},
    };
    for (const Case& c : cases) {
        std::vector<StreamPiece> pieces;
        std::string err;
        EXPECT_FALSE(documentsOf(c.bytes.data(), c.bytes.size(), pieces, err));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    std::vector<StreamPiece> pieces;
    std::string err;
    std::vector<uint8_t> twice = doc;
    twice.insert(twice.end(), doc.begin(), doc.end());
    ASSERT_TRUE(documentsOf(twice.data(), twice.size(), pieces, err));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].offset, 5u);
    EXPECT_TRUE(documentsOf(nullptr, 0, pieces, err));
    EXPECT_TRUE(pieces.empty());
}

}  // namespace
}  // namespace ot
