/*
 * Holds the dspmath functions against the standard library, or against exact values where an end
 * point has to come out right. Most tests sweep a range in small steps and stop at the first
 * mismatch, printing the argument that caused it. The float test walks over bit patterns instead
 * of values, because evenly spaced values would hardly touch the tiny magnitudes. Two small
 * helpers turn floats into integers so that an error can be counted in representable steps.
 */
#include "processor/dsp/DspMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
int32_t floatBits (float x)
{
    int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** Distance in units in the last place between two finite floats of one sign. */
int64_t ulpDistance (float a, float b)
{
    // Neighbouring floats of one sign have neighbouring bit patterns, so 1.0f (0x3f800000) and the
    // next float up (0x3f800001) are 1 apart. With mixed signs the sign bit would make the result
    // meaningless. Widening to 64 bits first keeps the subtraction from overflowing.
    return std::llabs ((int64_t) floatBits (a) - (int64_t) floatBits (b));
}
} // namespace

TEST (DspMath, TanhFloatMatchesTheRoundedTanhAcrossTheFloatRange)
{
    // Every 4099th positive float from the smallest subnormal to infinity, both
    // signs: at most one unit in the last place from tanh rounded to float, the
    // sign of zero kept.
    int64_t differing = 0, checked = 0;
    // 0x7f800000 is the pattern of infinity, so the loop ends just below it. The odd stride varies
    // the low mantissa bits from step to step.
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 4099u)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        for (const float v : {x, -x})
        {
            const float expected = (float) std::tanh ((double) v);
            const float got = dspmath::tanhFloat (v);
            // Comes before the distance check, which needs equal signs, and also tells -0.0 from
            // 0.0.
            ASSERT_EQ (std::signbit (expected), std::signbit (got)) << v;
            ASSERT_LE (ulpDistance (expected, got), 1) << v;
            differing += expected != got ? 1 : 0;
            ++checked;
        }
    }
    // About 1.04 million values are checked, so the integer division gives 10 and at most 9 may
    // differ.
    EXPECT_LT (differing, checked / 100000) << "an approximation, not a rounding difference";

    EXPECT_EQ (dspmath::tanhFloat (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (dspmath::tanhFloat (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (dspmath::tanhFloat (std::numeric_limits<float>::quiet_NaN())));
}

TEST (DspMath, ExpPositiveIsCloseToTheLibraryExp)
{
    // Dividing makes the tolerance relative, which a range from 1 to about 1e304 needs. A double
    // overflows only near y = 709.8.
    for (double y = 0.0; y <= 700.0; y += 0.0137)
        ASSERT_NEAR (dspmath::expPositive (y) / std::exp (y), 1.0, 1e-14) << y;
}

TEST (DspMath, FadeSinesMatchTheLibraryOverTheirRanges)
{
    for (double a = -dspmath::halfPi; a <= dspmath::halfPi; a += 1e-4)
        ASSERT_NEAR (dspmath::sinQuarter (a), std::sin (a), 1e-13) << a;
    for (double a = 0.0; a <= dspmath::pi; a += 1e-4)
        ASSERT_NEAR (dspmath::cosQuarter (a), std::cos (a), 1e-13) << a;
    for (double f = 0.0; f <= 1.0; f += 1e-5)
        ASSERT_NEAR (dspmath::sinHalfTurn (f), std::sin (f * dspmath::pi), 1e-13) << f;

    // The ends of a fade are exact, and beyond the range the library answers.
    EXPECT_EQ (dspmath::sinQuarter (0.0), 0.0);
    EXPECT_EQ (dspmath::sinHalfTurn (0.0), 0.0);
    EXPECT_NEAR (dspmath::sinQuarter (dspmath::halfPi), 1.0, 1e-15);
    EXPECT_EQ (dspmath::sinQuarter (3.0), std::sin (3.0));
}

TEST (DspMath, FullTurnSineCoversOnePeriod)
{
    for (double p = 0.0; p <= 1.0; p += 1e-5)
        ASSERT_NEAR (dspmath::sinFullTurn (p), std::sin (p * dspmath::twoPi), 1e-13) << p;
}

TEST (DspMath, RoundHalfAwayMatchesTheLibraryRound)
{
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it and truncating would
    // wrongly give 1. 4503599627370495.5 is 2^52 - 0.5, at the top of the range where doubles
    // still have a fraction.
    const double cases[] = {0.0,
                            -0.0,
                            0.3,
                            -0.3,
                            0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370497.0,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double v : cases)
    {
        const double expected = std::round (v), got = dspmath::roundHalfAway (v);
        EXPECT_EQ (expected, got) << v;
        // 0.0 and -0.0 compare equal, so the sign needs its own check: -0.3 has to round to -0.0.
        EXPECT_EQ (std::signbit (expected), std::signbit (got)) << v;
    }
    EXPECT_TRUE (std::isnan (dspmath::roundHalfAway (std::numeric_limits<double>::quiet_NaN())));

    uint32_t state = 12345u;
    for (int i = 0; i < 100000; ++i)
    {
        const double v = dspmath::nextRandom (state) * 70000.0;
        ASSERT_EQ (std::round (v), dspmath::roundHalfAway (v)) << v;
    }
}
