/*
 * Pulls a document's events from the parser one at a time and appends each to a flat log of
 * five-integer records. Strokes and byte values go to arrays of their own, and the record keeps
 * only where to find them. The three offset arrays start with a 0 before the walk and gain one end
 * per stroke, so they stay one longer than the tags. The line sink is emptied before the parser is
 * made, so the lines found after an error belong to this document.
 */
#include "page_walk.h"

#include <Orvel.h>

#include <climits>
#include <cstring>
#include <memory>

#include "line_sink.h"

namespace orvel_wasm {

namespace {

struct ParserDeleter {
    void operator()(PullParser* p) const { Orvel::Factory::delPullParser(p); }
};

void addStroke(const PathData& pd, int tag, PageArrays& out) {
    // Whole points only: 7 values are taken as 6, and a negative count as none.
    size_t values = static_cast<size_t>(pd.nPointValues > 0 ? pd.nPointValues / 2 * 2 : 0);
    out.points.insert(out.points.end(), pd.pPoints, pd.pPoints + values);
    if (pd.nPressure > 0) out.pressure.insert(out.pressure.end(), pd.pPressure, pd.pPressure + pd.nPressure);
    if (pd.nVerbs > 0) out.verbs.insert(out.verbs.end(), pd.pVerbs, pd.pVerbs + pd.nVerbs);
    // Counted in points, not floats. All three ends are pushed even when the stroke has no
    // pressure or no verbs, which keeps the arrays in step.
    out.offsets.push_back(static_cast<uint32_t>(out.points.size() / 2));
    out.pressureOffsets.push_back(static_cast<uint32_t>(out.pressure.size()));
    out.verbOffsets.push_back(static_cast<uint32_t>(out.verbs.size()));
    out.tags.push_back(static_cast<uint8_t>(tag));
}

}  // namespace

void walkPage(const PageInput& input, PageArrays& out) {
    out = PageArrays();
    out.offsets.push_back(0);
    out.pressureOffsets.push_back(0);
    out.verbOffsets.push_back(0);
    // The parser takes its sizes as int, so this must come before the casts below.
    if (input.documentSize > INT_MAX || input.imagesSize > INT_MAX || input.textUnits > INT_MAX) {
        out.ok = false;
        out.message = "the document or a pool is larger than the library reads (2 GiB)";
        return;
    }
    takeLines();
    std::unique_ptr<PullParser, ParserDeleter> parser(Orvel::Factory::newPullParser(0));
    static const unsigned char noBytes = 0;
    static const unsigned short noUnits = 0;
    PullParser* p = parser.get();
    p->setImageData(input.images ? input.images : &noBytes, static_cast<int>(input.imagesSize), false);
    p->setTextData(input.texts ? input.texts : &noUnits, static_cast<int>(input.textUnits), false);
    p->setInput(input.document ? input.document : &noBytes, static_cast<int>(input.documentSize), false);
    // Room for what the document can hold, so that the arrays are not moved
    // while they grow: a point takes at least four bytes of the document
    // (two floats here), a pressure value one byte.
    out.events.reserve(input.documentSize / 8 * kEventFields + 16);
    out.points.reserve(input.documentSize / 2);
    out.pressure.reserve(input.documentSize / 4);
    int ev = p->getEventType();
    // The parser already stands on this event before the first next(), so the loop would never
    // record it.
    if (ev == Orvel::START_DOCUMENT) {
        const int32_t start[kEventFields] = {ev, Orvel::ROOT_TAG, Orvel::VALUE_NONE, 0, 0};
        out.events.insert(out.events.end(), start, start + kEventFields);
    }
    while (ev != Orvel::ERROR && ev != Orvel::END_DOCUMENT) {
        ev = p->next();
        // Leaves before recording, so ERROR is not in the log; END_DOCUMENT is recorded and then
        // ends the loop.
        if (ev == Orvel::ERROR) break;
        int32_t tag = p->getTag();
        int32_t type = ev == Orvel::VALUE ? p->getValueType() : Orvel::VALUE_NONE;
        int32_t a = 0, b = 0;
        if (ev == Orvel::VALUE) {
            // Tried before the value types. The index is read before addStroke pushes the tag, so
            // the first stroke gets 0; b of -1 tells it from an integer, whose b is 0.
            if (const PathData* pd = Orvel::readPathData(p)) {
                a = static_cast<int32_t>(out.tags.size());
                b = -1;  // a stroke, not an integer
                addStroke(*pd, tag, out);
            } else if (type == Orvel::VALUE_INT) {
                a = p->getInt();
            } else if (type == Orvel::VALUE_FLOAT) {
                float f = p->getFloat();
                // The bits, not the rounded value: 1.0 is logged as 1065353216.
                std::memcpy(&a, &f, sizeof a);
            } else if (type == Orvel::VALUE_BYTES) {
                int length = p->getBytesLength();
                const unsigned char* data = p->getBytes();
                // An unusable length becomes an empty value, so the event is still logged and the
                // insert below adds nothing.
                if (length < 0 || (length > 0 && data == nullptr)) length = 0;
                a = static_cast<int32_t>(out.bytes.size());
                b = length;
                out.bytes.insert(out.bytes.end(), data, data + length);
            }
        }
        const int32_t record[kEventFields] = {ev, tag, type, a, b};
        out.events.insert(out.events.end(), record, record + kEventFields);
    }
    if (ev == Orvel::ERROR) {
        out.ok = false;
        out.message = diagnostics(takeLines());
        if (out.message.empty()) out.message = "damaged document";  // as the bulk reader says
    }
    takeLines();
}

}  // namespace orvel_wasm
