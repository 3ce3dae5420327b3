/*
 * Carries items in both directions between a document and the serializer. toItems walks a decoded
 * document and collects the converter's output into a tree; replay sends such a tree through
 * SerializerSink, where writeItem turns each item into serializer calls. Sinks see containers as
 * matching begin and end calls and keep a stack of the open ones. Since the serializer holds draw
 * attributes as pending state, the order of calls decides which table entries result.
 */
#include "items/model.h"

#include <Orvel.h>

#include "base/base.h"
#include "items/item_stream.h"

namespace ot {

namespace {

// Replay ----------------------------------------------------------------------

void writeItem(Serializer* s, const Item& it);

// Writes only the fields whose flag is set, the fixed value in 256ths: 384 is written as 1.5.
void writeAttrs(Serializer* s, const Item& it) {
    if (it.daFlags & 1) s->writeInt(82, it.daInt);
    if (it.daFlags & 2) s->writeFloat(81, it.daFixed * 0.00390625f);
}

// An empty generic container: its end flushes the pending draw-attribute index
// and writes nothing of its own.
// The tag inside which orphan draw attributes are given: a byte-array tag.
const int kOrphanHolderTag = 255;

void flushIndex(Serializer* s) {
    s->startTag(10);
    s->endTag(10);
}

void writeBody(Serializer* s, const Item& it) {
    // Gives the serializer a real address to go with length 0 when an item has no bytes.
    static const uint8_t none[1] = {0};
    switch (it.kind) {
        case IK::Container:
            s->startTag(it.tag);
            for (const Item& c : it.children) writeItem(s, c);
            s->endTag(it.tag);
            break;
        case IK::Int:
            s->writeInt(it.tag, it.i);
            break;
        case IK::Float:
            s->writeFloat(it.tag, bitsFloat(it.fbits));
            break;
        case IK::Bytes:
            // Puts back, as zeros, the bytes a text lacked at the end of its pool: 4 bytes with a
            // pad of 1 are written as 5.
            if (it.pad) {
                std::vector<uint8_t> b(it.bytes);
                b.resize(b.size() + it.pad, 0);
                s->writeBytes(it.tag, b.data(), int(b.size()));
            } else {
                s->writeBytes(it.tag, it.bytes.empty() ? none : it.bytes.data(), int(it.bytes.size()));
            }
            break;
        case IK::Rect:
            s->writeBytes(it.tag, it.rect.data(), 16);
            break;
        case IK::Transform: {
            float m[9];
            // Only six of the nine matrix values are kept in the item; the last row is always 0,
            // 0, 1. The 36 bytes are nine floats.
            for (int k = 0; k < 6; ++k) m[k] = bitsFloat(it.xf[k]);
            m[6] = 0.0f;
            m[7] = 0.0f;
            m[8] = 1.0f;
            s->writeBytes(49, m, 36);
            break;
        }
        case IK::DrawAttr:
            if (it.orphan) {
                if (!(it.daFlags & 3)) break;  // cannot be reproduced (documented)
                // The values are given inside a byte-array tag, whose end writes
                // nothing for an empty payload; the next flush puts the index record
                // into that closed node's buffer, which is never written out (its
                // next use empties it). Only the table entry remains.
                s->startTag(kOrphanHolderTag);
                writeAttrs(s, it);
                s->endTag(kOrphanHolderTag);
                flushIndex(s);
            } else if (!(it.daFlags & 3)) {
                s->startTag(48);
                s->endTag(48);
            } else {
                writeAttrs(s, it);
                flushIndex(s);
            }
            break;
        case IK::Track:
        case IK::Outline: {
            // Borrows the item's buffers for the length of the call. nPointValues counts floats,
            // two for each point; pressure is passed only for a track and verbs only for an
            // outline.
            PathData pd;
            pd.pPoints = it.points.data();
            pd.nPointValues = int(it.points.size());
            pd.pPressure = it.kind == IK::Track ? it.pressure.data() : nullptr;
            pd.nPressure = it.kind == IK::Track ? int(it.pressure.size()) : 0;
            pd.pVerbs = it.kind == IK::Outline ? it.verbs.data() : nullptr;
            pd.nVerbs = it.kind == IK::Outline ? int(it.verbs.size()) : 0;
            pd.reserved = 0;
            Orvel::writePathData(s, it.kind == IK::Track ? 84 : 83, &pd);
            break;
        }
        case IK::Points:
            s->writeBytes(it.tag, it.points.data(), int(it.points.size() * 4));
            break;
    }
}

void writeItem(Serializer* s, const Item& it) {
    if (it.local) {
        // An image-source container passes its children's records through
        // unframed; opened at the top level it puts them into the local section.
        s->startTag(69);
        writeBody(s, it);
        s->endTag(69);
        return;
    }
    writeBody(s, it);
}

}  // namespace

// Containers are taken apart into begin, children and end, so a sink gets the same calls from a
// stored tree as from the converter.
void sendItems(const std::vector<Item>& items, ItemSink& sink) {
    for (const Item& it : items) {
        if (it.kind == IK::Container) {
            sink.beginContainer(it);
            sendItems(it.children, sink);
            sink.endContainer();
        } else {
            sink.item(it);
        }
    }
}

// The body must outlive the collector, which keeps a pointer to it.
ItemCollector::ItemCollector(std::vector<Item>& body) { open_.push_back(&body); }
void ItemCollector::beginContainer(const Item& container) {
    open_.back()->push_back(container);
    // Points into the copy just stored, not the argument. The pointer stays valid because items
    // are added only to the innermost open list, so the list holding this container cannot grow
    // and move it until endContainer.
    open_.push_back(&open_.back()->back().children);
}
void ItemCollector::endContainer() { open_.pop_back(); }
void ItemCollector::item(const Item& it) { open_.back()->push_back(it); }

void SerializerSink::beginContainer(const Item& container) {
    s_->startTag(container.tag);
    // endTag needs the tag again, and endContainer is not given it.
    open_.push_back(container.tag);
}

void SerializerSink::endContainer() {
    s_->endTag(open_.back());
    open_.pop_back();
}

void SerializerSink::item(const Item& it) { writeItem(s_, it); }

bool toItems(const Doc& d, ItemDoc& out, std::string& err, std::vector<std::string>& warnings) {
    out.body.clear();
    if (!d.ok) {
        err = strprintf("error at %s: %s", posText(d.errOff, d.errInPool).c_str(), d.error.c_str());
        return false;
    }
    // Damage that the decoder tolerated still stops the conversion, since the skipped part could
    // not be turned into items.
    if (!d.softErrors.empty()) {
        err = "damaged record in a part the parser skips: " + d.softErrors[0];
        return false;
    }
    // These are views into d, which must stay unchanged until the walk and finish are done.
    DocumentBytes bytes{
        {d.bytes.data(), d.bytes.size()}, {d.images.data(), d.images.size()}, d.texts.data(), d.texts.size()};
    RecordFramer framer(bytes);
    ItemCollector collect(out.body);
    ItemConverter convert(framer, bytes, collect, d.localStart);
    framer.walk(convert);
    // Must run before the results are read: it adds the table entries that no record referred to.
    convert.finish();
    warnings = convert.warnings();
    err = convert.error();
    // An error leaves a partial tree, so it is dropped; the warnings gathered so far are still
    // handed back.
    if (!err.empty()) out.body.clear();
    return err.empty();
}

// Neither starts nor ends the document, unlike replayInto; that is left to the caller.
void replayItem(Serializer* s, const Item& item) { writeItem(s, item); }

void replayInto(const ItemDoc& items, Serializer* s) {
    s->startDocument();
    SerializerSink sink(s);
    sendItems(items.body, sink);
    s->endDocument();
}

void replay(const ItemDoc& items, Output& out) {
    Serializer* s = Orvel::Factory::newSerializer(0);
    replayInto(items, s);
    const unsigned char* p = s->getData();
    // All three buffers are copied out before the serializer is deleted. A size of zero or below
    // gives an empty image or text pool, and the text size counts 16-bit units.
    out.doc.assign(p, p + s->getDataSize());
    const unsigned char* im = s->getImageData();
    int ni = s->getImageDataSize();
    out.images.assign(im, im + (ni > 0 ? ni : 0));
    const unsigned short* tx = s->getTextData();
    int nt = s->getTextDataSize();
    out.texts.assign(tx, tx + (nt > 0 ? nt : 0));
    Orvel::Factory::delSerializer(s);
}

bool outputToItems(const Output& o, ItemDoc& out, std::string& err, std::vector<std::string>& warnings) {
    Doc d;
    d.bytes = o.doc;
    d.images = o.images;
    d.texts = o.texts;
    // The output is decoded afresh from its bytes, so the resulting items show what was really
    // written.
    decodeDocument(d);
    return toItems(d, out, err, warnings);
}

}  // namespace ot
