/*
 * Receives a walk's open, leaf and close calls and passes finished items to the sink. takeChild
 * runs first for every record, because a child can decide what its open parent becomes: an
 * outline, a plain container or a proxy's candidate. Leaves are built in item_, which is reused,
 * so a sink must copy what it wants to keep. Beside the items, nextAlloc_, ownInt_ and ownFixed_
 * follow the state a replay will have, so orphan draw attributes can be slipped in before the
 * record that needs them. finish must come after the walk.
 */
#include "items/item_stream.h"

#include "base/base.h"
#include "codec/tags.h"

namespace ot {

void resetItem(Item& it, int tag);

// Keeps the first message only, and returns false so that a caller can return the call itself.
// From then on close ends no containers, so what the sink has received is incomplete.
bool ItemConverter::fail(const Record& r, const std::string& message) {
    if (error_.empty()) error_ = strprintf("at %s: %s", posText(r.offset, r.inPool).c_str(), message.c_str());
    return false;
}

void ItemConverter::warn(const Record& r, const std::string& message) {
    if (error_.empty())
        warnings_.push_back(strprintf("at %s: %s", posText(r.offset, r.inPool).c_str(), message.c_str()));
}

// Sets only kind, tag and local; the other fields may still hold the previous item's values, so a
// sink should read nothing else from a container.
void ItemConverter::beginContainer(int tag) {
    item_.kind = IK::Container;
    item_.tag = tag;
    item_.local = false;
    sink_.beginContainer(item_);
}

// What the open record around r makes of its new child; false when r is
// already written or converted no further.
bool ItemConverter::takeChild(const Record& r) {
    // A record at the top level has no parent whose form it could settle.
    if (frames_.empty()) return true;
    Frame& f = frames_.back();
    // A shape stays undecided until its second child or its end. Points with verbs as first child
    // are held back; any other first child, or a second one, makes the shape a container, whose
    // start must reach the sink before that child.
    if (f.closing == Closing::Shape && !f.started) {
        if (!f.holding && r.kind == RecordKind::PointsVerbs && r.tag == orvel::kTagPoints) {
            f.holding = true;  // perhaps an outline: decided when the shape ends
            f.held = r;
            return false;
        }
        startShape(f);
    }
    // Only the first record under a proxy is checked. The proxy gives no item of its own; its
    // candidate becomes the container.
    if (f.closing == Closing::Proxy && !f.started) {
        f.started = true;
        const Record& proxy = f.record;
        if (r.kind != RecordKind::Candidate)
            return fail(proxy,
                        strprintf("the proxy refers to a record of tag %d; the serializer writes proxies "
                                  "only for candidates (tag 72)",
                                  r.tag));
        if (r.length != proxy.sourceLength)
            warn(proxy, "the proxy's length differs from its candidate record's");
    }
    return error_.empty();
}

// A shape that is not an outline: a container, its held first child written first.
void ItemConverter::startShape(Frame& f) {
    f.started = true;
    beginContainer(56);
    // What is held is a points-and-verbs record, which convertLeaf refuses, so this path ends in
    // an error: such a record is accepted only as the sole child of a shape.
    if (f.holding) {
        f.holding = false;
        convertLeaf(f.held, false);
    }
}

void ItemConverter::open(const Record& r, const Place& place) {
    // Must be read before takeChild, which sets started on the proxy's frame and would make its
    // candidate look like one written inline.
    bool candidateOfProxy =
        !frames_.empty() && frames_.back().closing == Closing::Proxy && !frames_.back().started;
    bool go = takeChild(r);
    Frame f;
    f.record = r;
    switch (r.kind) {
        case RecordKind::Proxy:
            f.closing = Closing::Proxy;
            break;
        case RecordKind::Shape:
            f.closing = Closing::Shape;
            break;
        default:
            break;
    }
    // Pushed even when the record is converted no further, because close pops one frame for each
    // open.
    frames_.push_back(f);
    if (!go) return;
    (void)place;
    switch (r.kind) {
        case RecordKind::Container:
            if (r.tag == orvel::kTagRoot) {
                fail(r, "a record of tag 85: the serializer never opens tag 85");
                return;
            }
            beginContainer(r.tag);
            break;
        case RecordKind::Candidate:
            if (!candidateOfProxy)
                warn(r,
                     "a candidate record inline in the document: the serializer writes candidates out of "
                     "line (into "
                     "the image pool)");
            beginContainer(72);
            break;
        case RecordKind::BareStroke:
            fail(r, strprintf(
                        "a record of tag %d: the serializer never writes one (strokes are written as records "
                        "50 and 51, or 56)",
                        r.tag));
            break;
        default:
            break;
    }
}

void ItemConverter::close(const Record& r, const Place&) {
    // The frame is popped before the error check, so the stack keeps matching the walk after a
    // failure.
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (!error_.empty()) return;
    switch (f.closing) {
        case Closing::Container:
            // Frames of other kinds also carry Closing::Container by default, but open began
            // nothing for them, so there is nothing to end.
            if (r.kind == RecordKind::Container || r.kind == RecordKind::Candidate) sink_.endContainer();
            break;
        case Closing::Proxy:
            break;
        case Closing::Shape:
            if (f.holding) {
                emitOutline(r, f.held);
            } else {
                // A shape without children never reached startShape; it becomes an empty container
                // of tag 56.
                if (!f.started) beginContainer(56);
                sink_.endContainer();
            }
            break;
    }
}

// Cuts the stack back to the outermost open record. close is not run for the frames dropped here,
// so that outermost frame is the one at the back afterwards.
void ItemConverter::skippedPartFailed(const Record&, const std::string&) { frames_.resize(1); }

void ItemConverter::leaf(const Record& r, const Place& place) {
    if (!takeChild(r)) return;
    convertLeaf(r, place.top);
}

// Coordinates are stored in sixteenths and come out as x, y pairs: a raw x of 24 gives 1.5. Three
// points fill six floats.
void ItemConverter::pointFloats(const Record& r, std::vector<float>& out) {
    out.resize(size_t(r.pointCount) * 2);
    for (size_t i = 0; i < r.pointCount; ++i) {
        out[2 * i] = r.x(i) * 0.0625f;
        out[2 * i + 1] = r.y(i) * 0.0625f;
    }
}

// Runs when a shape ends with its only child still held. The points and verbs come from that
// child, while an error is reported at the position of the shape.
void ItemConverter::emitOutline(const Record& shape, const Record& pv) {
    Item& it = item_;
    resetItem(it, 83);
    it.kind = IK::Outline;
    pointFloats(pv, it.points);
    it.verbs.assign(pv.bytes.data, pv.bytes.data + pv.bytes.size);
    if (it.points.empty() || it.verbs.empty()) {
        fail(shape, "an outline without points or verbs (the serializer writes none)");
        return;
    }
    sink_.item(it);
}

// Fills one of two shared items from a table entry; index must be below the table's size. Orphans
// have their own item, so making them leaves item_ alone.
Item& ItemConverter::drawItem(size_t index, bool orphan) {
    const DrawEntry& e = framer_.tables().draw[index];
    Item& it = orphan ? orphan_ : item_;
    resetItem(it, 48);
    it.kind = IK::DrawAttr;
    it.orphan = orphan;
    // Bit 1 says that the integer is given, bit 2 that the fixed value is; other flag bits are
    // dropped.
    it.daFlags = e.flags & 3;
    it.daInt = e.intValue;
    it.daFixed = e.fixed;
    return it;
}

void ItemConverter::applyAttributes(const Item& it) {
    if (it.daFlags & 1) ownInt_ = it.daInt;
    if (it.daFlags & 2) ownFixed_ = it.daFixed;
}

// Updates the tracked values together with the emission; the choice made for the next entry relies
// on both staying in step.
void ItemConverter::emitOrphan(size_t index) {
    applyAttributes(drawItem(index, true));
    sink_.item(orphan_);
}

// Before entry k is made: orphan items that repeat existing entries (so they
// make none) bring the left-out fields to the entry's values.
void ItemConverter::prepareEntry(size_t k) {
    const std::vector<DrawEntry>& draw = framer_.tables().draw;
    const DrawEntry& e = draw[k];
    // A field the entry sets itself always fits; a left-out field must already have the entry's
    // value. With flags 1, integer 5 and fixed 256, only ownFixed_ == 256 matters.
    auto fits = [&](int32_t i, uint16_t f) {
        return ((e.flags & 1) || i == e.intValue) && ((e.flags & 2) || f == e.fixed);
    };
    if (fits(ownInt_, ownFixed_)) return;
    auto after = [&](size_t j, int32_t& i, uint16_t& f) {
        const DrawEntry& x = draw[j];
        if (x.flags & 1) i = x.intValue;
        if (x.flags & 2) f = x.fixed;
    };
    // Tries one earlier entry first. Only entries below nextAlloc_ exist in the replay at this
    // point, and those without flags are passed over since they change no value.
    for (size_t j = 0; j < nextAlloc_; ++j) {
        if (!(draw[j].flags & 3)) continue;
        int32_t i = ownInt_;
        uint16_t f = ownFixed_;
        after(j, i, f);
        if (fits(i, f)) return emitOrphan(j);
    }
    // Two are enough where one is not: a field's final value comes from the last write that sets
    // it, so at most two writes count in any longer sequence. Order matters, as j2 overrides a
    // field that both set.
    for (size_t j1 = 0; j1 < nextAlloc_; ++j1)
        for (size_t j2 = 0; j2 < nextAlloc_; ++j2) {
            if (!(draw[j1].flags & 3) || !(draw[j2].flags & 3)) continue;
            int32_t i = ownInt_;
            uint16_t f = ownFixed_;
            after(j1, i, f);
            after(j2, i, f);
            if (fits(i, f)) {
                emitOrphan(j1);
                emitOrphan(j2);
                return;
            }
        }
    // Not reachable with the entries at hand: the self-check of to-json reports it.
}

// Draw-attribute entries that the walk so far has not met are made here by
// orphan items, so that the replay numbers the entries as the table does.
void ItemConverter::orphansUpTo(size_t index) {
    // Stops before index itself, which the caller's own record will make. With nextAlloc_ at 2 and
    // index 5, entries 2, 3 and 4 become orphans.
    while (nextAlloc_ < index && nextAlloc_ < framer_.tables().draw.size()) {
        prepareEntry(nextAlloc_);
        emitOrphan(nextAlloc_);
        ++nextAlloc_;
    }
}

void ItemConverter::finish() {
    if (error_.empty()) orphansUpTo(framer_.tables().draw.size());
}

// Empties the item, keeping the room of its buffers.
void resetItem(Item& it, int tag) {
    it.kind = IK::Int;
    it.tag = tag;
    it.local = it.orphan = it.asText = false;
    it.i = 0;
    it.fbits = 0;
    it.pad = 0;
    it.rect = {};
    it.xf = {};
    it.daFlags = 0;
    it.daInt = 0;
    it.daFixed = 0;
    it.bytes.clear();
    it.points.clear();
    it.pressure.clear();
    it.verbs.clear();
}

// Fills item_ according to the record's kind and sends it at the end. A case that returns early
// sends nothing, either because the record needs no item or because it failed.
void ItemConverter::convertLeaf(const Record& r, bool top) {
    Item& it = item_;
    resetItem(it, r.tag);
    switch (r.kind) {
        case RecordKind::DrawTable:
        case RecordKind::TransformTable:
        case RecordKind::Counter:
        case RecordKind::OffsetTable:
            if (!top)
                fail(r,
                     strprintf(
                         "a table record (tag %d) inside a container: the serializer writes tables only at "
                         "the end of the global section",
                         r.tag));
            return;  // written again by endDocument
        case RecordKind::Integer:
            it.kind = IK::Int;
            it.i = int32_t(r.value);
            break;
        case RecordKind::Float:
            it.kind = IK::Float;
            // The bits are carried unchanged, so the value is not rounded on its way to the
            // replay.
            it.fbits = r.floatBits;
            break;
        case RecordKind::ByteArray:
        case RecordKind::Void:
        case RecordKind::Offsets:
            it.kind = IK::Bytes;
            it.bytes.assign(r.bytes.data, r.bytes.data + r.bytes.size);
            if (r.kind == RecordKind::Offsets && it.bytes.empty()) {
                fail(r, "an empty offsets record (the serializer writes none)");
                return;
            }
            break;
        case RecordKind::Rect:
            it.kind = IK::Rect;
            for (size_t k = 0; k < 4; ++k) it.rect[k] = r.rect[k] * 0.0625f;
            break;
        case RecordKind::DrawIndex:
            if (r.tag != orvel::kTagDrawAttribIndex)
                warn(r, strprintf("a draw-attribute index record of tag %d: the serializer writes tag 48",
                                  r.tag));
            orphansUpTo(r.value);
            // A record whose index equals nextAlloc_ makes that entry, so the left-out fields must
            // be right first. A lower index refers to an entry already made and allocates nothing.
            if (r.value == nextAlloc_) {
                prepareEntry(r.value);
                ++nextAlloc_;
            }
            // Resets the item with tag 48 whatever the record's tag was; the record's own draw
            // values then replace those from the table.
            drawItem(r.value, false);
            it.daFlags = r.draw.flags & 3;
            it.daInt = r.draw.intValue;
            it.daFixed = r.draw.fixed;
            applyAttributes(it);
            break;
        case RecordKind::TransformIndex:
            it.kind = IK::Transform;
            it.xf = r.transform;
            break;
        case RecordKind::Points:
            it.kind = IK::Points;
            pointFloats(r, it.points);
            if (it.points.empty()) {
                fail(r, "a points record without points (the serializer writes none)");
                return;
            }
            break;
        case RecordKind::Track:
            if (r.tag != orvel::kTagPoints) {
                fail(r,
                     "a points record of tag 67 followed by a pressure record: the serializer writes tracks "
                     "with tag "
                     "50");
                return;
            }
            it.kind = IK::Track;
            it.tag = 84;
            pointFloats(r, it.points);
            it.pressure.resize(r.pressure.size);
            // Pressure is stored in 256ths: a raw 128 gives 0.5.
            for (size_t i = 0; i < r.pressure.size; ++i) it.pressure[i] = r.pressure.data[i] * 0.00390625f;
            if (it.points.empty() || it.pressure.empty()) {
                fail(r, "a track without points or pressure (the serializer writes none)");
                return;
            }
            break;
        case RecordKind::PointsVerbs:
            fail(r,
                 "a points record followed by a verbs record outside an outline shape (the serializer writes "
                 "verbs "
                 "only inside tag 56)");
            return;
        case RecordKind::Image:
            it.kind = IK::Bytes;
            if (r.tag != orvel::kTagImageSource)
                warn(r, strprintf("an image source of tag %d: the serializer writes tag 69", r.tag));
            if (r.sourceLength == 0) {
                fail(r, "an empty image (the serializer writes none)");
                return;
            }
            it.bytes.assign(bytes_.images.data + r.sourceOffset,
                            bytes_.images.data + r.sourceOffset + r.sourceLength);
            break;
        case RecordKind::Text: {
            it.kind = IK::Bytes;
            if (r.tag != orvel::kTagTextSource)
                warn(r, strprintf("a text source of tag %d: the serializer writes tag 70", r.tag));
            if (r.sourceLength == 0) {
                fail(r, "an empty text (the serializer writes none)");
                return;
            }
            size_t total = bytes_.textUnits * 2;
            const uint8_t* pool = reinterpret_cast<const uint8_t*>(bytes_.texts);
            // The offset is compared first because total - sourceOffset would wrap around if the
            // offset were larger.
            size_t avail =
                r.sourceOffset <= total ? std::min<size_t>(r.sourceLength, total - r.sourceOffset) : 0;
            // Lengths here are bytes, and a text may run past the pool by one byte at most. In a
            // pool of 10 bytes at offset 6, a length of 5 has 4 bytes available and passes with a
            // pad of 1; a length of 6 fails.
            if (r.sourceOffset > total || r.sourceLength - avail > 1) {
                fail(r,
                     strprintf("a text of %u bytes at offset 0x%x lies outside the text pool of %zu bytes%s",
                               r.sourceLength, r.sourceOffset, total, total ? "" : " (give --texts)"));
                return;
            }
            it.bytes.assign(pool + r.sourceOffset, pool + r.sourceOffset + avail);
            it.pad = r.sourceLength - avail;
            std::string s;
            // Marked as text only when no byte is missing and the UTF-16 converts; the converted
            // string itself is not kept.
            it.asText = it.pad == 0 && utf16leToUtf8(it.bytes.data(), it.bytes.size(), s);
            break;
        }
        default:
            return;
    }
    // Records of this class belong to the global section by default, so one found at or after
    // localStart_ is marked for the replay to put it back there. With SIZE_MAX as localStart_ none
    // is marked.
    if (top && globalClassAtTop(r.tag) && r.offset >= localStart_) it.local = true;
    sink_.item(it);
}

}  // namespace ot
