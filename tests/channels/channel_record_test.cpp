// Channel records: the bytes of one, encode and decode as each other's
// inverse, and every payload that is not exactly one refused without a read
// past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "channels/channel_record.h"
#include "support/test_support.h"

namespace orvel_test {
namespace {

using orvel::ChannelHead;
using orvel::ChannelRecord;

// values must hold head.count elements of the head's kind; it may be null when the count is 0. The
// check ties two functions together: channelPayloadSize decides how much is allocated, and
// putChannelPayload must end exactly there.
Bytes encode(const ChannelHead& head, const void* values) {
    Bytes out(orvel::channelPayloadSize(head));
    uint8_t* end = orvel::putChannelPayload(out.data(), head, values);
    EXPECT_EQ(end, out.data() + out.size());
    return out;
}

// Name and units are one byte each on purpose: the refusal test edits the payload at fixed
// offsets, which move if either string changes length.
ChannelHead timeHead(uint32_t count) {
    ChannelHead h;
    h.name = "T";
    h.units = "s";
    h.kind = Orvel::CHANNEL_INT32;
    // A tick times the scale gives seconds, so ticks and origin count milliseconds.
    h.scale = 0.001;
    h.origin = 1700000000000LL;
    h.count = count;
    return h;
}

// Compares against literal bytes, because a layout change made alike in encoder and decoder would
// still pass the round trip below. The 40 bytes are 8 for the start and strings, 8 for the scale,
// 8 for the origin, 4 for the count and 12 for the values, with all numbers little-endian.
TEST(ChannelRecord, TimeChannelBytes) {
    const int32_t ticks[] = {0, 8, -1};
    Bytes b = encode(timeHead(3), ticks);
    EXPECT_EQ(toHex(b),
              "4F 43 01 01 01 54 01 73 "  // magic, version, int32, "T", "s"
              "FC A9 F1 D2 4D 62 50 3F "  // 0.001
              "00 68 E5 CF 8B 01 00 00 "  // 1700000000000
              "03 00 00 00 00 00 00 00 08 00 00 00 FF FF FF FF");
}

TEST(ChannelRecord, DecodesWhatItEncodes) {
    // The smallest denormal and a value near the float maximum show that values are compared
    // exactly, with no rounding or flushing to zero.
    const float tilt[] = {0.5f, -12.25f, std::numeric_limits<float>::denorm_min(), 3e38f};
    ChannelHead h;
    h.name = "OTx";
    h.units = "deg";
    h.kind = Orvel::CHANNEL_FLOAT32;
    // The origin is left unset, since a float32 channel that has one is refused.
    h.scale = 1;
    h.count = 4;
    Bytes b = encode(h, tilt);
    ChannelRecord r;
    ASSERT_TRUE(orvel::decodeChannel(b.data(), b.size(), r));
    // The length is needed to build the string: in the payload the byte after "OTx" is the units
    // length, not a terminator.
    EXPECT_EQ(std::string(r.name, static_cast<size_t>(r.nameLength)), "OTx");
    EXPECT_EQ(std::string(r.units, static_cast<size_t>(r.unitsLength)), "deg");
    EXPECT_EQ(r.kind, Orvel::CHANNEL_FLOAT32);
    ASSERT_EQ(r.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.floatAt(i), tilt[i]);
    EXPECT_TRUE(orvel::sameChannel(orvel::headOf(r), h));
    // Encoding the decoded head again must give the same bytes, which checks the inverse in the
    // other direction too.
    EXPECT_EQ(encode(orvel::headOf(r), tilt), b);

    const int32_t ticks[] = {0, 8, -1};
    Bytes t = encode(timeHead(3), ticks);
    // r still holds the float channel here, so this decode must replace its fields.
    ASSERT_TRUE(orvel::decodeChannel(t.data(), t.size(), r));
    EXPECT_EQ(r.origin, 1700000000000LL);
    EXPECT_EQ(r.intAt(2), -1);
    // The origin is added before scaling: (1700000000000 + 8) x 0.001 = 1700000000.008 seconds.
    EXPECT_DOUBLE_EQ(r.valueAt(1), (1700000000000.0 + 8) * 0.001);
    // A name of 63 bytes, units of 31 and no values.
    ChannelHead wide;
    // These are the longest lengths accepted; 64 and 32 are refused by the writer's check below.
    std::string name(63, 'n'), units(31, 'u');
    wide.name = name;
    wide.units = units;
    Bytes w = encode(wide, nullptr);
    ASSERT_TRUE(orvel::decodeChannel(w.data(), w.size(), r));
    EXPECT_EQ(r.nameLength, 63);
    EXPECT_EQ(r.count, 0);
}

// Each case breaks the valid payload in one place.
TEST(ChannelRecord, RefusesWhatIsNotExactlyOne) {
    const int32_t ticks[] = {1, 2};
    // The tail is the scale at 8, the origin at 16, the count at 24 and the values from 28, 36
    // bytes in all.
    const Bytes good = encode(timeHead(2), ticks);  // name at 5, units length at 6, tail at 8
    // Overwrites a copy from offset at onwards and leaves the length alone. The checked b.at
    // throws if a case names an offset beyond the payload.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        for (uint8_t v : bytes) b.at(at++) = v;
        return b;
    };
    // Copies the double in host byte order, which matches the payload on a little-endian host.
    auto scaleOf = [&](double s) {
        Bytes b = good;
        std::memcpy(b.data() + 8, &s, 8);
        return b;
    };
    struct Case {
        const char* what;
        Bytes payload;
    };
    Bytes extra = good;
    extra.push_back(0);
    // Only the kind byte changes; the origin of timeHead stays behind and makes the pair invalid.
    Bytes floatOrigin = with(3, {2});  // float32 with the time origin
    Bytes nulName = with(5, {0});
    // 0xC0 can begin only overlong forms, so no valid UTF-8 contains it.
    Bytes badUtf8 = with(5, {0xC0});
    // The payload carries 8 bytes of values: a count of 3 asks for 12, a count of 1 leaves 4 over,
    // and 4 x 2^30 is 2^32, which is 0 in 32 bits.
    const Case cases[] = {
        {"magic", with(0, {0x4F, 0x44})},
        {"version", with(2, {2})},
        {"kind 0", with(3, {0})},
        {"kind 3", with(3, {3})},
        {"name length 0", with(4, {0})},
        {"name length 64", with(4, {64})},
        {"units length past the end", with(6, {200})},
        {"scale 0", scaleOf(0)},
        {"scale -1", scaleOf(-1)},
        {"scale NaN", scaleOf(std::nan(""))},
        {"scale inf", scaleOf(INFINITY)},
        {"float32 with an origin", floatOrigin},
        {"count one more", with(24, {3})},
        {"count one less", with(24, {1})},
        {"count 2^30 (wraps 4 x count)", with(24, {0, 0, 0, 0x40})},
        {"a byte after the values", extra},
        {"NUL in the name", nulName},
        {"overlong UTF-8 in the name", badUtf8},
    };
    ChannelRecord r;
    for (const Case& c : cases)
        EXPECT_FALSE(orvel::decodeChannel(c.payload.data(), c.payload.size(), r)) << c.what;
    // Every shorter payload, read from a buffer of exactly its length.
    for (size_t n = 0; n < good.size(); ++n) {
        // At n = 0 the vector is empty and its data() may be null, so the size has to be looked at
        // before the bytes.
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(orvel::decodeChannel(cut.data(), cut.size(), r)) << n << " bytes";
    }
    // The unedited payload still decodes, so the refusals above come from the edits.
    EXPECT_TRUE(orvel::decodeChannel(good.data(), good.size(), r));
}

TEST(ChannelRecord, WriterChecksHeads) {
    std::string why;
    ChannelHead h = timeHead(1);
    EXPECT_TRUE(orvel::validChannelHead(h, &why));
    struct Case {
        const char* what;
        ChannelHead head;
    };
    // ED A0 80 has the shape of a three-byte character but stands for U+D800, a surrogate, which
    // UTF-8 excludes. The strings outlive all heads built from them.
    std::string longName(64, 'x'), longUnits(32, 'u'), surrogate("\xED\xA0\x80");
    // Each case starts from a fresh valid head, so a refusal can only come from its one edit.
    auto changed = [&](auto edit) {
        ChannelHead c = timeHead(1);
        edit(c);
        return c;
    };
    const Case cases[] = {
        {"empty name", changed([](ChannelHead& c) { c.name = ""; })},
        {"name of 64 bytes", changed([&](ChannelHead& c) { c.name = longName; })},
        {"units of 32 bytes", changed([&](ChannelHead& c) { c.units = longUnits; })},
        {"a surrogate in the name", changed([&](ChannelHead& c) { c.name = surrogate; })},
        {"kind 7", changed([](ChannelHead& c) { c.kind = 7; })},
        {"scale 0", changed([](ChannelHead& c) { c.scale = 0; })},
        {"scale inf", changed([](ChannelHead& c) { c.scale = INFINITY; })},
        {"float32 with an origin", changed([](ChannelHead& c) { c.kind = Orvel::CHANNEL_FLOAT32; })},
    };
    for (const Case& c : cases) EXPECT_FALSE(orvel::validChannelHead(c.head, &why)) << c.what;
    // UTF-8 beyond ASCII is a name like any other.
    ChannelHead pressure = changed([](ChannelHead& c) { c.name = "Druck\xC3\xBC"; });
    EXPECT_TRUE(orvel::validChannelHead(pressure, &why));
}

}  // namespace
}  // namespace orvel_test
