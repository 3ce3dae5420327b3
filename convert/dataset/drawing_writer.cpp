#include "dataset/drawing_writer.h"

#include <Orvel.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/freed_memory.h"
#include "base/util.h"
#include "dataset/channel_record.h"
#include "fit/coord_fit.h"

namespace ot::dataset {

namespace {

// The map of the drawing's points (the library's fit, as from-inkml's),
// coarser than the finest only up to the source's resolution.
bool fitDrawing(const Drawing& d, orvel::CoordFit& f, std::string& err) {
    double loX = 0, hiX = 0, loY = 0, hiY = 0;
    if (!d.x.empty()) {
        auto [mnx, mxx] = std::minmax_element(d.x.begin(), d.x.end());
        auto [mny, mxy] = std::minmax_element(d.y.begin(), d.y.end());
        loX = *mnx, hiX = *mxx, loY = *mny, hiY = *mxy;
    }
    return orvel::chooseCoordFit(loX, hiX, loY, hiY, d.resolution, f, &err);
}

// A stroke's points record (8 bytes a point) and channels stay far below 2 GiB.
const size_t kMaxStrokePoints = size_t(1) << 26;

// Whether the value comes back as the source wrote it (export prints shortestNear).
bool comesBack(double source, double t, float point, double scale, double step, double resolution) {
    double v = t + double(point) * scale;
    int decimals;
    double r = shortestNear(v, step, decimals);
    return std::fabs(r - source) <= resolution * 1e-6;
}

}  // namespace

double shortestNear(double v, double step, int& decimals) {
    for (int d = 0; d <= 17; ++d) {
        double p = std::pow(10.0, d), r = std::round(v * p) / p;
        if (std::fabs(r - v) <= step / 2 || d == 17) {
            decimals = d;
            return r == 0 ? 0.0 : r;
        }
    }
    decimals = 17;
    return v;
}

DrawingWriter::DrawingWriter() : s_(Orvel::Factory::newSerializer(0)) {}

DrawingWriter::~DrawingWriter() {
    if (s_) Orvel::Factory::delSerializer(s_);
}

// Whether t - origin fits an int32 (time as ticks from the stroke's start),
// without the difference itself overflowing for times at the ends of int64.
static bool withinInt32Of(int64_t t, int64_t origin) {
    if (t >= origin) return uint64_t(t) - uint64_t(origin) <= uint64_t(std::numeric_limits<int32_t>::max());
    return uint64_t(origin) - uint64_t(t) <= uint64_t(std::numeric_limits<int32_t>::max()) + 1;
}

bool DrawingWriter::add(const Drawing& d, std::string& err) {
    // A text source reads back only as UTF-16 text without U+0000.
    for (const Label& l : d.labels)
        if (!utf8ToUtf16le(l.text, bytes_) || l.type.empty() || l.type.size() > 255 ||
            l.text.find('\0') != std::string::npos || l.type.find('\0') != std::string::npos) {
            err = "label \"" + l.type.substr(0, l.type.find('\0')) +
                  "\" is not UTF-8 text without NUL characters";
            return false;
        }
    for (size_t i = 0; i < d.strokeCount(); ++i)
        if (d.ends[i] - d.strokeBegin(i) > kMaxStrokePoints) {
            err = strprintf("stroke %zu has more than %zu points", i + 1, kMaxStrokePoints);
            return false;
        }
    orvel::CoordFit f;
    if (!fitDrawing(d, f, err)) return false;
    double scale = f.scale(), step = f.step();
    // Every point's code (the fit's rounding, with the step's inverse: a
    // power of two). A map as fine as the source's resolution gives every
    // value back; a coarser one is checked value by value.
    points_.resize(2 * d.pointCount());
    uint64_t moved = 0;
    double inverse = 1 / step;
    for (size_t i = 0; i < d.pointCount(); ++i) {
        double cx = std::clamp(std::nearbyint((d.x[i] - f.tx) * inverse), 0.0, 65535.0);
        double cy = std::clamp(std::nearbyint((d.y[i] - f.ty) * inverse), 0.0, 65535.0);
        points_[2 * i] = float(cx * 0.0625);
        points_[2 * i + 1] = float(cy * 0.0625);
    }
    if (d.resolution > 0 && step > d.resolution * (1 + 1e-9))
        for (size_t i = 0; i < d.pointCount(); ++i)
            if (!comesBack(d.x[i], f.tx, points_[2 * i], scale, step, d.resolution) ||
                !comesBack(d.y[i], f.ty, points_[2 * i + 1], scale, step, d.resolution))
                ++moved;
    for (size_t s = 0; s < d.strokeCount() && !d.t.empty(); ++s) {
        int64_t origin = d.t[d.strokeBegin(s)];
        for (size_t i = d.strokeBegin(s); i < d.ends[s]; ++i)
            if (!withinInt32Of(d.t[i], origin)) {
                err = strprintf("stroke %zu spans more than 2^31 ticks of time", s + 1);
                return false;
            }
    }
    if (!started_) begin();
    s_->startTag(kDrawingTag);
    float m[9] = {float(scale), 0, float(f.tx), 0, float(scale), float(f.ty), 0, 0, 1};
    s_->writeBytes(kMapTag, m, int(sizeof m));
    writeLabels(d);
    if (!writeStrokes(d, err)) return false;
    s_->endTag(kDrawingTag);
    ++counts_.drawings;
    counts_.strokes += d.strokeCount();
    counts_.points += d.pointCount();
    counts_.movedPoints += moved;
    counts_.movedDrawings += moved ? 1 : 0;
    return true;
}

void DrawingWriter::begin() {
    // A fresh serializer for each document: its pools start empty.
    if (used_) {
        Orvel::Factory::delSerializer(s_);
        s_ = Orvel::Factory::newSerializer(0);
    }
    s_->startDocument();
    started_ = used_ = true;
}

void DrawingWriter::writeLabels(const Drawing& d) {
    for (const Label& l : d.labels) {
        s_->startTag(kLabelTag);
        s_->writeBytes(kLabelTypeTag, l.type.data(), int(l.type.size()));
        utf8ToUtf16le(l.text, bytes_);
        if (!bytes_.empty()) s_->writeBytes(kLabelTextTag, bytes_.data(), int(bytes_.size()));
        s_->endTag(kLabelTag);
        estimate_ += 32 + l.type.size() + 2 * bytes_.size();
    }
}

// The channel in channel_ as a record of the group open. Its fields are the
// readers' (names, units and scales they checked), so it always encodes.
void DrawingWriter::putChannel() {
    if (!writeChannel(channel_, bytes_)) return;
    s_->writeBytes(kChannelRecord, bytes_.data(), int(bytes_.size()));
    estimate_ += 16 + bytes_.size();
}

bool DrawingWriter::writeStrokes(const Drawing& d, std::string& err) {
    (void)err;
    bool grouped = !d.t.empty() || !d.channels.empty();
    for (size_t s = 0; s < d.strokeCount(); ++s) {
        size_t b = d.strokeBegin(s), n = d.ends[s] - b;
        if (grouped) s_->startTag(kChannelGroup);
        s_->writeBytes(kPointsTag, points_.data() + 2 * b, int(8 * n));
        estimate_ += 32 + 8 * n;
        if (!d.t.empty()) {
            int64_t origin = d.t[b];
            channel_.name = "T";
            channel_.units = d.timeUnits;
            channel_.scale = d.tick;
            channel_.origin = origin;
            channel_.ints.resize(n);
            for (size_t i = 0; i < n; ++i) channel_.ints[i] = int32_t(d.t[b + i] - origin);
            putChannel();
        }
        for (const IntChannel& c : d.channels) {
            channel_.name = c.name;
            channel_.units = c.units;
            channel_.scale = c.scale;
            channel_.origin = 0;
            channel_.ints.resize(n);
            for (size_t i = 0; i < n; ++i) channel_.ints[i] = int32_t(c.values[b + i]);
            putChannel();
        }
        if (grouped) s_->endTag(kChannelGroup);
    }
    estimate_ += 64;
    return true;
}

DrawingWriter::Document DrawingWriter::finish() {
    if (!started_) begin();
    s_->endDocument();
    started_ = false;
    Document doc;
    doc.data = s_->getData();
    doc.size = size_t(std::max(0, s_->getDataSize()));
    doc.texts = s_->getTextData();
    doc.textUnits = size_t(std::max(0, s_->getTextDataSize()));
    estimate_ = 0;
    counts_ = Counts();
    return doc;
}

bool DrawingWriter::save(const std::string& path, std::string& err) {
    Document doc = finish();
    bool ok = writeFile(path, doc.data, doc.size, err, nullptr);
    if (ok && doc.textUnits) {
        std::vector<uint8_t> b = textBytes(doc.texts, doc.textUnits);
        ok = writeFile(path + ".texts", b.data(), b.size(), err, nullptr);
    }
    // The document's memory goes now, not with the next one's first drawing;
    // glibc keeps such freed memory resident unless asked to give it back.
    Orvel::Factory::delSerializer(s_);
    s_ = Orvel::Factory::newSerializer(0);
    used_ = false;
    returnFreedMemory();
    return ok;
}

}  // namespace ot::dataset
