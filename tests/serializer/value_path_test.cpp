// The value writes (integers, floats, byte arrays) straight into their
// output, and every case in which they go the long way instead: a value node
// that is itself the open record, or is held open by an outer record, a
// value at the top level, varints of every length and byte arrays around
// the one-byte size, refused and empty arrays. Bytes and printed lines are
// pinned as the library wrote them before the fast path.
#include <gtest/gtest.h>

#include <vector>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

struct ValuePathCase {
    const char* name;
    std::function<void(Serializer*)> calls;
    const char* body;    // the document after its header
    const char* output;  // the printed lines
};

void PrintTo(const ValuePathCase& c, std::ostream* os) { *os << c.name; }

const std::vector<uint8_t>& someBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(200);
        for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k);
        return b;
    }();
    return bytes;
}

class ValuePath : public testing::TestWithParam<ValuePathCase> {};

TEST_P(ValuePath, WritesTheBytesAndLinesOfTheGeneralPath) {
    const ValuePathCase& c = GetParam();
    Writing w = writeDocument(c.calls);
    Bytes document = w.document;
    ASSERT_GE(document.size(), 2u);
    EXPECT_EQ(toHex(bodyOf(document)), c.body);
    EXPECT_EQ(w.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Serializer, ValuePath,
    testing::Values(
        ValuePathCase{
            "varints_of_every_length",
            [](Serializer* s) {
                s->startTag(57);
                for (int v : {0, 127, 128, 16383, 16384, 2097151, 2097152, 268435455, 268435456, -1})
                    s->writeInt(96, v);
                s->endTag(57);
            },
            "39 28 60 00 60 7F 60 80 01 60 FF 7F 60 80 80 01 60 FF FF 7F 60 80 80 80 01 60 FF FF FF 7F 60 80 "
            "80 80 80 01 60 FF FF FF FF 0F",
            ""},
        ValuePathCase{
            "floats_and_arrays_around_one_byte_sizes",
            [](Serializer* s) {
                s->startTag(57);
                s->writeFloat(112, -0.0f);
                s->writeFloat(126, 1.5f);
                for (int n : {0, 1, 126, 127, 128}) s->writeBytes(128 + n % 100, someBytes().data(), n);
                s->writeBytes(0x1C8, someBytes().data(), 2);  // a tag beyond one byte
                s->writeBytes(300, someBytes().data(), 2);    // its low byte is a container tag: refused
                s->endTag(57);
            },
            "39 9E 03 70 00 00 00 80 7E 00 00 C0 3F 80 01 00 81 02 00 00 9A 7F 00 00 01 02 03 04 05 06 07 08 "
            "09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 "
            "29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 44 45 46 47 48 "
            "49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60 61 62 63 64 65 66 67 68 "
            "69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 9B 80 01 00 00 01 02 03 04 05 06 "
            "07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 "
            "27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 44 45 46 "
            "47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60 61 62 63 64 65 66 "
            "67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 9C 81 01 00 00 01 02 03 "
            "04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 "
            "24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 "
            "44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60 61 62 63 "
            "64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F C8 03 00 00 "
            "01",
            "TAG:0x12c, bytes refused: the tag's low byte 0x2c is no byte-array tag\n"},
        ValuePathCase{"refused_and_empty_arrays",
                      [](Serializer* s) {
                          s->startTag(57);
                          s->writeBytes(130, nullptr, 3);
                          s->writeBytes(131, nullptr, 0);
                          s->writeBytes(132, someBytes().data(), -1);
                          s->writeBytes(133, someBytes().data(), 0);
                          s->endTag(57);
                      },
                      "39 06 83 01 00 85 01 00", ""},
        ValuePathCase{"at_the_top_level",
                      [](Serializer* s) {
                          s->writeInt(97, 300);
                          s->writeFloat(113, 2.0f);
                          s->writeBytes(140, someBytes().data(), 3);
                      },
                      "61 AC 02 71 00 00 00 40 8C 04 00 00 01 02", ""},
        ValuePathCase{
            "mismatched_kinds",
            [](Serializer* s) {
                s->startTag(57);
                s->writeFloat(96, 1.0f);
                s->writeInt(112, 5);
                s->writeInt(140, 6);
                s->writeBytes(96, someBytes().data(), 2);
                s->writeFloat(141, 1.0f);
                s->endTag(57);
            },
            "",  // an integer under a float or array tag is refused, and the empty container vanishes
            "TAG:0x70, integer refused: the tag's record is no integer\nTAG:0x8c, integer refused: the "
            "tag's record is no integer\n"},
        ValuePathCase{
            "a_value_node_open_as_the_record",
            [](Serializer* s) {
                s->startTag(57);
                s->startTag(96);
                s->writeInt(97, 1);
                s->writeFloat(112, 1.0f);
                s->endTag(96);
                s->writeInt(98, 2);
                s->endTag(57);
            },
            "39 02 62 02",  // nothing is written inside a leaf
            "TAG:0x61, refused: written inside TAG:0x60, which holds no records\nTAG:0x70, refused: "
            "written inside TAG:0x60, which holds no records\n"},
        ValuePathCase{
            "a_value_node_held_by_an_outer_record",
            [](Serializer* s) {
                s->startTag(57);
                s->startTag(96);
                s->startTag(58);
                s->writeInt(97, 1);
                s->writeBytes(150, someBytes().data(), 1);
                s->endTag(58);
                s->endTag(96);
                s->writeInt(98, 2);
                s->endTag(57);
            },
            "39 02 62 02",  // refused before the value node could be taken over
            "TAG:0x3a, refused: written inside TAG:0x60, which holds no records\nTAG:0x61, refused: "
            "written inside TAG:0x60, which holds no records\nTAG:0x96, refused: written inside "
            "TAG:0x60, which holds no records\n"},
        ValuePathCase{"values_in_a_draw_attribute_index_and_a_track",
                      [](Serializer* s) {
                          s->startTag(57);
                          s->startTag(3);
                          s->writeInt(96, 7);
                          s->endTag(3);
                          s->startTag(84);
                          s->writeInt(97, 8);
                          s->writeBytes(129, someBytes().data(), 2);
                          s->endTag(84);
                          s->endTag(57);
                      },
                      "",  // a table and a track hold no records
                      "TAG:0x60, refused: written inside TAG:0x3, which holds no records\nTAG:0x61, refused: "
                      "written inside TAG:0x54, which holds no records\nTAG:0x81, refused: written inside "
                      "TAG:0x54, which holds no records\n"},
        ValuePathCase{"strokes_written_and_refused",
                      [](Serializer* s) {
                          static const float xy[] = {1.0f, 2.0f, 3.5f, 4.25f, 100.0f, 0.0f};
                          static const float pressure[] = {0.5f, 1.0f, 0.0f};
                          static const unsigned char verbs[] = {0, 1, 1};
                          PathData track{xy, 6, pressure, 3, nullptr, 0, 0};
                          PathData outline{xy, 6, nullptr, 0, verbs, 3, 0};
                          PathData refused{xy, 6, nullptr, 0, nullptr, 0, 0};
                          s->startTag(57);
                          Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
                          Orvel::writePathData(s, Orvel::TAG_OUTLINE, &outline);
                          Orvel::writePathData(s, Orvel::TAG_TRACK, &refused);
                          Orvel::writePathData(s, Orvel::TAG_OUTLINE, &refused);
                          s->endTag(57);
                          Orvel::writePathData(s, Orvel::TAG_TRACK, &track);  // at the top level
                      },
                      "05 03 07 09 08 06 06 03 39 30 32 0E 03 40 10 00 38 00 40 06 20 00 44 00 00 00 33 05 "
                      "03 40 80 FF 00 38 17 32 0E 03 40 10 00 38 00 40 06 20 00 44 00 00 00 34 05 03 00 00 "
                      "01 01 32 0E 03 40 10 00 38 00 40 06 20 00 44 00 00 00 33 05 03 40 80 FF 00",
                      "verbs count=3\nTrack check error\nOutline check error\n"},
        ValuePathCase{"a_track_inside_an_open_track",
                      [](Serializer* s) {
                          static const float xy[] = {1.0f, 2.0f};
                          static const float pressure[] = {0.5f};
                          PathData track{xy, 2, pressure, 1, nullptr, 0, 0};
                          s->startTag(57);
                          s->startTag(84);
                          Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
                          s->startTag(58);
                          Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
                          s->endTag(58);
                          s->endTag(84);
                          s->endTag(57);
                      },
                      "05 02 07 02 08 02 39 1C 32 06 01 40 10 00 20 00 33 03 01 40 80 3A 0D 32 06 01 40 10 "
                      "00 20 00 33 03 01 40 80",
                      ""}));

}  // namespace
}  // namespace orvel_test
