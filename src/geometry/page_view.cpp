/*
 * Checks a host's page and its channels, then works out the transform and width that each
 * container passes to its strokes. open runs the checks in a fixed order, as later ones index
 * through offsets and counts that earlier ones have verified, and resolves the containers only
 * when all pass. map and width then answer per stroke, from the page's per-stroke arrays if given
 * and else from the resolved containers. The view points into the host's arrays, which must
 * outlive it.
 */
#include "geometry/page_view.h"

#include <cmath>

namespace orvel::geometry {

namespace {

// An offsets array of count + 1 entries that runs from 0 up to total.
bool validRun(const int64_t* offsets, int64_t count, int64_t total) {
    // Missing offsets are accepted only when there is nothing to divide among the strokes.
    if (offsets == nullptr) return total == 0;
    if (offsets[0] != 0 || offsets[count] != total) return false;
    // Both ends are fixed above, so a run that never goes down keeps each entry between 0 and
    // total.
    for (int64_t i = 0; i < count; ++i)
        if (offsets[i + 1] < offsets[i]) return false;
    return true;
}

Map fromFloats(const float* v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

}  // namespace

std::string PageView::open(const OrvelPage& page, const ChannelIn* channels, int64_t channelCount) {
    // Set before the checks, which read the page through it; after a non-empty message the
    // per-container results may still be those of an earlier page.
    page_ = &page;
    channels_.assign(channels, channels + channelCount);
    std::string why = checkStrokes();
    if (why.empty()) why = checkContainers();
    if (why.empty()) why = checkChannels();
    if (why.empty()) resolveContainers();
    return why;
}

std::string PageView::checkStrokes() const {
    const OrvelPage& p = *page_;
    // Negative counts are refused first because validRun uses strokeCount as an index.
    if (p.strokeCount < 0 || p.pointCount < 0 || p.pressureCount < 0 || p.verbCount < 0)
        return "a count is negative";
    if (p.pointCount > (INT64_C(1) << 40) || p.strokeCount > (INT64_C(1) << 40))
        return "a count is too large";
    if ((p.pointCount && !p.points) || (p.pressureCount && !p.pressure) || (p.verbCount && !p.verbs))
        return "points, pressure or verbs are null with a count";
    if (!p.pointOffsets) return "pointOffsets is null";
    if (!validRun(p.pointOffsets, p.strokeCount, p.pointCount))
        return "pointOffsets is not a run from 0 to pointCount";
    if (!validRun(p.pressureOffsets, p.strokeCount, p.pressureCount))
        return "pressureOffsets is not a run from 0 to pressureCount";
    if (!validRun(p.verbOffsets, p.strokeCount, p.verbCount))
        return "verbOffsets is not a run from 0 to verbCount";
    if (p.strokeCount && (!p.tags || !p.strokeContainer)) return "tags or strokeContainer is null";
    // A stroke always needs a container, so unlike the transforms below, -1 is refused here.
    for (int64_t s = 0; s < p.strokeCount; ++s)
        if (p.strokeContainer[s] < 0 || p.strokeContainer[s] >= p.containerCount)
            return "a stroke's container is out of range";
    if (p.strokeTransform) {
        // With a transformCount of 0 the matrices may be missing, since the loop below then lets
        // only -1 through.
        if (!p.transformMatrix && p.transformCount) return "strokeTransform is given without transformMatrix";
        for (int64_t s = 0; s < p.strokeCount; ++s)
            if (p.strokeTransform[s] < -1 || p.strokeTransform[s] >= p.transformCount)
                return "a stroke's transform is out of range";
    }
    if (p.attributeFlags && p.strokeCount && !p.attributeFraction)
        return "attributeFlags is given without attributeFraction";
    // PageBuilder copies flags, integer and fraction together for each stroke, so it needs this
    // array even though width doesn't read it.
    if (p.attributeFlags && p.strokeCount && !p.attributeInt)
        return "attributeFlags is given without attributeInt";
    return {};
}

std::string PageView::checkContainers() const {
    const OrvelPage& p = *page_;
    if (p.containerCount < 0 || p.transformCount < 0) return "a count is negative";
    if (p.containerCount > (INT64_C(1) << 31) || p.transformCount > (INT64_C(1) << 31))
        return "a count is too large";
    if (p.transformCount && !p.transformOwn) return "transformOwn is null with a count";
    if (p.containerCount && (!p.containerTag || !p.containerParent || !p.containerTransform))
        return "containerTag, containerParent or containerTransform is null";
    for (int64_t c = 0; c < p.containerCount; ++c) {
        // Container 0 must have parent -1 and container c one of 0 to c - 1, so container 3 may
        // name 0, 1 or 2. This rules out cycles and lets resolveContainers work in a single
        // forward pass.
        if (p.containerParent[c] < (c == 0 ? -1 : 0) || p.containerParent[c] >= c)
            return "a container's parent is not numbered before it";
        if (p.containerTransform[c] < -1 || p.containerTransform[c] >= p.transformCount)
            return "a container's transform is out of range";
    }
    if (p.containerAttributeFlags && p.containerCount && !p.containerAttributeFraction)
        return "containerAttributeFlags is given without containerAttributeFraction";
    return {};
}

std::string PageView::checkChannels() const {
    const OrvelPage& p = *page_;
    for (const ChannelIn& c : channels_) {
        if (c.kind != kChannelInt32 && c.kind != kChannelFloat32) return "a channel's kind is not 1 or 2";
        if (!c.offsets || !c.name || !c.units) return "a channel's offsets, name or units are null";
        if (c.offsets[0] != 0) return "a channel's offsets do not start at 0";
        for (int64_t s = 0; s < p.strokeCount; ++s) {
            int64_t n = c.offsets[s + 1] - c.offsets[s];
            // A stroke has either no values in a channel or exactly one per point, which lets
            // PageBuilder find a value by the point's position in its stroke. first and end rely
            // on the pointOffsets that checkStrokes has verified.
            if (n != 0 && n != end(s) - first(s))
                return "a channel's values of a stroke are not one per point";
            if (n < 0) return "a channel's offsets go down";
        }
        if (c.offsets[p.strokeCount] && !c.values) return "a channel's values are null";
        if (p.strokeCount && !c.origins) return "a channel's origins are null";
    }
    return {};
}

void PageView::resolveContainers() {
    const OrvelPage& p = *page_;
    size_t n = size_t(p.containerCount);
    containerMap_.resize(n);
    containerHasMap_.assign(n, 0);
    containerWidth_.assign(n, 0);
    // Parents come before their children, so the parent's entries are already final when a
    // container reads them.
    for (size_t c = 0; c < n; ++c) {
        int32_t parent = p.containerParent[c];
        Map outer = parent >= 0 ? containerMap_[size_t(parent)] : Map{};
        bool has = parent >= 0 && containerHasMap_[size_t(parent)];
        int32_t own = p.containerTransform[c];
        // A container with no transform of its own (-1) passes on its parent's result unchanged.
        if (own >= 0) {
            outer = outer.after(fromFloats(p.transformOwn + 6 * own));
            has = true;
        }
        containerMap_[c] = outer;
        containerHasMap_[c] = has;
        // A width is replaced, not combined: under a parent of width 2, a container without a
        // fraction gets 2, and one with 0.5 gets 0.5.
        double w = parent >= 0 ? containerWidth_[size_t(parent)] : 0;
        if (p.containerAttributeFlags && (p.containerAttributeFlags[c] & ORVEL_PAGE_HAS_FRACTION))
            w = p.containerAttributeFraction[c];
        containerWidth_[c] = w;
    }
}

Map PageView::map(int64_t s) const {
    const OrvelPage& p = *page_;
    // Per-stroke transforms replace the containers' altogether: -1 here means identity, even if
    // the stroke's container has a transform.
    if (p.strokeTransform) {
        int32_t e = p.strokeTransform[s];
        if (e < 0) return {};
        const double* m = p.transformMatrix + 6 * e;
        return {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    return containerMap_[size_t(p.strokeContainer[s])];
}

double PageView::width(int64_t s) const {
    const OrvelPage& p = *page_;
    // Likewise, once the page has per-stroke flags, a stroke without a fraction has width 0 and
    // doesn't fall back to its container's.
    if (p.attributeFlags)
        return (p.attributeFlags[s] & ORVEL_PAGE_HAS_FRACTION) ? double(p.attributeFraction[s]) : 0;
    return containerWidth_[size_t(p.strokeContainer[s])];
}

}  // namespace orvel::geometry
