// The growth families: documents whose writing cost per unit must not depend
// on how many units the document has. Each is written after a reset, as an
// independent document.
#ifndef ORVEL_BENCH_GROWTH_H
#define ORVEL_BENCH_GROWTH_H

#include <Orvel.h>

#include <cstddef>

namespace orvel_bench {

enum class GrowthFamily : int {
    Nesting,         // one container inside the other, per level
    DrawAttributes,  // one container per unit, each with its own draw attribute
    Transforms,      // one container per unit, each with its own transform
};

inline constexpr GrowthFamily GROWTH_FAMILIES[] = {GrowthFamily::Nesting, GrowthFamily::DrawAttributes,
                                                   GrowthFamily::Transforms};
inline constexpr std::size_t GROWTH_SIZES[] = {1000, 3162, 10000, 31623, 100000};
inline constexpr std::size_t GROWTH_SMALL = 1000;
inline constexpr std::size_t GROWTH_LARGE = 100000;

const char* growthName(GrowthFamily family);

// startDocument ... endDocument of `units` units of the family.
void writeGrowthDocument(Serializer& serializer, GrowthFamily family, std::size_t units);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_GROWTH_H
