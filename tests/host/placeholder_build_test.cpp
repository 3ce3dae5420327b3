// Placeholder so that the host test program always has a test while the
// real host tests are being written; remove it once they exist.
#include <gtest/gtest.h>

#include "Orvel.h"

TEST(PlaceholderBuildTest, PublicConstantsAreVisible) {
    EXPECT_EQ(Orvel::ROOT_TAG, 85);
    EXPECT_NE(Orvel::TAG_TRACK, Orvel::TAG_OUTLINE);
}
