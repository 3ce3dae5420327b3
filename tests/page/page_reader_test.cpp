// The bulk page reader of OrvelPage.h against the pull parser's reading of
// the same documents: fixtures for the attribute and transform rules, random
// documents through both of its walks, damaged documents with their messages
// and offsets, and the reuse of its buffers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "OrvelPage.h"
#include "page/page_model.h"
#include "page/page_reader.h"
#include "support/test_support.h"

namespace orvel_test {
namespace {

// A document from its body.
Bytes document(const std::string& bodyHex) {
    Bytes body = hex(bodyHex);
    // The version byte 0 comes first, then the body's length as a varint. The 13 bytes of kTrack
    // become 00 0D and the body.
    Bytes doc{0};
    Bytes size = varint(static_cast<uint32_t>(body.size()));
    doc.insert(doc.end(), size.begin(), size.end());
    doc.insert(doc.end(), body.begin(), body.end());
    return doc;
}

// Holds copies of everything, so that it can be used after the reader is gone.
struct BulkRead {
    int result;
    ModelPage page;
    std::string message;
    int64_t offset;
    bool inImages;
    bool direct;
};

BulkRead bulkRead(const Bytes& doc, const Bytes& images = {}, const std::vector<uint16_t>& texts = {},
                  orvel::PageReader::Walk walk = orvel::PageReader::Walk::kDirect) {
    // A new reader for each call, so nothing from an earlier read can hide a mistake.
    orvel::PageReader reader;
    BulkRead r;
    r.result = reader.read(doc.data(), static_cast<int32_t>(doc.size()), images.data(),
                           static_cast<int32_t>(images.size()), texts.data(),
                           static_cast<int32_t>(texts.size()), walk);
    OrvelPage page;
    // The page's arrays belong to the reader; pageOf copies them before the reader is destroyed.
    reader.describe(page);
    r.page = pageOf(page);
    r.page.damaged = r.result != ORVEL_PAGE_OK;
    // A damaged page read by events has no containers, so they are cleared to match. The strokes
    // are left alone: one that remained after a failed read would show as a difference.
    if (r.page.damaged) r.page.containers.clear();
    r.message = reader.message();
    r.offset = reader.offset();
    r.inImages = reader.offsetInImages();
    r.direct = reader.tookDirectWalk();
    return r;
}

// Both walks give the parser's page.
void expectSameAsEvents(const Bytes& doc, const Bytes& images = {}, const std::vector<uint16_t>& texts = {}) {
    ModelPage events = pageByEvents(doc, images, texts);
    // kDirect may still end in the event walk, as the reader's tookDirectWalk() tells, so this
    // checks results and not which walk was taken.
    for (auto walk : {orvel::PageReader::Walk::kDirect, orvel::PageReader::Walk::kEventsOnly}) {
        BulkRead r = bulkRead(doc, images, texts, walk);
        EXPECT_EQ(r.page, events) << "walk " << static_cast<int>(walk) << " of " << toHex(doc)
                                  << "\nbulk:   " << describe(r.page) << "\nevents: " << describe(events);
    }
}

// A track of one point (1, 2) with pressure 0.5, and its points alone.
const char* const kTrack = "32 06 01 40 10 00 20 00 33 03 01 40 80";
// The first 8 bytes of kTrack, which is a points record followed by a pressure record.
const char* const kPoints = "32 06 01 40 10 00 20 00";
// The tables: attributes (5, 1.5) and (7, -), transforms (1 0 10 0 1 20) and (2 0 0 0 2 0).
const char* const kTables =
    "03 10 05 00 00 00 80 01 00 03 07 00 00 00 00 00 00 01"
    " 04 30 0000803F 00000000 00002041 00000000 0000803F 0000A041"
    " 00000040 00000000 00000000 00000000 00000040 00000000";

TEST(PageReader, AttributesAndTransformsApplyToTheWholeContainer) {
    struct Case {
        const char* name;
        std::string body;
    };
    // The lengths in these bodies are counted by hand. In the case with the outline, 39 18 holds
    // 24 bytes: 8 of points, 2 of the shape's header, and 14 inside it, 8 of points and 6 of
    // verbs. Changing a record means correcting the length of every container around it.
    const Case cases[] = {
        {"a track alone at the top", kTrack},
        {"bare points, then an outline in a shape",
         std::string("39 18 ") + kPoints + " 38 0E " + kPoints + " 34 04 02 00 01 02"},
        {"the container's records after its stroke still apply",
         std::string(kTables) + " 39 11 " + kTrack + " 31 00 30 00"},
        {"the first transform counts, later ones do not",
         std::string(kTables) + " 39 13 31 01 " + kTrack + " 31 00 30 01"},
        {"an inner container keeps the outer values it does not give",
         std::string(kTables) + " 39 17 30 00 31 00 3A 11 " + kTrack + " 30 01 31 01"},
        {"a body transform applies to every stroke",
         std::string(kTables) + " 31 01 39 0F " + kTrack + " 30 01"},
        {"a shape's records count as its container's",
         std::string(kTables) + " 39 13 38 02 31 01 " + kTrack + " 30 00"},
        {"an attribute record at the top level is passed over", std::string(kTables) + " 30 00 " + kTrack},
        {"a shape at the top level is passed over with what it holds", std::string("38 0D ") + kTrack},
        {"bare points pair with a container of the pressure tag after them",
         std::string("39 0D ") + kPoints + " 33 03 01 40 80"},
        {"values between strokes are skipped", std::string("39 18 60 05 70 0000C03F C8 02 00 61 ") + kTrack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes doc = document(c.body);
        ModelPage events = pageByEvents(doc);
        ASSERT_FALSE(events.damaged);
        // Two empty pages would compare equal and prove nothing, so a case must give a stroke
        // unless its name says "passed over". The wording of the names therefore matters.
        ASSERT_FALSE(events.strokes.empty() && std::string(c.name).find("passed over") == std::string::npos);
        BulkRead r = bulkRead(doc);
        // A reader that fell back to the event walk would pass the comparison below, so the walk
        // is checked apart.
        EXPECT_TRUE(r.direct);
        EXPECT_EQ(r.page, events) << describe(r.page) << "\n" << describe(events);
        expectSameAsEvents(doc);
    }
}

TEST(PageReader, ResolvesLikeDocumentStrokes) {
    // 57 { track, transform 1, attributes (5, 1.5); 58 { attributes (7, -), transform 0, track } }
    Bytes doc =
        document(std::string(kTables) + " 39 24 " + kTrack + " 31 01 30 00 3A 11 30 01 31 00 " + kTrack);
    // The expected values here are written out as numbers, so this test holds even if the model
    // and the reader shared a mistake.
    BulkRead r = bulkRead(doc);
    ASSERT_EQ(r.result, ORVEL_PAGE_OK) << r.message;
    ASSERT_EQ(r.page.strokes.size(), 2u);
    const ModelStroke& outer = r.page.strokes[0];
    EXPECT_EQ(outer.container, 1);
    EXPECT_EQ(outer.attributeFlags, 3);
    EXPECT_EQ(outer.attributeInt, 5);
    EXPECT_EQ(outer.attributeFraction, 1.5f);
    ASSERT_TRUE(outer.transform.has_value());
    // The one transform on this stroke's chain, so its own values, although its record comes after
    // the stroke.
    EXPECT_EQ(*outer.transform, (std::array<double, 6>{2, 0, 0, 0, 2, 0}));
    const ModelStroke& inner = r.page.strokes[1];
    EXPECT_EQ(inner.container, 2);
    EXPECT_EQ(inner.attributeFlags, 3);
    EXPECT_EQ(inner.attributeInt, 7);          // its own
    EXPECT_EQ(inner.attributeFraction, 1.5f);  // kept from the outer container
    ASSERT_TRUE(inner.transform.has_value());  // (1 0 10 0 1 20) inside (2 0 0 0 2 0)
    // The inner map applies first: 2 * 10 + 0 * 20 + 0 = 20 and 0 * 10 + 2 * 20 + 0 = 40.
    EXPECT_EQ(*inner.transform, (std::array<double, 6>{2, 0, 20, 0, 2, 40}));
    // The points stay as recorded; the transform is given beside them and not applied.
    EXPECT_EQ(inner.points, (std::vector<float>{1, 2}));
    EXPECT_EQ(inner.pressure, (std::vector<float>{0.5f}));
    ASSERT_EQ(r.page.containers.size(), 3u);
    EXPECT_EQ(r.page.containers[2].parent, 1);
    EXPECT_EQ(r.page.containers[2].tag, 0x3A);
}

// The bytes of a framed record of `tag` around the records of bodyHex.
std::string framed(const char* tag, const std::string& bodyHex) {
    // The length is of the bytes, not of the hex text, and may take several bytes itself. Around
    // 31 00 and kTrack it is 2 + 13 = 15, so the record starts 39 0F. The result can be framed
    // again.
    return std::string(tag) + " " + toHex(varint(static_cast<uint32_t>(hex(bodyHex).size()))) + " " + bodyHex;
}

// The 24 bytes of the six floats as they lie in memory, the form in which a transform table holds
// an entry.
std::string entryHex(const std::array<float, 6>& v) {
    return toHex(reinterpret_cast<const uint8_t*>(v.data()), sizeof v);
}

// Equal, NaN to NaN.
bool sameEntries(const std::array<double, 6>& got, const std::array<double, 6>& want) {
    // NaN is unequal to itself, so plain == on the arrays would fail where a NaN is expected. An
    // infinity must match in sign, but -0 passes for 0.
    for (size_t k = 0; k < 6; ++k) {
        if (!(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k])))) return false;
    }
    return true;
}

TEST(PageReader, NonFiniteTransformValuesStayInTheEntriesThatDependOnThem) {
    // A record of a page seen in the wild (0 3 0 inf 60.5 -7420.54) with a
    // finite value in its place, each position made inf, -inf or NaN in
    // turn: alone it comes back as it is; inside a diagonal map (2x + 5,
    // 3y + 7) its rows are scaled; as the map around that diagonal one,
    // each value reaches only the entries it multiplies.
    const std::array<float, 6> base{0, 3, 0, 1, 60.5f, -7420.54f};
    const std::array<float, 6> diagonal{2, 0, 5, 0, 3, 7};
    const std::array<float, 6> identity{1, 0, 0, 0, 1, 0};
    const float kinds[] = {INFINITY, -INFINITY, NAN};
    for (size_t k = 0; k < 6; ++k) {
        for (float v : kinds) {
            std::array<float, 6> r = base, o = identity;
            // r carries the value in the record seen from inside, o in an identity used as the
            // outer map.
            r[k] = v, o[k] = v;
            // Widens to double first, so that the expected values are computed in the precision of
            // the reader's matrices.
            auto d = [](const std::array<float, 6>& t) {
                std::array<double, 6> out;
                for (size_t i = 0; i < 6; ++i) out[i] = t[i];
                return out;
            };
            std::array<double, 6> a = d(r), b = d(o);
            struct Layout {
                std::string tables;
                std::array<double, 6> want;
            };
            // The wanted values leave out products with a zero of the diagonal map, since 0 * inf
            // is NaN. With inf at position 3 in the second layout, entry 3 is inf and entry 0
            // stays 2 * 0 = 0; a full product would add 0 * inf to entry 0. That is also why they
            // are not taken from pageByEvents, whose composition multiplies everything.
            const Layout layouts[] = {
                {"04 18 " + entryHex(r), a},
                {"04 30 " + entryHex(diagonal) + " " + entryHex(r),
                 {2 * a[0], 2 * a[1], 2 * a[2] + 5, 3 * a[3], 3 * a[4], 3 * a[5] + 7}},
                {"04 30 " + entryHex(o) + " " + entryHex(diagonal),
                 {2 * b[0], 3 * b[1], 5 * b[0] + 7 * b[1] + b[2], 2 * b[3], 3 * b[4],
                  5 * b[3] + 7 * b[4] + b[5]}},
            };
            for (size_t l = 0; l < 3; ++l) {
                SCOPED_TRACE("position " + std::to_string(k) + ", value " + std::to_string(v) + ", layout " +
                             std::to_string(l));
                // The first layout has one container with transform 0. The others put transform 0
                // on the outer container and transform 1 on the one inside, matching the order of
                // the entries in the tables.
                std::string inner =
                    l == 0 ? framed("39", std::string("31 00 ") + kTrack)
                           : framed("39", "31 00 " + framed("3A", std::string("31 01 ") + kTrack));
                Bytes doc = document(layouts[l].tables + " " + inner);
                for (auto walk : {orvel::PageReader::Walk::kDirect, orvel::PageReader::Walk::kEventsOnly}) {
                    BulkRead read = bulkRead(doc, {}, {}, walk);
                    ASSERT_EQ(read.result, ORVEL_PAGE_OK) << read.message;
                    ASSERT_EQ(read.page.strokes.size(), 1u);
                    ASSERT_TRUE(read.page.strokes[0].transform.has_value());
                    const std::array<double, 6>& got = *read.page.strokes[0].transform;
                    EXPECT_TRUE(sameEntries(got, layouts[l].want))
                        << got[0] << " " << got[1] << " " << got[2] << " " << got[3] << " " << got[4] << " "
                        << got[5];
                    // A lone transform must come back unchanged down to the sign of its zeros and
                    // NaNs, which sameEntries does not look at.
                    if (l == 0) {
                        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(std::signbit(got[i]), std::signbit(a[i]));
                    }
                }
            }
        }
    }
}

TEST(PageReader, RandomDocumentsReadAsTheirEvents) {
    // The fixed seed repeats the same sequence of draws on each run, so a failing index can be
    // looked at again.
    std::mt19937 rng(27);
    int direct = 0;
    for (int i = 0; i < 400; ++i) {
        // Every fourth document may hold the rarer records; the other 300 are the ones that can
        // count as direct below.
        bool rare = i % 4 == 3;
        Bytes images;
        std::vector<uint16_t> texts;
        Bytes doc = randomDocument(rng, rare, &images, &texts);
        SCOPED_TRACE(i);
        expectSameAsEvents(doc, images, texts);
        // Documents of the records pages are made of take the direct walk.
        // (Bare points before a container of the pressure or verbs tag
        // make a damaged document, which takes the event walk.)
        if (!rare && !pageByEvents(doc, images, texts).damaged) {
            EXPECT_TRUE(bulkRead(doc, images, texts).direct);
            ++direct;
        }
    }
    // Of those 300, at most 49 may be damaged. If a change to the generator damaged more, the
    // direct walk would be tested too little without any other check failing.
    EXPECT_GT(direct, 250);
}

TEST(PageReader, DamagedDocumentsGiveTheLibrarysLineAndWhereTheReadStopped) {
    // An empty message means that any text will do, and an offset of 0, except for the version
    // errors, that the position is not fixed.
    struct Case {
        const char* name;
        Bytes doc;
        const char* message;
        int64_t offset;
    };
    // Offsets count from the first byte of the document, header included. For the attribute record
    // the bytes are 00 04 39 02 30 00, and its tag 30 is at 4.
    const Case cases[] = {
        {"no bytes", {}, "version check error", 0},
        {"wrong version", hex("01 00"), "version check error", 0},
        {"wrong body length", hex("00 05 64 AC 02"), "data size error,dataSize=5, remain=3", 1},
        {"a top-level tag without a record kind", hex("00 01 00"), "tag=0, position=3; error when parse data",
         2},
        {"a container larger than what follows", hex("00 04 39 05 60 01"),
         "TAG:0x39, s_dwSize:0x5, total:0x2", 4},
        {"a child tag without a record kind", hex("00 03 39 01 00"), "TAG:0x39, child tag=0 without node", 4},
        {"points with a wrong marker", document("39 05 32 03 01 00 00"), "Points check fix error", 6},
        {"pressure with a wrong marker", document("39 0D 32 06 01 40 10 00 20 00 33 03 01 00 80"),
         "Pressure check fix error", 14},
        // A record read whole but refused for what it names stops at its tag
        // byte, where the tool's walk of the records places it too.
        {"an attribute record without a table", document("39 02 30 00"), "DrawAttribIndex index:0, total:0",
         4},
        {"an image source without its pool", document("44 04 00 00 00 00 45 00 05"),
         "ImageSource index:0, offset:0x0", 8},
        {"an image source in a container without its pool", document("44 04 00 00 00 00 39 03 45 00 05"),
         "ImageSource index:0, offset:0x0", 10},
        {"an image source past the offsets", document("44 04 00 00 00 00 45 01 05"), "ImageSource index:1",
         8},
        {"a text source past the offsets", document("44 04 00 00 00 00 46 01 02"), "TextSource index:1", 8},
        {"an old image source without its pool", document("37 00 05"), "ImageSourceOld size:5, offset:0x0",
         2},
        {"an old text source without its pool", document("35 00 04"), "TextSourceOld size:4, offset:0x0", 2},
        {"a proxy without its pool", document("39 03 7F 00 05"), "ProxyLatency size:5, offset:0x0", 4},
        {"a transform record past the table", document(std::string(kTables) + " 39 02 31 02"),
         "TransformIndex index:2, total:2", 0},
        {"a float cut off", hex("00 03 70 00 00"), "damaged document", 3},
        {"a verbs count beyond its payload", document("39 0F 38 0D 32 06 01 40 10 00 20 00 34 03 09 00 01"),
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkRead r = bulkRead(c.doc);
        EXPECT_EQ(r.result, ORVEL_PAGE_DAMAGED);
        // A stroke read before the damage must not be handed out either.
        EXPECT_TRUE(r.page.strokes.empty());
        EXPECT_FALSE(r.inImages);
        if (*c.message != 0) {
            EXPECT_EQ(r.message, c.message);
        }
        EXPECT_FALSE(r.message.empty());
        // The version errors really are at 0, the same number that elsewhere means unspecified, so
        // they are told apart by their message.
        if (c.offset != 0 || std::string(c.message).find("version") != std::string::npos) {
            EXPECT_EQ(r.offset, c.offset);
        } else {
            EXPECT_GE(r.offset, 0);
            // The size itself is allowed, for damage noticed at the very end of the document.
            EXPECT_LT(r.offset, static_cast<int64_t>(c.doc.size()) + 1);
        }
        // The parser must find the same documents damaged, and so must the reader's event walk.
        expectSameAsEvents(c.doc);
    }
}

TEST(PageReader, DamageInsideAProxiedRecordIsPlacedInTheImagePool) {
    Bytes images;
    Bytes doc;
    captureOutput([&] {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        s->startTag(57);
        // What is written inside tag 72 ends up in the image pool, not in the document's body, as
        // the bytes checked below show.
        s->startTag(72);
        float xy[2] = {1, 2};
        s->writeBytes(50, xy, 8);
        s->endTag(72);
        s->endTag(57);
        s->endDocument();
        doc = documentOf(s);
        images = imagePoolOf(s);
        Orvel::Factory::delSerializer(s);
    });
    // The candidate (48 size) holds the points record: 32 06 01 40 ...; spoil its marker.
    ASSERT_EQ(toHex(images), "48 08 32 06 01 40 10 00 20 00");
    // Read once unspoiled, so that the failure below can come from nothing but the changed byte.
    EXPECT_EQ(bulkRead(doc, images).page.strokes.size(), 1u);
    // Byte 5 is the 40 of the marker 01 40, which starts at 4. The check of the exact bytes above
    // is what makes this index right.
    images[5] = 0;
    BulkRead r = bulkRead(doc, images);
    EXPECT_EQ(r.result, ORVEL_PAGE_DAMAGED);
    EXPECT_EQ(r.message, "Points check fix error");
    EXPECT_TRUE(r.inImages);
    // The position counts from the start of the pool, at the marker, and offsetInImages() is what
    // tells it from a position in the document.
    EXPECT_EQ(r.offset, 4);
}

TEST(PageReader, CutDocumentsNeverReadPastTheirBytes) {
    // Every prefix and every one-byte change of a document with all record
    // kinds: each read is exact-size (ASan sees any byte past the end) and
    // agrees with the parser.
    std::mt19937 rng(5);
    Bytes images;
    std::vector<uint16_t> texts;
    Bytes doc;
    // A random document can be almost empty, so it is drawn again until there are enough bytes to
    // cut. The pools are replaced with each draw and belong to the last document.
    do {
        doc = randomDocument(rng, false, &images, &texts);
    } while (doc.size() < 60);
    for (size_t n = 0; n < doc.size(); ++n) {
        // A new vector for each length, from 0 up, so that its allocation does not contain the
        // bytes cut off.
        Bytes cut(doc.begin(), doc.begin() + static_cast<std::ptrdiff_t>(n));
        expectSameAsEvents(cut, images, texts);
    }
    // Starts after the version byte and the first byte of the length, since a change there would
    // mostly end the read before it reached a record.
    for (size_t i = 2; i < doc.size(); ++i) {
        Bytes changed = doc;
        // One byte at a time in a fresh copy. The draw may repeat the old value, and then the
        // whole document is read once more.
        changed[i] = static_cast<uint8_t>(rng());
        expectSameAsEvents(changed, images, texts);
    }
}

TEST(PageReader, CInterfaceChecksItsArgumentsAndKeepsItsBuffers) {
    OrvelPageReader* reader = orvel_page_reader_new();
    ASSERT_NE(reader, nullptr);
    OrvelPage page;
    Bytes doc = document(std::string(kTables) + " 39 11 " + kTrack + " 31 00 30 00");
    // Each call breaks one rule: no reader, no page, a negative size, no document or no image pool
    // for a size above 0, and a size of 2^31, one more than an int32_t holds. The last has to be
    // refused before a byte is read, as the document is far shorter.
    EXPECT_EQ(orvel_page_read(nullptr, doc.data(), 3, nullptr, 0, nullptr, 0, &page),
              ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_read(reader, doc.data(), 3, nullptr, 0, nullptr, 0, nullptr),
              ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_read(reader, doc.data(), -1, nullptr, 0, nullptr, 0, &page),
              ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_read(reader, nullptr, 3, nullptr, 0, nullptr, 0, &page), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_read(reader, doc.data(), 3, nullptr, 2, nullptr, 0, &page), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_read(reader, doc.data(), int64_t{1} << 31, nullptr, 0, nullptr, 0, &page),
              ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_NE(std::string(orvel_page_reader_message(reader)), "");
    // A refused call has no place in the document, so the offset is -1 and not 0, which is a real
    // position.
    EXPECT_EQ(orvel_page_reader_offset(reader), -1);
    EXPECT_EQ(page.strokeCount, 0);
    // Even an empty page has its first offset, so code that reads the offsets before looking at
    // the count finds a 0.
    EXPECT_EQ(page.pointOffsets[0], 0);

    ASSERT_EQ(
        orvel_page_read(reader, doc.data(), static_cast<int64_t>(doc.size()), nullptr, 0, nullptr, 0, &page),
        ORVEL_PAGE_OK);
    // A good read clears the message that the refused calls left.
    EXPECT_EQ(std::string(orvel_page_reader_message(reader)), "");
    EXPECT_EQ(page.strokeCount, 1);
    EXPECT_EQ(page.containerCount, 2);
    // The table has two transforms, but the document refers to just the first.
    EXPECT_EQ(page.transformCount, 1);
    const float* points = page.points;
    // The next read of the same size reuses the arrays.
    ASSERT_EQ(
        orvel_page_read(reader, doc.data(), static_cast<int64_t>(doc.size()), nullptr, 0, nullptr, 0, &page),
        ORVEL_PAGE_OK);
    // The same address means the second read wrote over the first one's arrays, so a caller who
    // wants to keep a page must copy it before reading again.
    EXPECT_EQ(page.points, points);

    Bytes bad = hex("00 03 39 01 00");
    // Run on the reader that has just read a good page, to show that the stroke of that page does
    // not survive a failed read.
    EXPECT_EQ(orvel_page_read(reader, bad.data(), 5, nullptr, 0, nullptr, 0, &page), ORVEL_PAGE_DAMAGED);
    EXPECT_EQ(std::string(orvel_page_reader_message(reader)), "TAG:0x39, child tag=0 without node");
    EXPECT_EQ(orvel_page_reader_offset(reader), 4);
    EXPECT_EQ(orvel_page_reader_offset_in_images(reader), 0);
    EXPECT_EQ(page.strokeCount, 0);
    orvel_page_reader_free(reader);
    // Freeing null must be accepted.
    orvel_page_reader_free(nullptr);
}

TEST(PageReader, PrintsNothing) {
    // A damaged document, because that is where there is a message to print; it should be had from
    // the reader alone.
    Bytes bad = hex("00 03 39 01 00");
    std::string out = captureOutput([&] {
        OrvelPageReader* reader = orvel_page_reader_new();
        OrvelPage page;
        // The result is not looked at here, since the test before this one checks it for the same
        // bytes.
        orvel_page_read(reader, bad.data(), 5, nullptr, 0, nullptr, 0, &page);
        orvel_page_reader_free(reader);
    });
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace orvel_test
