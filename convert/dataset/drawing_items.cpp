/*
 * Turns the items of a walked document back into drawings. Container starts and ends move depth_
 * up and down, and the depths stored for the open drawing, label and channel group tell which of
 * them an end closes. Between those calls, item() fills the one drawing d_ through its map, and
 * the drawing's end hands it to the callback. documentDrawings() runs such a walk over bytes in
 * memory and collects the results.
 */
#include "dataset/drawing_items.h"

#include <OrvelChannels.h>

#include <cstring>

#include "base/util.h"
#include "dataset/channel_record.h"
#include "dataset/drawing_writer.h"
#include "records/records.h"

namespace ot::dataset {

void DrawingItemSink::beginContainer(const Item& c) {
    ++depth_;
    // A container of this tag inside an open drawing starts no second one, so the outer drawing
    // keeps its points and its end.
    if (c.tag == kDrawingTag && !in_) {
        in_ = true;
        drawingDepth_ = depth_;
        hasMap_ = false;
        scale_ = 1, tx_ = 0, ty_ = 0;
        d_.clear();
        // Without a transform the map is the identity and a step is 1/16 unit, since the writer
        // stores a code as code * 0.0625.
        d_.resolution = 1.0 / 16;
    } else if (in_ && c.tag == kLabelTag && depth_ == drawingDepth_ + 1) {
        label_ = depth_;
        pending_ = Label();
    } else if (in_ && c.tag == kChannelGroup) {
        group_ = depth_;
    }
}

void DrawingItemSink::endContainer() {
    if (label_ && label_ == depth_) {
        d_.labels.push_back(pending_);
        label_ = 0;
    }
    // depth_ is at least 1 inside a container, so a group_ of 0 matches no end.
    if (group_ == depth_) group_ = 0;
    if (in_ && depth_ == drawingDepth_) {
        // Time only when every stroke has it.
        if (d_.t.size() != d_.x.size()) d_.t.clear();
        ++drawings_;
        done_(d_);
        in_ = false;
    }
    --depth_;
}

void DrawingItemSink::item(const Item& it) {
    if (!in_) return;
    if (label_) {
        if (it.kind == IK::Bytes && it.tag == kLabelTypeTag)
            pending_.type.assign(it.bytes.begin(), it.bytes.end());
        if (it.kind == IK::Bytes && it.tag == kLabelTextTag)
            utf16leToUtf8(it.bytes.data(), it.bytes.size(), pending_.text);
    } else if (it.kind == IK::Transform && !hasMap_ && d_.x.empty()) {
        // Only the first transform counts, and only before the first point, so one map holds for
        // the whole drawing. With scale 0.5 and tx 10, a stored x of 4 becomes 12 and the step is
        // 0.03125.
        hasMap_ = true;
        float m[6];
        for (int k = 0; k < 6; ++k) std::memcpy(&m[k], &it.xf[size_t(k)], 4);
        scale_ = m[0];
        tx_ = m[2];
        ty_ = m[5];
        d_.resolution = scale_ / 16;
    } else if (it.kind == IK::Points || it.kind == IK::Track || it.kind == IK::Outline) {
        for (size_t i = 0; i + 1 < it.points.size(); i += 2)
            d_.addPoint(tx_ + scale_ * double(it.points[i]), ty_ + scale_ * double(it.points[i + 1]));
        d_.endStroke();
    } else if (it.kind == IK::Bytes && it.tag == kChannelRecord && group_ && !d_.ends.empty()) {
        Orvel::ChannelRecord v;
        // A channel record belongs to the stroke ended last, which is why the writer puts the
        // points first in a group. With ends {3, 5} the record must hold 2 values, or it is passed
        // over.
        size_t n = d_.ends.back() - d_.strokeBegin(d_.ends.size() - 1);
        if (Orvel::decodeChannelRecord(it.bytes.data(), int(it.bytes.size()), &v) && size_t(v.count) == n &&
            v.kind == Orvel::CHANNEL_INT32) {
            std::string name(v.name, size_t(v.nameLength)), units(v.units, size_t(v.unitsLength));
            if (name == "T") {
                d_.tick = v.scale;
                d_.timeUnits = units;
                for (int i = 0; i < v.count; ++i) d_.t.push_back(v.origin + v.intAt(i));
            } else {
                IntChannel* c = nullptr;
                // Each stroke brings its own record, so values are appended to the channel of the
                // same name.
                for (IntChannel& o : d_.channels)
                    if (o.name == name) c = &o;
                if (!c) {
                    d_.channels.push_back({name, units, v.scale, {}});
                    c = &d_.channels.back();
                }
                for (int i = 0; i < v.count; ++i) c->values.push_back(v.origin + v.intAt(i));
            }
        }
    }
}

bool documentDrawings(const uint8_t* doc, size_t size, const uint16_t* texts, size_t textUnits,
                      std::vector<Drawing>& out, std::string& err) {
    DocumentBytes bytes{{doc, size}, {nullptr, 0}, texts, textUnits};
    // The drawing must be copied here, because the sink clears and refills it for the next one.
    DrawingItemSink sink([&out](const Drawing& d) { out.push_back(d); });
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, sink, SIZE_MAX);
    framer.walk(convert);
    const FrameError& e = framer.error();
    // Drawings completed before the error are already in out when this returns false.
    if (!e.ok) {
        err = strprintf("error at %s: %s", posText(e.offset, e.inPool).c_str(), e.message.c_str());
        return false;
    }
    return true;
}

}  // namespace ot::dataset
