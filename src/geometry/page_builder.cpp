/*
 * Assembles a result page stroke by stroke in growing arrays, with values taken from one input
 * PageView. begin must come first, since it sets the input and empties the buffers; then a stroke
 * is opened by startStroke, given points by keep, interpolate or moved, and closed by endStroke,
 * while copyStroke does all of that at once. The last entry of each offsets array marks where the
 * finished strokes end, which lets endStroke cut off a stroke it drops. describe then points an
 * OrvelPage at these arrays without copying, so its pointers hold only until the builder changes.
 */
#include "geometry/page_builder.h"

#include <algorithm>
#include <cstring>

namespace orvel::geometry {

namespace {

template <class T>
void copyArray(std::vector<T>& to, const T* from, int64_t n) {
    if (from)
        to.assign(from, from + n);
    else
        to.clear();
}

template <class T>
const T* orNull(const std::vector<T>& v, bool given) {
    // An empty vector may still own a buffer from an earlier page, so data() can't tell an absent
    // array from an empty one; `given` does.
    return given ? v.data() : nullptr;
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

void PageBuilder::begin(const PageView& in) {
    // Only a pointer is kept, so the view has to outlive the calls that follow, describe included.
    in_ = &in;
    const OrvelPage& p = in.page();
    points_.clear();
    pressure_.clear();
    verbs_.clear();
    tags_.clear();
    attributeFlags_.clear();
    attributeInt_.clear();
    attributeFraction_.clear();
    strokeContainer_.clear();
    strokeTransform_.clear();
    sourceStroke_.clear();
    // Each offsets array starts with a single 0: after n strokes it has n + 1 entries, and back()
    // is valid before the first stroke ends.
    pointOffsets_.assign(1, 0);
    pressureOffsets_.assign(1, 0);
    verbOffsets_.assign(1, 0);
    copyArray(containerTag_, p.containerTag, p.containerCount);
    copyArray(containerParent_, p.containerParent, p.containerCount);
    copyArray(containerTransform_, p.containerTransform, p.containerCount);
    copyArray(containerAttributeFlags_, p.containerAttributeFlags, p.containerCount);
    copyArray(containerAttributeInt_, p.containerAttributeInt, p.containerCount);
    copyArray(containerAttributeFraction_, p.containerAttributeFraction, p.containerCount);
    copyArray(transformOwn_, p.transformOwn, 6 * p.transformCount);
    copyArray(transformMatrix_, p.transformMatrix, 6 * p.transformCount);
    const std::vector<ChannelIn>& ins = in.channels();
    // Resizing keeps the channels already there along with their grown buffers, so the loop has to
    // empty each one.
    channels_.resize(ins.size());
    for (size_t c = 0; c < ins.size(); ++c) {
        ChannelOut& o = channels_[c];
        o.name = ins[c].name;
        o.units = ins[c].units;
        o.kind = ins[c].kind;
        o.scale = ins[c].scale;
        o.values.clear();
        o.offsets.assign(1, 0);
        o.origins.clear();
    }
}

void PageBuilder::startStroke(int64_t source) {
    source_ = source;
    strokePoints_ = pointCount();
    int64_t verbs = in_->verbEnd(source) - in_->verbFirst(source);
    // With as many verbs as points, pointValues adds one verb per point. 5 verbs for 5 points go
    // that way; 2 verbs for 5 points are left for endStroke to append whole.
    perPointVerbs_ = verbs > 0 && verbs == in_->end(source) - in_->first(source);
}

void PageBuilder::pushPoint(double x, double y) {
    points_.push_back(float(x));
    points_.push_back(float(y));
}

void PageBuilder::keep(int64_t k) {
    Vec p = in_->point(k);
    pushPoint(p.x, p.y);
    pointValues(k, k, 0);
}

void PageBuilder::interpolate(int64_t k, double t) {
    // The negated test also sends a NaN t to point k. At either end the input point's own values
    // are used, with no rounding from a blend.
    if (!(t > 0)) return keep(k);
    if (t >= 1) return keep(k + 1);
    Vec a = in_->point(k), b = in_->point(k + 1);
    Vec p = along(a, sub(b, a), t);
    pushPoint(p.x, p.y);
    pointValues(k, k + 1, t);
}

void PageBuilder::moved(int64_t k, Vec at) {
    pushPoint(at.x, at.y);
    pointValues(k, k, 0);
}

// Adds the pressure, verb and channel values of one new point lying at t between input points k
// and k1. k == k1 stands for a single input point, whose values go over unchanged.
void PageBuilder::pointValues(int64_t k, int64_t k1, double t) {
    const OrvelPage& p = in_->page();
    int64_t s = source_, first = in_->first(s);
    int64_t pf = in_->pressureFirst(s), pc = in_->pressureEnd(s) - pf;
    if (pc > 0) {
        // When a stroke has fewer pressures than points, the last one serves for the rest: with 3
        // pressures, the point at index 4 reads min(4, 2) = 2.
        double a = p.pressure[pf + std::min(k - first, pc - 1)];
        double b = p.pressure[pf + std::min(k1 - first, pc - 1)];
        pressure_.push_back(k == k1 ? float(a) : float(a + t * (b - a)));
    }
    // Verbs are not blended: a point made on a segment takes the verb of the segment's end.
    if (perPointVerbs_) verbs_.push_back(p.verbs[in_->verbFirst(s) + (k1 - first)]);
    const std::vector<ChannelIn>& ins = in_->channels();
    for (size_t c = 0; c < ins.size(); ++c) {
        const ChannelIn& ch = ins[c];
        int64_t base = ch.offsets[s];
        // A stroke without values in this channel gets none in the result. Otherwise PageView has
        // checked that there is one value per point, so k - first indexes them.
        if (ch.offsets[s + 1] == base) continue;
        int64_t i = base + (k - first), i1 = base + (k1 - first);
        uint32_t bits;
        if (ch.kind == kChannelInt32) {
            const int32_t* v = static_cast<const int32_t*>(ch.values);
            double a = v[i], b = v[i1];
            // Blended as doubles, then rounded to an integer: 10 and 13 at t = 0.25 give 10.75,
            // stored as 11.
            bits = uint32_t(k == k1 ? v[i] : int32_t(roundHalfAway(a + t * (b - a))));
        } else {
            const float* v = static_cast<const float*>(ch.values);
            double a = v[i], b = v[i1];
            bits = floatBits(k == k1 ? v[i] : float(a + t * (b - a)));
        }
        channels_[c].values.push_back(bits);
    }
}

bool PageBuilder::endStroke(int64_t least, bool needsLength) {
    int64_t n = pointCount() - strokePoints_;
    bool drop = n < least;
    if (!drop && needsLength) {
        const float* p = points_.data() + 2 * strokePoints_;
        // Stays true while the points equal the stroke's first one, compared as stored floats, so
        // a difference lost in the narrowing doesn't count as length. A stroke of 0 or 1 points is
        // dropped as well.
        drop = true;
        for (int64_t i = 1; i < n && drop; ++i) drop = p[2 * i] == p[0] && p[2 * i + 1] == p[1];
    }
    if (drop) {
        // The offsets still end at the last finished stroke, so cutting the arrays back to them
        // removes whatever was pushed since startStroke.
        points_.resize(size_t(2 * strokePoints_));
        pressure_.resize(size_t(pressureOffsets_.back()));
        verbs_.resize(size_t(verbOffsets_.back()));
        for (ChannelOut& c : channels_) c.values.resize(size_t(c.offsets.back()));
        return false;
    }
    const OrvelPage& p = in_->page();
    int64_t s = source_;
    if (!perPointVerbs_) verbs_.insert(verbs_.end(), p.verbs + in_->verbFirst(s), p.verbs + in_->verbEnd(s));
    tags_.push_back(p.tags[s]);
    strokeContainer_.push_back(p.strokeContainer[s]);
    // attributeFlags decides for all three arrays; PageView refuses a page with strokes that gives
    // the flags without the other two.
    if (p.attributeFlags) {
        attributeFlags_.push_back(p.attributeFlags[s]);
        attributeInt_.push_back(p.attributeInt[s]);
        attributeFraction_.push_back(p.attributeFraction[s]);
    }
    if (p.strokeTransform) strokeTransform_.push_back(p.strokeTransform[s]);
    // Dropped strokes shift the numbering, so each result stroke records the input stroke it came
    // from.
    sourceStroke_.push_back(s);
    pointOffsets_.push_back(pointCount());
    pressureOffsets_.push_back(int64_t(pressure_.size()));
    verbOffsets_.push_back(int64_t(verbs_.size()));
    const std::vector<ChannelIn>& ins = in_->channels();
    for (size_t c = 0; c < ins.size(); ++c) {
        channels_[c].offsets.push_back(int64_t(channels_[c].values.size()));
        channels_[c].origins.push_back(ins[c].origins[s]);
    }
    return true;
}

void PageBuilder::copyStroke(int64_t s) {
    startStroke(s);
    const OrvelPage& p = in_->page();
    points_.insert(points_.end(), p.points + 2 * in_->first(s), p.points + 2 * in_->end(s));
    pressure_.insert(pressure_.end(), p.pressure + in_->pressureFirst(s), p.pressure + in_->pressureEnd(s));
    // Has to come after startStroke, which may set it; if it stayed true, endStroke would take the
    // verbs as already added.
    perPointVerbs_ = false;  // the verbs go whole
    const std::vector<ChannelIn>& ins = in_->channels();
    for (size_t c = 0; c < ins.size(); ++c) {
        const uint32_t* v = static_cast<const uint32_t*>(ins[c].values);
        if (ins[c].offsets[s + 1] > ins[c].offsets[s])
            channels_[c].values.insert(channels_[c].values.end(), v + ins[c].offsets[s],
                                       v + ins[c].offsets[s + 1]);
    }
    // With a least of 0 and no length needed nothing is dropped, so even an empty stroke is
    // copied.
    endStroke(0, false);
}

void PageBuilder::describe(OrvelPage& out, const int64_t*& sourceStroke) const {
    const OrvelPage& in = in_->page();
    out = OrvelPage{};
    out.strokeCount = int64_t(tags_.size());
    out.pointCount = pointCount();
    out.pressureCount = int64_t(pressure_.size());
    out.verbCount = int64_t(verbs_.size());
    out.containerCount = in.containerCount;
    out.transformCount = in.transformCount;
    out.points = points_.data();
    out.pressure = pressure_.data();
    out.verbs = verbs_.data();
    out.pointOffsets = pointOffsets_.data();
    out.pressureOffsets = pressureOffsets_.data();
    out.verbOffsets = verbOffsets_.data();
    out.tags = tags_.data();
    out.strokeContainer = strokeContainer_.data();
    out.attributeFlags = orNull(attributeFlags_, in.attributeFlags != nullptr);
    // Tied to attributeFlags rather than to the input's own pointer, because endStroke fills this
    // array only when the flags are given.
    out.attributeInt = orNull(attributeInt_, in.attributeFlags != nullptr);
    out.attributeFraction = orNull(attributeFraction_, in.attributeFlags != nullptr);
    out.strokeTransform = orNull(strokeTransform_, in.strokeTransform != nullptr);
    out.containerTag = containerTag_.data();
    out.containerParent = containerParent_.data();
    out.containerTransform = containerTransform_.data();
    out.containerAttributeFlags = orNull(containerAttributeFlags_, in.containerAttributeFlags != nullptr);
    out.containerAttributeInt = orNull(containerAttributeInt_, in.containerAttributeInt != nullptr);
    out.containerAttributeFraction =
        orNull(containerAttributeFraction_, in.containerAttributeFraction != nullptr);
    out.transformOwn = transformOwn_.data();
    out.transformMatrix = orNull(transformMatrix_, in.transformMatrix != nullptr);
    sourceStroke = sourceStroke_.data();
}

}  // namespace orvel::geometry
