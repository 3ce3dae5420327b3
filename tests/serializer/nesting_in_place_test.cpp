// Containers written in place in the local section: their size prefixes are
// filled in when the document is assembled, each as long as its own size
// needs, whatever the depth and whatever the sizes of the records inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

Bytes varint(uint32_t v) {
    Bytes out;
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

Bytes record(uint8_t tag, const Bytes& payload) {
    Bytes out{tag};
    Bytes size = varint(static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A byte-array record of tag 200 with n bytes, as the library writes it at
// the top level (which no container is involved in).
Bytes arrayRecord(uint32_t n) {
    Bytes data(n, 0x41);
    return bodyOf(writeDocument([&](Serializer* s) {
                      s->writeBytes(200, data.data(), static_cast<int>(data.size()));
                  }).document);
}

// Three levels (57 in 58 in 59, each with an array before and after the
// inner container), the arrays sized so that every level's size prefix
// takes one, two or three bytes, and the levels' sizes cross the limits.
TEST(NestingInPlace, SizePrefixesOfEveryLengthAtEveryDepth) {
    const uint32_t sizes[] = {0, 1, 60, 61, 62, 120, 125, 126, 127, 128, 8000, 16370, 16380, 16384, 70000};
    for (uint32_t a : sizes) {
        for (uint32_t b : {0u, 2u, 16375u}) {
            Writing w = writeDocument([&](Serializer* s) {
                Bytes first(a, 0x41), second(b, 0x41);
                s->startTag(59);
                s->writeBytes(200, first.data(), static_cast<int>(first.size()));
                s->startTag(58);
                s->startTag(57);
                s->writeBytes(200, second.data(), static_cast<int>(second.size()));
                s->endTag(57);
                s->writeBytes(200, first.data(), static_cast<int>(first.size()));
                s->endTag(58);
                s->writeBytes(200, second.data(), static_cast<int>(second.size()));
                s->endTag(59);
            });
            Bytes inner = record(57, arrayRecord(b));
            Bytes middle = inner;
            Bytes tail = arrayRecord(a);
            middle.insert(middle.end(), tail.begin(), tail.end());
            Bytes outer = arrayRecord(a);
            Bytes m = record(58, middle);
            outer.insert(outer.end(), m.begin(), m.end());
            Bytes last = arrayRecord(b);
            outer.insert(outer.end(), last.begin(), last.end());
            EXPECT_EQ(w.document, documentWithBody(record(59, outer))) << "a " << a << ", b " << b;
        }
    }
}

// What is written where, around containers written in place: empty ones
// vanish, an integer given to a container is refused (nothing of it, nor
// of the container, is written), draw
// attributes given outside a container that ends first stand before it, and
// a container still open at endDocument is not part of the document.
struct InPlaceCase {
    const char* name;
    std::function<void(Serializer*)> calls;
    const char* body;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class NestingInPlaceWrite : public testing::TestWithParam<InPlaceCase> {};

TEST_P(NestingInPlaceWrite, WritesTheRecords) {
    const InPlaceCase& c = GetParam();
    Writing w = writeDocument(c.calls);
    EXPECT_EQ(toHex(bodyOf(w.document)), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Records, NestingInPlaceWrite,
    testing::Values(InPlaceCase{"empty_levels_vanish",
                                [](Serializer* s) {
                                    s->startTag(57);
                                    s->startTag(58);
                                    s->startTag(59);
                                    s->endTag(59);
                                    s->endTag(58);
                                    s->writeInt(96, 1);
                                    s->startTag(58);
                                    s->endTag(58);
                                    s->endTag(57);
                                },
                                "39 02 60 01"},
                    InPlaceCase{"integer_given_to_a_container_is_refused",
                                [](Serializer* s) {
                                    s->startTag(57);
                                    s->writeInt(96, 1);
                                    s->writeInt(58, 5);
                                    s->writeInt(97, 2);
                                    s->endTag(57);
                                },
                                "39 04 60 01 61 02"},
                    InPlaceCase{"attributes_of_the_outer_container",
                                [](Serializer* s) {
                                    s->startTag(57);
                                    s->writeInt(82, 5);
                                    s->startTag(58);
                                    s->writeInt(96, 1);
                                    s->endTag(58);
                                    s->endTag(57);
                                },
                                "03 08 05 00 00 00 00 00 00 01 39 06 30 00 3A 02 60 01"},
                    InPlaceCase{"attributes_of_the_outer_container_two_levels_down",
                                [](Serializer* s) {
                                    s->startTag(57);
                                    s->writeInt(82, 5);
                                    s->startTag(58);
                                    s->startTag(59);
                                    s->writeInt(96, 1);
                                    s->endTag(59);
                                    s->writeInt(97, 2);
                                    s->endTag(58);
                                    s->endTag(57);
                                },
                                "03 08 05 00 00 00 00 00 00 01 39 0A 30 00 3A 06 3B 02 60 01 61 02"},
                    InPlaceCase{"attributes_at_the_top_level",
                                [](Serializer* s) {
                                    s->writeInt(82, 5);
                                    s->startTag(57);
                                    s->writeInt(96, 1);
                                    s->endTag(57);
                                },
                                "03 08 05 00 00 00 00 00 00 01 30 00 39 02 60 01"},
                    InPlaceCase{"open_at_the_end",
                                [](Serializer* s) {
                                    s->startTag(57);
                                    s->writeInt(96, 1);
                                    s->endTag(57);
                                    s->startTag(58);
                                    s->writeInt(96, 2);
                                },
                                "39 02 60 01"}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

TEST(NestingInPlace, ARepeatedEndDocumentGivesTheSameDocument) {
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    Writing first = writeDocumentOn(s, [](Serializer* ser) {
        ser->startTag(57);
        ser->startTag(58);
        ser->writeInt(96, 1);
        ser->endTag(58);
        ser->startTag(59);
        ser->writeInt(96, 2);
    });
    captureOutput([&] {
        s->endTag(59);
        s->endTag(57);
        s->endDocument();
    });
    EXPECT_EQ(documentOf(s), first.document);
    EXPECT_EQ(toHex(bodyOf(first.document)), "");
    captureOutput([&] { Orvel::Factory::delSerializer(s); });
}

}  // namespace
}  // namespace orvel_test
