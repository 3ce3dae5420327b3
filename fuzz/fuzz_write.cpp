// libFuzzer target: the input drives a sequence of serializer calls over
// several documents on one context (sometimes through a second serializer or
// after a reset). Documents whose calls are all well defined are checked
// against a model of what they must read back as; the others are only read.
// Shared documents are written by two serializers at once, which open the
// same global and embedded tags, are deleted with records open, and take
// turns with a parser walking on their context; every integer value they
// write carries a mark of its serializer, and no serializer's document may
// hold another's mark. Every document handed out, whatever its calls, must
// read to END_DOCUMENT without an error, unless the context's tables were
// emptied or replaced while it was written (a reset, a parser taking a
// document on the context, or that parser reading a table or counter record
// of its document): its index records then name entries that are gone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Orvel.h"
#include "context/hand_context.h"
#include "fuzz_target.h"
#include "walk.h"
#include "write_model.h"

namespace orvel_fuzz {
namespace {

using Frame = WriteModel::Frame;

constexpr size_t kMaxDocuments = 8;
constexpr size_t kMaxOps = 96;
constexpr size_t kMaxDepth = 40;

const int kContainerTags[] = {10, 11, 30, 47, 57, 58, 59, 60, 61, 71, 86, 90, 95};
const int kPassTags[] = {69, 77, 55, 70, 78, 53};
// Tags whose open and close without a value write nothing (and flush no
// pending draw attributes): leaves, and tags without a node.
const int kQuietTags[] = {0,  1,  2,  9,   49,  50,  54,  62,  63,  66,  67, 73,
                          75, 85, 96, 111, 112, 126, 127, 128, 255, 300, -1};

class WriteRun {
public:
    WriteRun(const uint8_t* data, size_t size) : in_(data, size) {}

    void run() {
        serializers_.push_back(Orvel::Factory::newSerializer(0));
        marks_.push_back(nextMark());
        s_ = serializers_[0];
        reader_ = Orvel::Factory::newPullParser(0);
        for (size_t doc = 0; doc < kMaxDocuments && in_.remaining_bytes() > 0; ++doc) document();
        Orvel::Factory::delPullParser(reader_);
        if (walker_ != nullptr) Orvel::Factory::delPullParser(walker_);
        // The serializers go in an order the input chooses; tags may be left open.
        while (!serializers_.empty()) {
            size_t k = in_.ConsumeIntegralInRange<size_t>(0, serializers_.size() - 1);
            Orvel::Factory::delSerializer(serializers_[k]);
            serializers_.erase(serializers_.begin() + static_cast<long>(k));
            marks_.erase(marks_.begin() + static_cast<long>(k));
        }
    }

private:
    // ---- the document loop ------------------------------------------------
    void document() {
        uint8_t between = in_.ConsumeIntegral<uint8_t>();
        if ((between & 128) != 0) {
            sharedDocument();
            return;
        }
        if ((between & 1) != 0) s_->reset();
        if ((between & 2) != 0 && serializers_.size() < 3) {
            serializers_.push_back(Orvel::Factory::newSerializer(s_->getContext()));
            marks_.push_back(nextMark());
        }
        if ((between & 4) != 0) {
            // Another serializer on the context writes the next document; the
            // one before it gives up what it left open first.
            s_->startDocument();
            active_ = (active_ + 1) % serializers_.size();
        }
        s_ = serializers_[active_];
        s_->startDocument();
        // Draw attributes left pending by an abandoned document would go
        // where no model can say; such a document is only read.
        orvel::HandContext* context = orvel::contextFromHandle(s_->getContext());
        modeled_ = (between & 8) == 0 && !context->drawAttribIndex.hasPending();
        model_.startDocument();
        tablesEmptied_ = false;
        ended_ = false;
        log_.clear();
        for (size_t op = 0; op < kMaxOps && in_.remaining_bytes() > 0; ++op) {
            if (!(modeled_ ? modeledOp() : freeOp())) break;
        }
        if (modeled_) {
            while (!model_.atRoot()) closeTop();
        }
        if (modeled_ || (between & 16) == 0) endDocument();
        check(between);
    }

    void check(uint8_t between) {
        std::vector<uint8_t> doc(s_->getData(), s_->getData() + s_->getDataSize());
        std::vector<uint8_t> image(s_->getImageData(), s_->getImageData() + s_->getImageDataSize());
        std::vector<uint16_t> text(s_->getTextData(), s_->getTextData() + s_->getTextDataSize());
        if (modeled_ && (between & 32) != 0) {
            // A second endDocument leaves the same document.
            s_->endDocument();
            if (s_->getDataSize() != static_cast<int>(doc.size()) ||
                (!doc.empty() && std::memcmp(s_->getData(), doc.data(), doc.size()) != 0)) {
                fail("a second endDocument changed the document");
            }
        }
        WalkOptions options;
        options.keepContent = modeled_;
        options.pastErrors = !modeled_;
        options.maxEvents = 64 * (doc.size() + image.size() + 16);
        reader_->setImageData(image.data(), static_cast<int>(image.size()), true);
        reader_->setTextData(text.data(), static_cast<int>(text.size()), true);
        reader_->setInput(doc.data(), static_cast<int>(doc.size()), true);
        std::vector<WalkEvent> events = walkDocument(reader_, options);
        if (ended_ && endedWhole_) expectReadsToTheEnd(events, doc, "read on a fresh context");
        uint32_t textBytes = 2u * static_cast<uint32_t>(text.size());
        if (modeled_) expect(events, textBytes, "read on a fresh context");
        if ((between & 64) != 0) {
            // Read in place, through a parser on the serializer's own context.
            PullParser* shared = Orvel::Factory::newPullParser(s_->getContext());
            shared->setImageData(s_->getImageData(), s_->getImageDataSize(), false);
            shared->setTextData(s_->getTextData(), s_->getTextDataSize(), false);
            shared->setInput(s_->getData(), s_->getDataSize(), false);
            std::vector<WalkEvent> again = walkDocument(shared, options);
            if (modeled_) expect(again, textBytes, "read on the serializer's context");
            Orvel::Factory::delPullParser(shared);
        }
    }

    void endDocument() {
        s_->endDocument();
        ended_ = true;
        endedWhole_ = !tablesEmptied_;
    }

    // A document handed out (an empty buffer is none: nothing was ended since
    // the context's last reset) reads to END_DOCUMENT with no error on the way.
    void expectReadsToTheEnd(const std::vector<WalkEvent>& events, const std::vector<uint8_t>& doc,
                             const char* where) {
        if (doc.empty()) return;
        bool error = false;
        for (const WalkEvent& e : events) error = error || e.event == Orvel::ERROR;
        if (!error && !events.empty() && events.back().event == Orvel::END_DOCUMENT) return;
        fail(std::string("document ") + where + " does not read to END_DOCUMENT\n  document: " + hex(doc) +
             "\n  events: " + describe(events, events.size() > 40 ? events.size() - 40 : 0) +
             "\n  calls:" + calls());
    }

    void expect(const std::vector<WalkEvent>& events, uint32_t textBytes, const char* where) {
        std::string diff = compareWithModel(model_.expected(), events, textBytes);
        if (diff.empty()) return;
        std::string calls;
        for (const std::string& c : log_) calls += "\n    " + c;
        fail(std::string("document ") + where + " differs from what was written: " + diff +
             "\n  calls:" + calls);
    }

    // ---- inputs -------------------------------------------------------------
    template <size_t N>
    int pick(const int (&tags)[N]) {
        return tags[in_.ConsumeIntegralInRange<size_t>(0, N - 1)];
    }

    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> b = in_.ConsumeBytes<uint8_t>(n);
        b.resize(n, 0xA5);
        return b;
    }

    float number() {
        // Mostly values on the coordinate grid, sometimes any bit pattern.
        if (in_.ConsumeBool()) return static_cast<float>(in_.ConsumeIntegral<uint16_t>()) * 0.0625f;
        uint32_t bits = in_.ConsumeIntegral<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    std::vector<float> numbers(size_t n) {
        std::vector<float> v(n);
        for (float& f : v) f = number();
        return v;
    }

    std::string calls() const {
        std::string out;
        for (const std::string& c : log_) out += "\n    " + c;
        return out;
    }

    static std::string hex(const std::vector<uint8_t>& b) {
        std::string out;
        char buf[4];
        for (uint8_t x : b) {
            std::snprintf(buf, sizeof buf, "%02X ", x);
            out += buf;
        }
        return out;
    }

    void note(const std::string& call) {
        if (log_.size() < 400) log_.push_back(call);
    }

    // ---- the modeled calls -------------------------------------------------------
    void closeTop() {
        int tag = model_.topTag();
        note("endTag(" + std::to_string(tag) + ")");
        s_->endTag(tag);
        model_.close();
    }

    void open(Frame frame, int tag) {
        note("startTag(" + std::to_string(tag) + ")");
        s_->startTag(tag);
        model_.open(frame, tag);
    }

    static std::vector<float> readBack(const std::vector<float>& v, float (*rule)(float)) {
        std::vector<float> out;
        for (float f : v) out.push_back(rule(f));
        return out;
    }

    bool modeledOp() {
        bool canOpen = !model_.topIsPass() && model_.depth() < kMaxDepth;
        switch (in_.ConsumeIntegralInRange(0, 20)) {
            case 0:
                if (canOpen) open(Frame::Trunk, pick(kContainerTags));
                return true;
            case 1:
                if (canOpen) open(Frame::Shape, 56);
                return true;
            case 2:
                if (canOpen) open(Frame::Candidate, 72);
                return true;
            case 3:
                if (canOpen) open(Frame::Pass, pick(kPassTags));
                return true;
            case 4:
                if (!model_.atRoot()) closeTop();
                return true;
            case 5:
                writeInt();
                return true;
            case 6:
                writeFloat();
                return true;
            case 7:
                writeArray();
                return true;
            case 8:
                writeVoidOrOffsets();
                return true;
            case 9:
                writeRect();
                return true;
            case 10:
                writeTransform();
                return true;
            case 11:
                writePoints();
                return true;
            case 12:
                writeStroke(true);
                return true;
            case 13:
                writeStroke(false);
                return true;
            case 14:
                writeSource();
                return true;
            case 15:
                if (!model_.topIsPass()) writeDrawAttrib();
                return true;
            case 16:
                writeQuiet();
                return true;
            case 17:
                if (!model_.topIsPass() && model_.depth() < kMaxDepth) writeEmptyContainer();
                return true;
            case 18:
                strayEndTag();
                return true;
            case 19: {
                // On 64-bit builds a stroke given as a 32-bit int writes nothing.
                int tag = in_.ConsumeBool() ? 84 : 83;
                note("writeInt(" + std::to_string(tag) + ")");
                if (sizeof(void*) > sizeof(int)) s_->writeInt(tag, in_.ConsumeIntegral<int>());
                return true;
            }
            default:
                return false;
        }
    }

    void writeInt() {
        static const int kTags[] = {96, 97, 100, 105, 111, 9, 63, 75};
        int tag = pick(kTags);
        int32_t v = in_.ConsumeIntegral<int32_t>();
        note("writeInt(" + std::to_string(tag) + ", " + std::to_string(v) + ")");
        s_->writeInt(tag, v);
        model_.leaf({value(tag, Orvel::VALUE_INT, v)}, tag == 63 ? AtTop::Local : AtTop::Global, true);
    }

    void writeFloat() {
        static const int kTags[] = {112, 113, 120, 126, 62, 64, 65, 76};
        int tag = pick(kTags);
        float f = number();
        int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        note("writeFloat(" + std::to_string(tag) + ", bits " + std::to_string(bits) + ")");
        s_->writeFloat(tag, f);
        model_.leaf({value(tag, Orvel::VALUE_FLOAT, bits)}, tag >= 112 ? AtTop::Global : AtTop::Local, true);
    }

    void writeArray() {
        // Any int whose low 8 bits are 128 or more, and that counts as 128 or
        // more unsigned, selects the array node and writes those 8 bits.
        int tag = in_.ConsumeIntegral<int>();
        if ((tag & 0xFF) < 128) tag |= 0x80;
        if (static_cast<unsigned>(tag) < 128u) tag = 128;
        int n = in_.ConsumeIntegralInRange(-2, 300);
        std::vector<uint8_t> data = bytes(n > 0 ? static_cast<size_t>(n) : 0);
        note("writeBytes(" + std::to_string(tag) + ", " + std::to_string(n) + ")");
        s_->writeBytes(tag, data.data(), n);
        if (n >= 0) model_.leaf({byteValue(tag & 0xFF, data.data(), data.size())}, AtTop::Local, true);
    }

    void writeVoidOrOffsets() {
        static const int kTags[] = {73, 74, 66};
        int tag = pick(kTags);
        int n = in_.ConsumeIntegralInRange(-2, 260);
        std::vector<uint8_t> data = bytes(n > 0 ? static_cast<size_t>(n) : 0);
        note("writeBytes(" + std::to_string(tag) + ", " + std::to_string(n) + ")");
        s_->writeBytes(tag, data.data(), n);
        if (tag == 66) {
            // The value is the whole 32-bit offsets; a shorter tail is skipped.
            if (n > 0)
                model_.leaf({byteValue(66, data.data(), 4u * (static_cast<size_t>(n) / 4))}, AtTop::Local,
                            true);
        } else if (n >= 0) {
            model_.leaf({byteValue(tag, data.data(), data.size())}, AtTop::Local, true);
        }
    }

    void writeRect() {
        int tag = in_.ConsumeBool() ? 54 : 2;
        std::vector<float> v = numbers(5);
        static const int kLengths[] = {16, 16, 20, 15, 0};
        int length = pick(kLengths);
        note("writeBytes(" + std::to_string(tag) + ", rect, " + std::to_string(length) + ")");
        s_->writeBytes(tag, v.data(), length);
        if (length < 16) return;  // fewer than four floats: nothing is written
        v.resize(4);
        model_.leaf({floatsValue(tag, readBack(v, coordinateRead))}, tag == 2 ? AtTop::Global : AtTop::Local,
                    true);
    }

    void writeTransform() {
        std::vector<float> v = numbers(9);
        int length = in_.ConsumeIntegralInRange(0, 7) == 0 ? in_.ConsumeIntegralInRange(0, 36) : 36;
        note("writeBytes(49, transform, " + std::to_string(length) + ")");
        s_->writeBytes(49, v.data(), length);
        if (length != 36) return;
        v[6] = 0.0f;
        v[7] = 0.0f;
        v[8] = 1.0f;
        Expected e = floatsValue(49, v);
        e.kind = Expected::Transform;
        model_.leaf({e}, AtTop::Local, true);
    }

    void writePoints() {
        int tag = in_.ConsumeBool() ? 50 : 67;
        size_t count = in_.ConsumeIntegralInRange<size_t>(0, 40);
        std::vector<float> v = numbers(count + 1);
        int length = static_cast<int>(4 * count) + in_.ConsumeIntegralInRange(0, 3);
        note("writeBytes(" + std::to_string(tag) + ", points, " + std::to_string(length) + ")");
        s_->writeBytes(tag, v.data(), length);
        size_t points = static_cast<size_t>(length >> 3);
        if (points == 0) return;
        v.resize(2 * points);
        model_.leaf({floatsValue(tag, readBack(v, coordinateRead))}, AtTop::Local, true);
    }

    void writeStroke(bool track) {
        int nPoints = in_.ConsumeIntegralInRange(-1, 30);
        int nSecond = in_.ConsumeIntegralInRange(-1, 20);
        std::vector<float> points = numbers(nPoints > 0 ? static_cast<size_t>(nPoints) : 0);
        std::vector<float> pressure;
        std::vector<uint8_t> verbs;
        if (track) {
            pressure = numbers(nSecond > 0 ? static_cast<size_t>(nSecond) : 0);
        } else {
            verbs = bytes(nSecond > 0 ? static_cast<size_t>(nSecond) : 0);
        }
        uint8_t nulls = in_.ConsumeIntegral<uint8_t>();
        PathData r = {};
        r.pPoints = (nulls & 3) == 1 ? nullptr : points.data();
        r.nPointValues = nPoints;
        if (track) {
            r.pPressure = (nulls & 12) == 4 ? nullptr : pressure.data();
            r.nPressure = nSecond;
        } else {
            r.pVerbs = (nulls & 12) == 4 ? nullptr : verbs.data();
            r.nVerbs = nSecond;
        }
        r.reserved = static_cast<int>(nulls);  // ignored when writing
        int tag = track ? 84 : 83;
        note(std::string(track ? "track(" : "outline(") + std::to_string(nPoints) + ", " +
             std::to_string(nSecond) + ", nulls " + std::to_string(nulls & 15) + ")");
        Orvel::writePathData(s_, tag, &r);
        bool whole = r.pPoints != nullptr && nPoints >= 2;
        bool second = nSecond > 0 && (track ? r.pPressure != nullptr : r.pVerbs != nullptr);
        if (!whole || !second) return;  // the check line; nothing is written
        size_t pointValues = 2 * static_cast<size_t>(nPoints / 2);
        int counts[] = {static_cast<int>(pointValues), track ? nSecond : 0, track ? 0 : nSecond};
        Expected e = value(tag, Orvel::VALUE_INT, 0);
        const uint8_t* c = reinterpret_cast<const uint8_t*>(counts);
        e.bytes.assign(c, c + sizeof counts);
        points.resize(pointValues);
        std::vector<float> decoded = readBack(points, coordinateRead);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(decoded.data());
        e.bytes.insert(e.bytes.end(), p, p + 4 * decoded.size());
        if (track) {
            std::vector<float> q = readBack(pressure, pressureRead);
            const uint8_t* b = reinterpret_cast<const uint8_t*>(q.data());
            e.bytes.insert(e.bytes.end(), b, b + 4 * q.size());
        } else {
            e.bytes.insert(e.bytes.end(), verbs.begin(), verbs.end());
        }
        // An outline is a shape record: at the top level the parser passes over it.
        model_.leaf({e}, track ? AtTop::Local : AtTop::Hidden, true);
    }

    void writeSource() {
        static const int kTags[] = {69, 77, 55, 70, 78, 53};
        int tag = pick(kTags);
        int n = in_.ConsumeIntegralInRange(-1, 64);
        std::vector<uint8_t> data = bytes(n > 0 ? static_cast<size_t>(n) : 0);
        note("writeBytes(" + std::to_string(tag) + ", source, " + std::to_string(n) + ")");
        s_->writeBytes(tag, data.data(), n);
        if (n <= 0) return;
        if (tag == 70 || tag == 78 || tag == 53) {
            model_.text(data);
            return;
        }
        Expected start;
        start.event = Orvel::START_TAG;
        start.tag = 69;
        Expected end = start;
        end.event = Orvel::END_TAG;
        model_.leaf({start, byteValue(77, data.data(), data.size()), end}, AtTop::Local, true);
    }

    void writeDrawAttrib() {
        int tag = in_.ConsumeIntegralInRange(79, 82);
        int kind = in_.ConsumeIntegralInRange(0, 3);
        int32_t i = in_.ConsumeIntegral<int32_t>();
        float f = number();
        note("drawAttrib(" + std::to_string(tag) + ", kind " + std::to_string(kind) + ")");
        switch (kind) {
            case 0:
                s_->writeInt(tag, i);
                break;
            case 1:
                s_->writeFloat(tag, f);
                break;
            case 2:
                s_->writeDouble(tag, f);
                break;
            default:
                s_->writeLong(tag, i);
                break;
        }
        // An integer under 79 to 81 is refused and leaves the index as it was;
        // every other call points it at the open container.
        if (kind == 0 && tag != 82) return;
        model_.drawAttrib(tag == 82 && kind == 0, i, tag == 81 && kind == 1, f);
    }

    void writeQuiet() {
        int tag = pick(kQuietTags);
        int kind = in_.ConsumeIntegralInRange(0, 5);
        note("quiet(" + std::to_string(tag) + ", kind " + std::to_string(kind) + ")");
        switch (kind) {
            case 0:
                s_->writeDouble(tag, 1.5);
                break;
            case 1:
                s_->writeLong(tag, in_.ConsumeIntegral<int64_t>());
                break;
            case 2:
                s_->startTag(85);
                s_->endTag(85);
                break;
            // Tags without a node take no value of any kind.
            case 3:
                s_->writeInt(in_.ConsumeBool() ? 0 : 1, in_.ConsumeIntegral<int>());
                break;
            case 4:
                s_->writeFloat(in_.ConsumeBool() ? 0 : 1, 2.0f);
                break;
            default:
                s_->writeBytes(in_.ConsumeBool() ? 0 : 1, "xyz", 3);
                break;
        }
    }

    void writeEmptyContainer() {
        // Opened and closed with nothing inside: writes nothing, but its end
        // still writes pending draw attributes.
        int which = in_.ConsumeIntegralInRange(0, 3);
        int tag = which == 0 ? 56 : which == 1 ? 72 : pick(kContainerTags);
        Frame frame = which == 0 ? Frame::Shape : which == 1 ? Frame::Candidate : Frame::Trunk;
        note("writeDouble(" + std::to_string(tag) + ")");
        if (which == 3) {
            s_->startTag(tag);
            s_->endTag(tag);
        } else {
            s_->writeDouble(tag, 0.5);
        }
        model_.open(frame, tag);
        model_.close();
    }

    void strayEndTag() {
        int tag = in_.ConsumeIntegralInRange(0, 255);
        if (!model_.atRoot() && tag == model_.topTag()) return;
        note("endTag(" + std::to_string(tag) + ") stray");
        s_->endTag(tag);  // not the open node's tag: nothing happens
    }

    // ---- the free calls of documents that are only read ---------------------------
    PathData strokeFor(std::vector<float>& points, std::vector<float>& pressure,
                       std::vector<uint8_t>& verbs) {
        points = numbers(in_.ConsumeIntegralInRange<size_t>(0, 12));
        pressure = numbers(in_.ConsumeIntegralInRange<size_t>(0, 6));
        verbs = bytes(in_.ConsumeIntegralInRange<size_t>(0, 6));
        PathData r = {points.data(),
                      static_cast<int>(points.size()),
                      pressure.data(),
                      static_cast<int>(pressure.size()),
                      verbs.data(),
                      static_cast<int>(verbs.size()),
                      0};
        return r;
    }

    bool freeOp() {
        int tag = in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0, 255) : in_.ConsumeIntegral<int>();
        switch (in_.ConsumeIntegralInRange(0, 11)) {
            case 0:
            case 1:
                note("startTag(" + std::to_string(tag) + ")");
                s_->startTag(tag);
                return true;
            case 2:
                note("endTag(" + std::to_string(tag) + ")");
                s_->endTag(tag);
                return true;
            case 3: {
                int v = in_.ConsumeIntegral<int>();
                note("writeInt(" + std::to_string(tag) + ", " + std::to_string(v) + ")");
                s_->writeInt(tag, v);
                return true;
            }
            case 4:
                note("writeFloat(" + std::to_string(tag) + ")");
                s_->writeFloat(tag, number());
                return true;
            case 5:
                note("writeDouble(" + std::to_string(tag) + ")");
                s_->writeDouble(tag, static_cast<double>(number()));
                return true;
            case 6: {
                std::vector<float> points, pressure;
                std::vector<uint8_t> verbs;
                PathData r = strokeFor(points, pressure, verbs);
                // Strokes are written by address; other tags take the number as
                // it is. The root tag hands its value to the open node, which
                // may be a stroke node.
                if (tag == 84 || tag == 83 || tag == 85) {
                    note("writePathData(" + std::to_string(tag) + ")");
                    Orvel::writePathData(s_, tag, &r);
                } else {
                    note("writeLong(" + std::to_string(tag) + ")");
                    s_->writeLong(tag, in_.ConsumeIntegral<int64_t>());
                }
                return true;
            }
            case 7: {
                int n = in_.ConsumeIntegralInRange(-4, 300);
                std::vector<uint8_t> data = bytes(n > 0 ? static_cast<size_t>(n) : 0);
                note("writeBytes(" + std::to_string(tag) + ", " + std::to_string(n) + " bytes)");
                s_->writeBytes(tag, in_.ConsumeBool() || n <= 0 ? data.data() : nullptr, n);
                return true;
            }
            case 8:
                note("endDocument()");
                endDocument();
                return true;
            case 9:
                note("startDocument()");
                s_->startDocument();
                tablesEmptied_ = false;
                return true;
            case 10:
                note("reset()");
                s_->reset();
                tablesEmptied_ = true;
                return true;
            default:
                return false;
        }
    }

    // ---- shared documents ---------------------------------------------------
    // Tags whose nodes the context shares (tables, counters, indexes, stroke
    // and value nodes), a few created ones, and tags without a node.
    static constexpr int kSharedTags[] = {2,  3,  4,  5,  6,  7,  8,  9,  48, 49, 50, 56, 57,  58,  66,
                                          68, 69, 70, 72, 79, 80, 81, 82, 83, 84, 85, 96, 100, 112, 128};

    int nextMark() { return 0x40 + static_cast<int>(marksGiven_++ % 64); }
    // An integer carrying the mark of serializer k in its low byte.
    int marked(size_t k) { return static_cast<int>(in_.ConsumeIntegral<uint16_t>()) << 8 | marks_[k]; }

    void replaceSerializer(size_t k) {
        long handle = serializers_[k]->getContext();
        // The walker keeps the context alive while the last serializer is replaced.
        if (walker_ == nullptr) walker_ = Orvel::Factory::newPullParser(handle);
        Orvel::Factory::delSerializer(serializers_[k]);
        serializers_[k] = Orvel::Factory::newSerializer(handle);
        marks_[k] = nextMark();
        tablesCleared_[k] = true;  // the replacement has started no document
    }

    void sharedDocument() {
        while (serializers_.size() < 2) {
            serializers_.push_back(Orvel::Factory::newSerializer(serializers_[0]->getContext()));
            marks_.push_back(nextMark());
        }
        for (Serializer* s : serializers_) s->startDocument();
        tablesCleared_.assign(serializers_.size(), false);
        log_.clear();
        for (size_t op = 0; op < kMaxOps && in_.remaining_bytes() > 0; ++op) sharedOp();
        for (size_t k = 0; k < serializers_.size(); ++k) {
            serializers_[k]->endDocument();
            checkMarks(k);
        }
        s_ = serializers_[active_ % serializers_.size()];
    }

    void sharedOp() {
        size_t k = in_.ConsumeIntegralInRange<size_t>(0, serializers_.size() - 1);
        Serializer* s = serializers_[k];
        int tag = pick(kSharedTags);
        std::string who = "s" + std::to_string(k) + ".";
        switch (in_.ConsumeIntegralInRange(0, 14)) {
            case 0:
            case 1:
                note(who + "startTag(" + std::to_string(tag) + ")");
                s->startTag(tag);
                break;
            case 2:
                note(who + "endTag(" + std::to_string(tag) + ")");
                s->endTag(tag);
                break;
            case 3: {
                int t = in_.ConsumeIntegralInRange(96, 111);
                int v = marked(k);
                note(who + "writeInt(" + std::to_string(t) + ", " + std::to_string(v) + ")");
                s->writeInt(t, v);
                break;
            }
            case 4: {
                // Refused by every tag whose record is no integer (tables,
                // indexes, rectangles, sources, floats, containers); a zero
                // count for a counter.
                int v = (tag >= 96 && tag < 112) || tag == 82 ? marked(k) : 0;
                note(who + "writeInt(" + std::to_string(tag) + ", " + std::to_string(v) + ")");
                s->writeInt(tag, v);
                break;
            }
            case 5: {
                int t = in_.ConsumeBool() ? 81 : in_.ConsumeIntegralInRange(112, 126);
                note(who + "writeFloat(" + std::to_string(t) + ")");
                s->writeFloat(t, number());
                break;
            }
            case 6:
                sharedBytes(s, who);
                break;
            case 7: {
                std::vector<float> points, pressure;
                std::vector<uint8_t> verbs;
                PathData r = strokeFor(points, pressure, verbs);
                int t = in_.ConsumeBool() ? 84 : 83;
                note(who + "writePathData(" + std::to_string(t) + ")");
                Orvel::writePathData(s, t, &r);
                break;
            }
            case 8: {
                int v = marked(k);
                note(who + "writeInt(82, " + std::to_string(v) + ")");
                s->writeInt(82, v);
                break;
            }
            case 9:
                note(who + "startDocument()");
                s->startDocument();
                tablesCleared_[k] = false;
                break;
            case 10:
                note(who + "endDocument()");
                s->endDocument();
                checkMarks(k);
                break;
            case 11:
                note(who + "reset()");
                s->reset();
                tablesCleared_.assign(serializers_.size(), true);
                break;
            case 12:
                if (marksGiven_ >= 60) break;  // marks stay distinct
                note(who + "deleted and replaced");
                replaceSerializer(k);
                break;
            case 13:
                walkerStep(k);
                break;
            default: {
                int v = marked(k);
                note(who + "writeInt(85, " + std::to_string(v) + "), endTag(85)");
                s->writeInt(85, v);
                s->endTag(85);
                break;
            }
        }
    }

    void sharedBytes(Serializer* s, const std::string& who) {
        int kind = in_.ConsumeIntegralInRange(0, 5);
        note(who + "writeBytes(kind " + std::to_string(kind) + ")");
        switch (kind) {
            case 0: {
                std::vector<uint8_t> b = bytes(in_.ConsumeIntegralInRange<size_t>(0, 40));
                s->writeBytes(in_.ConsumeIntegralInRange(128, 255), b.data(), static_cast<int>(b.size()));
                break;
            }
            case 1: {
                std::vector<float> m = numbers(9);
                s->writeBytes(49, m.data(), 36);
                break;
            }
            case 2: {
                std::vector<float> p = numbers(2 * in_.ConsumeIntegralInRange<size_t>(0, 8));
                s->writeBytes(50, p.data(), static_cast<int>(4 * p.size()));
                break;
            }
            case 3: {
                std::vector<float> r = numbers(4);
                s->writeBytes(2, r.data(), 16);
                break;
            }
            default: {
                static const int kSources[] = {69, 70, 73, 66};
                std::vector<uint8_t> b = bytes(in_.ConsumeIntegralInRange<size_t>(0, 24));
                s->writeBytes(pick(kSources), b.data(), static_cast<int>(b.size()));
                break;
            }
        }
    }

    // The parser on the serializers' context takes a document (a reset of the
    // context: the tables no longer hold what the open documents wrote) or
    // walks a few events on (which may replace the tables again).
    void walkerStep(size_t k) {
        if (walker_ == nullptr) walker_ = Orvel::Factory::newPullParser(serializers_[k]->getContext());
        if (in_.ConsumeBool()) {
            Serializer* s = serializers_[k];
            if (in_.ConsumeBool()) {
                // Copied into the context's own storage, which the next
                // endDocument of a serializer may replace under the walk.
                note("walker.setInput(s" + std::to_string(k) + "'s document, copied)");
                walker_->setImageData(s->getImageData(), s->getImageDataSize(), true);
                walker_->setInput(s->getData(), s->getDataSize(), true);
            } else {
                note("walker.setInput(s" + std::to_string(k) + "'s document, lent)");
                // The getters may show what the walker was lent before: copied aside first.
                std::vector<uint8_t> doc(s->getData(), s->getData() + s->getDataSize());
                std::vector<uint8_t> image(s->getImageData(), s->getImageData() + s->getImageDataSize());
                walker_->setImageData(image.data(), static_cast<int>(image.size()), false);
                walker_->setInput(doc.data(), static_cast<int>(doc.size()), false);
                walkerDocument_.swap(doc);  // the lent bytes stay where they are
                walkerImage_.swap(image);
            }
            tablesCleared_.assign(serializers_.size(), true);
            return;
        }
        WalkOptions options;
        options.pastErrors = true;
        options.stopAfter = in_.ConsumeIntegralInRange<size_t>(1, 6);
        note("walker.next() x" + std::to_string(options.stopAfter));
        options.maxEvents = 64 * (static_cast<size_t>(serializers_[k]->getDataSize()) +
                                  walkerDocument_.size() + walkerImage_.size() + 16);
        // A walk that reads a table or counter record of its document puts
        // that record's content in place of the context's, under the open
        // documents as a reset does (their index records may then name
        // entries that are gone).
        orvel::HandContext* context = orvel::contextFromHandle(serializers_[k]->getContext());
        TablesSeen before = tablesSeen(*context);
        walkDocument(walker_, options);
        if (!(tablesSeen(*context) == before)) tablesCleared_.assign(serializers_.size(), true);
    }

    // What a parser's read of a table or counter record replaces.
    struct TablesSeen {
        uint32_t generations[3];
        uint32_t counts[4];
        bool operator==(const TablesSeen& o) const {
            return std::memcmp(generations, o.generations, sizeof generations) == 0 &&
                   std::memcmp(counts, o.counts, sizeof counts) == 0;
        }
    };
    static TablesSeen tablesSeen(const orvel::HandContext& c) {
        return {{c.drawAttribTable.table.generation, c.transformTable.table.generation,
                 c.offsetTable.table.generation},
                {c.pathDataCount.count, c.pointCount.count, c.pressureCount.count, c.verbsCount.count}};
    }

    // Serializer k's document holds no integer marked by another serializer.
    // Draw attributes are looked up in the context's table, which a reset
    // since the document started may have refilled with other entries.
    void checkMarks(size_t k) {
        std::vector<uint8_t> doc(serializers_[k]->getData(),
                                 serializers_[k]->getData() + serializers_[k]->getDataSize());
        std::vector<uint8_t> image(serializers_[k]->getImageData(),
                                   serializers_[k]->getImageData() + serializers_[k]->getImageDataSize());
        reader_->setImageData(image.data(), static_cast<int>(image.size()), true);
        reader_->setInput(doc.data(), static_cast<int>(doc.size()), true);
        WalkOptions options;
        options.maxEvents = 64 * (doc.size() + image.size() + 16);
        std::vector<WalkEvent> events = walkDocument(reader_, options);
        if (!tablesCleared_[k]) expectReadsToTheEnd(events, doc, "of a shared context");
        for (const WalkEvent& e : events) {
            if (e.event != Orvel::VALUE || e.valueType != Orvel::VALUE_INT) continue;
            bool value = e.tag >= 96 && e.tag <= 111;
            bool attribute = e.tag == 82 && !tablesCleared_[k];
            if ((value || attribute) && (e.value & 0xFF) != marks_[k]) {
                fail("serializer " + std::to_string(k) + " (mark " + std::to_string(marks_[k]) +
                     ") wrote a document holding " + std::to_string(e.tag) + " = " + std::to_string(e.value) +
                     ", a value written through another serializer\n  document: " + hex(doc) +
                     "\n  calls:" + calls());
            }
        }
    }

    FuzzedDataProvider in_;
    std::vector<Serializer*> serializers_;
    size_t active_ = 0;
    Serializer* s_ = nullptr;
    PullParser* reader_ = nullptr;
    std::vector<int> marks_;  // the mark of each serializer's integers
    size_t marksGiven_ = 0;
    // Per serializer: the tables may hold other entries than at its startDocument.
    std::vector<bool> tablesCleared_;
    PullParser* walker_ = nullptr;  // a parser on the serializers' context
    std::vector<uint8_t> walkerDocument_;
    std::vector<uint8_t> walkerImage_;
    WriteModel model_;
    bool modeled_ = false;
    // The context was reset since the document being written started.
    bool tablesEmptied_ = false;
    // endDocument was called since the document loop's startDocument (what
    // the getters give is otherwise an earlier document's), and at its last
    // call the context had not been reset while the document was written.
    bool ended_ = false;
    bool endedWhole_ = false;
    std::vector<std::string> log_;
};

}  // namespace
}  // namespace orvel_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return orvel_fuzz::initializeTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvel_fuzz::runInput<orvel_fuzz::WriteRun>(data, size);
}
