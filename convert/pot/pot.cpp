/*
 * Reads handwriting samples one at a time from a byte stream and turns each into a Drawing with
 * its strokes, a character label and a code label. The reader trusts the marks between the points
 * to find where a sample ends; the size and stroke count in the head are only compared afterwards,
 * and a mismatch gives a warning. Samples must be read in order, because each starts where the
 * last one's end mark stopped.
 */
#include "pot/pot.h"

#include "base/util.h"

namespace ot::pot {

extern const uint32_t kGbkTable[126 * 191];

using dataset::byteAt;
using dataset::Diagnostics;
using dataset::Drawing;

// A zero code point stands for "no character", whether the code is out of range or its table entry
// is zero. Then out is left empty and the result is false. Rows of 191 trail bytes follow each
// other per lead byte, so code B0A1 reads entry 47 * 191 + 97 = 9074.
bool gbkToUtf8(uint16_t code, std::string& out) {
    out.clear();
    int lead = code >> 8, trail = code & 0xFF;
    uint32_t cp = 0;
    if (lead == 0 && trail > 0 && trail < 0x80)
        cp = uint32_t(trail);
    else if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE)
        cp = kGbkTable[(lead - 0x81) * 191 + (trail - 0x40)];
    if (cp == 0) return false;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+4E00 becomes E4 B8 80.
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return true;
}

namespace {

const size_t kHeadSize = 8;  // size, label field, stroke count
const size_t kMaxSample = 65535;

// Built from single bytes, so the host's byte order does not matter; FF FF gives -1.
int16_t i16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

class Reader : public dataset::DrawingReader {
public:
    Reader(dataset::ByteInput& in, Diagnostics& diag) : in_(in), diag_(diag) {}

    bool next(Drawing& d) override {
        if (done_ || diag_.stopped()) return false;
        uint64_t at = in_.offset();
        uint8_t head[kHeadSize];
        size_t got;
        // A file ending exactly between samples leaves got at 0 and ends the reading without a
        // warning; a partial head is reported as truncated.
        if (!in_.readExactly(head, kHeadSize, got)) {
            if (got) truncated(at);
            if (in_.failed()) diag_.fail("read error");
            done_ = true;
            return false;
        }
        d.clear();
        d.where = at;
        d.resolution = 1;
        size_t declared = size_t(head[0] | head[1] << 8);
        unsigned strokes = unsigned(head[6] | head[7] << 8);
        // The code's bytes are stored trail first.
        uint16_t code = uint16_t(head[3] << 8 | head[2]);
        std::string label;
        if (gbkToUtf8(code, label) && head[4] == 0 && head[5] == 0) {
            d.addLabel("label", label);
        } else {
            diag_.warn(byteAt(at),
                       strprintf("label field %02X %02X %02X %02X is no GB2312/GBK character: the "
                                 "sample is kept with its code only",
                                 head[2], head[3], head[4], head[5]));
        }
        // The code label is added even when the character is known. Bytes A1 B0 00 00 give "B0A1";
        // a nonzero second half is appended, as in "B0A1 0100".
        d.addLabel("code", strprintf("%04X", code) +
                               (head[4] || head[5] ? strprintf(" %02X%02X", head[4], head[5]) : ""));
        size_t n = kHeadSize, inStroke = 0, strokeIndex = 0, empty = 0;
        for (;;) {
            uint8_t p[4];
            if (!in_.readExactly(p, 4, got)) return truncated(at);
            n += 4;
            // n grows in steps of 4 from 8, so this first holds at 65536, before the pair just
            // read is looked at.
            if (n > kMaxSample && n > declared) {
                // A sample's size is 16 bits: one without its end mark by then is not one.
                diag_.warn(byteAt(at),
                           "sample without its end mark within 65535 bytes: the rest of the file skipped");
                done_ = true;
                return false;
            }
            int16_t x = i16(p), y = i16(p + 2);
            // Only these two pairs are marks; x = -1 with another y is an ordinary point.
            if (x == -1 && (y == 0 || y == -1)) {
                // The end mark also closes a stroke still open. Right after a stroke's own mark it
                // finds inStroke at 0 and adds nothing, so no empty stroke is counted.
                if (inStroke) {
                    d.endStroke();
                } else if (y == 0) {
                    ++empty;
                    diag_.warn(byteAt(in_.offset() - 4),
                               "empty stroke " + std::to_string(strokeIndex + 1) + ", skipped");
                }
                ++strokeIndex;
                inStroke = 0;
                if (y == -1) break;
                continue;
            }
            d.addPoint(x, y);
            ++inStroke;
        }
        // n includes the head and all marks: one stroke of two points takes 8 + 8 + 4 + 4 = 24
        // bytes.
        if (n != declared)
            diag_.warn(byteAt(at),
                       strprintf("sample size says %zu bytes, the sample has %zu (read to its end mark)",
                                 declared, n));
        // Skipped empty strokes are added back, since the head's count may include them.
        if (d.strokeCount() + empty != strokes)
            diag_.warn(byteAt(at),
                       strprintf("stroke count says %u, the sample has %zu", strokes, d.strokeCount()));
        return true;
    }
    uint64_t offset() const override { return in_.offset(); }

private:
    bool truncated(uint64_t at) {
        diag_.warn(byteAt(at), "truncated sample (the file ends inside it), skipped");
        done_ = true;
        return false;
    }

    dataset::ByteInput& in_;
    Diagnostics& diag_;
    // Once set, next() returns false without touching the input again.
    bool done_ = false;
};

}  // namespace

// The reader keeps references to both arguments, so they must outlive it.
std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, Diagnostics& diag) {
    return std::make_unique<Reader>(in, diag);
}

}  // namespace ot::pot
