// libFuzzer target: the incremental reader fed a hostile document in chunks
// chosen from the input must give exactly the pull parser's walk of the
// whole document (events, values, lines, error offset); the same document
// cut short must give a prefix of that walk and an error where it stopped.
// The input is that of fuzz_parse (parse_input.h); the mode byte and the
// document's length seed the chunk sizes.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "codec/output.h"
#include "fuzz_target.h"
#include "incremental/incremental_reader.h"
#include "incremental/stroke_batches.h"
#include "parse_input.h"
#include "parser/hand_pull_parser.h"
#include "stream/stream.h"
#include "walk.h"

namespace orvel_fuzz {
namespace {

struct Step {
    int event, tag, valueType;
    int64_t value;
    uint64_t content;
    bool operator==(const Step&) const = default;
};

template <typename R>
Step stepOf(R& r, int event, const ::PathData* stroke) {
    Step s{event, r.getTag(), 0, 0, 0};
    if (event != Orvel::VALUE) return s;
    s.valueType = r.getValueType();
    if (stroke != nullptr) {
        s.value = stroke->nPointValues * 1000000ll + stroke->nPressure * 1000ll + stroke->nVerbs;
        s.content = hashBytes(stroke->pPoints, 4u * static_cast<size_t>(std::max(stroke->nPointValues, 0)));
        s.content =
            hashBytes(stroke->pPressure, 4u * static_cast<size_t>(std::max(stroke->nPressure, 0)), s.content);
        s.content = hashBytes(stroke->pVerbs, static_cast<size_t>(std::max(stroke->nVerbs, 0)), s.content);
    } else if (s.valueType == Orvel::VALUE_BYTES) {
        s.value = r.getBytesLength();
        if (r.getBytes() != nullptr && s.value > 0)
            s.content = hashBytes(r.getBytes(), static_cast<size_t>(s.value));
    } else if (s.valueType == Orvel::VALUE_FLOAT) {
        float f = r.getFloat();
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        s.value = bits;
    } else {
        s.value = r.getInt();  // the upper word of getLong is the node's leftover (a pointer's half)
    }
    return s;
}

struct Account {
    std::vector<Step> steps;
    std::string lines;
    int64_t offset = -1;
};

constexpr size_t kMaxSteps = 200000;

class IncrementalRun {
public:
    IncrementalRun(const uint8_t* data, size_t size) : in_(splitParseInput(data, size)) {}

    void run() {
        checkStreamFraming();
        // A document with bytes beyond its length is read as its first
        // document; one shorter than its length ends in an error where it stops.
        int64_t declared = declaredLength();
        if (declared >= 0 && static_cast<size_t>(declared) < length_) length_ = static_cast<size_t>(declared);
        // A length beyond 31 bits is refused at once, with the bytes in so far.
        if (declared > INT32_MAX) return;
        if (declared > static_cast<int64_t>(length_)) {
            Account whole = wholeRead();
            Account split = splitRead(length_);
            // Its records read as far as they are whole (one of them may be
            // broken, or a container of the root's tag end the walk early);
            // the end of the input is an error in the pull parser's words.
            size_t at = split.lines.rfind("data size error");
            if (split.steps.back().event == Orvel::ERROR && at != std::string::npos &&
                split.lines.find('\n', at) + 1 == split.lines.size()) {
                std::string last = whole.lines.substr(whole.lines.rfind("data size error"));
                if (split.lines.size() < last.size() ||
                    split.lines.substr(split.lines.size() - last.size()) != last)
                    fail("incremental: a short document's line differs: " + split.lines + "--" + last);
            }
            return;
        }
        Account whole = wholeRead();
        Account split = splitRead(docSize());
        checkBatches(whole);
        if (split.steps != whole.steps) fail("incremental: events differ from the whole read");
        if (split.lines != whole.lines)
            fail("incremental: lines differ:\n" + split.lines + "--\n" + whole.lines);
        if (split.offset != whole.offset)
            fail("incremental: error offsets differ: " + std::to_string(split.offset) + " " +
                 std::to_string(whole.offset));
        if (whole.steps.back().event != Orvel::END_DOCUMENT || docSize() < 2) return;
        size_t cut = 1 + (in_.mode * 131u + docSize()) % (docSize() - 1);
        Account shorter = splitRead(cut);
        // A container of the root's tag ends the walk where it ends (the pull
        // parser's reading): a cut after it changes nothing.
        if (shorter.steps.back().event == Orvel::END_DOCUMENT) {
            if (shorter.steps != whole.steps) fail("incremental: a cut document ends otherwise");
            return;
        }
        // Inside the header, the body length is what is wrong.
        int64_t where = cut < headerLength_ ? 1 : static_cast<int64_t>(cut);
        if (shorter.steps.back().event != Orvel::ERROR || shorter.offset != where)
            fail("incremental: a cut document is no error where it stopped: " + std::to_string(cut) + " " +
                 std::to_string(shorter.offset) + " " + std::to_string(shorter.steps.back().event));
        if (shorter.steps.size() > whole.steps.size() ||
            !std::equal(shorter.steps.begin(), shorter.steps.end() - 1, whole.steps.begin()))
            fail("incremental: a cut document's events are no prefix of the whole one's");
    }

private:
    size_t docSize() const { return length_; }

    // The framing of a stream (convert/stream): the documents it finds lie
    // one after another and cover the input; or it says where it went wrong.
    void checkStreamFraming() {
        std::vector<ot::StreamPiece> pieces;
        std::string err;
        size_t n = static_cast<size_t>(in_.document.size());
        if (!ot::documentsOf(in_.document.data(), n, pieces, err)) {
            if (err.compare(0, 5, "byte ") != 0) fail("stream: an error without its byte: " + err);
            return;
        }
        size_t at = 0;
        for (const ot::StreamPiece& p : pieces) {
            if (p.offset != at || p.length < 2) fail("stream: the documents do not lie one after another");
            at += p.length;
        }
        if (at != n) fail("stream: the documents do not cover the input");
    }

    // The C interface's batches (stroke_batches.h) fed in the same chunks
    // give every stroke the events give, and end as they end.
    void checkBatches(const Account& whole) {
        size_t strokes = 0;
        for (const Step& s : whole.steps)
            // A stroke tag framing no stroke (an empty byte run) is no stroke.
            if (s.event == Orvel::VALUE &&
                (((s.tag == Orvel::TAG_TRACK || s.tag == Orvel::TAG_OUTLINE) &&
                  s.valueType == Orvel::VALUE_INT) ||
                 ((s.tag == 50 || s.tag == 67) && s.valueType == Orvel::VALUE_BYTES)))
                ++strokes;
        std::string lines;
        orvel::LineCapture capture(lines);
        orvel::StrokeBatchReader reader;
        reader.setPools(in_.image.data(), in_.image.size(), in_.text.data(), in_.text.size());
        seed_ = in_.mode + 977u * docSize();
        size_t fed = 0, batched = 0;
        int result;
        for (;;) {
            result = reader.read();
            OrvelStrokeBatch b;
            reader.describe(b);
            if (result != ORVEL_INCREMENTAL_NEED_INPUT && result != ORVEL_INCREMENTAL_DOCUMENT_END) break;
            if (b.pointOffsets[b.strokeCount] != b.pointCount)
                fail("batches: the point offsets do not end at the count");
            batched += static_cast<size_t>(b.strokeCount);
            if (result == ORVEL_INCREMENTAL_DOCUMENT_END) break;
            if (fed == docSize()) {
                reader.finish();
                continue;
            }
            size_t n = std::min(nextChunk(), docSize() - fed);
            reader.feed(in_.document.data() + fed, n);
            fed += n;
        }
        bool ended = whole.steps.back().event == Orvel::END_DOCUMENT;
        if (ended != (result == ORVEL_INCREMENTAL_DOCUMENT_END)) fail("batches: the read ends otherwise");
        if (ended && batched != strokes)
            fail("batches: not the strokes of the events: " + std::to_string(batched) + " " +
                 std::to_string(strokes));
    }

    // The length the header gives a document (header included), or -1.
    int64_t declaredLength() {
        const uint8_t* p = in_.document.data();
        const uint8_t* end = p + in_.document.size();
        if (p == end || *p != 0) return -1;
        const uint8_t* q = p + 1;
        uint32_t body = 0;
        if (!orvel::decodeVarint<5>(q, end, &body)) return -1;
        headerLength_ = static_cast<size_t>(q - p);
        return (q - p) + static_cast<int64_t>(body);
    }

    Account wholeRead() {
        Account a;
        orvel::LineCapture capture(a.lines);
        orvel::HandPullParser parser(0);
        a.lines.clear();
        parser.setImageData(in_.image.data(), in_.image.size(), false);
        parser.setTextData(in_.text.data(), in_.text.size(), false);
        parser.setInput(in_.document.data(), static_cast<int>(length_), false);
        for (int e = parser.getEventType();; e = parser.next()) {
            a.steps.push_back(stepOf(parser, e, Orvel::readPathData(&parser)));
            if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR || a.steps.size() > kMaxSteps) break;
        }
        const uint8_t* at = parser.errorPoint();
        if (a.steps.back().event == Orvel::ERROR && at != nullptr) {
            const uint8_t* doc = in_.document.data();
            a.offset = at >= doc && at <= doc + docSize() ? at - doc : at - in_.image.data();
        }
        return a;
    }

    // Chunk sizes from a small generator seeded by the input: runs of single
    // bytes, small pieces and large ones.
    size_t nextChunk() {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        uint32_t r = static_cast<uint32_t>(seed_ >> 33);
        switch (in_.mode & 3) {
            case 0:
                return 1;
            case 1:
                return 1 + r % 8;
            case 2:
                return 1 + r % 300;
            default:
                return (r & 1) != 0 ? 1 : 1 + r % 4096;
        }
    }

    Account splitRead(size_t end) {
        Account a;
        orvel::LineCapture capture(a.lines);
        orvel::IncrementalReader reader;
        a.lines.clear();
        reader.setImageData(in_.image.data(), in_.image.size(), false);
        reader.setTextData(in_.text.data(), in_.text.size(), false);
        reader.restart();
        seed_ = in_.mode + 977u * docSize();
        size_t fed = 0;
        while (a.steps.size() <= kMaxSteps) {
            int e = reader.next();
            if (e == orvel::IncrementalReader::NEED_INPUT) {
                if (reader.needed() < 1) fail("incremental: needs no byte but asks for input");
                if (fed == end) {
                    if (reader.finished()) fail("incremental: asks for input after its end");
                    reader.finish();
                    continue;
                }
                size_t n = std::min(nextChunk(), end - fed);
                reader.feed(in_.document.data() + fed, n);
                fed += n;
                continue;
            }
            a.steps.push_back(stepOf(reader, e, reader.pathData()));
            if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR) break;
        }
        if (a.steps.back().event == Orvel::ERROR) a.offset = reader.errorOffset();
        return a;
    }

    ParseInput in_;
    size_t length_ = static_cast<size_t>(in_.document.size());
    size_t headerLength_ = 0;
    uint64_t seed_ = 0;
};

}  // namespace
}  // namespace orvel_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return orvel_fuzz::initializeTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvel_fuzz::runInput<orvel_fuzz::IncrementalRun>(data, size);
}
