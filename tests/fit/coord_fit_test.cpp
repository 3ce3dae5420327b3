// The coordinate fit and the fitted write: ink of any range comes back within
// half a step of the map the fit reports, through the bulk reader's
// transforms; the map is the finest that holds the ink, or coarser up to a
// resolution given.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "fit/coord_fit.h"
#include "support/page_input.h"

namespace orvel_test {
namespace {

// A page of tracks, `perStroke` points each, all in the body.
PageInput tracks(size_t points, size_t perStroke) {
    PageInput in;
    in.containerTag = {85};
    in.containerParent = {-1};
    in.containerTransform = {-1};
    in.containerAttributeFlags = {0};
    in.containerAttributeInt = {0};
    in.containerAttributeFraction = {0};
    for (size_t i = 0; i < points; ++i) {
        in.pressure.push_back(0.5f);
        if ((i + 1) % perStroke == 0 || i + 1 == points) {
            in.pointOffsets.push_back(static_cast<int64_t>(i + 1));
            in.pressureOffsets.push_back(static_cast<int64_t>(i + 1));
            in.verbOffsets.push_back(0);
            in.tags.push_back(84);
            in.strokeContainer.push_back(0);
        }
    }
    in.points.assign(2 * points, 0);  // not read by the fitted write
    return in;
}

struct Range {
    const char* what;
    double loX, hiX, loY, hiY;
    size_t count;
};

// Writes real coordinates fitted, reads the document back and measures the
// largest distance of a point, through its stroke's transform, from its
// source value, in steps.
double worstInSteps(const std::vector<double>& real, size_t perStroke, OrvelPageFit& fit, std::string& why) {
    PageInput in = tracks(real.size() / 2, perStroke);
    OrvelPage page = in.page();
    OrvelPageWriter* w = orvel_page_writer_new();
    OrvelPageReader* r = orvel_page_reader_new();
    OrvelPageDocument out;
    fit.structSize = sizeof fit;
    double worst = -1;
    int result = orvel_page_write_fitted(w, &page, real.data(), nullptr, &fit, &out);
    OrvelPage back;
    if (result != ORVEL_PAGE_OK) {
        why = orvel_page_writer_message(w);
    } else if (orvel_page_read(r, out.data, out.size, nullptr, 0, nullptr, 0, &back) != ORVEL_PAGE_OK) {
        why = orvel_page_reader_message(r);
    } else {
        worst = 0;
        for (int64_t s = 0; s < back.strokeCount; ++s) {
            const double* m = back.transformMatrix + 6 * back.strokeTransform[s];
            for (int64_t k = back.pointOffsets[s]; k < back.pointOffsets[s + 1]; ++k) {
                double x = back.points[2 * k], y = back.points[2 * k + 1];
                double bx = m[0] * x + m[1] * y + m[2], by = m[3] * x + m[4] * y + m[5];
                worst = std::max({worst, std::fabs(bx - real[2 * static_cast<size_t>(k)]) / fit.step,
                                  std::fabs(by - real[2 * static_cast<size_t>(k) + 1]) / fit.step});
            }
        }
    }
    orvel_page_reader_free(r);
    orvel_page_writer_free(w);
    return worst;
}

TEST(CoordFit, EveryPointComesBackWithinHalfAStep) {
    const Range ranges[] = {
        {"0 to 1", 0, 1, 0, 1, 500},
        {"pixels 0 to 20000", 0, 20000, 0, 12000, 500},
        {"negative", -5000.5, -20, -300, -299, 500},
        {"device units about 1e6", 1.0e6, 1.0e6 + 30000, -2.5e6, -2.5e6 + 9000, 500},
        {"far from the origin, small", 3.0e7, 3.0e7 + 0.5, 1.0e-3, 2.0e-3, 200},
        {"one point", 123.456, 123.456, -7.25, -7.25, 1},
        {"all points equal", 0.1, 0.1, 0.3, 0.3, 40},
    };
    std::mt19937 rng(31);
    for (const Range& range : ranges) {
        std::uniform_real_distribution<double> x(range.loX, range.hiX), y(range.loY, range.hiY);
        std::vector<double> real;
        for (size_t i = 0; i < range.count; ++i) {
            real.push_back(i == 0 ? range.loX : i == 1 ? range.hiX : x(rng));
            real.push_back(i == 0 ? range.loY : i == 1 ? range.hiY : y(rng));
        }
        OrvelPageFit fit;
        std::string why;
        double worst = worstInSteps(real, 7, fit, why);
        ASSERT_GE(worst, 0) << range.what << ": " << why;
        EXPECT_LE(worst, 0.5 + 1e-6) << range.what;
        EXPECT_EQ(fit.scale, std::ldexp(1.0, fit.exponent)) << range.what;
        EXPECT_EQ(fit.step, std::ldexp(1.0, fit.exponent - 4)) << range.what;
        // The finest map that holds the ink: half the step would not.
        double span = std::max(range.hiX - range.loX, range.hiY - range.loY);
        if (span > 0) {
            EXPECT_GT(span, 65535 * fit.step / 2 / 1.0001) << range.what;
        }
        EXPECT_EQ(static_cast<double>(static_cast<float>(fit.tx)), fit.tx) << range.what;
        EXPECT_EQ(static_cast<double>(static_cast<float>(fit.ty)), fit.ty) << range.what;
    }
}

TEST(CoordFit, AResolutionAllowsACoarserMapUpToIt) {
    const double pixels[] = {0, 0, 100, 50, 37, 12};
    OrvelPageFit fine{sizeof(OrvelPageFit), 0, 0, 0, 0, 0, 0}, whole = fine, odd = fine;
    ASSERT_EQ(orvel_page_fit(pixels, 3, 0, &fine), ORVEL_PAGE_OK);
    EXPECT_EQ(fine.step, std::ldexp(1.0, -9));  // 100 / 65535 rounded up to a power of two
    ASSERT_EQ(orvel_page_fit(pixels, 3, 1, &whole), ORVEL_PAGE_OK);
    EXPECT_EQ(whole.step, 1.0);  // every whole pixel one code
    ASSERT_EQ(orvel_page_fit(pixels, 3, 0.005, &odd), ORVEL_PAGE_OK);
    EXPECT_EQ(odd.step, std::ldexp(1.0, -8));  // the largest power of two not above it
    ASSERT_EQ(orvel_page_fit(pixels, 3, 0.001, &odd), ORVEL_PAGE_OK);
    EXPECT_EQ(odd.step, fine.step);  // finer than the ink allows: the finest map
    // Never coarser than the ink needs when the resolution is finer than that.
    const double wide[] = {0, 0, 1.0e6, 1.0};
    OrvelPageFit w = fine;
    ASSERT_EQ(orvel_page_fit(wide, 2, 1e-9, &w), ORVEL_PAGE_OK);
    EXPECT_GE(w.step * 65535, 1.0e6);
    EXPECT_EQ(w.step, 16.0);
}

TEST(CoordFit, RefusesWhatHasNoMap) {
    OrvelPageFit fit{sizeof(OrvelPageFit), 0, 0, 0, 0, 0, 0};
    const double nan[] = {0, NAN}, inf[] = {INFINITY, 0}, huge[] = {-1e300, 0, 1e300, 0}, ok[] = {1, 2};
    EXPECT_EQ(orvel_page_fit(nan, 1, 0, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_fit(inf, 1, 0, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_fit(huge, 2, 0, &fit), ORVEL_PAGE_TOO_LARGE);
    EXPECT_EQ(orvel_page_fit(ok, 1, -1, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_fit(ok, 1, NAN, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_fit(nullptr, 1, 0, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_fit(ok, -1, 0, &fit), ORVEL_PAGE_BAD_ARGUMENT);
    OrvelPageFit small = fit;
    small.structSize = 8;
    EXPECT_EQ(orvel_page_fit(ok, 1, 0, &small), ORVEL_PAGE_BAD_ARGUMENT);
    ASSERT_EQ(orvel_page_fit(nullptr, 0, 0, &fit), ORVEL_PAGE_OK);
    EXPECT_EQ(fit.exponent, 0);
    EXPECT_EQ(fit.scale, 1.0);

    // The fitted write refuses a point that is not finite, and a container
    // with a transform of its own.
    PageInput in = tracks(2, 2);
    in.containerTag.push_back(57);
    in.containerParent.push_back(0);
    in.containerTransform.push_back(0);
    in.containerAttributeFlags.push_back(0);
    in.containerAttributeInt.push_back(0);
    in.containerAttributeFraction.push_back(0);
    in.transformOwn = {1, 0, 0, 0, 1, 0};
    OrvelPage page = in.page();
    const double real[] = {1, 2, 3, NAN};
    OrvelPageWriter* w = orvel_page_writer_new();
    OrvelPageDocument out;
    EXPECT_EQ(orvel_page_write_fitted(w, &page, real, nullptr, &fit, &out), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_NE(std::string(orvel_page_writer_message(w)).find("container 1"), std::string::npos);
    in.containerTransform[1] = -1;
    page = in.page();
    EXPECT_EQ(orvel_page_write_fitted(w, &page, real, nullptr, &fit, &out), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_NE(std::string(orvel_page_writer_message(w)).find("point 1"), std::string::npos);
    EXPECT_EQ(out.size, 0);
    orvel_page_writer_free(w);
}

TEST(CoordFit, TheMapComesAfterTheBodysOwnTransform) {
    PageInput in = tracks(3, 3);
    in.transformOwn = {2, 0, 10, 0, 2, -4};  // the body's: x' = 2x + 10, y' = 2y - 4
    in.containerTransform = {0};
    OrvelPage page = in.page();
    const double real[] = {0, 0, 640, 480, 320.5, 100.25};
    OrvelPageWriter* w = orvel_page_writer_new();
    OrvelPageReader* r = orvel_page_reader_new();
    OrvelPageDocument out;
    OrvelPageFit fit{sizeof(OrvelPageFit), 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(orvel_page_write_fitted(w, &page, real, nullptr, &fit, &out), ORVEL_PAGE_OK);
    OrvelPage back;
    ASSERT_EQ(orvel_page_read(r, out.data, out.size, nullptr, 0, nullptr, 0, &back), ORVEL_PAGE_OK);
    ASSERT_EQ(back.transformCount, 1);
    const double* m = back.transformMatrix;
    for (int k = 0; k < 3; ++k) {
        double x = back.points[2 * k], y = back.points[2 * k + 1];
        EXPECT_NEAR(m[0] * x + m[2], 2 * real[2 * k] + 10, fit.step) << k;
        EXPECT_NEAR(m[4] * y + m[5], 2 * real[2 * k + 1] - 4, fit.step) << k;
    }
    orvel_page_reader_free(r);
    orvel_page_writer_free(w);
}

TEST(CoordFit, AGivenMapIsUsedAsItIs) {
    // Whole pixels at a resolution of 1: one code per pixel, every point exact.
    const double real[] = {0, 0, 640, 480, 321, 17};
    PageInput in = tracks(3, 3);
    OrvelPage page = in.page();
    OrvelPageFit map{sizeof(OrvelPageFit), 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(orvel_page_fit(real, 3, 1, &map), ORVEL_PAGE_OK);
    ASSERT_EQ(map.step, 1.0);
    OrvelPageWriter* w = orvel_page_writer_new();
    OrvelPageReader* r = orvel_page_reader_new();
    OrvelPageDocument out;
    ASSERT_EQ(orvel_page_write_mapped(w, &page, real, nullptr, &map, &out), ORVEL_PAGE_OK)
        << orvel_page_writer_message(w);
    OrvelPage back;
    ASSERT_EQ(orvel_page_read(r, out.data, out.size, nullptr, 0, nullptr, 0, &back), ORVEL_PAGE_OK);
    const double* m = back.transformMatrix;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m[0] * back.points[2 * k] + m[2], real[2 * k]) << k;
        EXPECT_EQ(m[4] * back.points[2 * k + 1] + m[5], real[2 * k + 1]) << k;
    }
    // Refused: a point beyond the map's codes, a tx no float holds, an
    // exponent the fit never gives.
    const double wide[] = {0, 0, 70000, 1, 2, 3};
    EXPECT_EQ(orvel_page_write_mapped(w, &page, wide, nullptr, &map, &out), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_NE(std::string(orvel_page_writer_message(w)).find("point 1"), std::string::npos);
    OrvelPageFit odd = map;
    odd.tx = 0.1;
    EXPECT_EQ(orvel_page_write_mapped(w, &page, real, nullptr, &odd, &out), ORVEL_PAGE_BAD_ARGUMENT);
    odd = map;
    odd.exponent = 200;
    EXPECT_EQ(orvel_page_write_mapped(w, &page, real, nullptr, &odd, &out), ORVEL_PAGE_BAD_ARGUMENT);
    EXPECT_EQ(orvel_page_write_mapped(w, &page, real, nullptr, nullptr, &out), ORVEL_PAGE_BAD_ARGUMENT);
    orvel_page_reader_free(r);
    orvel_page_writer_free(w);
}

}  // namespace
}  // namespace orvel_test
