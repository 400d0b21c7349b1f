/*
 * Checks the character unit of the delay, its wow and flutter source and the seeds of the noise
 * generators against formulas and fixed numbers. makeUnit prepares a unit, sets its parameters and
 * snaps its low-pass, and render then feeds it sample by sample, so state carries over within a
 * test. renderWow hands the targets returned by setParameters to a separate WowFlutter. Some tests
 * read or set members such as whine, bucketG and hissLevel directly and so depend on them.
 */
#include "processor/dsp/CharacterUnit.h"
#include "processor/dsp/GrainShifter.h"

#include "DspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

enum Character
{
    studio = 0,
    tape = 1,
    bucket = 2,
    ghost = 3
};

// The loop length passed on is two echo periods in samples: 2 x 0.5 s x 48000 = 48000 by default.
// snapLowPass comes last because it settles on what setParameters has just set.
CharacterUnit makeUnit (int mode, float age, bool noise, double period = 0.5, float noiseGain = 1.0f,
                        double sampleRate = rate)
{
    CharacterUnit unit;
    unit.prepare (sampleRate, currentUnitSeed (81, 0));
    unit.setParameters (mode, age, period, 2.0 * period * sampleRate, noise, noiseGain);
    unit.snapLowPass();
    return unit;
}

std::vector<float> render (CharacterUnit& unit, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        out[n] = unit.process (input[n]);
    return out;
}

/** RMS of uniform noise in -1..1 after a one-pole of coefficient c. */
double filteredNoiseRms (double c)
{
    // Uniform noise in -1..1 has a variance of 1/3, and y += c (x - y) scales the variance of
    // white noise by c / (2 - c). For 6 kHz at 48 kHz c is 0.544, which gives an RMS of about
    // 0.353.
    return std::sqrt (1.0 / 3.0 * c / (2.0 - c));
}
} // namespace

//==============================================================================
struct SeedRow
{
    int32_t engineSeed;
    int channel;
    uint32_t current, previous, wow;
    double phases[3];
    uint32_t grain;
};

class SeedTable : public testing::TestWithParam<SeedRow>
{
};

TEST_P (SeedTable, EveryGeneratorStartsFromItsOwnSeed)
{
    const SeedRow& row = GetParam();
    EXPECT_EQ (currentUnitSeed (row.engineSeed, row.channel), row.current);
    EXPECT_EQ (previousUnitSeed (row.engineSeed, row.channel), row.previous);

    // The state is read straight after prepare, before a call to next() could move it on.
    WowFlutter wow;
    wow.prepare (rate, row.engineSeed, row.channel);
    EXPECT_EQ (wow.noiseState, row.wow);
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR (wow.phases[p], row.phases[p], 1e-12) << p;

    GrainShifter shifter;
    shifter.prepare (rate, row.engineSeed, row.channel);
    EXPECT_EQ (shifter.noiseState, row.grain);
}

// At both engine seeds the second channel shifts the wow seed by 100 and the grain seed by 42, so
// the two sides start apart.
INSTANTIATE_TEST_SUITE_P (EnginesAndChannels, SeedTable,
                          testing::Values (SeedRow{81, 0, 260931841u, 648208759u, 2519u, {0.78, 0.82, 2.84}, 93u},
                                           SeedRow{81, 1, 2436666819u, 2823943735u, 2619u, {0.39, 1.23, 0.71}, 135u},
                                           SeedRow{167, 0, 909140599u, 1296417517u, 5185u, {0, 0, 0}, 179u},
                                           SeedRow{167, 1, 3084875577u, 3472152493u, 5285u, {0.65, 0.41, 3.55}, 221u}));

//==============================================================================
TEST (CharacterUnit, StudioPassesExactlyAndSilenceStaysSilentWithoutNoise)
{
    const auto input = dsptest::sine (440.0, rate, 4800);
    // Age and noise are both turned up, yet Studio has to return the input bit for bit.
    CharacterUnit clean = makeUnit (studio, 1.0f, true);
    EXPECT_EQ (render (clean, input), input);

    const std::vector<float> silence (48000, 0.0f);
    for (int mode : {studio, tape, bucket, ghost})
    {
        CharacterUnit unit = makeUnit (mode, 1.0f, false);
        for (float y : render (unit, silence))
            ASSERT_EQ (y, 0.0f) << mode;
    }
}

struct HissRow
{
    int mode;
    float age;
    double expectedDb;
};

class CharacterHiss : public testing::TestWithParam<HissRow>
{
};

TEST_P (CharacterHiss, HissFollowsTheLevelFormulaAndTheNoiseGain)
{
    const HissRow& row = GetParam();
    // Dividing by the RMS of the filtered noise leaves just the level factor, which is what the
    // expected decibels describe.
    const double shape = filteredNoiseRms (1.0 - std::exp (-2.0 * dsptest::pi * 6000.0 / rate));

    // A gain of 7 adds 20 log10 (7) = 16.9 dB, so the tape row at age 1 moves from -54 to about
    // -37.1 dB.
    for (float noiseGain : {1.0f, 7.0f})
    {
        CharacterUnit unit = makeUnit (row.mode, row.age, true, 0.5, noiseGain);
        std::vector<float> hiss (96000);
        for (float& h : hiss)
            h = unit.hiss();
        const double measured = dsptest::decibels (dsptest::rms (hiss, 0, hiss.size()) / shape);
        EXPECT_NEAR (measured, row.expectedDb + dsptest::decibels (noiseGain), 0.5) << noiseGain;
    }
}

INSTANTIATE_TEST_SUITE_P (Characters, CharacterHiss,
                          testing::Values (HissRow{tape, 0.0f, -72.0}, HissRow{tape, 1.0f, -54.0},
                                           HissRow{bucket, 0.5f, -59.0}, HissRow{ghost, 1.0f, -56.0}));

TEST (CharacterUnit, TapeIsNearUnityAt1kHzWithAHeadBumpBelow)
{
    // Echo period 0.35 s puts the head bump near 66 Hz.
    const double period = 0.35;
    // u runs logarithmically from 0 at 0.06 s to 1 at 4 s, while the bump falls from 95 to 40 Hz.
    // For 0.35 s u is 0.42.
    const double u = std::log (period / 0.06) / std::log (66.66666666666667);
    const double bumpHz = 95.0 * std::pow (8.0 / 19.0, u);

    const auto gainAt = [&] (double hz)
    {
        CharacterUnit unit = makeUnit (tape, 1.0f, false, period);
        const auto input = dsptest::sine (hz, rate, 96000, 0.01);
        const auto out = render (unit, input);
        // The first second is left out so that the filters can settle; dividing by the input
        // amplitude turns the result into a gain.
        return dsptest::amplitudeAt (out, 48000, 96000, hz, rate) / 0.01;
    };

    const double at1k = dsptest::decibels (gainAt (1000.0));
    EXPECT_NEAR (at1k, 0.0, 1.0);
    EXPECT_GT (dsptest::decibels (gainAt (bumpHz)) - at1k, 1.5);
}

TEST (CharacterUnit, TapeClicksAtTheStartOfEveryLoopCycle)
{
    const double period = 0.25;
    // A 0.25 s period gives a loop of 24000 samples and a 4 ms click lasts 192. Beyond the click
    // the output must be exactly zero, with a couple of samples spared at either edge.
    const auto loopLength = (size_t) (2.0 * period * rate);
    const auto clickLength = (size_t) (0.004 * rate);
    CharacterUnit unit = makeUnit (tape, 1.0f, true, period);
    unit.hissLevel = 0.0f; // the click amount is already set; keep only the clicks
    const auto out = render (unit, std::vector<float> (4 * loopLength, 0.0f));

    for (size_t cycle = 0; cycle < 4; ++cycle)
    {
        const size_t start = cycle * loopLength;
        EXPECT_GT (dsptest::rms (out, start + 1, start + clickLength), 1e-4) << cycle;
        EXPECT_EQ (dsptest::rms (out, start + clickLength + 2, start + loopLength - 2), 0.0) << cycle;
    }
}

TEST (CharacterUnit, BucketFilterAndWhineFollowTheClock)
{
    // A 20 ms period clocks the chip at 204.8 kHz: no whine, the filter at its ceiling.
    CharacterUnit fast = makeUnit (bucket, 1.0f, true, 0.02, 1.0f, 22050.0);
    // The ceiling is 0.45 of the sample rate, here 9922.5 Hz. At half the rate tan (pi f / rate)
    // would run to infinity.
    EXPECT_EQ (fast.whine, 0.0f);
    EXPECT_NEAR (fast.bucketG, std::tan (dsptest::pi * 0.45 * 22050.0 / 22050.0), 1e-12);

    CharacterUnit slow = makeUnit (bucket, 1.0f, true, 1.0);
    // The period is fifty times longer, and 204.8 kHz / 50 is 4096 Hz; the cutoff of 1638.4 Hz is
    // 0.4 of that. The whine is now present at -62 dB, a factor of about 0.00079.
    EXPECT_NEAR (slow.whine, std::pow (10.0, -62.0 / 20.0), 1e-9);
    EXPECT_NEAR (slow.bucketG, std::tan (dsptest::pi * 1638.4 / rate), 1e-12);
}

TEST (CharacterUnit, HugeInputStaysFinite)
{
    // The largest float is about 3.4e38, so squaring such a sample in float overflows. Studio is
    // left out below because it passes its input unchanged.
    std::vector<float> input (4800, 0.0f);
    input[10] = 1e38f;
    input[11] = -1e38f;
    for (int mode : {tape, bucket, ghost})
    {
        CharacterUnit unit = makeUnit (mode, 1.0f, true);
        for (float y : render (unit, input))
            ASSERT_TRUE (std::isfinite (y)) << mode;
    }
}

//==============================================================================
namespace
{
std::vector<double> renderWow (int mode, float age, double period, int32_t seed, int channel, size_t length)
{
    CharacterUnit unit = makeUnit (mode, age, true, period);
    WowFlutter wow;
    wow.prepare (rate, seed, channel);
    // makeUnit has already set these parameters; the call is repeated for its return value.
    wow.setTargets (unit.setParameters (mode, age, period, 2.0 * period * rate, true, 1.0f));
    std::vector<double> out (length);
    for (double& w : out)
        w = wow.next();
    return out;
}
} // namespace

TEST (WowFlutter, StudioDoesNotMoveTheReadPosition)
{
    for (double w : renderWow (studio, 1.0f, 0.5, 81, 0, 48000))
        ASSERT_EQ (w, 0.0);
}

TEST (WowFlutter, ReproducibleForASeedAndDifferentAcrossSeedsAndChannels)
{
    const auto a = renderWow (tape, 1.0f, 1.0, 81, 0, 48000);
    EXPECT_EQ (a, renderWow (tape, 1.0f, 1.0, 81, 0, 48000));
    EXPECT_NE (a, renderWow (tape, 1.0f, 1.0, 81, 1, 48000));
    EXPECT_NE (a, renderWow (tape, 1.0f, 1.0, 167, 0, 48000));
}

TEST (WowFlutter, GhostWowIsPiecewiseLinearWithTheAnalyticDepth)
{
    const auto w = renderWow (ghost, 1.0f, 0.5, 81, 0, 480000);

    // Straight lines between the 32-sample ticks.
    for (size_t n = 2; n < w.size(); ++n)
        if (n % WowFlutter::tickLength != 0)
            ASSERT_NEAR (w[n] - 2.0 * w[n - 1] + w[n - 2], 0.0, 1e-9) << n;

    // Depth 0.014 at 0.45 Hz: sr / (2 pi 0.45) x 0.014 = 238 samples.
    double peak = 0.0;
    // A delay swinging by A samples at f Hz bends the pitch by at most 2 pi f A / rate, and
    // solving for A at 0.014 gives the expected peak. The nine seconds searched hold about four
    // cycles, and the tolerance is about 71 samples.
    for (size_t n = 48000; n < w.size(); ++n)
        peak = std::max (peak, std::abs (w[n]));
    EXPECT_NEAR (peak, rate / (2.0 * dsptest::pi * 0.45) * 0.014, 0.3 * 238.0);
}
