/*
 * Collects a page into parallel arrays and works out what its strokes inherit from the containers
 * around them. start opens the body as container 0; the reader then opens containers, reports
 * their transforms and attributes and ends strokes in document order. resolve follows, filling the
 * inherited and per-stroke arrays, and only then does describe have a whole page to hand out. The
 * page borrows this storage, so its pointers hold only until the arrays are next filled.
 */
#include "page/page_arrays.h"

#include <cstring>

#include "codec/affine.h"
#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

void PageArrays::start() {
    clearAll();
    openContainer(kTagRoot, -1);
}

void PageArrays::clearAll() {
    // The arrays are grouped by element type because each braced list must hold pointers of one
    // type.
    for (auto* a : {&points, &pressure, &attributeFraction, &containerAttributeFraction, &transformOwn,
                    &inheritedFraction})
        a->clear();
    for (auto* a : {&verbs, &tags, &attributeFlags, &containerAttributeFlags, &inheritedFlags}) a->clear();
    // Offsets start with a 0, so stroke s spans entries s to s + 1 and n strokes have n + 1
    // entries, even when n is 0.
    for (auto* a : {&pointOffsets, &pressureOffsets, &verbOffsets}) {
        a->clear();
        a->push(0);
    }
    for (auto* a : {&strokeContainer, &attributeInt, &strokeTransform, &containerTag, &containerParent,
                    &containerTransform, &containerAttributeInt, &inheritedInt, &inheritedTransform})
        a->clear();
    transformMatrix.clear();
    channels.clear();
}

// Pushes one value to each of the six container arrays, which must stay equally long;
// dropLastContainer pops the same six. A parent is opened before its children and so has the lower
// number, which resolve relies on.
int32_t PageArrays::openContainer(int32_t tag, int32_t parent) {
    int32_t c = static_cast<int32_t>(containerTag.size());
    containerTag.push(tag);
    containerParent.push(parent);
    containerTransform.push(-1);
    containerAttributeFlags.push(0);
    containerAttributeInt.push(0);
    containerAttributeFraction.push(0.0f);
    return c;
}

void PageArrays::seeTransform(int32_t c, const uint8_t* m) {
    // The reference stays valid below, since only transformOwn grows.
    int32_t& own = containerTransform[static_cast<size_t>(c)];
    if (own >= 0) return;
    // Taken before extend, so it is the new entry's number: with 12 floats stored, the entry is 2.
    own = static_cast<int32_t>(transformOwn.size() / 6);
    float* v = transformOwn.extend(6);
    for (int k = 0; k < 6; ++k) {
        uint32_t bits = loadU32(m + 4 * k);
        std::memcpy(&v[k], &bits, sizeof bits);
    }
}

// One pass in number order is enough, because a parent's results are complete before its children
// read them. The containers' own arrays are only read, so resolving again gives the same result.
void PageArrays::resolve() {
    size_t containers = containerTag.size();
    inheritedFlags.clear();
    inheritedInt.clear();
    inheritedFraction.clear();
    inheritedTransform.clear();
    uint8_t* flags = inheritedFlags.extend(containers);
    int32_t* ints = inheritedInt.extend(containers);
    float* fractions = inheritedFraction.extend(containers);
    int32_t* transforms = inheritedTransform.extend(containers);
    transformMatrix.clear();
    // As long as transformOwn, so that one entry number indexes both arrays.
    double* matrices = transformMatrix.extend(transformOwn.size());
    for (size_t c = 0; c < containers; ++c) {
        int32_t p = containerParent[c];
        uint8_t own = containerAttributeFlags[c];
        flags[c] = own;
        ints[c] = containerAttributeInt[c];
        fractions[c] = containerAttributeFraction[c];
        int32_t t = containerTransform[c];
        Affine outer;
        if (p >= 0) {
            size_t up = static_cast<size_t>(p);
            // The integer and the fraction are inherited separately. A container with integer 7
            // inside one with integer 3 and fraction 0.5 passes on 7 and 0.5, with both flags set.
            if ((own & ORVEL_PAGE_HAS_INT) == 0) ints[c] = ints[up];
            if ((own & ORVEL_PAGE_HAS_FRACTION) == 0) fractions[c] = fractions[up];
            flags[c] = static_cast<uint8_t>(own | flags[up]);
            // A container without a transform of its own shares the entry of the nearest one
            // around it and adds no matrix.
            if (t < 0) t = transforms[up];
            if (transforms[up] >= 0) {
                // This matrix already includes the containers further out, so a single composition
                // covers any depth of nesting.
                const double* m = matrices + 6 * static_cast<size_t>(transforms[up]);
                outer = {m[0], m[1], m[2], m[3], m[4], m[5]};
            }
        }
        transforms[c] = t;
        int32_t mine = containerTransform[c];
        if (mine >= 0) {
            const float* v = transformOwn.data() + 6 * static_cast<size_t>(mine);
            Affine composed = outer.after({v[0], v[1], v[2], v[3], v[4], v[5]});
            double* m = matrices + 6 * static_cast<size_t>(mine);
            m[0] = composed.a, m[1] = composed.b, m[2] = composed.c;
            m[3] = composed.d, m[4] = composed.e, m[5] = composed.f;
        }
    }
    size_t strokes = tags.size();
    attributeFlags.clear();
    attributeInt.clear();
    attributeFraction.clear();
    strokeTransform.clear();
    uint8_t* sf = attributeFlags.extend(strokes);
    int32_t* si = attributeInt.extend(strokes);
    float* sr = attributeFraction.extend(strokes);
    int32_t* st = strokeTransform.extend(strokes);
    const int32_t* in = strokeContainer.data();
    for (size_t s = 0; s < strokes; ++s) {
        // endStroke pushes to tags and strokeContainer together, so each stroke has a container
        // number here.
        size_t c = static_cast<size_t>(in[s]);
        sf[s] = flags[c];
        si[s] = (flags[c] & ORVEL_PAGE_HAS_INT) != 0 ? ints[c] : 0;
        sr[s] = (flags[c] & ORVEL_PAGE_HAS_FRACTION) != 0 ? fractions[c] : 0.0f;
        st[s] = transforms[c];
    }
    // Channel offsets need an entry for every stroke, so this waits until the stroke count is
    // final.
    channels.resolve(strokes);
}

// Hands out pointers and counts without copying. points holds two floats per point and
// transformOwn six per entry, hence the divisions. An array that has not yet had storage gives a
// null pointer with its count of 0. The channels are described separately.
void PageArrays::describe(OrvelPage& page) const {
    page.strokeCount = static_cast<int64_t>(tags.size());
    page.pointCount = static_cast<int64_t>(points.size() / 2);
    page.pressureCount = static_cast<int64_t>(pressure.size());
    page.verbCount = static_cast<int64_t>(verbs.size());
    page.containerCount = static_cast<int64_t>(containerTag.size());
    page.transformCount = static_cast<int64_t>(transformOwn.size() / 6);
    page.points = points.data();
    page.pressure = pressure.data();
    page.verbs = verbs.data();
    page.pointOffsets = pointOffsets.data();
    page.pressureOffsets = pressureOffsets.data();
    page.verbOffsets = verbOffsets.data();
    page.tags = tags.data();
    page.strokeContainer = strokeContainer.data();
    page.attributeFlags = attributeFlags.data();
    page.attributeInt = attributeInt.data();
    page.attributeFraction = attributeFraction.data();
    page.strokeTransform = strokeTransform.data();
    page.containerTag = containerTag.data();
    page.containerParent = containerParent.data();
    page.containerTransform = containerTransform.data();
    page.containerAttributeFlags = containerAttributeFlags.data();
    page.containerAttributeInt = containerAttributeInt.data();
    page.containerAttributeFraction = containerAttributeFraction.data();
    page.transformOwn = transformOwn.data();
    page.transformMatrix = transformMatrix.data();
}

}  // namespace orvel
