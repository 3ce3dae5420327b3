// The hash index beside the draw-attribute and transform tables: every search
// must give what a scan of the table from its first entry gives (the first
// live match, with the tables' own matching, tolerance of the transform
// components included), through additions, loads of other tables, clears
// and reused slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "context/hand_context.h"
#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

// The first live entry that matches, by a scan: the rule the index keeps.
template <typename Entry, typename Match>
int32_t scan(const orvel::SlotTable<Entry>& t, const Entry& e, Match match) {
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.flags[i] != 0 && match(t.entries[i], e)) return static_cast<int32_t>(i);
    }
    return -1;
}

bool componentsMatch(const orvel::TransformEntry& a, const orvel::TransformEntry& b) {
    const double smallestNormal = std::ldexp(1.0, -126);
    for (int k = 0; k < 6; ++k) {
        double d = static_cast<double>(a.m[k]) - static_cast<double>(b.m[k]);
        if (!(std::fabs(d) < smallestNormal)) return false;
    }
    return true;
}

bool attributesMatch(const orvel::DrawAttribEntry& c, const orvel::DrawAttribEntry& e) {
    return c.flags == e.flags && ((e.flags & 1) == 0 || c.intValue == e.intValue) &&
           ((e.flags & 2) == 0 || c.fixedValue == e.fixedValue);
}

// Components on both sides of every edge of the matching: zeros of both
// signs, subnormals, the smallest normal and its neighbour, values near
// 2^-110 that lie closer together than 2^-126, 2^-103 and 2^-100 with their
// neighbours, ordinary values, and the ones that match nothing.
std::vector<float> trickyComponents() {
    const float inf = std::numeric_limits<float>::infinity();
    const float a = std::ldexp(1.0f, -110);
    const float b = std::ldexp(1.0f, -103);
    const float c = std::ldexp(1.0f, -100);
    const float n = std::ldexp(1.0f, -126);
    return {0.0f,
            -0.0f,
            std::ldexp(1.0f, -149),
            -std::ldexp(1.0f, -149),
            std::ldexp(1.0f, -127),
            n,
            -n,
            std::nextafter(n, 0.0f),
            a,
            a + std::ldexp(1.0f, -133),
            -a,
            b,
            std::nextafter(b, 0.0f),
            c,
            std::nextafter(c, 0.0f),
            std::nextafter(c, 1.0f),
            1.0f,
            -1.0f,
            std::numeric_limits<float>::quiet_NaN(),
            inf,
            -inf};
}

// Random actions on one table: searches (a miss adds the entry, as a write
// does), and now and then a load of a few earlier entries, duplicates
// included, a clear, or a freed slot that the next addition reuses.
template <typename Entry, typename Find, typename Add, typename Make, typename Match>
void checkAgainstScan(orvel::SlotTable<Entry>& t, Find find, Add add, Make make, Match match, uint32_t seed) {
    std::mt19937 rng(seed);
    t.clear();
    for (int step = 0; step < 4000; ++step) {
        uint32_t action = rng() % 100;
        if (action == 0) {
            t.clear();
        } else if (action == 1 && !t.entries.empty()) {
            std::vector<Entry> loaded;
            for (int k = 0; k < 8; ++k) loaded.push_back(t.entries[rng() % t.entries.size()]);
            t.load(reinterpret_cast<const uint8_t*>(loaded.data()), loaded.size());
        } else if (action == 2 && !t.entries.empty()) {
            size_t i = rng() % t.entries.size();
            t.flags[i] = 0;
            t.firstFree = static_cast<int32_t>(i);
        } else {
            Entry e = make(rng);
            int32_t want = scan(t, e, match);
            int32_t got = find(e);
            ASSERT_EQ(got, want) << "step " << step;
            if (got == -1) t.flags[static_cast<size_t>(add(e))] = 2;
        }
    }
}

TEST(EntryIndex, TransformSearchesGiveTheFirstMatchOfAScan) {
    const std::vector<float> tricky = trickyComponents();
    captureOutput([&] {
        orvel::HandContext c;
        orvel::TransformTable& table = c.transformTable;
        // A few tricky components among ordinary ones, so that matches, near
        // misses and many distinct entries all occur.
        auto make = [&](std::mt19937& rng) {
            orvel::TransformEntry e;
            for (float& v : e.m) {
                v = rng() % 4 == 0 ? tricky[rng() % tricky.size()] : static_cast<float>(rng() % 2);
            }
            return e;
        };
        for (uint32_t seed : {1u, 2u, 3u}) {
            checkAgainstScan(
                table.table, [&](const orvel::TransformEntry& e) { return table.findTransform(e); },
                [&](const orvel::TransformEntry& e) { return table.addTransform(e); }, make, componentsMatch,
                seed);
        }
    });
}

TEST(EntryIndex, DrawAttribSearchesGiveTheFirstMatchOfAScan) {
    captureOutput([&] {
        orvel::HandContext c;
        orvel::DrawAttribTable& table = c.drawAttribTable;
        // Few values, every flag combination and some stray flag bits (as a
        // loaded table may hold); fields a flag does not mark vary too.
        auto make = [](std::mt19937& rng) {
            const uint8_t flagChoices[] = {0, 1, 2, 3, 3, 3, 0x83};
            return orvel::DrawAttribEntry{static_cast<int32_t>(rng() % 6) - 3,
                                          static_cast<uint16_t>(rng() % 3), 0,
                                          flagChoices[rng() % sizeof flagChoices]};
        };
        for (uint32_t seed : {1u, 2u}) {
            checkAgainstScan(
                table.table, [&](const orvel::DrawAttribEntry& e) { return table.findDrawAttrib(e); },
                [&](const orvel::DrawAttribEntry& e) { return table.addDrawAttrib(e); }, make,
                attributesMatch, seed);
        }
    });
}

// Through the public interface: a serializer that shares a parser's context
// writes against the table the parser loaded, not against the one it wrote
// before the parse.
TEST(EntryIndex, WritingAfterAReadUsesTheLoadedTable) {
    const float a[9] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
    const float b[9] = {2, 0, 10, 0, 1, 20, 0, 0, 1};
    const float x[9] = {3, 0, 10, 0, 1, 20, 0, 0, 1};
    auto writeAll = [](Serializer* s, const std::vector<const float*>& matrices) {
        return writeDocumentOn(s, [&](Serializer* ser) {
            for (const float* m : matrices) {
                ser->startTag(57);
                ser->writeBytes(49, m, 36);
                ser->endTag(57);
            }
        });
    };
    Serializer* other = nullptr;
    PullParser* parser = nullptr;
    captureOutput([&] {
        other = Orvel::Factory::newSerializer(0);
        parser = Orvel::Factory::newPullParser(0);
    });
    Bytes loaded = writeAll(other, {a, b}).document;
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(parser->getContext()); });
    writeAll(s, {x});  // the table holds x alone
    captureOutput([&] {
        parser->setInput(loaded.data(), static_cast<int>(loaded.size()), false);
        for (int event = 0; event != Orvel::END_DOCUMENT && event != Orvel::ERROR;) event = parser->next();
    });
    Bytes body = bodyOf(writeAll(s, {b, x, a}).document);
    EXPECT_EQ(toHex(Bytes(body.end() - 12, body.end())), "39 02 31 01 39 02 31 02 39 02 31 00");
    captureOutput([&] {
        Orvel::Factory::delSerializer(s);
        Orvel::Factory::delSerializer(other);
        Orvel::Factory::delPullParser(parser);
    });
}

}  // namespace
}  // namespace orvel_test
