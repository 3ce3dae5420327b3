// libFuzzer target: hostile documents, image pools and text pools through the
// pull parser. Each input is walked twice on one context (the second walk
// must report exactly what the first did), optionally with a serializer on
// the same context writing and reading a document of its own in between.
// The bulk page reader then reads it by both of its walks (page_check.h).
#include <cstddef>
#include <cstdint>

#include "Orvel.h"
#include "fuzz_target.h"
#include "page_check.h"
#include "parse_input.h"
#include "walk.h"

namespace orvel_fuzz {
namespace {

class ParseRun {
public:
    ParseRun(const uint8_t* data, size_t size) : in_(splitParseInput(data, size)) {
        size_t total = static_cast<size_t>(in_.document.size()) + static_cast<size_t>(in_.image.size()) +
                       2u * static_cast<size_t>(in_.text.size());
        options_.pastErrors = (in_.mode & kPastErrors) != 0;
        options_.maxEvents = 64 * (total + 16);
    }

    void run() {
        PullParser* first = Orvel::Factory::newPullParser(0);
        if ((in_.mode & kAbandonFirst) != 0) {
            // A walk stopped part way: its nodes are handed back by the next input.
            WalkOptions early = options_;
            early.stopAfter = 1 + static_cast<size_t>(in_.document.size() % 7);
            feed(first);
            walkDocument(first, early);
        }
        feed(first);
        std::vector<WalkEvent> firstWalk = walkDocument(first, options_);

        PullParser* second = first;
        if ((in_.mode & kSecondParser) != 0) second = Orvel::Factory::newPullParser(first->getContext());
        if ((in_.mode & kSerializerStep) != 0) serializerStep(second);
        feed(second);
        std::vector<WalkEvent> secondWalk = walkDocument(second, options_);
        compare(firstWalk, secondWalk);

        if (second != first) {
            // Either holder may go first; the context lives as long as the last.
            if ((in_.document.size() & 1) != 0) std::swap(first, second);
            Orvel::Factory::delPullParser(second);
        }
        Orvel::Factory::delPullParser(first);
        if (pendingSerializer_ != nullptr) Orvel::Factory::delSerializer(pendingSerializer_);
        checkPage(in_.document.data(), in_.document.size(), in_.image.data(), in_.image.size(),
                  in_.text.data(), in_.text.size());
    }

private:
    void setPools(PullParser* p) {
        p->setImageData(in_.image.data(), in_.image.size(), (in_.mode & kCopyImage) != 0);
        p->setTextData(in_.text.data(), in_.text.size(), (in_.mode & kCopyText) != 0);
        p->setReservedData(in_.document.data(), in_.document.size(), true);
    }

    void feed(PullParser* p) {
        if ((in_.mode & kPoolsAfterInput) == 0) setPools(p);
        p->setInput(in_.document.data(), in_.document.size(), (in_.mode & kCopyDocument) != 0);
        if ((in_.mode & kPoolsAfterInput) != 0) setPools(p);
    }

    // A serializer sharing the parser's context writes a document of every
    // common kind, and the parser reads it in place from the context's own
    // buffers; the tables the hostile document left behind must not matter.
    void serializerStep(PullParser* p) {
        Serializer* s = Orvel::Factory::newSerializer(p->getContext());
        static const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f};
        static const float kPressure[] = {0.5f, 1.0f};
        PathData track = {kPoints, 4, kPressure, 2, nullptr, 0, 0};
        s->startDocument();
        s->startTag(57);
        s->writeInt(96, 1);
        s->writeBytes(69, "img", 3);
        s->writeBytes(70, "text", 4);
        s->startTag(72);
        s->writeInt(97, 2);
        s->endTag(72);
        Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
        s->endTag(57);
        s->endDocument();
        p->setImageData(s->getImageData(), s->getImageDataSize(), false);
        p->setTextData(s->getTextData(), s->getTextDataSize(), false);
        p->setInput(s->getData(), s->getDataSize(), (in_.mode & kCopyDocument) != 0);
        WalkOptions plain;
        plain.maxEvents = 1000;
        std::vector<WalkEvent> events = walkDocument(p, plain);
        static const int kExpected[][2] = {{3, 85}, {3, 57}, {5, 96}, {3, 69}, {5, 77},
                                           {4, 69}, {3, 70}, {5, 78}, {4, 70}, {3, 72},
                                           {5, 97}, {4, 72}, {5, 84}, {4, 57}, {2, 85}};
        bool same = events.size() == sizeof kExpected / sizeof kExpected[0];
        for (size_t k = 0; same && k < events.size(); ++k) {
            same = events[k].event == kExpected[k][0] && events[k].tag == kExpected[k][1];
        }
        if (!same) fail("serializer's document on a shared context read back as " + describe(events));
        if ((in_.document.size() & 2) != 0) {
            Orvel::Factory::delSerializer(s);
        } else {
            // The serializer outlives the parsers on its context.
            pendingSerializer_ = s;
        }
    }

    void compare(const std::vector<WalkEvent>& a, const std::vector<WalkEvent>& b) {
        size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
        if (k == a.size() && k == b.size()) return;
        size_t from = k > 5 ? k - 5 : 0;
        fail("the same input walked twice on one context differs at event " + std::to_string(k) +
             ":\n  first:  " + describe(a, from) + "\n  second: " + describe(b, from));
    }

    ParseInput in_;
    WalkOptions options_;
    Serializer* pendingSerializer_ = nullptr;
};

}  // namespace
}  // namespace orvel_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return orvel_fuzz::initializeTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvel_fuzz::runInput<orvel_fuzz::ParseRun>(data, size);
}
