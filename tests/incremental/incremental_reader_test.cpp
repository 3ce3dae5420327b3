// The incremental reader against the pull parser on the whole document: the
// same events, values, lines and error offsets for every split of every
// corpus document; truncation at every byte; what it needs and what it holds.
#include <gtest/gtest.h>

#include <random>

#include "codec/output.h"
#include "incremental/incremental_corpus.h"

namespace orvel {
namespace {

using orvel_test::Bytes;
using orvel_test::CorpusDocument;
using orvel_test::describe;
using orvel_test::incrementalCorpus;
using orvel_test::ReadAccount;
using orvel_test::splitRead;
using orvel_test::wholeRead;

TEST(IncrementalReader, EverySplitInTwoGivesTheWholeRead) {
    IncrementalReader reader;
    for (const CorpusDocument& d : incrementalCorpus()) {
        ReadAccount whole = wholeRead(d);
        for (size_t k = 0; k <= d.document.size(); ++k) {
            ReadAccount split = splitRead(reader, d, {k, d.document.size()});
            ASSERT_EQ(split, whole) << d.name << " split at " << k << "\nsplit: " << describe(split)
                                    << "\nwhole: " << describe(whole);
        }
    }
}

TEST(IncrementalReader, OneByteAtATimeAndRandomChunksGiveTheWholeRead) {
    IncrementalReader reader;
    std::mt19937 random(34);
    for (const CorpusDocument& d : incrementalCorpus()) {
        ReadAccount whole = wholeRead(d);
        ASSERT_EQ(splitRead(reader, d, {1}), whole) << d.name;
        for (int round = 0; round < 20; ++round) {
            std::vector<size_t> chunks;
            for (size_t sum = 0; sum < d.document.size();) {
                size_t n = std::uniform_int_distribution<size_t>(0, round % 2 == 0 ? 7 : 300)(random);
                chunks.push_back(n);
                sum += std::max<size_t>(n, 1);
            }
            chunks.push_back(1);
            ReadAccount split = splitRead(reader, d, chunks);
            ASSERT_EQ(split, whole) << d.name << " round " << round << "\n" << describe(split);
        }
    }
}

// A document cut at byte k: the events of the records complete before k, as
// the whole document gives them, then an error at k with the pull parser's
// line for the k bytes given.
TEST(IncrementalReader, TruncationIsAnErrorWhereTheInputStopped) {
    IncrementalReader reader;
    for (const CorpusDocument& d : incrementalCorpus()) {
        ReadAccount whole = wholeRead(d);
        if (whole.steps.back().event != Orvel::END_DOCUMENT) continue;
        for (size_t k = 0; k < d.document.size(); ++k) {
            ReadAccount cut = splitRead(reader, d, {3}, k);
            ASSERT_EQ(cut.steps.back().event, Orvel::ERROR) << d.name << " cut at " << k;
            // Inside the header the body length is what is wrong, as the pull parser says.
            size_t header = 1;
            while (d.document[header] & 0x80) ++header;
            ++header;
            int64_t where = k == 0 ? 0 : k < header ? 1 : static_cast<int64_t>(k);
            EXPECT_EQ(cut.errorOffset, where) << d.name << " cut at " << k;
            std::vector<orvel_test::ReadStep> before(cut.steps.begin(), cut.steps.end() - 1);
            ASSERT_LE(before.size(), whole.steps.size());
            EXPECT_TRUE(std::equal(before.begin(), before.end(), whole.steps.begin()))
                << d.name << " cut at " << k;

            CorpusDocument prefix{d.name,
                                  Bytes(d.document.begin(), d.document.begin() + static_cast<long>(k)),
                                  d.image, d.text};
            ReadAccount wholePrefix = wholeRead(prefix);
            std::string last =
                wholePrefix.lines.substr(wholePrefix.lines.rfind('\n', wholePrefix.lines.size() - 2) + 1);
            EXPECT_EQ(cut.lines.substr(cut.lines.size() - last.size()), last) << d.name << " cut at " << k;
        }
    }
}

// Bytes beyond the length the header gives are no part of the document: its
// events come out whole, and the next call says so in the pull parser's words.
TEST(IncrementalReader, BytesBeyondTheDocumentAreAnErrorAfterItsEnd) {
    IncrementalReader reader;
    std::string lines;
    LineCapture capture(lines);
    Bytes doc = orvel_test::hex("00 03 64 AC 02 64");
    reader.feed(doc.data(), doc.size());
    EXPECT_EQ(reader.next(), START_DOCUMENT);
    EXPECT_EQ(reader.next(), START_TAG);
    EXPECT_EQ(reader.next(), VALUE);
    EXPECT_EQ(reader.getInt(), 300);
    EXPECT_EQ(reader.next(), END_DOCUMENT);
    EXPECT_EQ(reader.trailingBytes(), 1);
    EXPECT_EQ(reader.next(), ERROR);
    EXPECT_NE(lines.find("data size error,dataSize=3, remain=4\n"), std::string::npos) << lines;
}

// needed() is a lower bound: fewer bytes than it says never complete the
// record under way, and when the framing is in, it is exact.
TEST(IncrementalReader, NeededBytesAreALowerBoundAndExactOnceTheFramingIsIn) {
    IncrementalReader reader;
    std::string lines;
    LineCapture capture(lines);
    for (const CorpusDocument& d : incrementalCorpus()) {
        reader.restart();
        size_t fed = 0;
        for (int e = reader.next(); e != END_DOCUMENT && e != ERROR; e = reader.next()) {
            if (e != IncrementalReader::NEED_INPUT) continue;
            ASSERT_GE(reader.needed(), 1);
            if (fed == d.document.size()) {
                reader.finish();
                continue;
            }
            size_t n = std::min(static_cast<size_t>(reader.needed()), d.document.size() - fed);
            if (n > 1) {
                reader.feed(d.document.data() + fed, n - 1);
                fed += n - 1;
                ASSERT_EQ(reader.next(), IncrementalReader::NEED_INPUT) << d.name << " at " << fed;
                ASSERT_EQ(reader.needed(), 1) << d.name << " at " << fed;
                n = 1;
            }
            reader.feed(d.document.data() + fed, n);
            fed += n;
        }
    }
}

// A document of many top-level records fed in chunks holds one record and
// one chunk at most, never the document.
TEST(IncrementalReader, HoldsTheRecordUnderWayNotTheDocument) {
    std::string lines;
    LineCapture capture(lines);
    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    std::vector<float> xy(2000, 1.0f), z(1000, 0.5f);
    for (int k = 0; k < 400; ++k) {
        s->startTag(57);
        PathData r = {xy.data(), 2000, z.data(), 1000, nullptr, 0, 0};
        Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
        s->endTag(57);
    }
    s->endDocument();
    Bytes doc(s->getData(), s->getData() + s->getDataSize());
    Orvel::Factory::delSerializer(s);
    ASSERT_GT(doc.size(), 2000000u);

    IncrementalReader reader;
    const size_t chunk = 4096;
    const size_t record = 5010;  // a container of one stroke of 1000 points
    size_t fed = 0, strokes = 0, most = 0;
    for (int e = reader.next(); e != END_DOCUMENT && e != ERROR; e = reader.next()) {
        if (e == VALUE && reader.pathData() != nullptr) ++strokes;
        if (e != IncrementalReader::NEED_INPUT) continue;
        size_t n = std::min(chunk, doc.size() - fed);
        if (n == 0) reader.finish();
        reader.feed(doc.data() + fed, n);
        fed += n;
        most = std::max(most, reader.heldCapacity());
    }
    EXPECT_EQ(reader.eventType(), END_DOCUMENT);
    EXPECT_EQ(strokes, 400u);
    EXPECT_LT(most, 2 * (64 * 1024 + record + chunk) + 256 * 1024);
}

// A container beyond 1 MiB hands its values back at every event (its pools
// hold one stroke's); what each event gives is still the whole read's.
TEST(IncrementalReader, ARecordBeyondAMebibyteGivesTheWholeRead) {
    CorpusDocument d;
    d.name = "large_record";
    {
        std::string lines;
        LineCapture capture(lines);
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        std::vector<float> xy(2000), z(1000);
        s->startTag(57);
        for (int k = 0; k < 260; ++k) {
            for (size_t i = 0; i < z.size(); ++i) {
                xy[2 * i] = static_cast<float>((i + static_cast<size_t>(k)) % 4000);
                xy[2 * i + 1] = static_cast<float>((i * 3 + static_cast<size_t>(k)) % 4000);
                z[i] = static_cast<float>((i + static_cast<size_t>(k)) % 256) / 256.0f;
            }
            PathData r = {xy.data(), 2000, z.data(), 1000, nullptr, 0, 0};
            Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
        }
        s->endTag(57);
        s->endDocument();
        d.document.assign(s->getData(), s->getData() + s->getDataSize());
        Orvel::Factory::delSerializer(s);
    }
    ASSERT_GT(d.document.size(), 1024u * 1024u);
    IncrementalReader reader;
    ReadAccount whole = wholeRead(d);
    ASSERT_EQ(whole.steps.back().event, END_DOCUMENT);
    EXPECT_EQ(splitRead(reader, d, {65536}), whole);
    EXPECT_EQ(splitRead(reader, d, {d.document.size()}), whole);
}

// A stream of documents: each one read after the other from one input, each
// with its own tables, as if read alone.
TEST(IncrementalReader, StreamOfDocumentsReadsEachAsAlone) {
    IncrementalReader reader;
    Bytes stream;
    std::vector<ReadAccount> alone;
    for (const CorpusDocument& d : incrementalCorpus()) {
        if (!d.image.empty() || !d.text.empty()) continue;
        ReadAccount a = wholeRead(d);
        if (a.steps.back().event != END_DOCUMENT) continue;
        alone.push_back(a);
        stream.insert(stream.end(), d.document.begin(), d.document.end());
    }
    std::string lines;
    LineCapture capture(lines);
    std::mt19937 random(7);
    size_t fed = 0, documents = 0;
    std::vector<orvel_test::ReadStep> steps;
    for (;;) {
        int e = reader.next();
        if (e == IncrementalReader::NEED_INPUT) {
            if (fed == stream.size()) {
                reader.finish();
                if (reader.atEndOfStream()) break;
                continue;
            }
            size_t n =
                std::min<size_t>(std::uniform_int_distribution<size_t>(1, 40)(random), stream.size() - fed);
            reader.feed(stream.data() + fed, n);
            fed += n;
            continue;
        }
        ASSERT_NE(e, ERROR) << "document " << documents;
        steps.push_back({e, reader.getTag(), reader.getValueType(), 0, {}});
        if (e == END_DOCUMENT) {
            ASSERT_LT(documents, alone.size());
            ASSERT_EQ(steps.size(), alone[documents].steps.size()) << "document " << documents;
            for (size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].tag, alone[documents].steps[k].tag);
            steps.clear();
            ++documents;
            if (reader.atEndOfStream()) break;
            ASSERT_TRUE(reader.nextDocument());
        }
    }
    EXPECT_EQ(documents, alone.size());
}

}  // namespace
}  // namespace orvel
