// A page as flat arrays: the storage behind an OrvelPage that a reader
// fills, kept grown from one document to the next.
#ifndef ORVEL_PAGE_PAGE_ARRAYS_H
#define ORVEL_PAGE_PAGE_ARRAYS_H

#include <cstdint>

#include "OrvelPage.h"
#include "page/flat_array.h"
#include "page/page_channels.h"

namespace orvel {

struct PageArrays {
    // Strokes.
    FlatArray<float> points;  // x, y interleaved
    FlatArray<float> pressure;
    FlatArray<uint8_t> verbs;
    FlatArray<int64_t> pointOffsets;  // in points
    FlatArray<int64_t> pressureOffsets;
    FlatArray<int64_t> verbOffsets;
    FlatArray<uint8_t> tags;
    FlatArray<int32_t> strokeContainer;
    FlatArray<uint8_t> attributeFlags;
    FlatArray<int32_t> attributeInt;
    FlatArray<float> attributeFraction;
    FlatArray<int32_t> strokeTransform;
    // Containers; the body is container 0.
    FlatArray<int32_t> containerTag;
    FlatArray<int32_t> containerParent;
    FlatArray<int32_t> containerTransform;  // its own transform's entry, or -1
    FlatArray<uint8_t> containerAttributeFlags;
    FlatArray<int32_t> containerAttributeInt;
    FlatArray<float> containerAttributeFraction;
    // Transform entries, one per container with a transform of its own.
    FlatArray<float> transformOwn;      // 6 per entry
    FlatArray<double> transformMatrix;  // 6 per entry, then the containers around it
    // What a container passes on to the records inside it (resolve()).
    FlatArray<uint8_t> inheritedFlags;
    FlatArray<int32_t> inheritedInt;
    FlatArray<float> inheritedFraction;
    FlatArray<int32_t> inheritedTransform;
    // The strokes' channels, from their channel groups.
    PageChannels channels;

    // Empties everything and opens the body.
    void start();
    // Opens container `tag` inside `parent` and returns its number.
    int32_t openContainer(int32_t tag, int32_t parent);
    // Forgets the container opened last (a channel group, with nothing of its own).
    void dropLastContainer() {
        for (auto* a : {&containerTag, &containerParent, &containerTransform, &containerAttributeInt})
            a->pop();
        containerAttributeFlags.pop();
        containerAttributeFraction.pop();
    }
    // The first transform record of container c, whose six values are at m
    // (little-endian floats, possibly unaligned); later ones are ignored.
    void seeTransform(int32_t c, const uint8_t* m);
    // An attribute record's values given in container c.
    void seeAttributes(int32_t c, uint8_t flags, int32_t intValue, float fraction) {
        if ((flags & ORVEL_PAGE_HAS_INT) != 0) containerAttributeInt[static_cast<size_t>(c)] = intValue;
        if ((flags & ORVEL_PAGE_HAS_FRACTION) != 0)
            containerAttributeFraction[static_cast<size_t>(c)] = fraction;
        containerAttributeFlags[static_cast<size_t>(c)] |= flags;
    }
    // Ends stroke records: the offsets after the stroke just added.
    [[gnu::always_inline]] void endStroke(uint8_t tag, int32_t container) {
        tags.push(tag);
        strokeContainer.push(container);
        pointOffsets.push(static_cast<int64_t>(points.size() / 2));
        pressureOffsets.push(static_cast<int64_t>(pressure.size()));
        verbOffsets.push(static_cast<int64_t>(verbs.size()));
    }
    // Works out what every container passes on and what every stroke is under.
    void resolve();
    // An empty page (after an error).
    void clearAll();
    // Points `page` at the arrays.
    void describe(OrvelPage& page) const;
};

}  // namespace orvel

#endif
