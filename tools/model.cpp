/*
 * Turns a parsed document into a tree of items, then plays those items through a serializer to
 * produce the document, image and text buffers again. toItems walks the records in document order
 * with one Converter, and replay feeds the resulting items to writeItem between startDocument and
 * endDocument. The walk also tracks which draw-attribute entries the replay will have made so far,
 * and adds orphan items wherever the numbering or the carried-over values would otherwise differ
 * from the table. A record that the serializer could not write ends the conversion with an error,
 * while a smaller deviation adds a warning and the walk goes on.
 */
#include "model.h"

#include <Orvel.h>

#include "util.h"

namespace ot {

namespace {

// Tags that need the local flag when they stand at the top level of the local section; one() tests
// this together with the record's offset, and writeItem then wraps the item in tag 69.
bool globalClassAtTop(int t) { return t == 2 || t == 9 || t == 75 || (t >= 96 && t <= 126); }

// Holds the state of one conversion. nextAlloc, ownInt and ownFixed mirror the serializer's
// progress across all nesting levels, so records must be visited in exactly the order in which the
// replay will write them, and one instance serves one document.
struct Converter {
    const Doc& d;
    std::string& err;
    std::vector<std::string>& warnings;
    size_t nextAlloc = 0;  // the next draw-attribute entry the replay will allocate

    Converter(const Doc& doc, std::string& e, std::vector<std::string>& w) : d(doc), err(e), warnings(w) {}

    // Returns false so that a caller can write "return fail(...)"; list() and one() pass that
    // result up unchanged, so err keeps the position of the record that stopped the walk.
    bool fail(const Rec& r, const std::string& msg) {
        err = strprintf("at %s: %s", posText(r.off, r.inPool).c_str(), msg.c_str());
        return false;
    }
    void warn(const Rec& r, const std::string& msg) {
        warnings.push_back(strprintf("at %s: %s", posText(r.off, r.inPool).c_str(), msg.c_str()));
    }

    // Builds an item from a table entry. Bit 1 of daFlags marks the integer as given and bit 2 the
    // fixed-point value; other flag bits are dropped. The tag is 48 whatever tag the record had.
    Item drawItem(size_t index, bool orphan) {
        const DrawEntry& e = d.draw[index];
        Item it;
        it.kind = IK::DrawAttr;
        it.tag = 48;
        it.orphan = orphan;
        it.daFlags = e.flags & 3;
        it.daInt = e.intValue;
        it.daFixed = e.fixed;
        return it;
    }

    // The draw-attribute index node's own values during the replay: a table entry
    // is a copy of them, so the fields that its flags leave out (the values of
    // earlier writes) must stand as the entry holds them when it is made.
    int32_t ownInt = 0;
    uint16_t ownFixed = 0;

    // Must follow each draw item that is put out, or prepareEntry would compare the next entry
    // with outdated values. A field whose bit is clear keeps its earlier value.
    void applyAttrs(const Item& it) {
        if (it.daFlags & 1) ownInt = it.daInt;
        if (it.daFlags & 2) ownFixed = it.daFixed;
    }

    // Before entry k is made: orphan items that repeat existing entries (so they
    // make none) bring the left-out fields to the entry's values.
    void prepareEntry(size_t k, std::vector<Item>& out) {
        const DrawEntry& e = d.draw[k];
        // A field that the entry's flags include is written with the entry itself, so only
        // left-out fields have to match. With flags 3 this is always true; with flags 1 only the
        // fixed-point value is compared.
        auto fits = [&](int32_t i, uint16_t f) {
            return ((e.flags & 1) || i == e.intValue) && ((e.flags & 2) || f == e.fixed);
        };
        // Example: the current values are 5 and 0, and entry k has flags 1, integer 9, fixed 256.
        // The integer is no obstacle, but 0 differs from 256, so an earlier entry with flags 2 and
        // fixed 256 has to be repeated first.
        if (fits(ownInt, ownFixed)) return;
        auto after = [&](size_t j, int32_t& i, uint16_t& f) {
            const DrawEntry& x = d.draw[j];
            if (x.flags & 1) i = x.intValue;
            if (x.flags & 2) f = x.fixed;
        };
        // Tries one repeated entry first, each time starting from the current values. Only entries
        // below nextAlloc qualify, since repeating a later one would make it too early. Entries
        // with neither bit set change nothing and are skipped.
        for (size_t j = 0; j < nextAlloc; ++j) {
            if (!(d.draw[j].flags & 3)) continue;
            int32_t i = ownInt;
            uint16_t f = ownFixed;
            after(j, i, f);
            if (fits(i, f)) {
                out.push_back(drawItem(j, true));
                applyAttrs(out.back());
                return;
            }
        }
        // Two entries may be needed when both fields are wrong, for instance one with flags 1 for
        // the integer and one with flags 2 for the fixed-point value. Order matters: where both
        // set the same field, j2 wins.
        for (size_t j1 = 0; j1 < nextAlloc; ++j1)
            for (size_t j2 = 0; j2 < nextAlloc; ++j2) {
                if (!(d.draw[j1].flags & 3) || !(d.draw[j2].flags & 3)) continue;
                int32_t i = ownInt;
                uint16_t f = ownFixed;
                after(j1, i, f);
                after(j2, i, f);
                if (fits(i, f)) {
                    out.push_back(drawItem(j1, true));
                    applyAttrs(out.back());
                    out.push_back(drawItem(j2, true));
                    applyAttrs(out.back());
                    return;
                }
            }
        // Not reachable with the entries at hand: the self-check of to-json reports it.
    }

    // Draw-attribute entries that the walk so far has not met are made here by
    // orphan items, so that the replay numbers the entries as the table does.
    void orphansUpTo(size_t index, std::vector<Item>& out) {
        // The index itself is excluded, because the caller either makes that entry with its own
        // record or passes the table size to mean all entries. If index is at or below nextAlloc,
        // nothing is added.
        while (nextAlloc < index && nextAlloc < d.draw.size()) {
            // Has to come before the push, as the entry copies the values that are current at the
            // moment it is made.
            prepareEntry(nextAlloc, out);
            out.push_back(drawItem(nextAlloc, true));
            applyAttrs(out.back());
            ++nextAlloc;
        }
    }

    // Gives x and y interleaved, in units of 1/16: a stored pair of 24 and 40 becomes 1.5 and 2.5.
    // The result holds two floats per point.
    std::vector<float> pointFloats(const Rec& r) {
        std::vector<float> v(r.px.size() * 2);
        for (size_t i = 0; i < r.px.size(); ++i) {
            v[2 * i] = r.px[i] * 0.0625f;
            v[2 * i + 1] = r.py[i] * 0.0625f;
        }
        return v;
    }

    // Stops at the first record that fails; items converted before it stay in out. top is true
    // only for the records directly in the document, and nested calls pass false.
    bool list(const std::vector<Rec>& recs, std::vector<Item>& out, bool top) {
        for (const Rec& r : recs)
            if (!one(r, out, top)) return false;
        return true;
    }

    // Converts one record and appends its item, after any orphan items it needs. Table records at
    // the top level add nothing, and each failing case returns before the final push.
    bool one(const Rec& r, std::vector<Item>& out, bool top) {
        Item it;
        it.tag = r.tag;
        switch (r.kind) {
            case RK::DrawTable:
            case RK::TransformTable:
            case RK::Counter:
            case RK::OffsetTable:
                if (!top)
                    return fail(r, strprintf("a table record (tag %d) inside a container: the serializer "
                                             "writes tables only at the end of the global section",
                                             r.tag));
                return true;  // written again by endDocument
            case RK::Container:
                if (r.tag == 85) return fail(r, "a record of tag 85: the serializer never opens tag 85");
                it.kind = IK::Container;
                if (!list(r.kids, it.children, false)) return false;
                break;
            case RK::Candidate:
                warn(r,
                     "a candidate record inline in the document: the serializer writes candidates out of "
                     "line (into the image pool)");
                it.kind = IK::Container;
                if (!list(r.kids, it.children, false)) return false;
                break;
            case RK::Proxy: {
                // The first child is the record that the proxy refers to. Its children are
                // converted here, at the proxy's position, so the draw entries they use are
                // counted at this point of the walk.
                if (r.kids.empty()) return fail(r, "the record behind this proxy could not be read");
                const Rec& t = r.kids[0];
                if (t.kind != RK::Candidate)
                    return fail(r, strprintf("the proxy refers to a record of tag %d; the serializer writes "
                                             "proxies only for candidates (tag 72)",
                                             t.tag));
                if (t.len != r.srcLen) warn(r, "the proxy's length differs from its candidate record's");
                it.tag = 72;
                it.kind = IK::Container;
                if (!list(t.kids, it.children, false)) return false;
                break;
            }
            case RK::Shape:
                // Exactly one points-and-verbs child with tag 50 makes an outline, which is
                // replayed as path data with tag 83. Any other shape is treated as a plain
                // container, where a points-and-verbs child is then refused by its own case.
                if (r.kids.size() == 1 && r.kids[0].kind == RK::PointsVerbs && r.kids[0].tag == 50) {
                    const Rec& pv = r.kids[0];
                    it.kind = IK::Outline;
                    it.tag = 83;
                    it.points = pointFloats(pv);
                    it.verbs = pv.data;
                    if (it.points.empty() || it.verbs.empty())
                        return fail(r, "an outline without points or verbs (the serializer writes none)");
                    break;
                }
                it.kind = IK::Container;
                if (!list(r.kids, it.children, false)) return false;
                break;
            case RK::Integer:
                it.kind = IK::Int;
                it.i = int32_t(r.u);
                break;
            case RK::Float:
                it.kind = IK::Float;
                // The raw bits are kept instead of a number and turned into a float only when the
                // item is written.
                it.fbits = r.fbits;
                break;
            case RK::ByteArray:
            case RK::Void:
            case RK::Offsets:
                it.kind = IK::Bytes;
                it.bytes = r.data;
                // Only an offsets record is refused when empty; an empty byte array or void record
                // becomes an item with no bytes.
                if (r.kind == RK::Offsets && r.data.empty())
                    return fail(r, "an empty offsets record (the serializer writes none)");
                break;
            case RK::Rect:
                it.kind = IK::Rect;
                for (int k = 0; k < 4; ++k) it.rect[k] = r.rect[k] * 0.0625f;
                break;
            case RK::DrawIndex: {
                if (r.tag != 48)
                    warn(r, strprintf("a draw-attribute index record of tag %d: the serializer writes tag 48",
                                      r.tag));
                // With nextAlloc at 2 and a record for entry 4, entries 2 and 3 become orphans,
                // then entry 4 is prepared and nextAlloc moves to 5. A later record for entry 1
                // only refers back and makes nothing.
                orphansUpTo(r.u, out);
                if (r.u == nextAlloc) {
                    prepareEntry(r.u, out);
                    ++nextAlloc;
                }
                // Replaces the whole item, then takes flags and values from the record's own copy.
                // Any orphans were pushed to out already, so they precede this item in the replay.
                it = drawItem(r.u, false);
                it.daFlags = r.draw.flags & 3;
                it.daInt = r.draw.intValue;
                it.daFixed = r.draw.fixed;
                applyAttrs(it);
                break;
            }
            case RK::TransformIndex:
                it.kind = IK::Transform;
                it.xf = r.xf;
                break;
            case RK::Points:
                it.kind = IK::Points;
                it.points = pointFloats(r);
                if (it.points.empty())
                    return fail(r, "a points record without points (the serializer writes none)");
                break;
            case RK::Track:
                if (r.tag != 50)
                    return fail(r,
                                "a points record of tag 67 followed by a pressure record: the serializer "
                                "writes tracks with tag 50");
                it.kind = IK::Track;
                it.tag = 84;
                it.points = pointFloats(r);
                it.pressure.resize(r.pressure.size());
                // Pressure is in units of 1/256, so 128 becomes 0.5.
                for (size_t i = 0; i < r.pressure.size(); ++i) it.pressure[i] = r.pressure[i] * 0.00390625f;
                if (it.points.empty() || it.pressure.empty())
                    return fail(r, "a track without points or pressure (the serializer writes none)");
                break;
            case RK::PointsVerbs:
                return fail(r,
                            "a points record followed by a verbs record outside an outline shape (the "
                            "serializer writes verbs only inside tag 56)");
            case RK::BareStroke:
                return fail(r, strprintf("a record of tag %d: the serializer never writes one (strokes are "
                                         "written as records 50 and 51, or 56)",
                                         r.tag));
            case RK::Image:
                it.kind = IK::Bytes;
                if (r.tag != 69)
                    warn(r, strprintf("an image source of tag %d: the serializer writes tag 69", r.tag));
                if (r.srcLen == 0) return fail(r, "an empty image (the serializer writes none)");
                it.bytes.assign(d.images.begin() + r.srcOff, d.images.begin() + r.srcOff + r.srcLen);
                break;
            case RK::Text: {
                it.kind = IK::Bytes;
                if (r.tag != 70)
                    warn(r, strprintf("a text source of tag %d: the serializer writes tag 70", r.tag));
                if (r.srcLen == 0) return fail(r, "an empty text (the serializer writes none)");
                // The pool is counted in 16-bit units, while the record's offset and length are in
                // bytes.
                size_t total = d.texts.size() * 2;
                const uint8_t* pool = reinterpret_cast<const uint8_t*>(d.texts.data());
                // The offset is tested first because the unsigned subtraction would wrap around
                // for an offset beyond the pool.
                size_t avail = r.srcOff <= total ? std::min<size_t>(r.srcLen, total - r.srcOff) : 0;
                // The text may run past the pool by one byte at most. With a pool of 10 bytes and
                // offset 4, length 7 leaves 6 bytes available and a pad of 1, whereas length 8 is
                // two short and fails.
                if (r.srcOff > total || r.srcLen - avail > 1)
                    return fail(
                        r, strprintf(
                               "a text of %u bytes at offset 0x%x lies outside the text pool of %zu bytes%s",
                               r.srcLen, r.srcOff, total, total ? "" : " (give --texts)"));
                it.bytes.assign(pool + r.srcOff, pool + r.srcOff + avail);
                it.pad = r.srcLen - avail;
                std::string s;
                // The converted string is dropped; only whether the conversion succeeds counts. A
                // padded text is never marked as text.
                it.asText = it.pad == 0 && utf16leToUtf8(it.bytes.data(), it.bytes.size(), s);
                break;
            }
        }
        // Set for top-level records only, since nested items are written inside their parent and
        // follow it into its section.
        if (top && globalClassAtTop(r.tag) && r.off >= d.localStart) it.local = true;
        out.push_back(std::move(it));
        return true;
    }
};

// Replay ----------------------------------------------------------------------

void writeItem(Serializer* s, const Item& it);

// Writes only the fields whose bits are set, the fixed-point value in units of 1/256, so 384 goes
// out as 1.5. The callers follow it with flushIndex to get the index record made.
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

// Issues the serializer calls for one item. Containers recurse through writeItem, so every start
// tag is closed only after all its children are written.
void writeBody(Serializer* s, const Item& it) {
    // data() of an empty vector may be null, so an empty item passes this one-byte array with
    // length 0 instead.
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
            if (it.pad) {
                // The padding goes into a copy, which leaves the item unchanged and usable for
                // another replay.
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
            // Six stored values are completed with the fixed row 0, 0, 1 to nine floats, which
            // gives the 36 bytes written under tag 49.
            float m[9];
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
                // With no bit set, writeAttrs would write nothing, so an empty tag 48 is opened
                // and closed in place of the values.
                s->startTag(48);
                s->endTag(48);
            } else {
                // Unlike the orphan branch, this writes the values straight into the node that is
                // open now, so the flushed index record stays in the document.
                writeAttrs(s, it);
                flushIndex(s);
            }
            break;
        case IK::Track:
        case IK::Outline: {
            PathData pd;
            pd.pPoints = it.points.data();
            // nPointValues counts floats, not points: three points give 6. The pointers refer to
            // the item's own vectors, which have to stay alive and unchanged during the call.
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
            // The length is in bytes at 4 per float, so two points give 16.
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

// On failure err says why, and out.body may already hold part of the items, so it is usable only
// after a true result. Warnings are appended to what the caller's vector already holds.
bool toItems(const Doc& d, ItemDoc& out, std::string& err, std::vector<std::string>& warnings) {
    out.body.clear();
    if (!d.ok) {
        err = strprintf("error at %s: %s", posText(d.errOff, d.errInPool).c_str(), d.error.c_str());
        return false;
    }
    // Damage in a skipped part would otherwise be lost silently in the items, so it refuses the
    // conversion; only the first such error is reported.
    if (!d.softErrors.empty()) {
        err = "damaged record in a part the parser skips: " + d.softErrors[0];
        return false;
    }
    Converter c(d, err, warnings);
    if (!c.list(d.top, out.body, true)) return false;
    // Must run after the walk: entries past the last one a record used are added at the end, so
    // that they keep their places in the table.
    c.orphansUpTo(d.draw.size(), out.body);
    return true;
}

void replayInto(const ItemDoc& items, Serializer* s) {
    s->startDocument();
    for (const Item& it : items.body) writeItem(s, it);
    s->endDocument();
}

// Runs the replay on a fresh serializer and copies its three buffers into out. The copies are
// taken before delSerializer, as the pointers come from that serializer.
void replay(const ItemDoc& items, Output& out) {
    Serializer* s = Orvel::Factory::newSerializer(0);
    replayInto(items, s);
    const unsigned char* p = s->getData();
    out.doc.assign(p, p + s->getDataSize());
    const unsigned char* im = s->getImageData();
    int ni = s->getImageDataSize();
    // A size of zero or below yields an empty vector. The text size below is handled the same way,
    // but counts 16-bit units instead of bytes.
    out.images.assign(im, im + (ni > 0 ? ni : 0));
    const unsigned short* tx = s->getTextData();
    int nt = s->getTextDataSize();
    out.texts.assign(tx, tx + (nt > 0 ? nt : 0));
    Orvel::Factory::delSerializer(s);
}

}  // namespace ot
