// The bulk page reader and writer: warm handles allocate nothing per
// document, and running out of memory anywhere in a call gives
// ORVEL_PAGE_NO_MEMORY with the handle still usable.
#include <gtest/gtest.h>

#include <vector>

#include "Orvel.h"
#include "OrvelPage.h"
#include "alloc/counting_new.h"
#include "alloc/every_kind.h"
#include "support/quiet_stdout.h"

namespace {

using alloc_test::Written;

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f, 100.0f, 200.5f, 7.0f, 8.0f};
const float kPressure[] = {0.25f, 0.5f, 1.0f, 0.75f};

// A page of tracks in containers (the direct walk) and a document of every
// kind (the event walk).
std::vector<Written> documents() {
    orvel_test::QuietStdout quiet;  // the serializer's lines (the page functions print nothing)
    std::vector<Written> out;
    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    for (int k = 0; k < 60; ++k) {
        // Each track has one pressure per point, from 1 point and 2 values at k % 4 = 0 to 4
        // points and 8 values at 3, which uses the whole of both arrays.
        PathData track = {kPoints, 2 + 2 * (k % 4), kPressure, 1 + k % 4, nullptr, 0, 0};
        s->startTag(57);
        Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
        // The integer repeats every 3 tracks and the matrix below every 5, so the 60 containers
        // share 15 different pairs.
        s->writeInt(82, k % 3);
        float t[9] = {1, 0, static_cast<float>(k % 5), 0, 1, 0, 0, 0, 1};
        s->writeBytes(49, t, 36);
        s->endTag(57);
    }
    s->endDocument();
    out.push_back(alloc_test::writtenBy(s));
    // The first document has already been copied out, so the serializer can start on the second.
    s->reset();
    alloc_test::writeEveryKind(s);
    out.push_back(alloc_test::writtenBy(s));
    Orvel::Factory::delSerializer(s);
    return out;
}

int read(OrvelPageReader* reader, const Written& w, OrvelPage* page) {
    // The text size is passed in 16-bit units, as the vector counts them, while the document and
    // image sizes are in bytes.
    return orvel_page_read(reader, w.document.data(), static_cast<int64_t>(w.document.size()), w.image.data(),
                           static_cast<int64_t>(w.image.size()), w.text.data(),
                           static_cast<int64_t>(w.text.size()), page);
}

TEST(PageMemory, WarmHandlesAllocateNothingPerDocument) {
    std::vector<Written> docs = documents();
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPage page;
    OrvelPageDocument out;
    // This first read and write let both handles grow to what the page of tracks needs, before the
    // allocation count is taken.
    ASSERT_EQ(read(reader, docs[0], &page), ORVEL_PAGE_OK);
    ASSERT_EQ(orvel_page_write(writer, &page, &out), ORVEL_PAGE_OK) << orvel_page_writer_message(writer);
    // The page of tracks: read straight from its bytes, written back.
    int64_t before = alloc_test::allocations();
    // Each round writes the page that was just read, so reader and writer are measured together.
    for (int k = 0; k < 100; ++k) {
        ASSERT_EQ(read(reader, docs[0], &page), ORVEL_PAGE_OK);
        ASSERT_EQ(orvel_page_write(writer, &page, &out), ORVEL_PAGE_OK);
    }
    EXPECT_EQ(alloc_test::allocations(), before);
    // Every kind, through the parser's events: its memory stays flat.
    for (const Written& w : docs) ASSERT_EQ(read(reader, w, &page), ORVEL_PAGE_OK);
    // From here live blocks are compared instead of allocations: a read may allocate as long as it
    // frees as much again. The baseline follows one read of both documents, so buffers kept for
    // either are already in it.
    int64_t live = alloc_test::liveBlocks();
    for (int k = 0; k < 100; ++k) ASSERT_EQ(read(reader, docs[k % 2], &page), ORVEL_PAGE_OK);
    EXPECT_EQ(alloc_test::liveBlocks(), live);
    orvel_page_writer_free(writer);
    orvel_page_reader_free(reader);
}

// A page of 40 tracks of 3 points with time on every stroke and tilt on every
// other one, and its real coordinates in pixels.
struct ChannelPage {
    std::vector<float> points, pressure;
    std::vector<double> real;
    // The lists that start with 0 gain one end per stroke, giving 41 entries for 40 strokes;
    // stroke s covers the entries from offset s up to offset s + 1. The verb offsets start empty
    // because they are filled in one go once the number of offsets is known.
    std::vector<int64_t> pointOffsets{0}, pressureOffsets{0}, verbOffsets, timeOffsets{0}, tiltOffsets{0},
        origins;
    std::vector<uint8_t> tags;
    std::vector<int32_t> strokeContainer, containerInts{0, 0}, containerTag{85, 57}, containerParent{-1, 0},
        containerTransform{-1, -1};
    std::vector<uint8_t> containerFlags{0, 0};
    std::vector<float> containerFractions{0, 0};
    std::vector<int32_t> time;
    std::vector<float> tilt;
    OrvelPageChannel channels[2];
    OrvelPageChannels list;
    OrvelPage page;

    // Fills the vectors first and takes their addresses last, because growing a vector can move
    // its data. The page, the channels and the list then point into this very object, so it must
    // not be copied, nor its vectors grown, while they are in use.
    ChannelPage() {
        for (int s = 0; s < 40; ++s) {
            for (int k = 0; k < 3; ++k) {
                points.push_back(static_cast<float>(s + k));
                points.push_back(static_cast<float>(2 * k));
                // These coordinates are not those in points: for s = 2 and k = 1 the pair here is
                // 2003.5, 19993, while points gets 3, 2. Only the fitted write is given them.
                real.push_back(1000.0 * s + 3.5 * k);
                real.push_back(20000.0 - 7 * k);
                pressure.push_back(0.5f);
                time.push_back(8 * k);
                // Odd strokes add nothing, so their end repeats the one before. The tilt offsets
                // run 0, 3, 3, 6, 6 and so on, and an equal pair means a stroke without tilt.
                if (s % 2 == 0) tilt.push_back(static_cast<float>(k));
            }
            pointOffsets.push_back(static_cast<int64_t>(points.size() / 2));
            pressureOffsets.push_back(static_cast<int64_t>(pressure.size()));
            timeOffsets.push_back(static_cast<int64_t>(time.size()));
            tiltOffsets.push_back(static_cast<int64_t>(tilt.size()));
            origins.push_back(1000 * s);
            tags.push_back(84);
            strokeContainer.push_back(s % 2);
        }
        // Strokes of container 1 after those of the body.
        for (size_t i = 0; i < strokeContainer.size(); ++i) strokeContainer[i] = i < 20 ? 0 : 1;
        verbOffsets.assign(pointOffsets.size(), 0);
        channels[0] = OrvelPageChannel{"T",   "s",         ORVEL_CHANNEL_INT32, 0,
                                       0.001, time.data(), timeOffsets.data(),  origins.data()};
        channels[1] = OrvelPageChannel{"OTx", "deg",       ORVEL_CHANNEL_FLOAT32, 0,
                                       1,     tilt.data(), tiltOffsets.data(),    nullptr};
        list = OrvelPageChannels{sizeof(OrvelPageChannels), 2, channels};
        // Value initialization leaves each count and pointer not set below at zero or null.
        page = OrvelPage{};
        page.strokeCount = 40;
        page.pointCount = static_cast<int64_t>(points.size() / 2);
        page.pressureCount = static_cast<int64_t>(pressure.size());
        page.containerCount = 2;
        page.points = points.data();
        page.pressure = pressure.data();
        page.pointOffsets = pointOffsets.data();
        page.pressureOffsets = pressureOffsets.data();
        page.verbOffsets = verbOffsets.data();
        page.tags = tags.data();
        page.strokeContainer = strokeContainer.data();
        page.containerTag = containerTag.data();
        page.containerParent = containerParent.data();
        page.containerTransform = containerTransform.data();
        page.containerAttributeFlags = containerFlags.data();
        page.containerAttributeInt = containerInts.data();
        page.containerAttributeFraction = containerFractions.data();
    }
};

TEST(PageMemory, WarmHandlesAllocateNothingForChannelsOrAFittedWrite) {
    ChannelPage in;
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageWriter* fitter = orvel_page_writer_new();
    OrvelPageDocument out, fitted;
    OrvelPageFit fit;
    // The size of the struct is filled in before the call; the other fields are left unset.
    fit.structSize = sizeof fit;
    ASSERT_EQ(orvel_page_write_channels(writer, &in.page, &in.list, &out), ORVEL_PAGE_OK)
        << orvel_page_writer_message(writer);
    // A copy is needed because the cycles below write into out again, and the last comparison is
    // against these first bytes.
    std::vector<uint8_t> doc(out.data, out.data + out.size);
    OrvelPage page;
    OrvelPageChannels channels{sizeof(OrvelPageChannels), 0, nullptr};
    // ASSERT_EQ returns from the lambda only, so a failed step skips the rest of its cycle but
    // does not stop the test. Each cycle reads doc, writes back the page and channels it got, and
    // then makes a fitted write from the original input.
    auto cycle = [&] {
        ASSERT_EQ(orvel_page_read(reader, doc.data(), static_cast<int64_t>(doc.size()), nullptr, 0, nullptr,
                                  0, &page),
                  ORVEL_PAGE_OK);
        ASSERT_EQ(orvel_page_reader_channels(reader, &channels), ORVEL_PAGE_OK);
        ASSERT_EQ(channels.channelCount, 2);
        ASSERT_EQ(orvel_page_write_channels(writer, &page, &channels, &out), ORVEL_PAGE_OK);
        ASSERT_EQ(orvel_page_write_fitted(fitter, &in.page, in.real.data(), &in.list, &fit, &fitted),
                  ORVEL_PAGE_OK)
            << orvel_page_writer_message(fitter);
    };
    // One full cycle warms the reader and both writers before counting starts.
    cycle();
    int64_t before = alloc_test::allocations();
    for (int k = 0; k < 50; ++k) cycle();
    EXPECT_EQ(alloc_test::allocations(), before);
    // Reading and writing back must reproduce the document byte for byte. The vector built here
    // allocates, so this check has to come after the allocation count is compared.
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), doc);
    orvel_page_writer_free(fitter);
    orvel_page_writer_free(writer);
    orvel_page_reader_free(reader);
}

TEST(PageMemory, RunningOutOfMemoryIsReportedAndTheHandleGoesOn) {
    std::vector<Written> docs = documents();
    // Stroke counts from reads without a failure, in the order of docs; they are the reference for
    // the reads below that report success.
    std::vector<int64_t> strokes;
    {
        OrvelPageReader* reader = orvel_page_reader_new();
        OrvelPage page;
        for (const Written& w : docs) {
            ASSERT_EQ(read(reader, w, &page), ORVEL_PAGE_OK);
            strokes.push_back(page.strokeCount);
        }
        orvel_page_reader_free(reader);
    }
    for (const Written& w : docs) {
        // Moves the failure one allocation further each time, and stops at the first k the calls
        // no longer reach.
        for (int64_t k = 1;; ++k) {
            // New handles for each k start without grown buffers, so the allocations of a first
            // use are there to fail. Making them outside the scope keeps their own allocations out
            // of the numbering.
            OrvelPageReader* reader = orvel_page_reader_new();
            OrvelPageWriter* writer = orvel_page_writer_new();
            ASSERT_NE(reader, nullptr);
            ASSERT_NE(writer, nullptr);
            OrvelPage page;
            OrvelPageDocument out;
            // The write is skipped when the read fails or the document is not the first, and its
            // result must then pass the checks below.
            int readResult, writeResult = ORVEL_PAGE_OK;
            bool thrown;
            {
                // One scope spans both calls, so k runs on from the reader's allocations into the
                // writer's: if the read makes 5, k = 6 hits the first one of the write.
                alloc_test::FailureScope failure(k);
                readResult = read(reader, w, &page);
                // (The page of every kind has sources, which the writer does not take.)
                if (readResult == ORVEL_PAGE_OK && &w == &docs[0])
                    writeResult = orvel_page_write(writer, &page, &out);
                // Has to be read inside the scope, whose end resets the flag.
                thrown = alloc_test::failureThrown();
            }
            // Out of memory is reported as such; only a diagnostic line that
            // found no room may be lost, and the call then succeeds.
            if (thrown) {
                EXPECT_TRUE(readResult == ORVEL_PAGE_NO_MEMORY || readResult == ORVEL_PAGE_OK)
                    << "allocation " << k;
                EXPECT_TRUE(writeResult == ORVEL_PAGE_NO_MEMORY || writeResult == ORVEL_PAGE_OK)
                    << "allocation " << k;
            }
            // A read that reports success must have found all the strokes, even if an allocation
            // failed during it.
            if (readResult == ORVEL_PAGE_OK) {
                EXPECT_EQ(page.strokeCount, strokes[static_cast<size_t>(&w - &docs[0])])
                    << "allocation " << k;
            }
            // Afterwards both handles work.
            ASSERT_EQ(read(reader, w, &page), ORVEL_PAGE_OK) << "allocation " << k;
            if (&w == &docs[0]) {
                ASSERT_EQ(orvel_page_write(writer, &page, &out), ORVEL_PAGE_OK) << "allocation " << k;
            }
            orvel_page_writer_free(writer);
            orvel_page_reader_free(reader);
            // Leaving only after both handles are freed keeps the last round from leaking them.
            if (!thrown) break;
        }
    }
    // No handle at all: null, not an exception.
    {
        alloc_test::FailureScope failure(1);
        EXPECT_EQ(orvel_page_reader_new(), nullptr);
    }
    {
        alloc_test::FailureScope failure(1);
        EXPECT_EQ(orvel_page_writer_new(), nullptr);
    }
}

}  // namespace
