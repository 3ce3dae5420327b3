// Keeps docs/format.md true: every `orvel-example` block in it is run through
// the library's public interface. Calls must write exactly the document and
// pools shown; the document and pools must read back as exactly the events
// shown.
#include "doc_example.h"
#include "doc_runner.h"
#include "format_doc_text.h"

#include <Orvel.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One example of the document, or why it could not be read.
struct DocExample {
    std::string name;
    std::string error;
    doc::Example example;
};

std::vector<DocExample> loadExamples() {
    std::vector<DocExample> out;
    std::vector<doc::Block> blocks;
    try {
        blocks = doc::extractBlocks(kFormatDocText);
    } catch (const std::invalid_argument& e) {
        return {DocExample{"extraction", e.what(), {}}};
    }
    std::set<std::string> names;
    for (const doc::Block& block : blocks) {
        DocExample d;
        try {
            d.example = doc::parseExample(block);
            d.name = d.example.name;
        } catch (const std::invalid_argument& e) {
            d.error = e.what();
        }
        // A test name must be unique: a clash is reported by its own test.
        if (d.name.empty() || !names.insert(d.name).second) {
            d.name += "_at_line_" + std::to_string(block.line);
        }
        out.push_back(d);
    }
    return out;
}

// GoogleTest shows a parameter by this (instead of its bytes).
void PrintTo(const DocExample& d, std::ostream* os) { *os << d.name; }

const std::vector<DocExample>& examples() {
    static const std::vector<DocExample> all = loadExamples();
    return all;
}

class FormatDocExample : public ::testing::TestWithParam<DocExample> {};

TEST_P(FormatDocExample, HoldsForTheLibrary) {
    const DocExample& d = GetParam();
    ASSERT_EQ(d.error, "") << "the example block cannot be read";
    const doc::Example& e = d.example;
    if (!e.calls.empty()) {
        doc::Written w = doc::write(e.calls);
        EXPECT_EQ(doc::hex(w.document), doc::hex(e.document)) << "document written by the calls";
        EXPECT_EQ(doc::hex(w.image), doc::hex(e.image)) << "image pool written by the calls";
        EXPECT_EQ(doc::hex(w.text), doc::hex(e.text)) << "text pool written by the calls";
    }
    if (!e.events.empty()) {
        EXPECT_EQ(doc::read(e), doc::expectedEvents(e)) << "events read from the document";
    }
}

INSTANTIATE_TEST_SUITE_P(FormatDoc, FormatDocExample, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<DocExample>& info) { return info.param.name; });

TEST(FormatDoc, ExampleNamesAreUnique) {
    std::set<std::string> names;
    for (const DocExample& d : examples()) {
        if (d.error.empty()) {
            EXPECT_TRUE(names.insert(d.example.name).second) << "two examples are named " << d.example.name;
        }
    }
}

// Tags that the host writes or reads: each needs at least one example.
TEST(FormatDoc, EveryRecordKindHasAnExample) {
    const int kinds[] = {2, 49, 50, 54, 55, 57, 66, 69, 70, 72, 73, 77, 78, 81, 82, 83, 84, 96, 112, 200};
    std::set<int> seen;
    for (const DocExample& d : examples()) {
        for (const doc::Call& c : d.example.calls) {
            seen.insert(c.tag);
        }
        for (const doc::Event& e : d.example.events) {
            seen.insert(e.tag);
        }
    }
    for (int tag : kinds) {
        EXPECT_TRUE(seen.count(tag) != 0) << "no example shows tag " << tag;
    }
}

TEST(FormatDoc, ExamplesCoverErrors) {
    int errors = 0;
    for (const DocExample& d : examples()) {
        errors += !d.example.events.empty() && d.example.events.back().code == Orvel::ERROR;
    }
    EXPECT_GE(errors, 3);
}

}  // namespace
