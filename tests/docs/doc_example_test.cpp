// The example notation of docs/format.md: finding the blocks, reading the
// statements, rejecting what it does not understand, and catching a wrong
// byte when an example is checked against the library.
#include "doc_example.h"
#include "doc_runner.h"

#include <Orvel.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

doc::Block blockOf(const std::vector<std::string>& lines) { return doc::Block{10, lines}; }

struct ExtractCase {
    const char* markdown;
    std::size_t blocks;
    int firstLine;
    std::size_t firstBodyLines;
};

class ExtractBlocks : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractBlocks, FindsOnlyExampleBlocks) {
    const ExtractCase& c = GetParam();
    std::vector<doc::Block> blocks = doc::extractBlocks(c.markdown);
    ASSERT_EQ(blocks.size(), c.blocks);
    if (c.blocks > 0) {
        EXPECT_EQ(blocks[0].line, c.firstLine);
        EXPECT_EQ(blocks[0].lines.size(), c.firstBodyLines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markdown, ExtractBlocks,
    ::testing::Values(ExtractCase{"no fences at all\n", 0, 0, 0},
                      ExtractCase{"```orvel-example\nexample: a\n```\n", 1, 1, 1},
                      ExtractCase{"text\n```cpp\norvel-example\n```\n", 0, 0, 0},
                      ExtractCase{"```\n```orvel-example\n```\n", 0, 0, 0},
                      ExtractCase{"a\n\n  ```orvel-example  \nx\ny\n  ```\n```orvel-example\n```\n", 2, 3, 2},
                      ExtractCase{"```orvel-example-not\nx\n```\n", 0, 0, 0}));

TEST(ExtractBlocks, RejectsAnUnclosedBlock) {
    EXPECT_THROW(doc::extractBlocks("one\n```orvel-example\nexample: a\n"), std::invalid_argument);
}

struct StatementCase {
    std::vector<std::string> lines;
    std::size_t calls;
    std::vector<std::string> events;  // as formatEvent shows them
};

class ReadStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(ReadStatements, ReadsTheExample) {
    const StatementCase& c = GetParam();
    doc::Example e = doc::parseExample(blockOf(c.lines));
    EXPECT_EQ(e.name, "x");
    EXPECT_EQ(e.calls.size(), c.calls);
    EXPECT_EQ(doc::expectedEvents(e), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ReadStatements,
    ::testing::Values(
        StatementCase{
            {"example: x", "startDocument", "writeInt 100 300", "endDocument", "document: 00 03 64 AC 02"},
            3,
            {}},
        StatementCase{{"example: x", "document: 00 00", "", "# a comment", "START_DOCUMENT", "START_TAG 85",
                       "END_DOCUMENT"},
                      0,
                      {"START_DOCUMENT", "START_TAG 85", "END_DOCUMENT"}},
        StatementCase{{"example: x", "document: 01 00", "ERROR"}, 0, {"ERROR"}},
        StatementCase{{"example: x", "document: 01 00", "ERROR 57"}, 0, {"ERROR 57"}},
        StatementCase{
            {"example: x", "document: 00", "VALUE 112 float 1.50", "VALUE 96 int -1", "END_DOCUMENT"},
            0,
            {"VALUE 112 float 1.5", "VALUE 96 int -1", "END_DOCUMENT"}},
        StatementCase{
            {"example: x", "document: 00", "VALUE 200 bytes 0a ff", "VALUE 49 floats 1 0.25", "END_DOCUMENT"},
            0,
            {"VALUE 200 bytes 0A FF", "VALUE 49 floats 1 0.25", "END_DOCUMENT"}},
        StatementCase{{"example: x", "document: 00", "VALUE 84 path points 1 2 pressure 0.5",
                       "VALUE 83 path points 3 4 verbs 01 02", "END_DOCUMENT"},
                      0,
                      {"VALUE 84 path points 1 2 pressure 0.5", "VALUE 83 path points 3 4 verbs 01 02",
                       "END_DOCUMENT"}},
        StatementCase{{"example: x", "document: 00", "startTag 57", "writePathData 84 points 1 2 pressure 1",
                       "writePathData 83 points 1 2 verbs 01", "writeFloats 54 1 2 3 4", "writeBytes 73",
                       "writeLong 96 5", "writeDouble 112 2.5", "writeFloat 112 1", "endTag 57"},
                      9,
                      {}}));

TEST(ReadStatements, JoinsDocumentAndPoolLines) {
    doc::Example e =
        doc::parseExample(blockOf({"example: x", "document: 00 02", "document: 60 01", "image: 01",
                                   "image: 02 03", "text: 41 00", "START_DOCUMENT", "END_DOCUMENT"}));
    EXPECT_EQ(doc::hex(e.document), "00 02 60 01");
    EXPECT_EQ(doc::hex(e.image), "01 02 03");
    EXPECT_EQ(doc::hex(e.text), "41 00");
}

TEST(ReadStatements, ReadsTheCallsInOrder) {
    doc::Example e = doc::parseExample(
        blockOf({"example: x", "startTag 57", "writePathData 84 points 1 2 3 4 pressure 0.5 1", "endTag 57",
                 "document: 00"}));
    ASSERT_EQ(e.calls.size(), 3u);
    EXPECT_EQ(e.calls[0].kind, doc::CallKind::StartTag);
    EXPECT_EQ(e.calls[1].kind, doc::CallKind::WritePathData);
    EXPECT_EQ(e.calls[1].tag, 84);
    EXPECT_EQ(e.calls[1].stroke.points, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(e.calls[1].stroke.pressure, (std::vector<float>{0.5f, 1}));
    EXPECT_FALSE(e.calls[1].stroke.withVerbs);
    EXPECT_EQ(e.calls[2].kind, doc::CallKind::EndTag);
}

struct RejectCase {
    std::vector<std::string> lines;
    const char* reason;  // part of the message
};

// Shown in test listings: the reason, so that names stay the same from run to run.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.reason; }

class RejectStatements : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectStatements, NamesTheProblem) {
    const RejectCase& c = GetParam();
    try {
        doc::parseExample(blockOf(c.lines));
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Notation, RejectStatements,
    ::testing::Values(
        RejectCase{{"example: x", "document: 00", "writeInteger 96 1"}, "line 13: unknown statement"},
        RejectCase{{"example: x", "document: 0 0", "END_DOCUMENT"}, "line 12: not a hex byte: 0"},
        RejectCase{{"example: x", "document: 00", "writeInt 300 1"}, "tag out of 0..255"},
        RejectCase{{"example: x", "document: 00", "writeInt 96"}, "missing word"},
        RejectCase{{"example: x", "document: 00", "writeInt 96 1 2"}, "unexpected word: 2"},
        RejectCase{{"example: x", "document: 00", "writeInt 96 one"}, "not an integer: one"},
        RejectCase{{"example: x", "document: 00", "writeFloat 112 1.5x"}, "not a number: 1.5x"},
        RejectCase{{"example: x", "document: 00", "VALUE 96 long 1", "END_DOCUMENT"}, "a value is"},
        RejectCase{{"example: x", "document: 00", "VALUE 84 path pressure 1", "END_DOCUMENT"},
                   "a stroke starts with `points`"},
        RejectCase{{"example: x", "document: 00", "writePathData 84 points 1 2 width 3"},
                   "followed by `pressure` or `verbs`"},
        RejectCase{{"example: x y", "document: 00", "END_DOCUMENT"}, "unexpected word: y"},
        RejectCase{{"example: x-y", "document: 00", "END_DOCUMENT"}, "only letters"},
        RejectCase{{"example: x", "example: y", "document: 00", "END_DOCUMENT"}, "second `example:`"},
        RejectCase{{"document: 00", "END_DOCUMENT"}, "no `example:` line"},
        RejectCase{{"example: x", "END_DOCUMENT"}, "no `document:` line"},
        RejectCase{{"example: x", "document: 00"}, "neither calls nor events"},
        RejectCase{{"example: x", "document: 00", "text: 41", "END_DOCUMENT"}, "odd number"},
        RejectCase{{"example: x", "document: 00", "START_TAG 85"}, "end with END_DOCUMENT or ERROR"}));

// The checks compare real output: a single wrong byte in an example shows.
TEST(CheckExamples, AWrongByteDoesNotPass) {
    doc::Example e = doc::parseExample(blockOf(
        {"example: x", "startDocument", "writeInt 100 300", "endDocument", "document: 00 03 64 AC 03"}));
    EXPECT_NE(doc::hex(doc::write(e.calls).document), doc::hex(e.document));
}

TEST(CheckExamples, AWrongEventDoesNotPass) {
    doc::Example e = doc::parseExample(blockOf({"example: x", "document: 00 03 64 AC 02", "START_DOCUMENT",
                                                "START_TAG 85", "VALUE 100 int 301", "END_DOCUMENT"}));
    EXPECT_NE(doc::read(e), doc::expectedEvents(e));
}

TEST(CheckExamples, AWrongValueTypeShowsAsSuch) {
    doc::Example e = doc::parseExample(blockOf({"example: x", "document: 00 03 64 AC 02", "START_DOCUMENT",
                                                "START_TAG 85", "VALUE 100 float 0", "END_DOCUMENT"}));
    std::vector<std::string> events = doc::read(e);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2], "VALUE 100 of value type 1");
}

}  // namespace
