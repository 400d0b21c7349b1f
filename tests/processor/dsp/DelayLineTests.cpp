#include "processor/dsp/DelayLine.h"
#include "processor/dsp/DelayLineReads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t lineSize = 1024;

/** A line whose sample written k samples ago holds value (k). */
template <typename Fn>
DelayLine lineOfAges (Fn value, int32_t startIndex = 0)
{
    DelayLine line;
    line.allocate (lineSize);
    line.writeIndex = startIndex;
    for (int32_t age = lineSize; age >= 1; --age)
        line.write ((float) value (age));
    return line;
}

TapState fadeTap()
{
    TapState tap;
    tap.prepare (48000.0, lineSize);
    tap.timeMode = 1;
    tap.voices[0] = {100.0, 0.5, 1.0, 0.0};
    tap.voiceCount = 1;
    return tap;
}
} // namespace

TEST (DelayLineRead, IntegerDelaysReadTheSampleWrittenThatLongAgo)
{
    const DelayLine line = lineOfAges ([] (int age) { return 1000.0 + age; });

    for (double delay : {3.0, 4.0, 17.0, 500.0, (double) (lineSize - 6)})
        EXPECT_EQ (readCubic (line, delay), (float) (1000.0 + delay)) << delay;
}

TEST (DelayLineRead, FractionalReadsReproduceACubicExactly)
{
    // Four-point Lagrange interpolation is exact for polynomials up to degree
    // three, so any wrong weight shows up here; it also pins the first moment.
    const auto cubic = [] (double age) { return 0.001 * age * age * age - 0.05 * age * age + age; };
    const DelayLine line = lineOfAges (cubic);

    for (double delay : {3.25, 5.5, 10.1, 10.9, 31.75})
        EXPECT_NEAR (readCubic (line, delay), cubic (delay), 1e-4 * std::abs (cubic (delay)) + 1e-5) << delay;
}

TEST (DelayLineRead, ReadsAcrossTheEndOfTheBufferMatchReadsWithin)
{
    // With the write head just past the start, the four samples of a short
    // read straddle the buffer's end; the result must not depend on where the
    // head stands.
    const auto cubic = [] (double age) { return 0.001 * age * age * age - 0.05 * age * age + age; };
    const DelayLine reference = lineOfAges (cubic);

    for (int32_t start : {1, 3, 5, 8, lineSize - 1})
    {
        const DelayLine shifted = lineOfAges (cubic, start);
        for (double delay = 3.0; delay <= 14.0; delay += 0.125)
            ASSERT_EQ (readCubic (shifted, delay), readCubic (reference, delay)) << start << " " << delay;
    }
}

#if defined(__SSE2__)
TEST (DelayLineRead, BatchedReadsGiveTheBitsOfSingleReads)
{
    // Two lines with their heads at different places, so that some lanes of a
    // group straddle a line's end while others do not, and every fraction
    // from whole to nearly whole.
    uint32_t noise = 12345u;
    const auto random = [&] { return (float) dspmath::nextRandom (noise); };
    const DelayLine first = lineOfAges ([&] (int) { return random(); }, 2);
    const DelayLine second = lineOfAges ([&] (int) { return random(); }, lineSize - 3);

    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (int32_t ahead : {0, 1, 7})
    {
        linereads::ReadHead a (first, ahead), b (second, ahead);
        const linereads::HeadPair heads (first, second);
        const __m128i base = heads.baseAhead (ahead);
        for (double delay = 3.0; delay <= 40.0; delay += 0.3125)
        {
            const double delays[4] = {delay, delay + 1.0625, lineSize - 6.0 - delay / 8.0, delay * 0.75 + 3.0};
            alignas (16) float four[4], two[4];
            _mm_store_ps (four,
                          linereads::readCubicFour (
                              heads, base, {_mm_setr_pd (delays[0], delays[1]), _mm_setr_pd (delays[2], delays[3])}));
            _mm_store_ps (two, linereads::readCubicTwo (heads, base, _mm_setr_pd (delays[1], delays[2])));
            for (int k = 0; k < 4; ++k)
            {
                linereads::ReadHead single = k % 2 == 0 ? a : b;
                ASSERT_TRUE (same (four[k], linereads::readCubicWithin (single, delays[k])))
                    << "ahead " << ahead << ", lane " << k << ", delay " << delays[k];
            }
            linereads::ReadHead singleA = a, singleB = b;
            ASSERT_TRUE (same (two[0], linereads::readCubicWithin (singleA, delays[1]))) << delays[1];
            ASSERT_TRUE (same (two[1], linereads::readCubicWithin (singleB, delays[2]))) << delays[2];
        }
    }
}
#endif

TEST (DelayLineRead, DelaysOutsideTheLineAreClampedAndNaNIsSafe)
{
    const DelayLine line = lineOfAges ([] (int age) { return age; });
    const float shortest = readCubic (line, 3.0);
    const float longest = readCubic (line, lineSize - 6.0);

    EXPECT_EQ (readCubic (line, 1.2), shortest);
    EXPECT_EQ (readCubic (line, -50.0), shortest);
    EXPECT_EQ (readCubic (line, std::numeric_limits<double>::quiet_NaN()), shortest);
    EXPECT_EQ (readCubic (line, 1e12), longest);
    EXPECT_EQ (readCubic (line, std::numeric_limits<double>::infinity()), longest);
}

TEST (DelayLineRead, RepitchTapsSitAtTheirCompensatedPositions)
{
    const DelayLine line = lineOfAges ([] (int age) { return age; });
    TapState tap;
    tap.prepare (48000.0, lineSize);
    tap.timeMode = 0;
    tap.currentDelay = 1000.0;
    tap.swingCurrent = 0.6;
    tap.offsetCurrent = 20.0;

    float loop = 0.0f, swing = 0.0f, full = 0.0f;
    readVoices (tap, line, 100.0, 50.0, 3.0, 1.0, loop, swing, full);
    EXPECT_FLOAT_EQ (loop, 1000.0f - 100.0f + 3.0f);
    EXPECT_FLOAT_EQ (swing, 600.0f - 150.0f + 20.0f + 3.0f);
    EXPECT_FLOAT_EQ (full, 1000.0f - 150.0f + 20.0f + 3.0f);

    // Fully reversed, the taps are left to the reverse grains.
    tap.reverseAmount = 1.0;
    float loop2 = 0.0f, swing2 = 0.0f, full2 = 0.0f;
    readVoices (tap, line, 100.0, 50.0, 3.0, 1.0, loop2, swing2, full2);
    EXPECT_FLOAT_EQ (loop2, loop);
    EXPECT_EQ (swing2, 0.0f);
    EXPECT_EQ (full2, 0.0f);
}

TEST (TimeChangeVoices, AVoiceCrossfadesWithEqualPowerOver80ms)
{
    // Voices at 100 and 200 samples; a line of ages and a constant line give
    // two equations for the two weights.
    const DelayLine ages = lineOfAges ([] (int age) { return age; });
    const DelayLine ones = lineOfAges ([] (int) { return 1.0; });
    TapState tap = fadeTap();
    pushVoice (tap, 200.0, 0.5);

    const int fadeLength = (int) std::lround (tap.voiceFadeLength);
    for (int n = 0; n < fadeLength + 10; ++n)
    {
        advanceVoiceFades (tap);
        float l1 = 0, s1 = 0, f1 = 0, l2 = 0, s2 = 0, f2 = 0;
        readVoices (tap, ages, 0.0, 0.0, 0.0, 1.0, l1, s1, f1);
        readVoices (tap, ones, 0.0, 0.0, 0.0, 1.0, l2, s2, f2);
        const double newWeight = (l1 - 100.0 * l2) / 100.0;
        const double oldWeight = l2 - newWeight;
        ASSERT_NEAR (newWeight * newWeight + oldWeight * oldWeight, 1.0, 1e-4) << n;
        removeFinishedVoices (tap);
    }

    ASSERT_EQ (tap.voiceCount, 1);
    EXPECT_EQ (tap.newestVoice().delay, 200.0);
    EXPECT_EQ (tap.newestVoice().fade, 1.0);
}

TEST (TimeChangeVoices, NeverMoreThanFourAndTheWeakestOfTheOldestGoes)
{
    TapState tap = fadeTap(); // voice 100, fully in
    for (double delay : {200.0, 300.0, 400.0, 500.0})
        pushVoice (tap, delay, 0.5);

    // The fifth voice pushed out 200, the first of the silent ones among the three oldest.
    ASSERT_EQ (tap.voiceCount, 4);
    const double afterFive[4] = {100.0, 300.0, 400.0, 500.0};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ (tap.voices[v].delay, afterFive[v]) << v;
    EXPECT_EQ (tap.newestVoice().step, 1.0 / tap.voiceFadeLength);
    for (int v = 0; v < 3; ++v)
        EXPECT_LT (tap.voices[v].step, 0.0);

    // Fades 0.9, 0.2, 0.2, 0.0: the first of the two weakest among the three
    // oldest goes; the newest, though silent, stays.
    const double fades[4] = {0.9, 0.2, 0.2, 0.0};
    for (int v = 0; v < 4; ++v)
        tap.voices[v].fade = fades[v];
    pushVoice (tap, 600.0, 0.55);

    ASSERT_EQ (tap.voiceCount, 4);
    const double expected[4] = {100.0, 400.0, 500.0, 600.0};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ (tap.voices[v].delay, expected[v]) << v;
    EXPECT_EQ (tap.newestVoice().swing, 0.55);
}

TEST (TimeChangeVoices, FinishedVoicesGoButTheNewestStays)
{
    TapState tap = fadeTap();
    pushVoice (tap, 200.0, 0.5);
    tap.voices[0].fade = 0.0;
    tap.voices[1] = {200.0, 0.5, 0.0, -0.01}; // the newest, silent and falling
    removeFinishedVoices (tap);

    ASSERT_EQ (tap.voiceCount, 1);
    EXPECT_EQ (tap.voices[0].delay, 200.0);
}
