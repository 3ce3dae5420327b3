// The JSON form's round trip on documents written through the serializer:
// for each random document d (written on a fresh context),
//   from-json(to-json(d)) == d, byte for byte, with both pools;
// and the tool's own reading of the bytes predicts the library parser's event
// stream exactly (event and tag of every event).
#include <Orvel.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/util.h"
#include "items/item_stream.h"
#include "items/model.h"
#include "items/piecewise_check.h"
#include "json/json_form.h"
#include "json_stream/json_stream_reader.h"
#include "records/decode.h"
#include "support/quiet_stdout.h"

using namespace ot;

namespace {

// Builds random documents from seeds with the library's serializer and uses the bytes it wrote as
// the truth for two tests. Gen drives one serializer through nested lists of items and hands
// copies of its output over as a Written. The first test decodes that output, compares the
// expected events with the library parser's, converts the items to JSON and back, and compares the
// replayed bytes; Coverage counts the kinds of item met, so that a gap in the generator shows. The
// second test compares the piecewise check's verdict with that of a whole replay, on the same
// bytes and on changed ones.
struct Written {
    std::vector<uint8_t> doc, images;
    std::vector<uint16_t> texts;
};

// Writes random documents with the calls a host makes: every value with the
// write operation its tag takes.
class Gen {
public:
    explicit Gen(uint32_t seed) : rng_(seed) {}

    // The budget of 10 to 69 items is shared by all levels of the document. The top level draws at
    // most 8 items itself, so a larger budget is used up only through nested containers.
    Written make() {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s_ = s;
        s->startDocument();
        budget_ = 10 + pick(60);
        list(0, true);
        return finish();
    }

    // Top-level containers in a row (the form of a data set), other items
    // between some of them.
    Written makeRun(int containers) {
        noSources_ = true;  // no pools, which the piecewise check leaves to a whole replay
        s_ = Orvel::Factory::newSerializer(0);
        s_->startDocument();
        // Each container gets a fresh budget of 3 to 12 items, so one large container cannot
        // starve those after it. The lists between containers, about one time in seven, get 2
        // items at most.
        for (int i = 0; i < containers; ++i) {
            if (chance(15)) {
                budget_ = 2;
                list(0, true);
            }
            int t = oneOf({57, 10, 47, 58, 61, 71, 86, 95});
            s_->startTag(t);
            budget_ = 3 + pick(10);
            list(1, false);
            s_->endTag(t);
        }
        return finish();
    }

private:
    Written finish() {
        Serializer* s = s_;
        s->endDocument();
        Written w;
        // The three buffers are copied out before delSerializer, because the pointers come from
        // the serializer. s_ is stale after this call, and make() and makeRun() assign it anew
        // before they write.
        w.doc.assign(s->getData(), s->getData() + s->getDataSize());
        w.images.assign(s->getImageData(), s->getImageData() + s->getImageDataSize());
        w.texts.assign(s->getTextData(), s->getTextData() + s->getTextDataSize());
        Orvel::Factory::delSerializer(s);
        return w;
    }

    std::mt19937 rng_;
    Serializer* s_ = nullptr;
    int budget_ = 0;
    bool noSources_ = false;

    // Gives 0 to n - 1, so n must be above zero. The modulo works on raw mt19937 output, whose
    // sequence the C++ standard fixes; the standard distributions give no such promise across
    // libraries.
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    int oneOf(std::initializer_list<int> v) { return *(v.begin() + pick(int(v.size()))); }

    float anyFloat() {
        // The cases cover values that compare oddly or print badly: both zeros, NaNs with
        // different sign and payload, infinity. The test compares bytes, so a conversion that
        // turned -0 into 0 or one NaN into another would fail it.
        switch (pick(8)) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return bitsFloat(0x7fc00000u);
            case 3:
                return bitsFloat(0xffc00001u);
            case 4:
                return INFINITY;
            case 5:
                // The mask clears the eight exponent bits and keeps sign and fraction. A fraction
                // of zero gives a signed zero instead of a subnormal.
                return bitsFloat(rng_() & 0x807fffffu);  // subnormal
            case 6:
                return bitsFloat(rng_());
            default:
                // Eighths from -125 to 124.875, which a float holds exactly.
                return float(pick(2000) - 1000) / 8.0f;
        }
    }
    float coord() {
        // Nine in ten are sixteenths from 0 to 4095.9375, exact in a float. The rest are sevenths
        // shifted by -100, which are rounded and may be negative, so both regular and awkward
        // coordinates occur.
        return chance(90) ? float(rng_() % 65536) / 16.0f : float(rng_() % 100000) / 7.0f - 100.0f;
    }
    // The common case is a multiple of 1/256 from 0 to 1 inclusive, hence 257 choices. The other
    // runs from -0.2 to about 1.23 and so leaves that range at both ends.
    float press() { return chance(80) ? float(pick(257)) / 256.0f : float(pick(1000)) / 700.0f - 0.2f; }

    std::vector<uint8_t> bytes(int maxLen) {
        std::vector<uint8_t> b(size_t(pick(maxLen + 1)));
        for (auto& x : b) x = uint8_t(rng_());
        return b;
    }

    void attrs() {
        // f is 1, 2 or 3, read as two bits: 1 writes only tag 82, 2 only tag 81, 3 both. It is
        // never 0, so at least one value is written. The short value lists make repeats of earlier
        // values likely, and one time in ten an offset moves away from them.
        int f = 1 + pick(3);
        if (f & 1) s_->writeInt(82, oneOf({0, 5, 0xff0000, -1, 7}) + (chance(10) ? pick(1000) : 0));
        if (f & 2)
            s_->writeFloat(81, oneOf({1, 2, 3}) * 0.5f + (chance(10) ? float(pick(1000)) / 256.0f : 0.0f));
    }

    void transform() {
        static const float pool[3][9] = {{1, 0, 10, 0, 1, 20, 0, 0, 1},
                                         {2, 0, 0, 0, 2, 0, 0, 0, 1},
                                         {0.5f, -0.25f, 3, 0.25f, 0.5f, -7, 5, 5, 5}};
        float m[9];
        // The pool makes the same matrix come up repeatedly in a document; its third entry has a
        // last row of 5, 5, 5 instead of 0, 0, 1. The other branch fills all nine values with
        // anyFloat(), NaNs included. Either way 36 bytes are written, nine floats of four.
        if (chance(70)) {
            std::memcpy(m, pool[pick(3)], sizeof m);
        } else {
            for (float& v : m) v = anyFloat();
        }
        s_->writeBytes(49, m, 36);
    }

    void track() {
        // Points and pressures draw their counts separately, 1 to 12 each, so a track may have 5
        // points and 9 pressures. The point array holds two floats per point and is therefore
        // always even in length.
        std::vector<float> p(size_t(2 * (1 + pick(12)))), q(size_t(1 + pick(12)));
        for (float& v : p) v = coord();
        for (float& v : q) v = press();
        PathData pd{p.data(), int(p.size()), q.data(), int(q.size()), nullptr, 0, 0};
        Orvel::writePathData(s_, 84, &pd);
    }

    void outline() {
        std::vector<float> p(size_t(2 * (1 + pick(12))));
        for (float& v : p) v = coord();
        // The verbs are random bytes whose number has no relation to the number of points, so the
        // conversion has to carry them as they are.
        std::vector<uint8_t> vb = bytes(10);
        // Resized rather than pushed to: GCC 12 at -O3 warns falsely (-Wfree-nonheap-object) on the push.
        if (vb.empty()) vb.resize(1, 1);
        PathData pd{p.data(), int(p.size()), nullptr, 0, vb.data(), int(vb.size()), 0};
        Orvel::writePathData(s_, 83, &pd);
    }

    void text() {
        std::vector<uint8_t> b;
        if (chance(70)) {
            static const char* words[] = {"ink", "Hello", "naïve", "日本", "a😀b", "x"};
            utf8ToUtf16le(words[pick(6)], b);
        } else {
            // Raw bytes may have an odd length, which is no whole number of 16-bit units, and may
            // hold broken surrogate pairs. An empty draw becomes one byte, so the value is never
            // empty.
            b = bytes(12);
            if (b.empty()) b.push_back(0x41);
        }
        s_->writeBytes(oneOf({70, 70, 78}), b.data(), int(b.size()));
    }

    void image() {
        std::vector<uint8_t> b = bytes(40);
        // At least eight bytes are needed for the signature copied in next. Half of the images
        // keep random or zero bytes there and so do not look like a PNG.
        if (b.size() < 8) b.resize(8);
        if (chance(50)) std::memcpy(b.data(), "\x89PNG\r\n\x1a\n", 8);
        // One image in five is written as tag 77 inside a container of tag 69, the others directly
        // as one value.
        if (chance(20)) {
            s_->startTag(69);
            s_->writeBytes(77, b.data(), int(b.size()));
            s_->endTag(69);
        } else {
            s_->writeBytes(oneOf({69, 69, 77}), b.data(), int(b.size()));
        }
    }

    // One level of items. Containers recurse.
    void list(int depth, bool top) {
        // A level may draw no items at all, so empty containers occur. The loop also ends when the
        // shared budget runs out, which can happen inside a nested call and then ends the outer
        // levels too.
        int n = pick(top ? 9 : 6);
        bool afterPoints =
            false;  // a bare points record was written at this level (a 51/52 container after it would pair)
        for (int i = 0; i < n && budget_ > 0; ++i) {
            --budget_;
            int k = pick(26);
            // With noSources_ set, the cases that write images, texts or source containers turn
            // into a track, which keeps both pools empty.
            if (noSources_ && (k == 19 || k == 20 || k == 21 || k == 23)) k = 14;
            bool bare = false;
            switch (k) {
                case 0:
                case 1:
                case 2: {
                    // Containers open at depths 0 to 6 only. A draw beyond that writes nothing but
                    // has still cost one unit of budget.
                    if (depth > 6) break;
                    int t = oneOf({57, 57, 57, 10, 47, 58, 61, 71, 86, 95, 51, 52});
                    // Tag 57 takes the place of 51 or 52 once a bare points record stands at this
                    // level, since the two would be read as a pair.
                    if ((t == 51 || t == 52) && afterPoints) t = 57;
                    s_->startTag(t);
                    list(depth + 1, false);
                    s_->endTag(t);
                    break;
                }
                case 3:
                    if (depth > 6) break;
                    s_->startTag(72);
                    list(depth + 1, false);
                    s_->endTag(72);
                    break;
                case 4:
                    if (depth > 6) break;
                    s_->startTag(56);
                    list(depth + 1, false);
                    s_->endTag(56);
                    break;
                case 5:
                    // Shifting a random 32-bit value by 0 to 31 places spreads the results over
                    // all magnitudes, from full width down to 0 or -1, where an unshifted value
                    // would nearly always be large.
                    s_->writeInt(oneOf({9, 63, 75, 96, 100, 111}), int(rng_()) >> pick(32));
                    break;
                case 6:
                    s_->writeFloat(oneOf({62, 64, 65, 76, 112, 120, 126}), anyFloat());
                    break;
                case 7: {
                    std::vector<uint8_t> b = bytes(20);
                    // An empty value is passed as a null pointer with length 0, so zero-length
                    // bytes are part of the test.
                    s_->writeBytes(oneOf({128, 200, 255}), b.empty() ? nullptr : b.data(), int(b.size()));
                    break;
                }
                case 8: {
                    std::vector<uint8_t> b = bytes(20);
                    s_->writeBytes(oneOf({73, 74}), b.data(), int(b.size()));
                    break;
                }
                case 9: {
                    // Seven in ten lengths are multiples of four, from 4 to 20. The rest are any
                    // length from 1 to 20, so values that do not divide into 32-bit words come up
                    // as well.
                    std::vector<uint8_t> b(size_t(chance(70) ? 4 * (1 + pick(5)) : 1 + pick(20)));
                    for (auto& x : b) x = uint8_t(rng_());
                    s_->writeBytes(66, b.data(), int(b.size()));
                    break;
                }
                case 10: {
                    float r[4] = {coord(), coord(), coord(), coord()};
                    s_->writeBytes(oneOf({54, 2}), r, 16);
                    break;
                }
                case 11:
                    transform();
                    break;
                case 12:
                case 13:
                    attrs();
                    break;
                case 14:
                case 15:
                case 16:
                    track();
                    break;
                case 17:
                    outline();
                    break;
                case 18: {
                    std::vector<float> p(size_t(2 * (1 + pick(6))));
                    for (float& v : p) v = coord();
                    s_->writeBytes(oneOf({50, 67}), p.data(), int(p.size() * 4));
                    // Marks this level so that no 51 or 52 container follows later in it. The mark
                    // is joined to afterPoints after the switch and never cleared within the
                    // level.
                    bare = true;
                    break;
                }
                case 19:
                case 20:
                    image();
                    break;
                case 21:
                    text();
                    break;
                case 22:
                    if (top) {
                        // A global record written through an image-source container
                        // lands in the local section.
                        s_->startTag(69);
                        if (chance(50))
                            s_->writeInt(oneOf({96, 9}), pick(1000));
                        else
                            s_->writeFloat(115, anyFloat());
                        s_->endTag(69);
                    }
                    break;
                case 23:
                    // Attribute values given inside a source container pass
                    // through with its record.
                    s_->startTag(oneOf({69, 70}));
                    attrs();
                    if (chance(50)) image();
                    // Which of the two tags was opened is not kept, so both ends are sent and one
                    // of them has no open start. The byte-array tags below are closed the same
                    // way.
                    s_->endTag(69);
                    s_->endTag(70);
                    // Attribute values given inside a byte-array tag are never
                    // written there: the next flush files them in the table only.
                    if (chance(50)) {
                        s_->startTag(oneOf({200, 255}));
                        attrs();
                        s_->endTag(200);
                        s_->endTag(255);
                    }
                    break;
                default:
                    if (chance(30)) {
                        s_->startTag(48);  // an index record of the current attribute values
                        s_->endTag(48);
                    }
                    break;
            }
            // Once true it stays true for the rest of the level, however many items lie between.
            // Nested levels have their own flag.
            afterPoints = afterPoints || bare;
        }
    }
};

struct Check {
    bool ok = true;
    std::string why;
};

// The library's events against the events the tool's reading predicts.
Check eventsAgree(const Doc& d) {
    Check c;
    PullParser* p = Orvel::Factory::newPullParser(0);
    if (!d.images.empty()) p->setImageData(d.images.data(), int(d.images.size()), false);
    if (!d.texts.empty()) p->setTextData(d.texts.data(), int(d.texts.size()), false);
    p->setInput(d.bytes.data(), int(d.bytes.size()), false);
    int ev = p->getEventType();
    // Library and expectation advance in step. A library that stops too early is caught as well,
    // because its last event is compared with d.expect[k] before the loop ends on it.
    for (size_t k = 0;; ++k) {
        if (k >= d.expect.size()) {
            c = {false, strprintf("event %zu: library %d %d beyond the expected events", k, ev, p->getTag())};
            break;
        }
        const Expect& e = d.expect[k];
        // The tag counts only for these three events, and the value type only for VALUE. For other
        // events a differing tag is not a mismatch.
        bool tagged = ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE;
        if (e.event != ev || (tagged && e.tag != p->getTag()) ||
            (ev == Orvel::VALUE && e.valueType != p->getValueType())) {
            c = {false, strprintf("event %zu: library %d tag %d type %d, expected %d tag %d type %d at %s", k,
                                  ev, p->getTag(), p->getValueType(), e.event, e.tag, e.valueType,
                                  offText(e.off, e.inPool).c_str())};
            break;
        }
        if (ev == Orvel::VALUE && (e.tag == 84 || e.tag == 83) && e.fromRecord) {
            const PathData* pd = Orvel::readPathData(p);
            // nPointValues counts floats and pointCount counts points, so 3 points must give 6
            // values. The path is read while the parser still stands on this event, before next().
            if (!pd || size_t(pd->nPointValues) != size_t(e.pointCount) * 2) {
                c = {false, strprintf("event %zu: stroke with a different point count", k)};
                break;
            }
        }
        if (ev == Orvel::END_DOCUMENT || ev == Orvel::ERROR) break;
        ev = p->next();
    }
    // The mismatches above leave the loop with break instead of returning, so the parser is
    // deleted on every path.
    Orvel::Factory::delPullParser(p);
    return c;
}

std::string hexDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // i ends at the first differing byte, or at the shorter length if one array is the beginning
    // of the other.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // The window runs from 8 bytes before the difference to 16 after its start, cut to the array:
    // for i = 20 it shows bytes 12 to 35. An array that ends before the window gives an empty
    // string.
    size_t from = i > 8 ? i - 8 : 0;
    auto span = [&](const std::vector<uint8_t>& v) {
        size_t to = std::min(v.size(), i + 16);
        return from < to ? toHex(v.data() + from, to - from, " ") : std::string();
    };
    return strprintf("first difference at %zu (sizes %zu, %zu)\n  written: %s\n  replay : %s", i, a.size(),
                     b.size(), span(a).c_str(), span(b).c_str());
}

struct Coverage {
    std::map<std::string, int> n;
    void walk(const std::vector<Item>& v) {
        for (const Item& it : v) {
            // Indexed by the numeric value of the item kind, so the order must follow the IK
            // enumeration, and a new kind needs a name here or the lookup runs past the array.
            static const char* names[] = {"container", "int",        "float", "bytes",   "rect",
                                          "transform", "attributes", "track", "outline", "points"};
            n[names[int(it.kind)]]++;
            if (it.kind == IK::Container && it.tag == 72) n["candidate"]++;
            if (it.kind == IK::Container && it.tag == 56) n["shape"]++;
            if (it.local) n["local-section"]++;
            if (it.orphan) n["orphan-attributes"]++;
            if (it.kind == IK::DrawAttr && it.daFlags == 0) n["empty-attributes"]++;
            // daFlags of 0 is counted here as well as under empty-attributes, so the two counters
            // overlap.
            if (it.kind == IK::DrawAttr && it.daFlags != 3) n["partial-attributes"]++;
            if (it.pad) n["padded-text"]++;
            if (it.asText) n["text"]++;
            walk(it.children);
        }
    }
    std::string text() const {
        std::string s;
        for (auto& kv : n) s += strprintf(" %s=%d", kv.first.c_str(), kv.second);
        return s;
    }
};

}  // namespace

TEST(ToolRoundTrip, RandomSerializerDocuments) {
    // ORVEL_TOOL_RT_DOCS=N runs N documents instead (a longer search).
    const char* env = std::getenv("ORVEL_TOOL_RT_DOCS");
    // The seeds run from 1 to N, so a longer search begins with the same documents as a shorter
    // one. Text that is no number gives 0 documents, and then the coverage checks at the end fail.
    const int kDocs = env ? std::atoi(env) : 4000;
    int failures = 0;
    Coverage cov;
    for (int seed = 1; seed <= kDocs; ++seed) {
        Written w;
        Doc d;
        ItemDoc items, back;
        std::string err, json;
        std::vector<std::string> warnings;
        Output o;
        Check ev;
        bool fastRead = false, batchesAgree = true;
        std::vector<uint8_t> fastDoc;
        {
            orvel_test::QuietStdout quiet;
            Gen g{uint32_t(seed)};
            w = g.make();
            // d gets copies, so w stays untouched as the reference for every comparison below.
            d.bytes = w.doc;
            d.images = w.images;
            d.texts = w.texts;
            decodeDocument(d);
            if (d.ok) ev = eventsAgree(d);
            if (d.ok && toItems(d, items, err, warnings)) {
                json = itemsToJson(items);
                if (jsonToItems(json, back, err)) replay(back, o);
                // The fast reading takes every JSON form that to-json writes, and
                // writes the same document as the checking reader.
                // Read in batches of one item each, it writes the same again.
                fastRead = true;
                // The normal batch size has to come first: the second pass compares its document
                // with the one the first left in fastDoc. After the loop fastDoc holds the result
                // of the one-item batches, which is then compared with w.doc.
                for (size_t batch : {kJsonBatchBytes, size_t(1)}) {
                    Serializer* s = Orvel::Factory::newSerializer(0);
                    s->startDocument();
                    SerializerSink sink(s);
                    // The call stands left of &&, so the second batch size is still read when the
                    // first has failed, and one failure is enough to leave fastRead false.
                    fastRead = readJsonFast(json, sink, batch) && fastRead;
                    s->endDocument();
                    std::vector<uint8_t> doc(s->getData(), s->getData() + s->getDataSize());
                    Orvel::Factory::delSerializer(s);
                    if (batch != kJsonBatchBytes) batchesAgree = doc == fastDoc;
                    fastDoc = doc;
                }
            }
        }
        cov.walk(items.body);
        std::string what;
        // The first failing stage gives the message. The order matters because later results mean
        // nothing after an earlier failure: fastRead, for instance, is still false when decoding
        // failed. A warning from the conversion counts as a failure too.
        if (!d.ok)
            what = "decode: " + d.error + " at " + offText(d.errOff, d.errInPool);
        else if (!ev.ok)
            what = "events: " + ev.why;
        else if (!err.empty())
            what = "convert: " + err;
        else if (!warnings.empty())
            what = "warning: " + warnings[0];
        else if (o.doc != w.doc)
            what = "document: " + hexDiff(w.doc, o.doc);
        else if (o.images != w.images)
            what = "image pool: " + hexDiff(w.images, o.images);
        else if (o.texts != w.texts)
            what = "text pool differs";
        else if (!fastRead)
            what = "the fast JSON reading gave up on to-json's output";
        else if (fastDoc != w.doc)
            what = "fast JSON reading: " + hexDiff(w.doc, fastDoc);
        else if (!batchesAgree)
            what = "the fast JSON reading in batches of one item wrote another document";
        if (!what.empty()) {
            // Every failure is counted, but only the first ten are described, and the JSON is
            // shown only below 4000 characters.
            ++failures;
            if (failures <= 10)
                ADD_FAILURE() << "seed " << seed << ": " << what << "\n" << (json.size() < 4000 ? json : "");
        }
    }
    EXPECT_EQ(failures, 0) << failures << " of " << kDocs << " documents";
    std::printf("items over %d documents:%s\n", kDocs, cov.text().c_str());
    // Guards against a pass that proves nothing because the generator stopped writing a kind. A
    // name never counted reads as 0 from the map and fails.
    for (const char* k :
         {"candidate", "shape", "local-section", "orphan-attributes", "empty-attributes",
          "partial-attributes", "padded-text", "track", "outline", "points", "transform", "rect"})
        EXPECT_GT(cov.n[k], 10) << k << " is not covered by the generator";
}

namespace {

// to-json's piecewise check (pieces as small as it cuts them) on the items of
// a document, compared with the given input bytes: 1 the same, 0 not, -1 not usable.
int piecewiseVerdict(const Written& w, const std::vector<uint8_t>& input, size_t& pieceCount) {
    DocumentBytes bytes{
        {w.doc.data(), w.doc.size()}, {w.images.data(), w.images.size()}, w.texts.data(), w.texts.size()};
    // A first walk with a visitor that does nothing finds where the local section starts. The
    // check and the converter both need that position before the real walk begins.
    RecordFramer first(bytes);
    RecordVisitor nothing;
    first.walk(nothing);
    // Only the document bytes are exchanged. The records are still framed from w, so changed input
    // affects what the pieces are compared with and not how the items are formed.
    DocumentBytes against = bytes;
    against.document = ByteSpan{input.data(), input.size()};
    PiecewiseCheck pieces(against, first.localStart(), 0);
    if (!pieces.usable()) return -1;
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, pieces, first.localStart());
    TopRecordNotes notes(convert, &pieces);
    framer.walk(notes);
    // The converter works on pieces, so it is finished first; the check's own finish() then gives
    // the verdict over everything it received.
    convert.finish();
    bool same = pieces.finish();
    pieceCount = pieces.pieces();
    return same ? 1 : 0;
}

}  // namespace

// The check in pieces confirms every document whose items give it back, and
// none of the same documents with one byte changed.
TEST(ToolRoundTrip, PiecewiseCheckAgreesWithTheWholeReplay) {
    int used = 0, cut = 0, failures = 0;
    for (int seed = 1; seed <= 1500; ++seed) {
        orvel_test::QuietStdout quiet;
        Gen g{uint32_t(seed)};
        // Odd seeds give free documents, even seeds runs of 2 to 40 containers: seed 1000 gives 2
        // + 0, seed 38 gives 2 + 38.
        Written w = seed % 2 ? g.make() : g.makeRun(2 + seed % 40);
        if (!w.images.empty() || !w.texts.empty()) continue;
        Doc d;
        d.bytes = w.doc;
        decodeDocument(d);
        ItemDoc items;
        std::string err;
        std::vector<std::string> warnings;
        // Documents that fail to decode or convert are passed over here, since the test above
        // reports them for its own seeds.
        if (!d.ok || !toItems(d, items, err, warnings) || !warnings.empty()) continue;
        Output o;
        replay(items, o);
        bool whole = o.doc == w.doc;
        size_t pieces = 0;
        int verdict = piecewiseVerdict(w, w.doc, pieces);
        if (verdict < 0) continue;
        ++used;
        // Counted before the second call below, which overwrites pieces.
        if (pieces > 1) ++cut;
        std::vector<uint8_t> changed = w.doc;
        // The mask lies between 1 and 255 and is never 0, so the byte surely changes. Seed 300 on
        // a document of 120 bytes flips bits of byte 60 with mask 46.
        changed[size_t(seed) % changed.size()] ^= uint8_t(1 + seed % 255);
        int changedVerdict = piecewiseVerdict(w, changed, pieces);
        // The pieces must agree with the whole replay in both directions, not merely succeed. For
        // the changed bytes a verdict of -1 is a failure too.
        if (verdict != int(whole) || changedVerdict != 0) {
            if (++failures <= 10)
                ADD_FAILURE() << "seed " << seed << ": whole replay " << whole << ", pieces " << verdict
                              << ", pieces against a changed byte " << changedVerdict;
        }
    }
    EXPECT_EQ(failures, 0);
    // Many seeds are skipped above, so these two limits keep the test from passing on almost no
    // documents.
    EXPECT_GT(used, 100) << "too few documents without pools";
    EXPECT_GT(cut, 50) << "too few documents checked in more than one piece";
    std::printf("%d documents checked in pieces, %d in more than one\n", used, cut);
}
