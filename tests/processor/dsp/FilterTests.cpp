#include "processor/dsp/AllpassDiffuser.h"
#include "processor/dsp/GrainShifter.h"
#include "processor/dsp/ToneFilter.h"

#include "DspTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
const double loopStageMs[4] = {2.39, 4.73, 7.91, 12.97};
const double outputStageMs[2] = {5.23, 9.41};

ToneFilter makeFilter (int type, double hz, double resonance, double sampleRate = rate)
{
    ToneFilter filter;
    filter.prepare (sampleRate);
    filter.setType (type);
    filter.setTargets (hz, resonance);
    filter.snapCoefficients();
    return filter;
}

std::vector<float> render (ToneFilter& filter, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        out[n] = filter.process (input[n]);
    return out;
}

std::vector<float> impulseResponse (AllpassDiffuser& diffuser, size_t length)
{
    std::vector<float> out (length);
    for (size_t n = 0; n < length; ++n)
        out[n] = diffuser.process (n == 0 ? 1.0f : 0.0f);
    return out;
}
} // namespace

TEST (ToneFilter, OutputsSumBackToTheInput)
{
    ToneFilter filter = makeFilter (1, 800.0, 0.7);
    filter.setTargets (5000.0, 0.1); // coefficients still gliding
    uint32_t state = 12345;
    for (int n = 0; n < 20000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double x = (double) (int32_t) state / 2147483648.0;
        const ToneFilter::Outputs o = filter.tick (x);
        ASSERT_NEAR (o.low + o.high + filter.k * o.band, x, 1e-12) << n;
    }
}

struct ResonanceRow
{
    int type;
    double resonance;
};

class ToneFilterResonance : public testing::TestWithParam<ResonanceRow>
{
};

TEST_P (ToneFilterResonance, GainAtTheCutoffIsQ)
{
    const auto [type, resonance] = GetParam();
    const double hz = 1000.0;
    ToneFilter filter = makeFilter (type, hz, resonance);
    const auto out = render (filter, dsptest::sine (hz, rate, 72000, 0.1));
    const double q = 7.5 * resonance + 0.5;
    EXPECT_NEAR (dsptest::amplitudeAt (out, 24000, 72000, hz, rate) / 0.1, q, 0.01 * q);
}

INSTANTIATE_TEST_SUITE_P (TypesAndResonances, ToneFilterResonance,
                          testing::Values (ResonanceRow{1, 0.0}, ResonanceRow{1, 0.15}, ResonanceRow{1, 1.0},
                                           ResonanceRow{2, 0.0}, ResonanceRow{2, 0.15}, ResonanceRow{2, 1.0},
                                           ResonanceRow{3, 0.0}, ResonanceRow{3, 0.15}, ResonanceRow{3, 1.0}));

TEST (ToneFilter, CutoffIsLimitedBelowNyquist)
{
    // At full resonance the low-pass peaks at its cutoff with a gain of Q = 8. A cutoff asked for
    // above 0.45 x rate (or below 20 Hz) peaks at that limit instead; left unlimited, the gain at
    // the limit would be about 5.6 (at 44.1 kHz, 20 kHz asked for) or 0.07 (5 Hz asked for).
    const struct
    {
        double askedHz, limitHz, sampleRate;
        size_t length;
    } rows[] = {{20000.0, 19845.0, 44100.0, 44100}, {5.0, 20.0, rate, 144000}};

    for (const auto& row : rows)
    {
        ToneFilter filter = makeFilter (1, row.askedHz, 1.0, row.sampleRate);
        const auto out = render (filter, dsptest::sine (row.limitHz, row.sampleRate, row.length, 0.01));
        EXPECT_NEAR (dsptest::amplitudeAt (out, row.length / 2, row.length, row.limitHz, row.sampleRate) / 0.01, 8.0,
                     0.1)
            << row.askedHz << " Hz at " << row.sampleRate;
    }

    ToneFilter broken =
        makeFilter (1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (broken.gTarget) && std::isfinite (broken.kTarget));
}

TEST (ToneFilter, OffPassesAndATypeChangeBlendsWithoutAStep)
{
    const auto input = dsptest::sine (300.0, rate, 9600, 0.5);
    ToneFilter off = makeFilter (0, 300.0, 1.0);
    EXPECT_EQ (render (off, input), input);

    // Switch LP to HP mid-signal; the largest sample-to-sample change during the
    // blend stays within that of the steady signals, and after 15 ms the output
    // is the plain high-pass.
    ToneFilter morphing = makeFilter (1, 300.0, 0.15);
    ToneFilter highPass = makeFilter (2, 300.0, 0.15);
    double steadyJump = 0.0, blendJump = 0.0;
    float previous = 0.0f, previousReference = 0.0f;
    const size_t switchAt = 4800, blendLength = 720;

    for (size_t n = 0; n < input.size(); ++n)
    {
        if (n == switchAt)
            morphing.setType (2);
        const float y = morphing.process (input[n]);
        const float reference = highPass.process (input[n]);
        const double jump = std::abs (y - previous);
        const double referenceJump = std::abs (reference - previousReference);
        previous = y;
        previousReference = reference;

        if (n > 2400 && n < switchAt)
            steadyJump = std::max ({steadyJump, jump, referenceJump});
        if (n >= switchAt && n < switchAt + blendLength)
            blendJump = std::max (blendJump, jump);
        if (n >= switchAt + blendLength)
            ASSERT_EQ (y, reference) << n;
    }

    EXPECT_LT (blendJump, 1.5 * steadyJump + 0.01);
}

//==============================================================================
TEST (AllpassDiffuser, WithoutDiffusionTheChainsArePlainDelays)
{
    AllpassDiffuser loop, output;
    loop.prepare (rate, loopStageMs, 4, true);
    output.prepare (rate, outputStageMs, 2, false);
    EXPECT_EQ (loop.totalLatency, 1317.0);
    EXPECT_EQ (output.totalLatency, 703.0);

    for (AllpassDiffuser* d : {&loop, &output})
    {
        const auto h = impulseResponse (*d, 4000);
        const auto latency = (size_t) d->totalLatency;
        for (size_t n = 0; n < h.size(); ++n)
            ASSERT_EQ (h[n], n == latency ? 1.0f : 0.0f) << n;
    }
}

TEST (AllpassDiffuser, StagesNeverShrinkBelow32Samples)
{
    AllpassDiffuser loop;
    loop.prepare (8000.0, loopStageMs, 4, true);
    for (int k = 0; k < 4; ++k)
        EXPECT_GE (loop.stages[k].length, 32) << k;
}

TEST (AllpassDiffuser, DiffusionKeepsTheEnergyAndAFlatResponse)
{
    AllpassDiffuser output;
    output.prepare (rate, outputStageMs, 2, false);
    output.setTarget (0.68);
    output.snap();
    const auto h = impulseResponse (output, 200000);

    double energy = 0.0;
    for (float v : h)
        energy += (double) v * v;
    EXPECT_NEAR (energy, 1.0, 1e-5);

    for (double hz : {50.0, 333.0, 1000.0, 4321.0, 15000.0})
        EXPECT_NEAR (dsptest::amplitudeAt (h, 0, h.size(), hz, rate) * (double) h.size() / 2.0, 1.0, 1e-5) << hz;

    // The swaying loop stages interpolate, so they are not strictly allpass,
    // but they leave the level of low and mid frequencies alone.
    AllpassDiffuser loop;
    loop.prepare (rate, loopStageMs, 4, true);
    loop.setTarget (0.68);
    loop.snap();
    const auto input = dsptest::sine (300.0, rate, 240000, 0.5);
    std::vector<float> out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        out[n] = loop.process (input[n]);
    EXPECT_NEAR (dsptest::decibels (dsptest::rms (out, 48000, out.size()) / dsptest::rms (input, 48000, input.size())),
                 0.0, 0.1);
}

TEST (DcBlocker, PoleAndGainForA5HzCorner)
{
    DcBlocker dc;
    dc.prepare (48000.0);
    EXPECT_NEAR (dc.pole, 0.99934550, 1e-8);
    EXPECT_NEAR (dc.gain, 0.99967275, 1e-8);
    dc.prepare (44100.0);
    EXPECT_NEAR (dc.pole, 0.99928762, 1e-8);
    EXPECT_NEAR (dc.gain, 0.99964381, 1e-8);

    // What that means for the sound: 3 dB down at the 5 Hz corner, flat through the audio band,
    // and a constant offset gone.
    for (const double sampleRate : {44100.0, 48000.0})
    {
        const auto response = [sampleRate] (double hz)
        {
            DcBlocker blocker;
            blocker.prepare (sampleRate);
            const auto length = (size_t) (4.0 * sampleRate);
            const auto input = dsptest::sine (hz, sampleRate, length, 0.5);
            std::vector<float> out (length);
            for (size_t n = 0; n < length; ++n)
                out[n] = (float) blocker.process (input[n]);
            return dsptest::decibels (dsptest::amplitudeAt (out, length / 2, length, hz, sampleRate) / 0.5);
        };
        EXPECT_NEAR (response (5.0), -3.01, 0.05) << sampleRate;
        EXPECT_NEAR (response (1000.0), 0.0, 0.01) << sampleRate;

        DcBlocker blocker;
        blocker.prepare (sampleRate);
        double y = 1.0;
        for (int n = 0; n < (int) sampleRate; ++n)
            y = blocker.process (0.5);
        EXPECT_LT (std::abs (y), 1e-6) << sampleRate;
    }
}

TEST (EnvelopeCoefficients, ShortTimesAreRaisedToTheirMinimum)
{
    EnvelopeCoefficients shortest{rate, 0.0f, 0.0f}, tooShort{rate, 0.0f, 0.0f}, broken{rate, 0.0f, 0.0f};
    setEnvelopeTimes (shortest, 0.05, 5.0);
    setEnvelopeTimes (tooShort, 0.001, 1.0);
    setEnvelopeTimes (broken, std::numeric_limits<double>::quiet_NaN(), -3.0);
    EXPECT_EQ (tooShort.attack, shortest.attack);
    EXPECT_EQ (tooShort.release, shortest.release);
    EXPECT_EQ (broken.attack, shortest.attack);
    EXPECT_EQ (broken.release, shortest.release);

    // An envelope that follows a drop with these coefficients has fallen to 1/e of the step after
    // the release time (5 ms: 240 samples) and has risen to 1 - 1/e after the attack time.
    const auto follow = [] (float coefficient, double from, double to, int samples)
    {
        double envelope = from;
        for (int n = 0; n < samples; ++n)
            envelope += ((double) to - envelope) * coefficient;
        return envelope;
    };
    constexpr double oneOverE = 0.367879441;
    EXPECT_NEAR (follow (shortest.release, 1.0, 0.0, 240), oneOverE, 1e-6);

    EnvelopeCoefficients slow{rate, 0.0f, 0.0f};
    setEnvelopeTimes (slow, 10.0, 400.0);
    EXPECT_NEAR (follow (slow.attack, 0.0, 1.0, 480), 1.0 - oneOverE, 1e-6);
    EXPECT_NEAR (follow (slow.release, 1.0, 0.0, 19200), oneOverE, 1e-6);
}

//==============================================================================
struct PitchRow
{
    bool quartz;
    double semitones;
};

class GrainShifterPitch : public testing::TestWithParam<PitchRow>
{
};

TEST_P (GrainShifterPitch, ShiftsA440HzSineByTheRatio)
{
    const auto [quartz, semitones] = GetParam();
    GrainShifter shifter;
    shifter.prepare (rate, 81, 0);
    shifter.setQuartz (quartz);
    shifter.setRatioTarget (std::pow (2.0, semitones / 12.0));
    shifter.snapRatio();

    const auto input = dsptest::sine (440.0, rate, 96000, 0.5);
    std::vector<float> out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        out[n] = shifter.process (input[n]);

    const double expected = 440.0 * std::pow (2.0, semitones / 12.0);
    EXPECT_NEAR (dsptest::dominantFrequency (out, 48000, 96000, rate, 100.0, 2000.0), expected, 0.03 * expected);
    EXPECT_NEAR (dsptest::spectralCentroid (out, 48000, 96000, rate, 0.85 * expected, 1.15 * expected), expected,
                 0.01 * expected);
    // A pure tone reaches the two grains with correlated phases, so the level
    // can sit up to about 2 dB above the input where the windows overlap.
    EXPECT_NEAR (dsptest::decibels (dsptest::rms (out, 48000, 96000) / dsptest::rms (input, 48000, 96000)), 0.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P (ModesAndShifts, GrainShifterPitch,
                          testing::Values (PitchRow{true, 12.0}, PitchRow{true, -12.0}, PitchRow{false, 12.0},
                                           PitchRow{false, -12.0}, PitchRow{true, 7.0}));

TEST (GrainShifter, LatencyIsTheSameInBothModes)
{
    // Measured, not restated: at ratio 1 the grains stand still, and the centre of the impulse
    // response (the grains' taps weighted by their windows) is the delay the engine compensates,
    // 30 ms and 4 samples (1444 samples at 48 kHz, 1327 at 44.1 kHz) in both modes.
    for (const double sampleRate : {44100.0, 48000.0})
        for (const bool quartz : {true, false})
        {
            GrainShifter shifter;
            shifter.prepare (sampleRate, 81, 0);
            shifter.setQuartz (quartz);
            shifter.snapRatio();
            for (int n = 0; n < (int) sampleRate; ++n) // past the mode crossfade
                shifter.process (0.0f);

            double weighted = 0.0, total = 0.0;
            for (int n = 0; n < 8192; ++n)
            {
                const double h = shifter.process (n == 0 ? 1.0f : 0.0f);
                weighted += h * n;
                total += h;
            }
            const double expected = sampleRate == 48000.0 ? 1444.0 : 1327.0;
            EXPECT_NEAR (weighted / total, expected, 1.0) << sampleRate << (quartz ? " Quartz" : " Slide");
            EXPECT_DOUBLE_EQ (shifter.latency(), expected);
        }
}
