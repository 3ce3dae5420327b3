// Writes the seed corpus of the fuzz targets (scripts/make-seed-corpus):
// documents of every record kind written with the serializer, framed as
// inputs of the parse target, and a few call sequences for the write target.
//
//   make_seeds <parse corpus dir> <write corpus dir>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Orvel.h"
#include "parse_input.h"
#include "quiet_stdout.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Writer = std::function<void(Serializer*)>;

// Shared by several writers that take different lengths: track uses all six floats, outline the
// first four, and the raw writeBytes calls 16 or 24 bytes. With fewer than six entries those calls
// would read past the end.
const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f, 100.0f, 200.5f};
const float kPressure[] = {0.25f, 0.5f, 1.0f};
const unsigned char kVerbs[] = {1, 2, 2, 3};
// Nine floats, matching the 36 bytes passed with tag 49; the two sizes have to change together.
const float kMatrix[] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
const float kRect[] = {1.5f, 2.25f, 100.0f, 200.5f};

// Opening with "wb" replaces an existing file, so a rerun overwrites seeds of the same name. fopen
// creates no directories, so both corpus directories must exist beforehand. A failed open is
// reported and the run goes on with the next seed.
void save(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A stroke with pressure and no verbs: six floats make three points, one pressure value for each.
// A channel that belongs to this stroke therefore needs three values.
void track(Serializer* s) {
    PathData r = {kPoints, 6, kPressure, 3, nullptr, 0, 0};
    Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
}

// The counterpart of track: verbs instead of pressure, and four floats, so two points.
void outline(Serializer* s) {
    PathData r = {kPoints, 4, nullptr, 0, kVerbs, 4, 0};
    Orvel::writePathData(s, Orvel::TAG_OUTLINE, &r);
}

// A channel record's payload (docs/format.md, "Channels"): int32 values
// with an origin, or float32 values (origin 0).
Bytes channel(const std::string& name, const std::string& units, uint8_t kind, double scale, int64_t origin,
              const std::vector<uint32_t>& values) {
    // The name and units lengths take one byte each, so neither string may exceed 255 bytes. With
    // name "T", units "s" and three values the payload is 5 + 1 + 1 + 1 + 8 + 8 + 4 + 12 = 40
    // bytes.
    Bytes b;
    for (uint8_t c : {uint8_t{0x4F}, uint8_t{0x43}, uint8_t{0x01}, kind, static_cast<uint8_t>(name.size())})
        b.push_back(c);
    for (char c : name) b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(units.size()));
    for (char c : units) b.push_back(static_cast<uint8_t>(c));
    // Emits the low byte first whatever the host's byte order: put(3, 4) appends 03 00 00 00.
    auto put = [&b](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    uint64_t bits;
    // Copies the bit pattern of the double. A numeric cast would turn a scale of 0.001 into 0.
    std::memcpy(&bits, &scale, 8);
    put(bits, 8);
    put(static_cast<uint64_t>(origin), 8);
    put(values.size(), 4);
    // Values go out as raw 32-bit patterns whatever the kind, so a caller with float values must
    // pass their bits.
    for (uint32_t v : values) put(v, 4);
    return b;
}

void writeChannel(Serializer* s, const Bytes& payload) {
    s->writeBytes(224, payload.data(), static_cast<int>(payload.size()));
}

// Channel groups of every stroke kind, and containers 92 that are none.
void channelGroups(Serializer* s) {
    s->startTag(92);
    track(s);
    writeChannel(s, channel("T", "s", 1, 0.001, 1700000000000LL, {0, 8, 16}));
    // Kind 2 carries float bits: 0x41F00000 is 30.0 and 0xC1480000 is -12.5. Three values match
    // the three points of the track.
    writeChannel(s, channel("OTx", "deg", 2, 1, 0, {0x41F00000, 0xC1480000, 0}));
    s->endTag(92);
    s->startTag(57);
    s->writeInt(82, 0x112233);
    s->startTag(92);
    // 16 bytes are four floats, or two points, hence the two values (1.0 and 2.0) in the channel
    // that follows.
    s->writeBytes(50, kPoints, 16);
    writeChannel(s, channel("W", "mm", 2, 0.01, 0, {0x3F800000, 0x40000000}));
    s->endTag(92);
    s->startTag(92);
    outline(s);
    // Empty units still write their length byte, as zero. Two values match the two points of the
    // outline.
    writeChannel(s, channel("B1", "", 1, 1, 0, {1, 0}));
    s->endTag(92);
    s->startTag(92);  // a count other than the stroke's: an ordinary container
    track(s);
    writeChannel(s, channel("T", "s", 1, 0.001, 0, {1, 2}));
    s->endTag(92);
    s->endTag(57);
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. Each
// name becomes part of a file name: it must be unique, or one scenario's seeds overwrite
// another's.
const std::vector<std::pair<std::string, Writer>>& scenarios() {
    static const std::vector<std::pair<std::string, Writer>> all = {
        {"channels", channelGroups},
        {"scalars",
         [](Serializer* s) {
             s->writeInt(100, 300);
             s->writeFloat(112, 1.0f);
             s->writeInt(9, -1);
             s->startTag(57);
             s->writeInt(96, 1);
             s->writeFloat(126, -2.5f);
             s->writeInt(63, 7);
             s->writeFloat(62, 0.5f);
             s->writeInt(75, 8);
             s->endTag(57);
         }},
        {"byte_runs",
         [](Serializer* s) {
             s->writeBytes(200, "abc", 3);
             // A run of length zero.
             s->writeBytes(128, "", 0);
             s->startTag(58);
             s->writeBytes(255, "xyz", 3);
             s->writeBytes(73, "void", 4);
             const uint32_t offsets[] = {1, 2};
             s->writeBytes(66, offsets, 8);
             // Three bytes, so not even one whole 32-bit offset, unlike the eight-byte run before
             // it.
             s->writeBytes(66, offsets, 3);
             s->endTag(58);
         }},
        {"attributes",
         [](Serializer* s) {
             s->startTag(57);
             s->writeInt(82, 5);
             s->writeFloat(81, 1.5f);
             s->writeBytes(49, kMatrix, 36);
             s->startTag(59);
             s->writeFloat(81, 0.25f);
             s->writeBytes(49, kMatrix, 36);
             s->endTag(59);
             s->endTag(57);
             s->writeBytes(49, kMatrix, 36);
         }},
        {"strokes",
         [](Serializer* s) {
             track(s);
             outline(s);
             s->startTag(57);
             track(s);
             outline(s);
             s->writeBytes(50, kPoints, 24);
             s->writeBytes(67, kPoints, 16);
             s->endTag(57);
         }},
        {"sources",
         [](Serializer* s) {
             s->writeBytes(69, "image", 5);
             // The length is given explicitly because the text holds zero bytes, where strlen
             // would stop after one byte.
             s->writeBytes(70, "t\0e\0", 4);
             s->startTag(57);
             s->writeBytes(77, "img", 3);
             s->writeBytes(78, "x\0y\0z", 5);
             // An odd length: two full two-byte units and one byte left over.
             s->startTag(69);
             s->writeBytes(77, "pass", 4);
             s->endTag(69);
             s->endTag(57);
         }},
        {"candidates",
         [](Serializer* s) {
             s->startTag(57);
             s->startTag(72);
             s->writeInt(96, 1);
             s->startTag(72);
             s->writeInt(97, 2);
             track(s);
             s->endTag(72);
             s->writeBytes(69, "in candidate", 12);
             s->endTag(72);
             s->endTag(57);
             s->startTag(72);
             s->writeInt(98, 3);
             s->endTag(72);
         }},
        {"rectangles",
         [](Serializer* s) {
             s->writeBytes(2, kRect, 16);
             s->writeBytes(54, kRect, 16);
             s->startTag(60);
             s->writeBytes(2, kRect, 16);
             s->writeBytes(54, kRect, 16);
             s->endTag(60);
         }},
        {"shapes",
         [](Serializer* s) {
             s->startTag(57);
             s->startTag(56);
             s->writeInt(96, 1);
             s->writeInt(82, 3);
             outline(s);
             s->endTag(56);
             s->writeInt(96, 3);
             s->endTag(57);
             s->startTag(56);
             s->writeInt(99, 4);
             s->endTag(56);
         }},
        {"nesting",
         [](Serializer* s) {
             // Tags cycle through 10 to 47: k = 37 opens 47 and k = 38 opens 10 again. The closing
             // loop counts down so that each endTag names the innermost open tag, starting with 43
             // for k = 299.
             for (int k = 0; k < 300; ++k) s->startTag(10 + k % 38);
             s->writeInt(96, 42);
             for (int k = 299; k >= 0; --k) s->endTag(10 + k % 38);
         }},
    };
    return all;
}

struct Written {
    Bytes document;
    Bytes image;
    Bytes text;
};

// Copies the three output buffers, so the result outlives the serializer. Call it after
// endDocument and before the serializer is deleted or starts its next document.
Written written(Serializer* s) {
    Written w;
    w.document.assign(s->getData(), s->getData() + s->getDataSize());
    w.image.assign(s->getImageData(), s->getImageData() + s->getImageDataSize());
    const uint8_t* t = reinterpret_cast<const uint8_t*>(s->getTextData());
    // The text size counts two-byte units, while t points at bytes, hence the factor of two.
    w.text.assign(t, t + 2 * s->getTextDataSize());
    return w;
}

// Hand-made records that the serializer never writes: the older source
// forms, proxies, records of tags 84 and 83, broken records.
std::vector<Written> handMade() {
    std::vector<Written> out;
    // Frames a body as a document: a zero byte, the body length, then the body. The length is
    // stored seven bits at a time, low bits first, with the high bit set on all but the last byte;
    // 300 would become AC 02. The bodies below are shorter than 128 bytes and need one length
    // byte, so the first document starts 00 05 39.
    auto add = [&](Bytes body, Bytes image = {}, Bytes text = {}) {
        Written w;
        w.document.push_back(0);
        uint32_t n = static_cast<uint32_t>(body.size());
        while (n >= 0x80) {
            w.document.push_back(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        w.document.push_back(static_cast<uint8_t>(n));
        w.document.insert(w.document.end(), body.begin(), body.end());
        w.image = std::move(image);
        w.text = std::move(text);
        out.push_back(std::move(w));
    };
    add({0x39, 0x03, 0x37, 0x02, 0x03}, {0, 1, 2, 3, 4, 5, 6, 7});
    add({0x39, 0x03, 0x35, 0x02, 0x02}, {}, {'a', 0, 'b', 0, 'c', 0});
    add({0x39, 0x03, 0x7F, 0x0A, 0x04}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x02, 0x60, 0x01});
    add({0x39, 0x03, 0x7F, 0x00, 0x05}, {0x48, 0x03, 0x7F, 0x00, 0x05});
    add({0x39, 0x04, 0x54, 0x02, 0x60, 0x01});
    add({0x39, 0x04, 0x53, 0x02, 0x53, 0x00});
    // The container claims five bytes but only two follow.
    add({0x39, 0x05, 0x60, 0x01});
    add({0x39, 0x02, 0x00, 0x01});
    // The second record of tag 66 claims nine bytes and has one.
    add({0x42, 0x02, 0x00, 0x05, 0x42, 0x09, 0x02});
    add({0x03, 0x09, 1, 0, 0, 0, 0x80, 1, 0, 3, 0x00, 0x39, 0x02, 0x30, 0x00});
    add({0x44, 0x08, 0, 0, 0, 0, 5, 0, 0, 0, 0x45, 0x01, 0x03, 0x46, 0x00, 0x02}, {0, 1, 2, 3, 4, 5, 6, 7},
        {'a', 0, 'b', 0});
    add({0x32, 0x06, 0x01, 0x40, 0x10, 0x00, 0x20, 0x00, 0x33, 0x03, 0x01, 0x40, 0x80});
    add({0x32, 0x06, 0x7F, 0x40, 0x10, 0x00, 0x20, 0x00, 0x34, 0x02, 0x05, 0x00});
    // FF FF FF FF 0F is 4294967295 in the length coding used by add, the largest 32-bit value.
    add({0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    return out;
}

// For example, "out", "calls" and 3 give "out/calls_3".
std::string name(const std::string& dir, const std::string& base, int k) {
    return dir + "/" + base + "_" + std::to_string(k);
}

// Pseudo-random call sequences for the write target (its input is read as
// numbers from both ends, so plain random bytes reach every call).
void writeSeeds(const std::string& dir) {
    // The fixed start value makes every run produce the same files. It must not be zero, since the
    // shifts and xors below would then yield zeros forever. The state carries on from file to
    // file, so seeds of equal size still differ.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 48; ++k) {
        // Sizes double from 64 to 2048 bytes and start over every six files, which gives eight
        // files of each size.
        Bytes b(static_cast<size_t>(64 << (k % 6)));
        for (uint8_t& c : b) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<uint8_t>(x);
        }
        save(name(dir, "calls", k), b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <parse corpus dir> <write corpus dir>\n");
        return 2;
    }
    std::string parseDir = argv[1];
    // Messages of this tool go to stderr, so they still appear.
    orvel_fuzz::silenceStdout();
    static const uint8_t kModes[] = {0x01, 0x00, 0x3F, 0x76, 0xC9};
    int count = 0;
    // Saves one document once per mode, with suffixes _0 to _4 in the order of kModes. Reordering
    // the modes changes which file holds which input.
    auto emit = [&](const std::string& base, const Written& w) {
        int m = 0;
        for (uint8_t mode : kModes) {
            save(name(parseDir, base, m++), orvel_fuzz::joinParseInput(mode, w.image, w.text, w.document));
            ++count;
        }
    };
    // Each scenario alone, then all of them one after another on one context
    // (the tables carry over from one document to the next).
    Serializer* shared = Orvel::Factory::newSerializer(0);
    // The order of the scenarios matters for the shared context: each document is written after
    // all the earlier ones, so moving an entry can change the "_shared" seeds.
    for (const auto& [base, write] : scenarios()) {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        write(s);
        s->endDocument();
        // The copy has to be taken before delSerializer on the next line.
        emit(base, written(s));
        Orvel::Factory::delSerializer(s);
        shared->startDocument();
        write(shared);
        shared->endDocument();
        emit(base + "_shared", written(shared));
    }
    Orvel::Factory::delSerializer(shared);
    int k = 0;
    // The index is part of the base name, so the first record gives record0_0 to record0_4.
    // Inserting a record in the middle renumbers the later ones.
    for (const Written& w : handMade()) emit("record" + std::to_string(k++), w);
    writeSeeds(argv[2]);
    // The 48 is written out here and has to follow the loop bound in writeSeeds.
    std::fprintf(stderr, "make_seeds: %d parse inputs, 48 write inputs\n", count);
    return 0;
}
