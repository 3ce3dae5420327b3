// The bulk page writer of OrvelPage.h: the bytes of the serializer calls it
// stands for, pages that read back as written, and the pages it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "OrvelPage.h"
#include "page/page_model.h"
#include "support/test_support.h"

namespace orvel_test {
namespace {

// Checks the bulk page writer against two references: the bytes the serializer gives for the same
// page, and the model of the page that went in. A test fills a PageInput, takes an OrvelPage from
// it and passes that to bulkWrite; the bytes are compared with serializerBytes, or go through
// bulkReadBack and are compared with pageOfInput. One writer serves many pages within a test, so
// anything left from an earlier page would show as a difference. The refusal test spoils a good
// page one value at a time and looks for the matching message.
struct Written {
    int result;
    Bytes doc;
    std::string message;
};

// Bytes and message are copied into the result, so it stays usable after the writer writes again
// or is freed. A refused page leaves doc empty, and the image and text counts must be 0 after a
// refusal too.
Written bulkWrite(OrvelPageWriter* writer, const OrvelPage& page) {
    OrvelPageDocument out;
    Written w;
    w.result = orvel_page_write(writer, &page, &out);
    if (w.result == ORVEL_PAGE_OK) w.doc.assign(out.data, out.data + out.size);
    w.message = orvel_page_writer_message(writer);
    EXPECT_EQ(out.imageSize, 0);
    EXPECT_EQ(out.textUnits, 0);
    return w;
}

ModelPage bulkReadBack(const Bytes& doc) {
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPage page;
    int result =
        orvel_page_read(reader, doc.data(), static_cast<int64_t>(doc.size()), nullptr, 0, nullptr, 0, &page);
    // The model is taken while the reader still exists, and also when the read failed; damaged
    // then carries the failure to the comparison.
    ModelPage m = pageOf(page);
    m.damaged = result != ORVEL_PAGE_OK;
    orvel_page_reader_free(reader);
    return m;
}

// Two containers in the body, the second with a container inside.
PageInput smallPage() {
    PageInput in;
    in.containerTag = {85, 57, 58, 59};
    in.containerParent = {-1, 0, 0, 2};
    in.containerTransform = {-1, 0, -1, 1};
    // Flag value 1 says the integer is given and 2 the fraction: container 1 gives both, container
    // 2 only 1.0, container 3 only 7.
    in.containerAttributeFlags = {0, 3, 2, 1};
    in.containerAttributeInt = {0, 0x1A3C8F, 0, 7};
    in.containerAttributeFraction = {0, 2.5f, 1.0f, 0};
    // Two entries of six values. containerTransform indexes entries, not values: container 1 takes
    // the first, container 3 the second, and -1 takes none.
    in.transformOwn = {1, 0, 10, 0, 1, 20, 2, 0, 0, 0, 2, 0};
    // Appends one stroke. A point is two floats, so the point offset is half the size of points.
    // What is pushed is the stroke's end, where the next stroke starts: the second call below
    // moves the point and pressure ends from 2 to 5 and leaves the verb end at 0.
    auto stroke = [&](uint8_t tag, int container, int points, int pressure, int verbs) {
        for (int i = 0; i < 2 * points; ++i) in.points.push_back(static_cast<float>(i) * 1.5f);
        for (int i = 0; i < pressure; ++i) in.pressure.push_back(0.25f);
        for (int i = 0; i < verbs; ++i) in.verbs.push_back(static_cast<uint8_t>(i));
        in.tags.push_back(tag);
        in.strokeContainer.push_back(container);
        in.pointOffsets.push_back(static_cast<int64_t>(in.points.size() / 2));
        in.pressureOffsets.push_back(static_cast<int64_t>(in.pressure.size()));
        in.verbOffsets.push_back(static_cast<int64_t>(in.verbs.size()));
    };
    // The order matters: container 1 is closed once stroke 3 enters container 2, while stroke 5
    // may return to 2 because only its child 3 lay between.
    stroke(84, 0, 2, 2, 0);
    stroke(84, 1, 3, 3, 0);
    stroke(83, 1, 4, 0, 4);
    stroke(50, 2, 1, 0, 0);
    stroke(67, 3, 2, 0, 0);
    stroke(84, 2, 1, 1, 0);
    return in;
}

TEST(PageWriter, GivesTheSerializersBytes) {
    OrvelPageWriter* writer = orvel_page_writer_new();
    ASSERT_NE(writer, nullptr);
    PageInput small = smallPage();
    Written w = bulkWrite(writer, small.page());
    ASSERT_EQ(w.result, ORVEL_PAGE_OK) << w.message;
    EXPECT_EQ(toHex(w.doc), toHex(serializerBytes(small.page())));
    // Containers whose sizes take one, two and three bytes, one inside the other.
    PageInput big;
    big.containerTag = {85, 57, 58, 59};
    big.containerParent = {-1, 0, 1, 2};
    big.containerTransform = {-1, -1, -1, -1};
    big.containerAttributeFlags = {0, 1, 0, 2};
    big.containerAttributeInt = {0, 5, 0, 0};
    big.containerAttributeFraction = {0, 0, 0, 1.5f};
    for (int s = 0; s < 600; ++s) {
        // Strokes 0 and 1 go to container 3, 2 to 9 to container 2 and the other 590 to container
        // 1, so the innermost container gets its strokes first and its parents go on after it
        // closes.
        int container = s < 2 ? 3 : s < 10 ? 2 : 1;
        for (int k = 0; k < 20; ++k) big.points.push_back(static_cast<float>(s % 100 + k));
        big.tags.push_back(50);
        big.strokeContainer.push_back(s == 599 ? 1 : container);
        big.pointOffsets.push_back(static_cast<int64_t>(big.points.size() / 2));
        big.pressureOffsets.push_back(0);
        big.verbOffsets.push_back(0);
    }
    // Containers 3, 2 and 1 in order: reverse the strokes' grouping.
    std::vector<int32_t> order(big.strokeContainer.size());
    for (size_t s = 0; s < order.size(); ++s) order[s] = s < 2 ? 3 : s < 10 ? 2 : 1;
    big.strokeContainer = order;
    PageInput nested = big;
    // The other way round: 590 strokes directly in container 1, then 8 in container 2 and 2 in
    // container 3, so the parents have content before their child opens.
    for (size_t s = 0; s < nested.strokeContainer.size(); ++s)
        nested.strokeContainer[s] = s < 590 ? 1 : s < 598 ? 2 : 3;
    for (const PageInput* p : {&big, &nested}) {
        Written b = bulkWrite(writer, p->page());
        ASSERT_EQ(b.result, ORVEL_PAGE_OK) << b.message;
        EXPECT_EQ(toHex(b.doc), toHex(serializerBytes(p->page())));
        EXPECT_EQ(bulkReadBack(b.doc), pageOfInput(*p));
    }
    // The fixed seed gives the same run of random numbers every time, and the trace names the
    // index of a failing page.
    std::mt19937 rng(2027);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        PageInput in = randomPage(rng);
        Written r = bulkWrite(writer, in.page());
        ASSERT_EQ(r.result, ORVEL_PAGE_OK) << r.message;
        ASSERT_EQ(toHex(r.doc), toHex(serializerBytes(in.page())));
    }
    orvel_page_writer_free(writer);
}

TEST(PageWriter, PagesReadBackAsWritten) {
    OrvelPageWriter* writer = orvel_page_writer_new();
    std::mt19937 rng(84);
    std::vector<PageInput> pages{smallPage()};
    for (int i = 0; i < 200; ++i) pages.push_back(randomPage(rng));
    for (const PageInput& in : pages) {
        Written w = bulkWrite(writer, in.page());
        ASSERT_EQ(w.result, ORVEL_PAGE_OK) << w.message;
        ModelPage expected = pageOfInput(in);
        ModelPage back = bulkReadBack(w.doc);
        ASSERT_EQ(back, expected) << describe(back) << "\n" << describe(expected);
        EXPECT_EQ(pageByEvents(w.doc), expected);
    }
    orvel_page_writer_free(writer);
}

TEST(PageWriter, AttributeValuesNotGivenKeepTheEarlierContainers) {
    // The serializer's attribute record keeps a value from the container
    // before when a container does not give it; its table entry holds it.
    PageInput in = smallPage();
    OrvelPageWriter* writer = orvel_page_writer_new();
    Bytes doc = bulkWrite(writer, in.page()).doc;
    orvel_page_writer_free(writer);
    EXPECT_EQ(toHex(doc), toHex(serializerBytes(in.page())));
    // Containers close 1 (0x1A3C8F, 2.5), 3 (7), 2 (1.0): the entry of
    // container 2, which gives only the fraction, carries the integer 7.
    EXPECT_NE(toHex(doc).find("07 00 00 00 00 01 00 02"), std::string::npos) << toHex(doc);
}

TEST(PageWriter, RefusesWhatWouldNotReadBack) {
    struct Case {
        const char* name;
        std::function<void(PageInput&)> spoil;
        const char* message;
    };
    // Each case breaks one rule of a fresh smallPage. Its 13 points need a last offset of 13, so
    // 12 is refused. The pressure offsets run 0, 2, 5, so a 1 at index 2 ends stroke 1 before it
    // starts. Stroke 3 has no pressure, so tag 84 does not fit it. Transform 2 is past entries 0
    // and 1, and container 4 is past 0 to 3.
    const Case cases[] = {
        {"a negative count", [](PageInput&) {}, "a count is negative or too large"},
        {"points offsets not ending at the count", [](PageInput& p) { p.pointOffsets.back() -= 1; },
         "pointOffsets: not a run from 0 to its count"},
        {"pressure offsets going down", [](PageInput& p) { p.pressureOffsets[2] = 1; },
         "pressureOffsets: goes down at stroke 1"},
        {"a track without pressure", [](PageInput& p) { p.tags[3] = 84; },
         "stroke 3: a track needs points and pressure, and has no verbs"},
        {"an outline at the top level", [](PageInput& p) { p.strokeContainer[2] = 0; }, "stroke 2"},
        {"an unknown stroke tag", [](PageInput& p) { p.tags[0] = 51; },
         "stroke 0: tag 51 is not 84, 83, 50 or 67"},
        {"a container of the pressure tag", [](PageInput& p) { p.containerTag[2] = 51; },
         "container 2: tag 51 is not a plain container's (10-47, 57-61, 71, 86-95)"},
        {"a container of the root's tag", [](PageInput& p) { p.containerTag[1] = 85; },
         "container 1: tag 85"},
        {"a parent numbered after", [](PageInput& p) { p.containerParent[2] = 3; },
         "container 2: its parent must be numbered before it (-1 for the body)"},
        {"body attributes", [](PageInput& p) { p.containerAttributeFlags[0] = 1; },
         "the body cannot carry draw attributes (they would not be read)"},
        {"no such transform", [](PageInput& p) { p.containerTransform[1] = 2; },
         "container 1: no such transform entry"},
        {"a stroke back in a closed container", [](PageInput& p) { p.strokeContainer[5] = 1; },
         "stroke 5: container 1 was closed already"},
        {"a stroke in no container", [](PageInput& p) { p.strokeContainer[1] = 4; },
         "stroke 1: no such container"},
    };
    OrvelPageWriter* writer = orvel_page_writer_new();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageInput in = smallPage();
        c.spoil(in);
        OrvelPage page = in.page();
        // The vectors of a PageInput cannot give a negative count, so this case is spoiled in the
        // page taken from it.
        if (std::string(c.name) == "a negative count") page.verbCount = -1;
        Written w = bulkWrite(writer, page);
        EXPECT_EQ(w.result, ORVEL_PAGE_BAD_ARGUMENT);
        EXPECT_NE(w.message.find(c.message), std::string::npos) << w.message;
    }
    OrvelPage page = smallPage().page();
    page.points = nullptr;
    EXPECT_EQ(bulkWrite(writer, page).message, "points is null");
    OrvelPageDocument out;
    // Called directly, since bulkWrite asks the writer for its message and takes the page by
    // reference, so it does not fit null arguments.
    EXPECT_EQ(orvel_page_write(nullptr, &page, &out), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_write(writer, nullptr, &out), ORVEL_PAGE_BAD_ARGUMENT);
    // After a refusal the writer writes again.
    PageInput good = smallPage();
    EXPECT_EQ(bulkWrite(writer, good.page()).result, ORVEL_PAGE_OK);
    orvel_page_writer_free(writer);
}

TEST(PageWriter, AnEmptyPageIsTheEmptyDocument) {
    // Only the body, container 0, has an entry in the container arrays. The document is then the
    // leading 0 and a body length of 0; the body's own tag 85 does not appear.
    PageInput in;
    in.containerTag = {85};
    in.containerParent = {-1};
    in.containerTransform = {-1};
    in.containerAttributeFlags = {0};
    in.containerAttributeInt = {0};
    in.containerAttributeFraction = {0};
    OrvelPageWriter* writer = orvel_page_writer_new();
    Written w = bulkWrite(writer, in.page());
    EXPECT_EQ(w.result, ORVEL_PAGE_OK);
    EXPECT_EQ(toHex(w.doc), "00 00");
    orvel_page_writer_free(writer);
}

}  // namespace
}  // namespace orvel_test
