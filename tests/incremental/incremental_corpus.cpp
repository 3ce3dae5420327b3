/*
 * Builds a fixed set of small documents, some through the serializer and some from hand-made bytes
 * that include cut and malformed ones, and records how a reader goes through them. One path hands
 * a document to the pull parser whole; the other feeds it to the incremental reader in chunks, on
 * demand. Both turn events into steps through the same helper and add the printed lines and the
 * error position, so the two accounts of a document can be compared. The corpus is built once and
 * shared by its callers.
 */
#include "incremental/incremental_corpus.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Orvel.h"
#include "codec/output.h"
#include "parser/hand_pull_parser.h"

namespace orvel_test {

namespace {

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f, 100.0f, 200.5f};
const float kPressure[] = {0.25f, 0.5f, 1.0f};
const unsigned char kVerbs[] = {1, 2, 2, 3};
const float kMatrix[] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
const float kRect[] = {1.5f, 2.25f, 100.0f, 200.5f};

// The counts are numbers of floats, not points: 6 values make three points, with one pressure for
// each of them.
void track(Serializer* s) {
    PathData r = {kPoints, 6, kPressure, 3, nullptr, 0, 0};
    Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
}

// The counterpart of track: verbs and no pressure, over the first four floats of kPoints.
void outline(Serializer* s) {
    PathData r = {kPoints, 4, nullptr, 0, kVerbs, 4, 0};
    Orvel::writePathData(s, Orvel::TAG_OUTLINE, &r);
}

// Runs f between startDocument and endDocument, so f writes only the body.
template <typename F>
CorpusDocument written(const std::string& name, F f) {
    CorpusDocument d;
    d.name = name;
    std::string lines;
    // Takes the lines the library prints while the document is made; they are dropped. lines is
    // declared first because the capture refers to it until it is destroyed.
    orvel::LineCapture capture(lines);
    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    f(s);
    s->endDocument();
    // The three buffers belong to the serializer and are copied before it is deleted.
    d.document.assign(s->getData(), s->getData() + s->getDataSize());
    d.image.assign(s->getImageData(), s->getImageData() + s->getImageDataSize());
    d.text.assign(s->getTextData(), s->getTextData() + s->getTextDataSize());
    Orvel::Factory::delSerializer(s);
    return d;
}

CorpusDocument handMade(const std::string& name, const Bytes& body, Bytes image = {}) {
    return CorpusDocument{name, framedDocument(body), std::move(image), {}};
}

std::vector<CorpusDocument> makeCorpus() {
    std::vector<CorpusDocument> all;
    all.push_back(written("scalars", [](Serializer* s) {
        s->writeInt(100, 300);
        s->writeFloat(112, 1.0f);
        s->writeInt(9, -1);
        s->startTag(57);
        s->writeInt(96, 1);
        s->writeFloat(126, -2.5f);
        s->writeInt(63, 7);
        s->endTag(57);
    }));
    all.push_back(written("byte_runs", [](Serializer* s) {
        s->writeBytes(200, "abc", 3);
        s->startTag(58);
        s->writeBytes(255, "xyz", 3);
        s->writeBytes(73, "void", 4);
        s->endTag(58);
    }));
    all.push_back(written("tables_and_strokes", [](Serializer* s) {
        // Three pages with the same matrix and strokes but a different int (5, 6, 7), followed by
        // the same strokes at the top level, so equal content recurs at several depths.
        for (int page = 0; page < 3; ++page) {
            s->startTag(57);
            s->writeInt(82, 5 + page);
            s->writeFloat(81, 1.5f);
            s->writeBytes(49, kMatrix, 36);
            track(s);
            outline(s);
            s->startTag(59);
            s->writeFloat(81, 0.25f);
            track(s);
            s->writeBytes(50, kPoints, 24);
            s->writeBytes(67, kPoints, 16);
            s->endTag(59);
            s->endTag(57);
        }
        track(s);
        outline(s);
        s->writeBytes(49, kMatrix, 36);
    }));
    all.push_back(written("sources", [](Serializer* s) {
        s->writeBytes(69, "image", 5);
        // The length is given because the text holds zero bytes, where strlen would stop after
        // one. The 5 bytes further down are an odd number, not a whole count of 16-bit units.
        s->writeBytes(70, "t\0e\0", 4);
        s->startTag(57);
        s->writeBytes(77, "img", 3);
        s->writeBytes(78, "x\0y\0z", 5);
        s->endTag(57);
    }));
    all.push_back(written("candidates_rects_shapes", [](Serializer* s) {
        s->startTag(57);
        s->startTag(72);
        s->writeInt(96, 1);
        track(s);
        s->endTag(72);
        s->startTag(56);
        s->writeInt(82, 3);
        outline(s);
        s->endTag(56);
        s->endTag(57);
        s->writeBytes(2, kRect, 16);
        s->writeBytes(54, kRect, 16);
        s->startTag(56);
        s->writeInt(99, 4);
        s->endTag(56);
    }));
    all.push_back(written("nesting", [](Serializer* s) {
        // Forty levels with tags 10 to 47; the last two levels start again at 10 and 11.
        for (int k = 0; k < 40; ++k) s->startTag(10 + k % 38);
        s->writeInt(96, 42);
        // Runs backwards over the same formula, so the innermost tag is closed first.
        for (int k = 39; k >= 0; --k) s->endTag(10 + k % 38);
    }));
    all.push_back(written("large_container", [](Serializer* s) {
        // 700 points give 1400 floats, far more than the other documents hold. The values are
        // small integers and multiples of 1/256, which a float stores exactly.
        std::vector<float> xy(2 * 700), z(700);
        for (size_t k = 0; k < z.size(); ++k) {
            xy[2 * k] = static_cast<float>(k % 300);
            xy[2 * k + 1] = static_cast<float>((k * 7) % 200);
            z[k] = static_cast<float>(k % 256) / 256.0f;
        }
        s->startTag(57);
        PathData r = {
            xy.data(), static_cast<int>(xy.size()), z.data(), static_cast<int>(z.size()), nullptr, 0, 0};
        Orvel::writePathData(s, Orvel::TAG_TRACK, &r);
        s->endTag(57);
    }));
    // An empty body still gets its frame: the document is a 0 byte and a length of 0.
    all.push_back(handMade("empty_body", {}));
    all.push_back(handMade("old_image_source", {0x39, 0x03, 0x37, 0x02, 0x03}, {0, 1, 2, 3, 4, 5, 6, 7}));
    all.push_back(handMade("proxy", {0x39, 0x03, 0x7F, 0x0A, 0x04},
                           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x02, 0x60, 0x01}));
    all.push_back(
        handMade("top_level_proxy", {0x7F, 0x00, 0x05, 0x64, 0x01}, {0x48, 0x03, 0x60, 0x07, 0x64}));
    all.push_back(handMade("stroke_tag_framing", {0x39, 0x04, 0x54, 0x02, 0x60, 0x01}));
    all.push_back(handMade("top_points_then_pressure", {0x32, 0x06, 0x01, 0x40, 0x10, 0x00, 0x20, 0x00, 0x33,
                                                        0x03, 0x01, 0x40, 0x80, 0x64, 0x05}));
    all.push_back(
        handMade("top_points_then_value", {0x32, 0x06, 0x01, 0x40, 0x10, 0x00, 0x20, 0x00, 0x64, 0x05}));
    all.push_back(handMade("top_points_broken_pressure",
                           {0x32, 0x06, 0x01, 0x40, 0x10, 0x00, 0x20, 0x00, 0x33, 0x09, 0x01, 0x40, 0x80}));
    all.push_back(handMade("unknown_top_tag", {0x64, 0x05, 0x00, 0x01}));
    // The damage in these entries lies inside the body. framedDocument still states the true body
    // size, so the outer frame agrees with the bytes present.
    all.push_back(handMade("frame_beyond_body", {0x64, 0x05, 0x39, 0x7F, 0x64, 0x01}));
    all.push_back(handMade("frame_prefix_cut", {0x64, 0x05, 0x39, 0x80}));
    all.push_back(handMade("varint_cut", {0x64, 0x05, 0x64, 0x80, 0x80}));
    all.push_back(handMade("long_varints", {0x64, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x01}));
    all.push_back(handMade("float_cut", {0x64, 0x05, 0x70, 0x00, 0x00}));
    all.push_back(handMade("rect_cut", {0x02, 0x00, 0x00, 0x00}));
    all.push_back(handMade("bad_child", {0x39, 0x04, 0x64, 0x01, 0x00, 0x01, 0x64, 0x02}));
    all.push_back(handMade("index_without_table", {0x39, 0x02, 0x31, 0x00}));
    all.push_back(handMade("top_index_without_table", {0x31, 0x00, 0x64, 0x01}));
    all.push_back(handMade("text_source_without_table", {0x46, 0x00, 0x01}));
    // Made without handMade, because framedDocument puts a 0 first and this document has to begin
    // with another byte.
    all.push_back(CorpusDocument{"bad_version", Bytes{0x01, 0x00}, {}, {}});
    return all;
}

}  // namespace

// Puts a 0 byte and the body size as a varint before the body, so a five-byte body gives seven
// bytes: 0, 5 and the body.
Bytes framedDocument(const Bytes& body) {
    Bytes doc{0};
    Bytes n = varint(static_cast<uint32_t>(body.size()));
    doc.insert(doc.end(), n.begin(), n.end());
    doc.insert(doc.end(), body.begin(), body.end());
    return doc;
}

const std::vector<CorpusDocument>& incrementalCorpus() {
    // Built at the first call, when the library's own static objects can be expected to exist, and
    // kept to the end of the program, so the returned reference stays valid.
    static const std::vector<CorpusDocument> corpus = makeCorpus();
    return corpus;
}

namespace {

// What the getters give for the current event of either reader.
template <typename R>
ReadStep stepOf(R& r, int event, const ::PathData* stroke) {
    ReadStep s;
    s.event = event;
    s.tag = r.getTag();
    if (event != Orvel::VALUE) return s;  // the value type only means something for a value
    s.valueType = r.getValueType();
    // A stroke is recorded as the bytes of its points, pressure and verbs in a row.
    if (stroke != nullptr) {
        auto append = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            // An absent part has a null pointer and a count of 0, and is skipped without touching
            // the pointer.
            if (n != 0) s.content.insert(s.content.end(), b, b + n);
        };
        append(stroke->pPoints, sizeof(float) * static_cast<size_t>(stroke->nPointValues));
        append(stroke->pPressure, sizeof(float) * static_cast<size_t>(stroke->nPressure));
        append(stroke->pVerbs, static_cast<size_t>(stroke->nVerbs));
        // Packs the counts, which the joined bytes alone do not show: 6 point values, 3 pressures
        // and no verbs give 6003000. The ll keeps the product from overflowing an int, which would
        // happen from 2148 point values on.
        s.value = stroke->nPointValues * 1000000ll + stroke->nPressure * 1000ll + stroke->nVerbs;
    } else if (s.valueType == Orvel::VALUE_FLOAT) {
        float f = r.getFloat();
        uint32_t bits;
        // Comparing bits instead of numbers lets a NaN equal itself and tells -0 from 0; 1.0f is
        // recorded as 1065353216.
        std::memcpy(&bits, &f, sizeof bits);
        s.value = bits;
    } else if (s.valueType == Orvel::VALUE_BYTES) {
        s.value = r.getBytesLength();
        if (r.getBytes() != nullptr && r.getBytesLength() > 0)
            s.content.assign(r.getBytes(), r.getBytes() + r.getBytesLength());
    } else {
        s.value = r.getInt();  // the upper word of getLong is the node's leftover (a pointer's half)
    }
    return s;
}

// A bound for a reader that keeps returning events without reaching an end or an error.
constexpr size_t kMaxSteps = 100000;

}  // namespace

// Writes a step as event:tag, and a value also with its number and content size: an int 300 under
// tag 100 reads "5:100=300/0".
std::string describe(const ReadAccount& a) {
    std::ostringstream os;
    for (const ReadStep& s : a.steps) {
        os << s.event << ":" << s.tag;
        if (s.event == Orvel::VALUE) os << "=" << s.value << "/" << s.content.size();
        os << " ";
    }
    os << "\nerror at " << a.errorOffset << (a.errorInImages ? " (images)" : "") << "\n" << a.lines;
    return os.str();
}

ReadAccount wholeRead(const CorpusDocument& d) {
    ReadAccount a;
    std::string lines;
    orvel::LineCapture capture(lines);
    orvel::HandPullParser parser(0);
    // Drops what making the parser printed, so the account starts with the lines of the reading
    // itself.
    lines.clear();
    // The parser reads this copy, so its error pointer is measured from exact and not from
    // d.document.
    std::vector<uint8_t> exact(d.document);
    parser.setImageData(d.image.data(), static_cast<int>(d.image.size()), false);
    parser.setTextData(d.text.data(), static_cast<int>(d.text.size()), false);
    parser.setInput(exact.data(), static_cast<int>(exact.size()), false);
    // The first step is the event the parser stands on after setInput; next is called only from
    // the second step on.
    for (int e = parser.getEventType();; e = parser.next()) {
        a.steps.push_back(stepOf(parser, e, Orvel::readPathData(&parser)));
        if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR || a.steps.size() > kMaxSteps) break;
    }
    if (a.steps.back().event == Orvel::ERROR && parser.errorPoint() != nullptr) {
        const uint8_t* at = parser.errorPoint();
        // The end is included, since an error in a cut document may point just behind its last
        // byte. A pointer outside this range is taken to lie in the image data.
        if (at >= exact.data() && at <= exact.data() + exact.size()) {
            a.errorOffset = at - exact.data();
        } else {
            a.errorOffset = at - d.image.data();
            a.errorInImages = true;
        }
    }
    a.lines = lines;
    return a;
}

ReadAccount splitRead(orvel::IncrementalReader& reader, const CorpusDocument& d,
                      const std::vector<size_t>& chunks, size_t upTo) {
    ReadAccount a;
    std::string lines;
    orvel::LineCapture capture(lines);
    reader.setImageData(d.image.data(), static_cast<int32_t>(d.image.size()), false);
    reader.setTextData(d.text.data(), static_cast<int32_t>(d.text.size()), false);
    // The reader comes from the caller and may have read another document before; restart begins a
    // new one after its side data is set.
    reader.restart();
    // upTo cuts the document short; a value beyond its size means all of it.
    size_t end = std::min(upTo, d.document.size());
    size_t fed = 0;
    size_t chunk = 0;
    for (;;) {
        int e = reader.next();
        if (e == orvel::IncrementalReader::NEED_INPUT) {
            // With nothing left to feed, the reader is told that the input is over and asked
            // again, so it can report the end or an error. A request for input is not recorded as
            // a step.
            if (fed == end) {
                reader.finish();
                continue;
            }
            // The last size is repeated when the list runs out, a size of 0 counts as 1 so that
            // the loop advances, and the rest of the input is the upper limit. Sizes {3, 0} over 6
            // bytes feed 3, 1, 1, 1. chunks must not be empty.
            size_t n = std::min(std::max<size_t>(chunks[std::min(chunk, chunks.size() - 1)], 1), end - fed);
            ++chunk;
            reader.feed(d.document.data() + fed, n);
            fed += n;
            continue;
        }
        a.steps.push_back(stepOf(reader, e, reader.pathData()));
        if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR || a.steps.size() > kMaxSteps) break;
    }
    if (a.steps.back().event == Orvel::ERROR) {
        // This reader reports an offset and its source directly, so no pointer has to be placed as
        // in wholeRead.
        a.errorOffset = reader.errorOffset();
        a.errorInImages = reader.errorInImages();
    }
    a.lines = lines;
    return a;
}

}  // namespace orvel_test
