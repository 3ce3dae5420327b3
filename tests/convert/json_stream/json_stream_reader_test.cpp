// The fast JSON reading cuts the body into batches: the cuts must neither
// let a malformed body through nor change what a well-formed one gives.
#include <gtest/gtest.h>

#include <string>

#include "items/model.h"
#include "json/json_form.h"
#include "json_stream/json_stream_reader.h"

using namespace ot;

namespace {

class CountingSink : public ItemSink {
public:
    int items = 0;
    void beginContainer(const Item&) override { ++items; }
    void endContainer() override {}
    void item(const Item&) override { ++items; }
};

struct Case {
    const char* name;
    std::string body;  // the text between "body": and the closing brace
    bool fast;         // the fast reading takes it
    int items;
};

std::string form(const std::string& body) {
    return "{\"format\": \"orvel-json\", \"version\": 1, \"body\": " + body + ", \"comment\": \"c\"}";
}

const std::string kA = "{\"tag\": 96, \"int\": 1}";
const std::string kB = "{\"tag\": 10, \"children\": [{\"tag\": 97, \"int\": 2}, {\"tag\": 98, \"int\": 3}]}";

TEST(ToolJsonBatches, CutsKeepWhatTheTextSays) {
    const Case cases[] = {
        {"empty", "[]", true, 0},
        {"spaces only", "[ \n ]", true, 0},
        {"one item", "[" + kA + "]", true, 1},
        {"several", "[" + kA + ", " + kB + " ,\n" + kA + "]", true, 5},
        {"trailing comma", "[" + kA + ",]", false, 0},
        {"leading comma", "[ ," + kA + "]", false, 0},
        {"two commas", "[" + kA + ",, " + kA + "]", false, 0},
        {"no comma", "[" + kA + " " + kA + "]", false, 0},
        {"closed by a brace", "[" + kA + "}", false, 0},
        {"a second body", "[" + kA + "], \"body\": []", false, 0},
        {"not an array", "{\"tag\": 96}", false, 0},
        {"unclosed", "[" + kA + ", " + kA, false, 0},
    };
    for (const Case& c : cases) {
        for (size_t batch : {kJsonBatchBytes, size_t(1)}) {
            CountingSink sink;
            bool fast = readJsonFast(form(c.body), sink, batch);
            EXPECT_EQ(fast, c.fast) << c.name << ", batches of " << batch;
            if (fast) {
                EXPECT_EQ(sink.items, c.items) << c.name << ", batches of " << batch;
            }
        }
    }
}

TEST(ToolJsonBatches, TextAroundTheFormIsRefused) {
    CountingSink sink;
    const std::string one = form("[" + kA + "]");
    // Built by appending: GCC 12 at -O3 takes "literal" + temporary for an overlapping copy (-Wrestrict).
    EXPECT_TRUE(readJsonFast(std::string(" ").append(one).append("\n"), sink));
    EXPECT_FALSE(readJsonFast(one + " x", sink));
    EXPECT_FALSE(readJsonFast(std::string("[").append(one).append("]"), sink));
    EXPECT_FALSE(readJsonFast("{\"format\": \"orvel-json\", \"version\": 1}", sink));
}

}  // namespace

// Channel records by their fields are read fast, to the bytes the checking
// reader makes; what the fast reading does not take goes to the checking one.
TEST(ToolJsonBatches, ChannelRecordsReadFast) {
    class Bytes : public ItemSink {
    public:
        std::vector<std::vector<uint8_t>> records;
        void beginContainer(const Item&) override {}
        void endContainer() override {}
        void item(const Item& it) override { records.push_back(it.bytes); }
    };
    const std::string t =
        R"({"tag": 224, "channel": {"name": "T", "kind": "int32", "units": "s", "scale": 0.001, "origin": -5, "values": [0, -8, 2147483647]}})";
    const std::string f =
        R"({"tag": 224, "channel": {"name": "OA", "kind": "float32", "units": "rad", "scale": 1, "values": [0.5, "NaN", -1e-3]}})";
    Bytes fast;
    ASSERT_TRUE(readJsonFast(form("[" + t + ", " + f + "]"), fast));
    ItemDoc checked;
    std::string err;
    ASSERT_TRUE(jsonToItems(form("[" + t + ", " + f + "]"), checked, err)) << err;
    ASSERT_EQ(fast.records.size(), 2u);
    EXPECT_EQ(fast.records[0], checked.body[0].bytes);
    EXPECT_EQ(fast.records[1], checked.body[1].bytes);
    const char* doubted[] = {
        R"({"tag": 224, "channel": {"name": "T", "kind": "int32", "scale": 0, "values": []}})",
        R"({"tag": 224, "channel": {"name": "T", "kind": "float32", "scale": 1, "origin": 1, "values": []}})",
        R"({"tag": 224, "channel": {"name": "T", "kind": "int32", "scale": 1, "values": [1], "extra": 1}})",
        R"({"tag": 200, "channel": {"name": "T", "kind": "int32", "scale": 1, "values": []}})",
    };
    for (const char* d : doubted) {
        Bytes sink;
        EXPECT_FALSE(readJsonFast(form(std::string("[") + d + "]"), sink)) << d;
    }
}
