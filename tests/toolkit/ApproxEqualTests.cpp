/*
 * Checks a tolerant float comparison against a table of pairs, each tried in both orders because
 * the result must not depend on which argument comes first.
 */
#include "toolkit/ui/ApproxEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct Pair
{
    float a, b;
    bool equal;
};
} // namespace

TEST (ApproxEqual, ToleratesOneEpsilonOfTheLargerMagnitudeAndTinyAbsoluteDifferences)
{
    constexpr float eps = std::numeric_limits<float>::epsilon();
    constexpr float minNormal = std::numeric_limits<float>::min();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // At 1000 one float step is about 0.000061, within epsilon times 1000 (about 0.000119), while
    // three steps, about 0.000183, are beyond it. Infinity minus infinity is NaN, so a difference
    // alone can't show two infinities equal.
    const Pair cases[] = {
        {1.0f, 1.0f + eps, true},
        {1.0f, 1.0f + 4.0f * eps, false},
        {-2.0f, -2.0f - 2.0f * eps, true}, // the framework's signed maximum fails these
        {-2.0f, -2.0f - 8.0f * eps, false},
        {0.0f, minNormal, true},
        {0.0f, -minNormal / 2.0f, true}, // denormals compare equal to zero
        {0.0f, 2.0f * minNormal, false},
        {1000.0f, std::nextafter (1000.0f, 2000.0f), true},
        {1000.0f, 1000.0f + 3.0f * 0.00006103515625f, false}, // three steps of the float grid at 1000
        {inf, inf, true},
        {inf, 1.0f, false},
        {nan, nan, false},
        {nan, 1.0f, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (tovik2::approxEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ (tovik2::approxEqual (c.b, c.a), c.equal) << "symmetric: " << c.b << " vs " << c.a;
    }
}
