/*
 * Turns the framer's callbacks into the sequence of parser events, with one sink_ call for each
 * event. Callbacks that can come first call start(), which opens the stream; open() and close()
 * keep a stack of event depths in step with the walk. Once stopped_ is set, push() and error()
 * emit nothing more. After the walk the caller runs finish(), which adds the last event if none
 * has ended the stream.
 */
#include "records/expected_events.h"

#include <Orvel.h>

#include "codec/tags.h"

namespace ot {

// Runs once, however often it is called. It reads the header length from the framer, which is
// known by then because the framer calls its visitor only after the header was accepted.
void ExpectedEvents::start() {
    if (started_) return;
    started_ = true;
    Expect e;
    e.event = Orvel::START_DOCUMENT;
    e.tag = Orvel::ROOT_TAG;
    sink_(e);
    e.event = Orvel::START_TAG;
    e.off = framer_.headerLength();
    sink_(e);
}

void ExpectedEvents::push(int event, int tag, const Record* r, int depth, int valueType) {
    if (stopped_) return;
    Expect e;
    e.event = event;
    e.tag = tag;
    e.depth = depth;
    e.valueType = valueType;
    if (r) {
        e.fromRecord = true;
        e.kind = r->kind;
        e.length = r->length;
        e.pointCount = r->pointCount;
        e.off = r->offset;
        e.inPool = r->inPool;
    }
    sink_(e);
    if (event == Orvel::END_TAG && tag == Orvel::ROOT_TAG) {
        // The end of a record of tag 85 ends the document.
        Expect end;
        end.event = Orvel::END_DOCUMENT;
        end.tag = Orvel::ROOT_TAG;
        sink_(end);
        stopped_ = true;
    }
}

// Copies the error out of the framer, so it has to run while the framer still holds it.
void ExpectedEvents::error() {
    if (stopped_) return;
    const FrameError& err = framer_.error();
    Expect e;
    e.event = Orvel::ERROR;
    e.tag = Orvel::ROOT_TAG;
    e.note = err.message;
    e.missingPool = err.missingPool;
    e.off = err.offset;
    e.inPool = err.inPool;
    sink_(e);
    stopped_ = true;
}

// Only containers and candidates deepen their children. Shapes, proxies and bare strokes leave the
// depth as it is: in a container reported at depth 1, a proxy adds nothing and the record it leads
// to is reported at depth 2.
void ExpectedEvents::open(const Record& r, const Place& place) {
    start();
    int d = depth();
    int inner = d;
    if (!place.skippedPart && !(place.top && (r.kind == RecordKind::Shape || r.kind == RecordKind::Proxy))) {
        if (r.kind == RecordKind::Container || r.kind == RecordKind::Candidate) {
            push(Orvel::START_TAG, r.tag, &r, d);
            inner = d + 1;
        } else if (r.kind == RecordKind::BareStroke) {
            push(Orvel::VALUE, r.tag, &r, d, Orvel::VALUE_BYTES);
        }
    }
    // Pushed for silent records too, so that the pop in close() has its match.
    depths_.push_back(inner);
}

void ExpectedEvents::close(const Record& r, const Place& place) {
    // Popping first makes depth() the parent's again, so END_TAG gets the same depth as its
    // START_TAG.
    depths_.pop_back();
    if (place.skippedPart) return;
    if (r.kind == RecordKind::Container || r.kind == RecordKind::Candidate)
        push(Orvel::END_TAG, r.tag, &r, depth());
}

void ExpectedEvents::leaf(const Record& r, const Place& place) {
    start();
    if (place.skippedPart) return;
    int d = depth();
    switch (r.kind) {
        case RecordKind::Integer:
            push(Orvel::VALUE, r.tag, &r, d, Orvel::VALUE_INT);
            break;
        case RecordKind::Float:
            push(Orvel::VALUE, r.tag, &r, d, Orvel::VALUE_FLOAT);
            break;
        case RecordKind::ByteArray:
        case RecordKind::Void:
        case RecordKind::Rect:
        case RecordKind::Points:
        case RecordKind::Offsets:
            push(Orvel::VALUE, r.tag, &r, d, Orvel::VALUE_BYTES);
            break;
        case RecordKind::TransformIndex:
            push(Orvel::VALUE, orvel::kTagTransformIndex, &r, d, Orvel::VALUE_BYTES);
            break;
        case RecordKind::Track:
            push(Orvel::VALUE, Orvel::TAG_TRACK, &r, d, Orvel::VALUE_INT);
            break;
        case RecordKind::PointsVerbs:
            push(Orvel::VALUE, Orvel::TAG_OUTLINE, &r, d, Orvel::VALUE_INT);
            break;
        // Gives no, one or two events: flags 3 yields the integer and then the fraction, flags 0
        // nothing.
        case RecordKind::DrawIndex:
            if (place.top) break;
            if (r.draw.flags & 1) push(Orvel::VALUE, orvel::kTagDrawAttribInt, &r, d, Orvel::VALUE_INT);
            if (r.draw.flags & 2)
                push(Orvel::VALUE, orvel::kTagDrawAttribFraction, &r, d, Orvel::VALUE_FLOAT);
            break;
        case RecordKind::Image:
            push(Orvel::START_TAG, r.tag, &r, d);
            push(Orvel::VALUE, orvel::kTagImageValue, &r, d + 1, Orvel::VALUE_BYTES);
            // The end tag is the same for both image forms, whereas the start tag is the record's
            // own.
            push(Orvel::END_TAG, orvel::kTagImageSource, &r, d);
            break;
        case RecordKind::Text:
            if (r.skipped) break;
            // The old form has no START_TAG, yet its value still sits at d + 1 and an END_TAG
            // follows.
            if (r.tag != orvel::kTagOldTextSource) push(Orvel::START_TAG, orvel::kTagTextSource, &r, d);
            push(Orvel::VALUE, orvel::kTagTextValue, &r, d + 1, Orvel::VALUE_BYTES);
            push(Orvel::END_TAG, orvel::kTagTextSource, &r, d);
            break;
        default:
            break;
    }
}

// A failure in a skipped part is no parser error: the framer notes it and walks on.
void ExpectedEvents::broken(const Record&, const Place& place) {
    start();
    if (!place.skippedPart) error();
}

// The records open below the top-level shape or proxy are never closed.
void ExpectedEvents::skippedPartFailed(const Record&, const std::string&) { depths_.resize(1); }

void ExpectedEvents::finish() {
    const FrameError& err = framer_.error();
    // With a bad header no callback has run, so ERROR stands alone, without START_DOCUMENT before
    // it.
    if (!err.ok && err.inHeader) {
        if (started_) return;
        Expect e;
        e.event = Orvel::ERROR;
        e.note = err.message;
        e.missingPool = err.missingPool;
        e.off = err.offset;
        sink_(e);
        return;
    }
    // A document with an empty body reaches this point without any callback, and its opening
    // events are still due.
    start();
    if (stopped_) return;
    if (err.ok) {
        Expect e;
        e.event = Orvel::END_DOCUMENT;
        e.tag = Orvel::ROOT_TAG;
        sink_(e);
    } else {
        error();
    }
}

}  // namespace ot
