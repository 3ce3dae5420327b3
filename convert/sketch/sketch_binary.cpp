// The binary form: fixed little-endian records, read a drawing at a time.
#include <cstring>
#include <ctime>

#include "sketch/sketch.h"

namespace ot::sketch {

using dataset::Diagnostics;
using dataset::Drawing;

namespace {

// 8 bytes of key, 2 of country, 1 recognized, 4 of timestamp, 2 of stroke count.
const size_t kHeadSize = 17;

// Put together byte by byte, so the result does not depend on the byte order of the machine: the
// bytes 34 12 (hex) give 0x1234.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The upper half is widened before the shift; as a plain int, a value of 0x8000 or more shifted by
// 16 would not fit.
uint32_t u32(const uint8_t* p) { return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16; }
uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

// Bytes of Latin-1 as UTF-8, NUL bytes left out.
std::string latin1(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0) continue;
        if (p[i] < 0x80) {
            s += char(p[i]);
        } else {
            // Every value from 0x80 to 0xFF takes two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
            s += char(0xC0 | p[i] >> 6);
            s += char(0x80 | (p[i] & 0x3F));
        }
    }
    return s;
}

// Seconds since 1970 as the ndjson form writes its timestamps (to the second).
std::string utcText(uint32_t seconds) {
    // The count is unsigned, so no date before 1970 can come out; 0 gives "1970-01-01 00:00:00
    // UTC".
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[40];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return b;
}

// Holds references to the input and the diagnostics, so both must outlive the reader; the word is
// its own copy.
class BinaryReader : public dataset::DrawingReader {
public:
    BinaryReader(dataset::ByteInput& in, Diagnostics& diag, std::string word)
        : in_(in), diag_(diag), word_(std::move(word)) {}

    bool next(Drawing& d) override {
        if (diag_.stopped() || done_) return false;
        // Taken before the head is read, so that every warning about this drawing names the byte
        // where it starts.
        uint64_t at = in_.offset();
        uint8_t head[kHeadSize];
        size_t got;
        // Getting no byte at all without a read error is the normal end of the file; a part of a
        // head is a truncated drawing.
        if (!in_.readExactly(head, kHeadSize, got)) {
            if (in_.failed())
                diag_.fail("read error");
            else if (got)
                truncated(at, "drawing's head");
            done_ = true;
            return false;
        }
        d.clear();
        d.where = at;
        d.resolution = 1;
        // The labels are added in the order in which they are to stand as fields of an ndjson
        // line.
        d.addLabel("word", word_);
        // Two bytes, NUL where the country has fewer letters (or none): those left out.
        d.addLabel("countrycode", latin1(head + 8, 2));
        d.addLabel("timestamp", utcText(u32(head + 11)));
        d.addLabel("recognized", head[10] ? "true" : "false");
        d.addLabel("key_id", std::to_string(u64(head)));
        unsigned strokes = u16(head + 15);
        for (unsigned s = 0; s < strokes; ++s) {
            uint8_t nb[2];
            if (!in_.readExactly(nb, 2, got)) return truncated(at, "stroke's length");
            size_t n = u16(nb);
            // All x bytes of a stroke come before its y bytes: with n = 3, x is at 0 to 2 and y at
            // 3 to 5. The buffer is a member so that its memory serves the next strokes too.
            buf_.resize(2 * n);
            if (!in_.readExactly(buf_.data(), 2 * n, got)) return truncated(at, "stroke's points");
            if (n == 0) {
                // The number in the warning is the stroke's place in the file, counted from 1 with
                // empty strokes included. A drawing whose strokes are all empty is still returned.
                diag_.warn(dataset::byteAt(at), "empty stroke " + std::to_string(s + 1) + ", skipped");
                continue;
            }
            for (size_t i = 0; i < n; ++i) d.addPoint(buf_[i], buf_[n + i]);
            d.endStroke();
        }
        return true;
    }
    uint64_t offset() const override { return in_.offset(); }

private:
    // Ends the reading for good, since the start of a following drawing can only be found by
    // reading this one to its end. The false it returns becomes the result of next(), so the
    // strokes already put into d must not be used.
    bool truncated(uint64_t at, const char* what) {
        diag_.warn(dataset::byteAt(at),
                   std::string("truncated drawing (the file ends in its ") + what + "), skipped");
        if (in_.failed()) diag_.fail("read error");
        done_ = true;
        return false;
    }

    dataset::ByteInput& in_;
    Diagnostics& diag_;
    std::string word_;
    std::vector<uint8_t> buf_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<dataset::DrawingReader> binaryReader(dataset::ByteInput& in, Diagnostics& diag,
                                                     const std::string& word) {
    return std::make_unique<BinaryReader>(in, diag, word);
}

}  // namespace ot::sketch
