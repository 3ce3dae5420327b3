// Pieces of the JSON form and of the tool's reading of the bytes.
#include <Orvel.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/util.h"
#include "items/model.h"
#include "json/json_form.h"
#include "records/decode.h"
#include "support/quiet_stdout.h"

using namespace ot;

namespace {

// Parses the JSON and replays its items into a binary document. EXPECT is used because gtest's
// ASSERT cannot return from a function with a result; after a failed parse the replay still runs
// on whatever items there are.
Output fromJson(const std::string& text) {
    ItemDoc items;
    std::string err;
    EXPECT_TRUE(jsonToItems(text, items, err)) << err;
    Output o;
    orvel_test::QuietStdout quiet;
    replay(items, o);
    return o;
}

// Expects the parse to fail and gives back its message, so that a test can compare the path and
// the reason.
std::string jsonError(const std::string& text) {
    ItemDoc items;
    std::string err;
    EXPECT_FALSE(jsonToItems(text, items, err)) << text;
    return err;
}

// Runs the tool's decoder over the document bytes together with the image and text pools that were
// written beside them.
Doc decoded(const Output& o) {
    Doc d;
    d.bytes = o.doc;
    d.images = o.images;
    d.texts = o.texts;
    decodeDocument(d);
    return d;
}

// The way back: decoded bytes to items to JSON. A warning counts as a failure too, so the tests
// that use this need documents that convert without one.
std::string toJson(const Output& o) {
    Doc d = decoded(o);
    ItemDoc items;
    std::string err;
    std::vector<std::string> warnings;
    EXPECT_TRUE(toItems(d, items, err, warnings)) << err;
    EXPECT_TRUE(warnings.empty());
    return itemsToJson(items);
}

}  // namespace

TEST(ToolJson, FormatExampleInteger) {
    Output o = fromJson(R"({"body": [{"tag": 100, "int": 300}]})");
    // Two header bytes, then tag 100 as 64 and the number in groups of seven bits, lowest first:
    // ac is 44 with the continuation bit, 02 stands for 2 times 128, and 44 + 256 is 300.
    EXPECT_EQ(toHex(o.doc.data(), o.doc.size()), "000364ac02");
}

TEST(ToolJson, FloatsKeepTheirBits) {
    // Both zeros, both infinities, quiet NaNs of either sign, a signalling NaN with a payload, the
    // smallest and largest subnormals, the float nearest 0.1 and the largest finite values.
    const uint32_t bits[] = {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u,
                             0x7fa00001u, 0x00000001u, 0x007fffffu, 0x3dcccccdu, 0x7f7fffffu, 0xff7fffffu};
    for (uint32_t b : bits) {
        std::string j = strprintf(R"({"body": [{"tag": 112, "float": "0x%08x"}]})", b);
        Output o = fromJson(j);
        // Two header bytes, one for the tag and four for the value, which therefore starts at
        // offset 3.
        ASSERT_EQ(o.doc.size(), 7u);
        uint32_t got;
        std::memcpy(&got, o.doc.data() + 3, 4);
        // Compared as integers, since a NaN is unequal to itself and the two zeros are equal as
        // floats.
        EXPECT_EQ(got, b);
        // to-json writes the shortest form, which reads back as the same bits.
        Output again = fromJson(toJson(o));
        EXPECT_EQ(again.doc, o.doc) << toJson(o);
    }
    EXPECT_NE(toJson(fromJson(R"({"body": [{"tag": 112, "float": 0.1}]})")).find("\"float\": 0.1}"),
              std::string::npos);
    EXPECT_NE(toJson(fromJson(R"({"body": [{"tag": 112, "float": -0.0}]})")).find("\"float\": -0.0}"),
              std::string::npos);
}

TEST(ToolJson, TextsAndPadding) {
    Output o = fromJson(R"({"body": [{"tag": 70, "text": "a😀"}, {"tag": 70, "hex": "414243"}]})");
    // 6 bytes of UTF-16 and 3 bytes: the pool keeps 4 whole units, the odd byte is dropped.
    EXPECT_EQ(o.texts.size(), 4u);
    std::string j = toJson(o);
    EXPECT_NE(j.find("\"text\": \"a😀\""), std::string::npos) << j;
    // The dropped third byte comes back as a pad of 1, which lets the document bytes match again
    // in the last check.
    EXPECT_NE(j.find("\"hex\": \"4142\", \"pad\": 1"), std::string::npos) << j;
    EXPECT_EQ(fromJson(j).doc, o.doc);
}

TEST(ToolJson, ErrorsNameThePath) {
    EXPECT_EQ(
        jsonError(
            R"({"body": [{"tag": 57, "children": [{"tag": 84, "points": [1, true], "pressure": [1]}]}]})"),
        "/body/0/children/0/points/1: expected a number, got a boolean");
    EXPECT_EQ(jsonError(R"({"body": [{"tag": 96, "int": "5"}]})"),
              "/body/0/int: expected an integer, got a string");
    // The upper limit is 65535/16, the largest 16-bit code in units of sixteen. The index 3 in the
    // path is that of the offending number.
    EXPECT_EQ(jsonError(R"({"body": [{"tag": 2, "rect": [1, 2, 3, -1]}]})"),
              "/body/0/rect/3: -1 is outside 0 to 4095.9375");
    // The stray comma sits on the second line of the text. Only the line number is checked, not
    // the wording of the message.
    EXPECT_NE(jsonError("{\"body\": [\n  {\"tag\": 1,}\n]}").find("line 2"), std::string::npos);
}

TEST(ToolJson, Utf16AndBase64Helpers) {
    std::vector<uint8_t> b;
    ASSERT_TRUE(utf8ToUtf16le("x\xF0\x9F\x98\x80", b));
    // The emoji is U+1F600, the surrogate pair D83D DE00, with the low byte of each unit first.
    EXPECT_EQ(toHex(b.data(), b.size()), "78003dd800de");
    std::string s;
    EXPECT_TRUE(utf16leToUtf8(b.data(), b.size(), s));
    EXPECT_EQ(s, "x\xF0\x9F\x98\x80");
    // A high surrogate followed by the letter A instead of its low half, which must be refused.
    const uint8_t lone[] = {0x00, 0xd8, 0x41, 0x00};
    EXPECT_FALSE(utf16leToUtf8(lone, 4, s));
    EXPECT_FALSE(utf8ToUtf16le("\xC0\x80", b));  // overlong
    // Lengths 0 to 7 cover the empty input and each remainder by three, so base64 with no, one and
    // two padding characters is tried.
    for (size_t n = 0; n < 8; ++n) {
        std::vector<uint8_t> in, out;
        for (size_t i = 0; i < n; ++i) in.push_back(uint8_t(0xF0 + i));
        std::string why;
        ASSERT_TRUE(fromBase64(toBase64(in.data(), in.size()), out, why)) << why;
        EXPECT_EQ(in, out);
    }
}

// Damaged documents: the tool's reading never reads outside the bytes and stops
// where the library reports ERROR. Bytes of random documents are changed at
// random; the library's events must match the ones the tool expects.
TEST(ToolDecode, DamagedDocumentsAgreeWithTheLibrary) {
    // A fixed seed makes each run damage the same bytes, so a reported round can be repeated.
    std::mt19937 rng(7);
    Output base = fromJson(R"({"body": [
      {"tag": 100, "int": 300},
      {"tag": 57, "children": [
        {"tag": 49, "transform": [2, 0, 10, 0, 2, 5]},
        {"tag": 84, "points": [1, 2, 3.5, 0.25], "pressure": [0.5, 1]},
        {"tag": 83, "points": [1, 1, 9, 1, 9, 9], "verbs": [0, 1, 4]},
        {"tag": 48, "attributes": {"int": 5, "fraction": 1.5}},
        {"tag": 69, "base64": "iVBORw0KGgo="},
        {"tag": 70, "text": "Hi"},
        {"tag": 72, "children": [{"tag": 97, "int": 7}]},
        {"tag": 200, "hex": "616263"},
        {"tag": 66, "hex": "01000000"}
      ]}]})");
    int disagreements = 0, errors = 0;
    std::string report;
    const char* env = std::getenv("ORVEL_TOOL_MUT_ROUNDS");  // a longer search
    const int rounds = env ? std::atoi(env) : 3000;
    for (int round = 0; round < rounds; ++round) {
        Doc d;
        d.bytes = base.doc;
        d.images = base.images;
        d.texts = base.texts;
        // One to three writes. They can hit the same place or put back the value that was there,
        // so some rounds may leave the document whole.
        int flips = 1 + int(rng() % 3);
        for (int k = 0; k < flips; ++k) {
            size_t at = 2 + rng() % (d.bytes.size() - 2);  // keep the header
            d.bytes[at] = uint8_t(rng());
        }
        decodeDocument(d);
        if (!d.ok) ++errors;
        // Whatever the reading gave, the conversion must not crash.
        ItemDoc items;
        std::string err;
        std::vector<std::string> warnings;
        toItems(d, items, err, warnings);
        orvel_test::QuietStdout quiet;
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setImageData(d.images.data(), int(d.images.size()), false);
        p->setTextData(d.texts.data(), int(d.texts.size()), false);
        p->setInput(d.bytes.data(), int(d.bytes.size()), false);
        int ev = p->getEventType();
        // Five steps more than expected, so that a library that goes on after the tool's last
        // event is noticed.
        for (size_t k = 0; k < d.expect.size() + 5; ++k) {
            // Past the end the index stays on the last expected event; the test on k below then
            // counts the step as a disagreement whatever that event is.
            const Expect& e = d.expect[std::min(k, d.expect.size() - 1)];
            // Tags are compared only for these three kinds of event.
            bool tagged = ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE;
            if (k >= d.expect.size() || e.event != ev || (tagged && e.tag != p->getTag())) {
                ++disagreements;
                // Only the first five disagreements are described, to keep the report readable;
                // the count goes on.
                if (disagreements <= 5)
                    report += strprintf(
                        "round %d event %zu: library %d tag %d, expected %d tag %d (%s: %s); bytes %s\n",
                        round, k, ev, p->getTag(), e.event, e.tag, offText(e.off, e.inPool).c_str(),
                        e.note.c_str(), toHex(d.bytes.data(), d.bytes.size()).c_str());
                break;
            }
            // Both sides agreed on this event, and it ends the document.
            if (ev == Orvel::END_DOCUMENT || ev == Orvel::ERROR) break;
            ev = p->next();
        }
        // The breaks above leave only the inner loop, so the parser is freed in each round.
        Orvel::Factory::delPullParser(p);
    }
    EXPECT_EQ(disagreements, 0) << report;
    // Makes sure that the damage really leads to errors, in more than one of ten rounds at the
    // default of 3000. A round count of 300 or less cannot meet this.
    EXPECT_GT(errors, 300);
}

// Channel records are shown by their fields and come back byte for byte;
// a byte array of tag 224 that is no channel record stays hex.
TEST(ToolJson, ChannelRecordsByTheirFields) {
    // Among them the limits of int32, a negative zero, NaN by name and by bits, an empty list of
    // values, a name outside ASCII and the lowest 64-bit origin.
    const char* cases[] = {
        R"({"tag": 224, "channel": {"name": "T", "kind": "int32", "units": "s", "scale": 0.001, "origin": 1614853230250, "values": [0, 8, -3, 2147483647, -2147483648]}})",
        R"({"tag": 224, "channel": {"name": "OTx", "kind": "float32", "units": "deg", "scale": 1, "values": [0.1, -0.0, "NaN", "Infinity", "0x7fa00001"]}})",
        R"({"tag": 224, "channel": {"name": "X", "kind": "int32", "units": "cm", "scale": 0.0003937007874015748, "origin": 0, "values": []}})",
        R"({"tag": 224, "channel": {"name": "\u00e9\u00e9", "kind": "int32", "units": "", "scale": 1e-300, "origin": -9223372036854775808, "values": [1]}})",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        Output o = fromJson(std::string(R"({"body": [)") + c + "]}");
        std::string j = toJson(o);
        // Without this check, a record shown as plain hex would also pass the comparison of bytes
        // below.
        EXPECT_NE(j.find("\"channel\": {\"name\""), std::string::npos) << j;
        EXPECT_EQ(fromJson(j).doc, o.doc) << j;
    }
    std::string j = toJson(fromJson(R"({"body": [{"tag": 224, "hex": "4f4301"}]})"));
    EXPECT_NE(j.find("\"hex\": \"4f4301\""), std::string::npos) << j;
    // The error is only the beginning of the expected message. 2147483648 in one of the cases is a
    // single step above the int32 range.
    struct Bad {
        const char* json;
        const char* error;
    } bad[] = {
        {R"({"name": "", "kind": "int32", "scale": 1, "values": []})",
         "/body/0/channel: not a channel record"},
        {R"({"name": "T", "kind": "int64", "scale": 1, "values": []})", "/body/0/channel/kind: expected"},
        {R"({"name": "T", "kind": "int32", "scale": 0, "values": []})",
         "/body/0/channel: not a channel record"},
        {R"({"name": "T", "kind": "float32", "scale": 1, "origin": 3, "values": []})",
         "/body/0/channel/origin: a float32 channel has no origin"},
        {R"({"name": "T", "kind": "int32", "scale": 1, "values": [2147483648]})",
         "/body/0/channel/values/0:"},
        {R"({"name": "T", "kind": "int32", "scale": 1, "values": [], "count": 3})",
         "/body/0/channel: unknown key \"count\""},
    };
    for (const Bad& b : bad) {
        std::string err = jsonError(std::string(R"({"body": [{"tag": 224, "channel": )") + b.json + "}]}");
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(err.rfind(b.error, 0), 0u) << err;
    }
    // The same fields under another tag are refused, although the channel itself is well formed.
    EXPECT_NE(
        jsonError(
            R"({"body": [{"tag": 200, "channel": {"name": "T", "kind": "int32", "scale": 1, "values": []}}]})")
            .find("tag 200 takes"),
        std::string::npos);
}
