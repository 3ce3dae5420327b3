/*
 * Writes synthetic documents that grow with a unit count. writeGrowthDocument opens and closes the
 * document, and between the two one helper per family fills it with nested containers or with a
 * row of containers that each hold one value.
 */
#include "growth.h"

#include "codec/tags.h"

namespace orvel_bench {

namespace {

// A plain container, an integer, a draw attribute's integer and a transform.
constexpr int kContainer = orvel::kMidContainerTags.first;

void writeNesting(Serializer& serializer, std::size_t levels) {
    for (std::size_t i = 0; i < levels; ++i) {
        serializer.startTag(kContainer);
    }
    serializer.writeInt(orvel::kIntegerTags.first, 1);  // an empty container writes nothing
    // Every start needs its end: with 3 levels, three containers are open around the integer and
    // three ends follow.
    for (std::size_t i = 0; i < levels; ++i) {
        serializer.endTag(kContainer);
    }
}

void writeDrawAttributes(Serializer& serializer, std::size_t containers) {
    for (std::size_t i = 0; i < containers; ++i) {
        serializer.startTag(kContainer);
        // The counter makes each value differ from all earlier ones, so no container repeats
        // another's attribute.
        serializer.writeInt(orvel::kTagDrawAttribInt, static_cast<int>(i));
        serializer.endTag(kContainer);
    }
}

void writeTransforms(Serializer& serializer, std::size_t containers) {
    for (std::size_t i = 0; i < containers; ++i) {
        // Distinct translations; integers below 2^24 are exact floats.
        const float matrix[9] = {1.0f, 0.0f, static_cast<float>(i), 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f};
        serializer.startTag(kContainer);
        // The matrix goes in as its raw bytes, 9 floats or 36 bytes.
        serializer.writeBytes(orvel::kTagTransformIndex, matrix, static_cast<int>(sizeof matrix));
        serializer.endTag(kContainer);
    }
}

}  // namespace

const char* growthName(GrowthFamily family) {
    switch (family) {
        case GrowthFamily::Nesting:
            return "Nesting";
        case GrowthFamily::DrawAttributes:
            return "DrawAttributes";
        case GrowthFamily::Transforms:
            return "Transforms";
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn about
    // a family that has no case.
    return "?";
}

void writeGrowthDocument(Serializer& serializer, GrowthFamily family, std::size_t units) {
    serializer.startDocument();
    switch (family) {
        case GrowthFamily::Nesting:
            writeNesting(serializer, units);
            break;
        case GrowthFamily::DrawAttributes:
            writeDrawAttributes(serializer, units);
            break;
        case GrowthFamily::Transforms:
            writeTransforms(serializer, units);
            break;
    }
    serializer.endDocument();
}

}  // namespace orvel_bench
