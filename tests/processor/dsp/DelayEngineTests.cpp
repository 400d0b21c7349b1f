/*
 * Drives whole delay engines with impulses, tones and noise, and checks where echoes land, how
 * loud they are and what happens when settings change on the way. A typical case prepares an
 * engine, passes settings and globals to renderEngine and examines the returned samples.
 * Successive renders on one engine continue its state, which the freeze, time-change and reverse
 * tests depend on. A loop is two echo periods long: one tap sounds after the first period, and the
 * full tap at the end of the second. EXPECT_EQ between two renders is bit-exact, so a single
 * rounding difference fails it.
 */
#include "DelayEngineSupport.h"
#include "DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace dsptest;

namespace
{
constexpr double rate = 48000.0;
constexpr int32_t seedA = 81, seedB = 167;

// Repeated calls with the same arguments give twins that start from equal state, which the tests
// comparing two renders need.
std::unique_ptr<DelayEngine> preparedEngine (double sampleRate = rate, int32_t seed = seedA)
{
    auto engine = std::make_unique<DelayEngine>();
    engine->prepare (sampleRate, seed);
    return engine;
}

/** Per-pass gain of the DC blocker at the impulse. */
double dcGain (double sampleRate)
{
    // The pole puts the corner at 5 Hz, since 10 pi is 2 pi x 5. At 48 kHz it is 0.999346, so an
    // impulse keeps 0.999673 of its height on each pass.
    const double pole = 1.0 - 10.0 * pi / sampleRate;
    return (pole + 1.0) / 2.0;
}

// The seed is taken by value, so the caller's number is untouched and equal seeds give equal
// bursts. burstLength must not exceed length, as the loop writes to x without a check.
std::vector<float> noiseBurst (size_t length, size_t burstLength, float amplitude, uint32_t seed)
{
    std::vector<float> x (length, 0.0f);
    for (size_t n = 0; n < burstLength; ++n)
        x[n] = amplitude * (float) dspmath::nextRandom (seed);
    return x;
}

// Both sides are indexed by the length of the left one; renderEngine gives them equal lengths.
bool allFinite (const EngineRender& r)
{
    for (size_t n = 0; n < r.left.size(); ++n)
        if (!std::isfinite (r.left[n]) || !std::isfinite (r.right[n]))
            return false;
    return true;
}

// Zero counts as positive, so digital silence adds no crossings and a sample that is exactly zero
// is not counted twice. A sine crosses twice per cycle.
size_t zeroCrossings (const std::vector<float>& x, size_t from, size_t to)
{
    size_t count = 0;
    for (size_t n = from + 1; n < to; ++n)
        if ((x[n - 1] < 0.0f) != (x[n] < 0.0f))
            ++count;
    return count;
}
} // namespace

//==============================================================================
TEST (DelayEnginePreparation, LinesAndReachFollowTheSampleRate)
{
    struct Row
    {
        double sampleRate;
        int32_t lineSize;
    };
    for (const Row row : {Row{22050.0, 524288}, Row{44100.0, 1048576}, Row{48000.0, 1048576}, Row{96000.0, 2097152},
                          Row{192000.0, 4194304}})
    {
        // The sizes are powers of two, from 2^19 to 2^22, and hold more than 21 seconds at each
        // rate. The longest read stops 6 samples short of the size: 1048570 at 48 kHz.
        const auto engine = preparedEngine (row.sampleRate);
        EXPECT_EQ (engine->getDelayLine (0).size, row.lineSize) << row.sampleRate;
        EXPECT_EQ (engine->getTapState (1).maxRead, row.lineSize - 6.0) << row.sampleRate;
    }
}

TEST (DelayEnginePreparation, BadSampleRatesCountAs48kAndAnUnpreparedEngineIsSilent)
{
    for (double bad :
         {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        // NaN and infinity need handling of their own: NaN fails every ordered comparison, and
        // infinity passes a plain test for a positive rate.
        const auto engine = preparedEngine (bad);
        EXPECT_EQ (engine->getSampleRate(), 48000.0);
        EXPECT_TRUE (
            allFinite (renderEngine (*engine, EngineSettings(), currentRevision(), impulse (4800), impulse (4800))));
    }

    DelayEngine unprepared;
    // The outputs start at 1 so that the test can tell written zeros from a buffer that was left
    // alone.
    std::vector<float> in (256, 0.5f), outL (256, 1.0f), outR (256, 1.0f);
    unprepared.updateBlock (EngineSettings(), GlobalSettings());
    unprepared.process (in.data(), in.data(), outL.data(), outR.data(), 256, false);
    EXPECT_EQ (outL, std::vector<float> (256, 0.0f));
    EXPECT_EQ (outR, std::vector<float> (256, 0.0f));
}

//==============================================================================
struct EchoRow
{
    // When sync is on, tempo and division set the period and timeMs has no say. Swing, in turn,
    // acts on synced times only, as the two rows with a swing of 60 show.
    double sampleRate;
    bool sync;
    float timeMs;
    float swing;
    float nudgeMs;
    size_t echoes[4];
};

class EngineEchoTable : public testing::TestWithParam<EchoRow>
{
};

TEST_P (EngineEchoTable, EchoesLandOnTheirSamplesWithTheFeedbackGains)
{
    const EchoRow& row = GetParam();
    const double fb = 0.5;
    EngineSettings s = cleanEngine (row.timeMs, (float) fb);
    s.sync = row.sync; // 1/4 at the default 120 bpm
    GlobalSettings g = currentRevision();
    g.swing = row.swing;
    g.nudgeMs = row.nudgeMs;

    auto engine = preparedEngine (row.sampleRate);
    // The extra 1000 samples keep the peak search around the last echo, 200 samples to either
    // side, within the buffer.
    const auto in = impulse (row.echoes[3] + 1000);
    const auto out = renderEngine (*engine, s, g, in, in);
    const double dc = dcGain (row.sampleRate);

    for (int k = 1; k <= 4; ++k)
    {
        const size_t at = row.echoes[k - 1];
        // Each echo loses one factor of feedback, but the DC blocker acts once per loop pass, and
        // a pass yields two echoes. The integer division (k + 1) / 2 therefore gives 1, 1, 2, 2.
        // At 48 kHz the first echo is 0.5 x 0.99967 = 0.4998 and the fourth 0.5 x 0.125 x 0.99935
        // = 0.0625.
        const double expected = 0.5 * std::pow (fb, k - 1) * std::pow (dc, (k + 1) / 2);
        EXPECT_NEAR (out.left[at], expected, 1e-4) << "echo " << k;
        EXPECT_EQ (indexOfPeak (out.left, at - 200, at + 200), at) << "echo " << k;
    }
    EXPECT_EQ (out.left, out.right);
}

// A swing of 60 puts the first tap at 60 percent of the 48000-sample loop, 28800, while the full
// tap stays at 48000. A nudge moves each echo by the same amount instead of adding up from pass to
// pass: 10 ms is 480 samples, so the fourth echo lands at 96480, and -30 ms pulls all four forward
// by 1440.
INSTANTIATE_TEST_SUITE_P (TimesSwingsNudgesAndRates, EngineEchoTable,
                          testing::Values (EchoRow{48000.0, false, 500.0f, 50.0f, 0.0f, {24000, 48000, 72000, 96000}},
                                           EchoRow{48000.0, false, 500.0f, 60.0f, 0.0f, {24000, 48000, 72000, 96000}},
                                           EchoRow{48000.0, true, 500.0f, 60.0f, 0.0f, {28800, 48000, 76800, 96000}},
                                           EchoRow{48000.0, false, 500.0f, 50.0f, 10.0f, {24480, 48480, 72480, 96480}},
                                           EchoRow{48000.0, false, 500.0f, 50.0f, -30.0f, {22560, 46560, 70560, 94560}},
                                           EchoRow{44100.0, false, 500.0f, 50.0f, 0.0f, {22050, 44100, 66150, 88200}},
                                           EchoRow{
                                               96000.0, false, 500.0f, 50.0f, 0.0f, {48000, 96000, 144000, 192000}}));

TEST (DelayEngine, SyncedQuarterAt120IsTheSameRenderAsFree500ms)
{
    // The 123 ms differ from the synced period on purpose: if the free time leaked into synced
    // mode, the renders would not match. Division 13 is a quarter note, 240 / 120 x 1/4 = 0.5 s.
    EngineSettings free = cleanEngine (500.0f), synced = cleanEngine (123.0f);
    synced.sync = true;
    synced.division = 13;
    const auto in = noiseBurst (60000, 2000, 0.3f, 99);

    auto a = preparedEngine(), b = preparedEngine();
    const auto outA = renderEngine (*a, free, currentRevision(), in, in);
    const auto outB = renderEngine (*b, synced, currentRevision(), in, in);
    EXPECT_EQ (outA.left, outB.left);
}

TEST (DelayEngine, FractionalSyncedPeriodsLandBetweenSamples)
{
    // 1/8D at 137 bpm: T = 240 / 137 x 3/16 = 0.328467 s, 15766.42 samples.
    EngineSettings s = cleanEngine (500.0f, 0.5f);
    s.sync = true;
    s.division = 11;
    GlobalSettings g = currentRevision();
    g.tempoBpm = 137.0;
    auto engine = preparedEngine();
    const auto in = impulse (33000);
    const auto out = renderEngine (*engine, s, g, in, in);

    // A peak index could not show the fraction, so the centre of mass over seven samples is used.
    // The second echo is checked against twice the unrounded period, 31532.85; doubling a rounded
    // 15766 would give 31532 and fail.
    EXPECT_NEAR (firstMoment (out.left, 15766), 15766.42, 0.03);
    EXPECT_NEAR (firstMoment (out.left, 31533), 31532.85, 0.03);
}

class EngineFeedback : public testing::TestWithParam<float>
{
};

TEST_P (EngineFeedback, EachEchoPeriodScalesByTheFeedback)
{
    const float fb = GetParam();
    auto engine = preparedEngine();
    const auto in = impulse (100000);
    const auto out = renderEngine (*engine, cleanEngine (500.0f, fb), currentRevision(), in, in);
    const double dc = dcGain (rate);

    // The first two echoes come from the same pass, so their ratio is the bare feedback. From the
    // second to the third the signal has gone round the loop and through the DC blocker once more,
    // which adds one factor of dc.
    EXPECT_NEAR (out.left[48000] / out.left[24000], fb, 1e-3);
    EXPECT_NEAR (out.left[72000] / out.left[48000], fb * dc, 1e-3);
    EXPECT_NEAR (out.left[96000] / out.left[72000], fb, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Feedbacks, EngineFeedback, testing::Values (0.25f, 0.5f, 0.9f, 1.0f));

TEST (DelayEngine, WithoutFeedbackThereIsOneEcho)
{
    auto engine = preparedEngine();
    const auto in = impulse (100000);
    const auto out = renderEngine (*engine, cleanEngine (500.0f, 0.0f), currentRevision(), in, in);
    EXPECT_NEAR (out.left[24000], 0.5 * dcGain (rate), 1e-4);
    // With no feedback the full tap is silent too, so the second echo is missing as well as the
    // later ones. What the DC blocker leaves behind the first echo decays over about 1500 samples
    // and has long gone 24000 samples later.
    for (size_t n = 48000 - 10; n <= 48000 + 10; ++n)
        EXPECT_LT (std::abs (out.left[n]), 1e-8) << n;
    for (size_t n = 70000; n < out.left.size(); ++n)
        ASSERT_LT (std::abs (out.left[n]), 1e-6) << n;
}

//==============================================================================
TEST (DelayEngine, ShortDelayModeSwitchesWithHysteresis)
{
    struct Step
    {
        float timeMs;
        bool shortMode;
        double echoAt; ///< first moment of the echo, samples; 0 to skip
    };
    // The order of the steps matters, as each one starts from the mode the last one left. 41.2 ms
    // stays short when coming from 40 ms but stays long when coming from 50 ms, so the mode is
    // entered somewhere between 40.9 and 41.2 ms and left between 41.2 and 42 ms. The same 41.2 ms
    // also sounds at different places: 1977.6 samples in short mode, 2023 outside it.
    const Step steps[] = {{40.0f, true, 1920.0}, {41.2f, true, 1977.6},  {42.0f, false, 0.0},
                          {50.0f, false, 0.0},   {41.2f, false, 2023.0}, {40.9f, true, 1963.2}};

    auto engine = preparedEngine();
    const size_t settle = 144000, listen = 4000; // 3 s: twelve glide time constants
    for (const Step& step : steps)
    {
        const EngineSettings s = cleanEngine (step.timeMs, 0.0f);
        // The engine is fed silence until the glide to the new time has ended; an impulse sent
        // earlier would be read by a moving tap and land off its place.
        renderEngine (*engine, s, currentRevision(), std::vector<float> (settle, 0.0f),
                      std::vector<float> (settle, 0.0f));
        EXPECT_EQ (engine->isShortMode(), step.shortMode) << step.timeMs;

        const auto in = impulse (listen);
        const auto out = renderEngine (*engine, s, currentRevision(), in, in);
        if (step.echoAt > 0.0)
        {
            const size_t peak = indexOfPeak (out.left, 10, listen);
            EXPECT_NEAR (firstMoment (out.left, peak), step.echoAt, 0.05) << step.timeMs;
        }
    }
}

//==============================================================================
TEST (DelayEngine, FreezeHoldsTheLoopAndRecordsNothing)
{
    // The input is half a second of noise, silence up to one second, and then a different noise to
    // the end. Freeze starts at 0.5 s, so the second noise arrives entirely while the loop is
    // frozen.
    const size_t length = (size_t) (12 * rate);
    std::vector<float> in = noiseBurst (length, (size_t) (0.5 * rate), 0.25f, 7);
    const std::vector<float> later = noiseBurst (length, length, 0.25f, 4242);
    for (size_t n = (size_t) rate; n < length; ++n)
        in[n] = later[n];

    auto engine = preparedEngine();
    const EngineSettings s = cleanEngine (500.0f, 0.5f);
    GlobalSettings frozen = currentRevision();
    frozen.freeze = true;
    const std::vector<float> burst (in.begin(), in.begin() + 24000);
    renderEngine (*engine, s, currentRevision(), burst, burst);
    const std::vector<float> rest (in.begin() + 24000, in.end());
    const auto held = renderEngine (*engine, s, frozen, rest, rest);

    // Converts seconds of the whole input into an index into held, which starts 24000 samples
    // later: 2.0 s becomes 72000.
    const auto window = [&] (double seconds) { return (size_t) (seconds * rate) - 24000; };
    // Each window is one second, exactly one pass of the 48000-sample loop, so both measure the
    // same material. Eight passes at a feedback of 0.5 would otherwise lower the level by about 96
    // dB.
    const double early = rms (held.left, window (2.0), window (3.0));
    const double late = rms (held.left, window (10.0), window (11.0));
    EXPECT_GT (early, 0.01);
    EXPECT_NEAR (decibels (late / early), 0.0, 0.1);

    // No echo of the new input: no correlation at the echo lag.
    double cross = 0.0, energyOut = 0.0, energyIn = 0.0;
    for (size_t n = window (2.0); n < window (11.0); ++n)
    {
        // An echo of the new input would follow it by one period, 24000 samples, so the output is
        // compared with the input that much earlier. Scaling by both energies makes the result
        // independent of level.
        const float x = rest[n - 24000];
        cross += held.left[n] * x;
        energyOut += held.left[n] * held.left[n];
        energyIn += x * x;
    }
    EXPECT_LT (std::abs (cross) / std::sqrt (energyOut * energyIn), 0.01);
}

//==============================================================================
TEST (DelayEngineTimeChange, RepitchBendsThePitchWhileFadeKeepsIt)
{
    const auto input = sine (1000.0, rate, (size_t) (5 * rate), 0.25);
    const auto before = std::vector<float> (input.begin(), input.begin() + (size_t) rate);
    const auto after = std::vector<float> (input.begin() + (size_t) rate, input.end());

    for (int mode : {0, 1})
    {
        EngineSettings s = cleanEngine (500.0f, 0.0f);
        s.timeMode = mode;
        auto engine = preparedEngine();
        // The first second fills the line with the tone, so there is audio for both the old and
        // the new read position when the time changes.
        renderEngine (*engine, s, currentRevision(), before, before);
        s.timeMs = 250.0f;
        const auto out = renderEngine (*engine, s, currentRevision(), after, after);

        // Crossings per 0.2 s of a 1 kHz tone: 400.
        const size_t during = zeroCrossings (out.left, 2400, 12000);
        const size_t settled = zeroCrossings (out.left, 144000, 153600);
        if (mode == 0)
            EXPECT_GT (during, 410u);
        else
            EXPECT_NEAR ((double) during, 400.0, 4.0);
        EXPECT_NEAR ((double) settled, 400.0, 2.0) << mode;
    }
}

TEST (DelayEngineTimeChange, FiveQuickChangesKeepAtMostFourVoicesAndEndOnTheLast)
{
    EngineSettings s = cleanEngine (500.0f, 0.0f);
    s.timeMode = 1;
    auto engine = preparedEngine();
    const std::vector<float> silence (480, 0.0f);
    renderEngine (*engine, s, currentRevision(), silence, silence);

    // Changes arrive faster than a crossfade can finish, so voices pile up. The limit is checked
    // after each 10 ms block, not just at the end, because the count falls again as fades
    // complete.
    for (float t : {300.0f, 320.0f, 410.0f, 220.0f, 260.0f})
    {
        s.timeMs = t;
        for (int block = 0; block < 2; ++block) // 20 ms per change
        {
            renderEngine (*engine, s, currentRevision(), silence, silence);
            ASSERT_LE (engine->getTapState (0).voiceCount, 4);
        }
    }

    // 40 blocks of 480 samples are 400 ms, enough for any waiting change to start and for the
    // fades to run out.
    for (int block = 0; block < 40; ++block)
        renderEngine (*engine, s, currentRevision(), silence, silence);
    EXPECT_EQ (engine->getTapState (0).voiceCount, 1);
    EXPECT_NEAR (engine->getDelayMs(), 260.0f, 0.01f);
}

TEST (DelayEngineTimeChange, SwitchingModesStartsFromTheEchoHeardNow)
{
    // Searching from sample 10 keeps the start of the buffer out of the peak search. With no
    // feedback there is a single echo, so its peak is the current delay: 300 ms gives 14400.
    const auto firstEcho = [] (DelayEngine& engine, const EngineSettings& s, const GlobalSettings& g)
    {
        const auto in = impulse (60000);
        const auto out = renderEngine (engine, s, g, in, in);
        return indexOfPeak (out.left, 10, out.left.size());
    };
    const std::vector<float> silence ((size_t) (3 * rate), 0.0f);

    // Repitch to 300 ms, then Fade: the echo stays at 300 ms.
    EngineSettings s = cleanEngine (500.0f, 0.0f);
    auto engine = preparedEngine();
    renderEngine (*engine, s, currentRevision(), silence, silence);
    s.timeMs = 300.0f;
    renderEngine (*engine, s, currentRevision(), silence, silence);
    s.timeMode = 1;
    EXPECT_EQ (firstEcho (*engine, s, currentRevision()), 14400u);

    // Fade to 400 ms, then Repitch: no glide from a stale position.
    s.timeMs = 400.0f;
    renderEngine (*engine, s, currentRevision(), silence, silence);
    s.timeMode = 0;
    // One block of about 11 ms is far shorter than the 0.25 s glide. If Repitch started from the
    // 300 ms where it last stood, the delay would still be near that value here.
    renderEngine (*engine, s, currentRevision(), std::vector<float> (512, 0.0f), std::vector<float> (512, 0.0f));
    EXPECT_NEAR (engine->getDelayMs(), 400.0f, 0.01f);

    // In Fade a swing change alone moves the echo.
    EngineSettings synced = cleanEngine (500.0f, 0.0f);
    synced.sync = true;
    synced.timeMode = 1;
    GlobalSettings g = currentRevision();
    auto fading = preparedEngine();
    renderEngine (*fading, synced, g, silence, silence);
    g.swing = 60.0f;
    // timeMs and tempo stay as they were, so the move to 28800, 60 percent of the loop, can only
    // come from the swing.
    renderEngine (*fading, synced, g, silence, silence);
    EXPECT_EQ (firstEcho (*fading, synced, g), 28800u);
}

//==============================================================================
TEST (DelayEngine, FullReverseSilencesTheFullTap)
{
    // Before the loop recirculates, the output can only depend on the feedback
    // through the full tap; fully reversed, it must not.
    const auto render = [] (float fb, bool reverse)
    {
        EngineSettings s = cleanEngine (500.0f, fb);
        s.reverse = reverse;
        auto engine = preparedEngine();
        // Played forwards, the full tap first sounds at sample 48000, so 49000 samples leave a
        // final thousand in which the feedback shows. The second comparison proves that this
        // stretch is enough: without reverse the renders must differ.
        const auto in = sine (300.0, rate, 49000, 0.3);
        return renderEngine (*engine, s, currentRevision(), in, in).left;
    };

    EXPECT_EQ (render (0.0f, true), render (0.8f, true));
    EXPECT_NE (render (0.0f, false), render (0.8f, false));
}

TEST (DelayEngine, PitchShiftRaisesTheShortestPeriodAndTinyShiftsAreNone)
{
    EngineSettings s = cleanEngine (10.0f, 0.0f);
    s.pitchSemitones = 12.0f;
    auto engine = preparedEngine();
    const auto in = impulse (8000);
    const auto out = renderEngine (*engine, s, currentRevision(), in, in);
    // The 10 ms asked for would be 480 samples, but with the shifter on the engine reports 3467
    // samples, about 72.2 ms. The exact zeros over the first 2000 samples confirm that nothing
    // sounds at the requested time.
    EXPECT_NEAR (engine->getDelayMs(), 3467.0 / 48.0, 0.01);
    for (size_t n = 0; n < 2000; ++n)
        ASSERT_EQ (out.left[n], 0.0f) << n;

    EngineSettings tiny = cleanEngine (300.0f, 0.5f), none = cleanEngine (300.0f, 0.5f);
    // Half a hundredth of a semitone must leave the pitch shifter out altogether. Even a nearly
    // neutral shifter would alter some bits, hence the exact comparison.
    tiny.pitchSemitones = 0.005f;
    const auto noise = noiseBurst (40000, 4000, 0.3f, 5);
    auto a = preparedEngine(), b = preparedEngine();
    EXPECT_EQ (renderEngine (*a, tiny, currentRevision(), noise, noise).left,
               renderEngine (*b, none, currentRevision(), noise, noise).left);
}

TEST (DelayEngine, TurningPitchOnAgainBringsBackNoOldAudio)
{
    EngineSettings s = cleanEngine (100.0f, 0.0f);
    s.pitchSemitones = 7.0f;
    auto engine = preparedEngine();
    const auto tone = sine (440.0, rate, 24000, 0.4);
    renderEngine (*engine, s, currentRevision(), tone, tone);

    // The tone leaves the delay line during the two seconds without pitch. Audio heard after the
    // shifter returns could therefore come just from a buffer of its own that was not cleared.
    s.pitchSemitones = 0.0f;
    const std::vector<float> silence ((size_t) (2 * rate), 0.0f);
    renderEngine (*engine, s, currentRevision(), silence, silence);

    s.pitchSemitones = 7.0f;
    const auto out = renderEngine (*engine, s, currentRevision(), silence, silence);
    EXPECT_LT (rms (out.left, 0, out.left.size()), 1e-7);
}

//==============================================================================
TEST (DelayEngineReproducibility, SameSeedSameOutputOtherSeedsAndChannelsDiffer)
{
    EngineSettings tape; // the record's defaults: Tape with noise, drive and diffusion
    tape.depth = 0.25f;
    const auto in = noiseBurst (48000, 4800, 0.3f, 11);

    auto first = preparedEngine(), second = preparedEngine(), other = preparedEngine (rate, seedB);
    const auto a = renderEngine (*first, tape, currentRevision(), in, in);
    const auto b = renderEngine (*second, tape, currentRevision(), in, in);
    const auto c = renderEngine (*other, tape, currentRevision(), in, in);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_NE (a.left, c.left);
    // Both sides get the same input, so a difference between them has to come from generators
    // seeded per channel.
    EXPECT_NE (a.left, a.right);

    // A second preparation starts over exactly like a new engine.
    EngineSettings bucket = tape;
    bucket.character = 2;
    bucket.pitchSemitones = 3.0f;
    bucket.pitchMode = 1;
    // This run leaves the first engine with filled lines, a different character, pitch state and
    // advanced generators. prepare must reset all that can be heard of it, or the next render
    // would depart from a.
    renderEngine (*first, bucket, currentRevision(), in, in);
    first->prepare (rate, seedA);
    const auto again = renderEngine (*first, tape, currentRevision(), in, in);
    EXPECT_EQ (again.left, a.left);
    EXPECT_EQ (again.right, a.right);
}

TEST (DelayEngineReproducibility, OutputDoesNotDependOnTheBlockLength)
{
    EngineSettings s;
    s.diffuse = 0.5f;
    s.drive = 0.4f;
    s.timeMs = 180.0f;
    s.sync = false;
    const auto in = noiseBurst ((size_t) (1.5 * rate), 6000, 0.4f, 3);

    // The settings are constant, so the number of updates must not matter: 72000 samples take 18
    // updates at a block of 4096 and 72000 at a block of 1. A block of 61 also ends at changing
    // offsets, which would expose work tied to block edges instead of samples.
    auto reference = preparedEngine();
    const auto expected = renderEngine (*reference, s, currentRevision(), in, in, 4096);
    for (int block : {1, 16, 61, 512})
    {
        auto engine = preparedEngine();
        const auto out = renderEngine (*engine, s, currentRevision(), in, in, block);
        EXPECT_EQ (out.left, expected.left) << block;
        EXPECT_EQ (out.right, expected.right) << block;
    }
}

//==============================================================================
TEST (DelayEngineRobustness, NonFiniteAndHugeInputNeverPoisonTheLoop)
{
    for (int character : {0, 1, 2, 3})
    {
        EngineSettings s = cleanEngine (250.0f, 0.5f);
        s.character = character;
        s.age = 1.0f;
        s.noise = false;
        s.diffuse = 1.0f;
        auto engine = preparedEngine();

        std::vector<float> in ((size_t) (3 * rate), 0.0f);
        in[100] = std::numeric_limits<float>::quiet_NaN();
        in[101] = std::numeric_limits<float>::infinity();
        in[102] = 1e38f;
        in[103] = -1e38f;
        // The second impulse comes two seconds after the bad samples. Finite output alone would
        // also be met by a loop that had gone dead, so the echo of this impulse, 12000 samples on,
        // shows that it still passes sound.
        const size_t later = (size_t) (2 * rate);
        in[later] = 0.5f;
        const auto out = renderEngine (*engine, s, currentRevision(), in, in);

        ASSERT_TRUE (allFinite (out)) << character;
        // A level over a window is used because full diffusion spreads the echo, leaving no single
        // sample to check.
        EXPECT_GT (rms (out.left, later + 11000, later + 13000), 1e-4) << character;
        // A stride of 7 samples the whole line at a seventh of the cost of a full scan.
        for (size_t n = 0; n < engine->getDelayLine (0).samples.size(); n += 7)
            ASSERT_LE (std::abs (engine->getDelayLine (0).samples[n]), 2.5f);
    }
}

TEST (DelayEngineRobustness, NonFiniteSettingsPlayAsTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EngineSettings broken;
    // The pointers cover twelve float settings. Sync is switched off in both records afterwards,
    // so the delay depends on timeMs, one of the fields set to NaN.
    for (float* f :
         {&broken.timeMs, &broken.feedback, &broken.age, &broken.filterFreqHz, &broken.resonance, &broken.drive,
          &broken.diffuse, &broken.pitchSemitones, &broken.depth, &broken.pan, &broken.width, &broken.levelDb})
        *f = nan;
    broken.sync = false;
    EngineSettings defaults;
    defaults.sync = false;

    GlobalSettings badGlobals = currentRevision();
    badGlobals.swing = nan;
    badGlobals.nudgeMs = std::numeric_limits<float>::infinity();
    badGlobals.tempoBpm = std::numeric_limits<double>::quiet_NaN();

    const auto in = noiseBurst (30000, 3000, 0.3f, 8);
    auto a = preparedEngine(), b = preparedEngine();
    const auto out = renderEngine (*a, broken, badGlobals, in, in);
    EXPECT_EQ (out.left, renderEngine (*b, defaults, currentRevision(), in, in).left);

    // A tempo that goes missing keeps the last one.
    EngineSettings synced = cleanEngine (500.0f);
    synced.sync = true;
    GlobalSettings g = currentRevision();
    g.tempoBpm = 100.0;
    auto c = preparedEngine();
    renderEngine (*c, synced, g, in, in);
    g.tempoBpm = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (allFinite (renderEngine (*c, synced, g, in, in)));
    // A quarter at 100 bpm lasts 240 / 100 x 1/4 = 0.6 s. Falling back to the default 120 bpm
    // would give 500 ms, so the value tells a kept tempo from a default one.
    EXPECT_NEAR (c->getDelayMs(), 600.0f, 0.01f);
}

class EngineRunaway : public testing::TestWithParam<int>
{
};

TEST_P (EngineRunaway, FeedbackAbove100PercentStaysBounded)
{
    EngineSettings s;
    s.character = GetParam();
    s.feedback = 1.2f;
    s.age = 1.0f;
    s.sync = false;
    s.timeMs = 120.0f;
    auto engine = preparedEngine();
    // The input falls silent after half a second, so what follows is the loop feeding itself. In
    // the 8 s there are some 66 echo periods, and unlimited growth of 1.2 per period would exceed
    // 100 dB.
    const auto in = noiseBurst ((size_t) (8 * rate), 24000, 0.5f, 21);
    const auto out = renderEngine (*engine, s, currentRevision(), in, in);

    ASSERT_TRUE (allFinite (out));
    for (size_t n = 0; n < out.left.size(); ++n)
        ASSERT_LT (std::max (std::abs (out.left[n]), std::abs (out.right[n])), 8.0f) << n;
    for (float v : engine->getDelayLine (1).samples)
        ASSERT_LE (std::abs (v), 2.5f);
    // Equal levels in two later windows show a plateau: the loop has stopped growing and does not
    // die away either.
    EXPECT_NEAR (decibels (rms (out.left, 6 * 48000, 8 * 48000) / rms (out.left, 4 * 48000, 6 * 48000)), 0.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P (Characters, EngineRunaway, testing::Values (0, 1, 2, 3));

TEST (DelayEngineRobustness, GhostWowAtOneMillisecondStaysBounded)
{
    EngineSettings s = cleanEngine (1.0f, 0.9f);
    s.character = 3;
    s.age = 1.0f;
    s.noise = true;
    auto engine = preparedEngine();
    // 1 ms is a delay of 48 samples, while Ghost wow at full age swings by about 238 samples at a
    // period of 0.5 s. Unlimited, a swing of that size would carry the read position past the
    // write position.
    const auto in = noiseBurst ((size_t) (2 * rate), 4800, 0.5f, 2);
    const auto out = renderEngine (*engine, s, currentRevision(), in, in);
    ASSERT_TRUE (allFinite (out));
    for (float v : out.left)
        ASSERT_LT (std::abs (v), 8.0f);
}

//==============================================================================
TEST (DelayEngineRealTime, UpdatesAndProcessingAllocateNothing)
{
    auto engine = preparedEngine();
    const std::vector<float> in (4096, 0.1f);
    // The buffers exist before the counter starts, and the engine is called directly because
    // renderEngine allocates its output vectors.
    std::vector<float> outL (4096), outR (4096);
    EngineSettings s;
    s.pitchSemitones = 5.0f;
    s.reverse = true;
    s.timeMode = 1;

    const pendrel::test::AllocationCounter probe;
    for (int block = 0; block < 40; ++block)
    {
        s.timeMs = 100.0f + 37.0f * (float) block; // keeps voices and crossfades busy
        // The choices change at different paces: character and filter type with each block, pitch
        // mode every third block, ping-pong on every other one. Over 40 blocks this visits many
        // combinations and their transitions.
        s.character = block % 4;
        s.filterType = block % 4;
        s.pitchMode = (block / 3) % 2;
        engine->updateBlock (s, currentRevision());
        engine->process (in.data(), in.data(), outL.data(), outR.data(), 4096, block % 2 == 0);
    }
    EXPECT_EQ (probe.count(), 0u);
}

//==============================================================================
TEST (DelayEngineStereo, PingPongAlternatesSidesAndOlderStatesCrossOnlyTheFullTap)
{
    const double fb = 0.5, g = dcGain (rate);
    const auto left = impulse (100000);
    const std::vector<float> silentRight (left.size(), 0.0f);

    struct Row
    {
        bool revision;
        double input; ///< the level that reaches each loop
    };
    // In current states an input of 0.5 on the left and 0 on the right reaches the loop as the
    // average, 0.25. In older states the left input arrives at its full 0.5.
    for (const Row row : {Row{true, 0.25}, Row{false, 0.5}})
    {
        GlobalSettings globals = currentRevision();
        globals.revisionAtLeast1 = globals.revisionAtLeast2 = row.revision;
        auto engine = preparedEngine();
        const auto out =
            renderEngine (*engine, cleanEngine (500.0f, (float) fb), globals, left, silentRight, 512, true);

        // The sides alternate from echo to echo, with one factor of feedback each and one more of
        // the DC blocker every second echo. For the current revision that is about 0.2499, 0.1250,
        // 0.0625 and 0.0312.
        EXPECT_NEAR (out.left[24000], row.input * g, 1e-4) << row.revision;
        EXPECT_NEAR (out.right[48000], row.input * fb * g, 1e-4) << row.revision;
        EXPECT_NEAR (out.left[72000], row.input * fb * fb * g * g, 1e-4) << row.revision;
        EXPECT_NEAR (out.right[96000], row.input * fb * fb * fb * g * g, 1e-4) << row.revision;
        EXPECT_LT (std::abs (out.right[24000]), 1e-4) << row.revision;
        EXPECT_LT (std::abs (out.left[48000]), 1e-4) << row.revision;
    }
}

TEST (DelayEngineStereo, DepthPushesEchoesBackQuieterAndLater)
{
    const auto renderAtDepth = [] (float depth, const std::vector<float>& in)
    {
        EngineSettings s = cleanEngine (500.0f, 0.0f);
        s.depth = depth;
        auto engine = preparedEngine();
        return renderEngine (*engine, s, currentRevision(), in, in).left;
    };

    const auto pulse = renderAtDepth (1.0f, impulse (30000));
    // Full depth adds 1056 samples, 22 ms, to the plain echo position of 24000.
    EXPECT_NEAR ((double) indexOfPeak (pulse, 20000, 30000), 25056.0, 3.0);

    const auto tone = sine (100.0, rate, (size_t) (2 * rate), 0.3);
    const auto far = renderAtDepth (1.0f, tone), flat = renderAtDepth (0.0f, tone);
    // Both windows start at one second, after the tone's first echo has arrived in either render,
    // so the ratio compares steady levels.
    EXPECT_NEAR (decibels (rms (far, 48000, 96000) / rms (flat, 48000, 96000)), -9.0, 0.3);
}

TEST (DelayEngineStereo, AnEngineSwitchedOffIsSilentButKeepsItsTail)
{
    EngineSettings s = cleanEngine (500.0f, 0.9f);
    auto engine = preparedEngine();
    const auto in = sine (200.0, rate, 24000, 0.3);
    renderEngine (*engine, s, currentRevision(), in, in);

    s.on = false;
    // Silence goes in from here on, so whatever sounds after the engine is switched on again must
    // have kept circulating while it was off.
    const std::vector<float> silence (48000, 0.0f);
    const auto off = renderEngine (*engine, s, currentRevision(), silence, silence);
    for (size_t n = 24000; n < off.left.size(); ++n) // the 20 ms fade has long ended
        ASSERT_LT (std::abs (off.left[n]), 1e-6) << n;

    s.on = true;
    const auto back = renderEngine (*engine, s, currentRevision(), silence, silence);
    // The first 200 ms are skipped to leave the fade-in out of the measurement.
    EXPECT_GT (rms (back.left, 9600, 48000), 1e-3);
}

TEST (DelayEngine, CharacterChangesCrossfadeWithoutAClick)
{
    const auto input = sine (200.0, rate, (size_t) (2 * rate), 0.3);
    EngineSettings s = cleanEngine (100.0f, 0.6f);
    s.age = 1.0f;
    auto engine = preparedEngine();
    const size_t half = input.size() / 2;
    const std::vector<float> first (input.begin(), input.begin() + (long) half),
        second (input.begin() + (long) half, input.end());
    const auto before = renderEngine (*engine, s, currentRevision(), first, first);
    s.character = 2; // Studio to Bucket
    const auto after = renderEngine (*engine, s, currentRevision(), second, second);

    const auto largestJump = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        double jump = 0.0;
        for (size_t n = from + 1; n < to; ++n)
            jump = std::max (jump, (double) std::abs (x[n] - x[n - 1]));
        return jump;
    };
    // The largest step between neighbouring samples stands in for a click. The reference comes
    // from the steady parts before and after the change, as the two characters may differ in
    // level, and the 100 ms after the switch may exceed it by half at most.
    const double steady = std::max (largestJump (before.left, 24000, half), largestJump (after.left, 24000, half));
    EXPECT_LT (largestJump (after.left, 0, 4800), 1.5 * steady);
    EXPECT_EQ (after.left.size(), half);
}

TEST (DelayEngineTimeChange, AChangeDuringAYoungFadeWaitsForItsMidpoint)
{
    EngineSettings s = cleanEngine (500.0f, 0.0f);
    s.timeMode = 1;
    auto engine = preparedEngine();
    const std::vector<float> tenMs (480, 0.0f);
    renderEngine (*engine, s, currentRevision(), tenMs, tenMs);

    s.timeMs = 400.0f;
    renderEngine (*engine, s, currentRevision(), tenMs, tenMs);
    s.timeMs = 300.0f;
    renderEngine (*engine, s, currentRevision(), tenMs, tenMs);
    // The voice for 400 ms is only 10 ms old when 300 ms is requested, so no third voice starts
    // and the target is kept aside. Voice delays are for the full tap, two periods: 2 x 300 ms x
    // 48 = 28800 samples.
    EXPECT_EQ (engine->getTapState (0).voiceCount, 2);
    EXPECT_EQ (engine->getTapState (0).pendingVoiceDelay, 28800.0);

    // The 400 ms voice reaches half its fade 40 ms after it started.
    renderEngine (*engine, s, currentRevision(), std::vector<float> (1440, 0.0f), std::vector<float> (1440, 0.0f));
    // After another 30 ms that voice has passed its midpoint and the waiting one has started. The
    // 500 ms voice is still fading out, which makes three; a negative pending delay means that
    // nothing waits.
    EXPECT_EQ (engine->getTapState (0).voiceCount, 3);
    EXPECT_LT (engine->getTapState (0).pendingVoiceDelay, 0.0);
    EXPECT_EQ (engine->getTapState (0).newestVoice().delay, 28800.0);
}

TEST (DelayEngine, TogglingReverseDoesNotClick)
{
    const auto input = sine (200.0, rate, (size_t) (3 * rate), 0.3);
    EngineSettings s = cleanEngine (250.0f, 0.3f);
    auto engine = preparedEngine();
    const size_t part = (size_t) rate;
    // The slices join without a gap, so the input itself brings no jump at the points where
    // reverse is toggled.
    const auto slice = [&] (size_t k)
    { return std::vector<float> (input.begin() + (long) (k * part), input.begin() + (long) ((k + 1) * part)); };

    const auto largestJump = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        double jump = 0.0;
        for (size_t n = from + 1; n < to; ++n)
            jump = std::max (jump, (double) std::abs (x[n] - x[n - 1]));
        return jump;
    };

    const auto steady = renderEngine (*engine, s, currentRevision(), slice (0), slice (0));
    s.reverse = true;
    const auto on = renderEngine (*engine, s, currentRevision(), slice (1), slice (1));
    s.reverse = false;
    const auto off = renderEngine (*engine, s, currentRevision(), slice (2), slice (2));

    const double reference = largestJump (steady.left, 24000, part);
    // The reference is the steady forward echo. Mixing forward and reversed audio can be steeper
    // than either alone, so up to twice its largest step is accepted in the first 100 ms.
    EXPECT_LT (largestJump (on.left, 0, 4800), 2.0 * reference);
    EXPECT_LT (largestJump (off.left, 0, 4800), 2.0 * reference);
}

TEST (DelayEngine, OnlyCurrentStatesLetFreezeBypassTheToneFilter)
{
    // A frozen loop through a 500 Hz low-pass: older states keep filtering it,
    // so its highs die away; current states hold it unchanged.
    const auto highShare = [] (bool revision2)
    {
        EngineSettings s = cleanEngine (250.0f, 0.9f);
        s.filterType = 1;
        s.filterFreqHz = 500.0f;
        GlobalSettings g = currentRevision();
        g.revisionAtLeast2 = revision2;
        auto engine = preparedEngine();
        // The burst lasts one echo period, and freeze begins as soon as it has been recorded.
        const auto burst = noiseBurst (12000, 12000, 0.3f, 17);
        renderEngine (*engine, s, g, burst, burst);

        g.freeze = true;
        const std::vector<float> silence ((size_t) (4 * rate), 0.0f);
        const auto held = renderEngine (*engine, s, g, silence, silence).left;
        const auto energyAbove = [&] (size_t from)
        {
            double high = 0.0;
            for (double hz : {1500.0, 2500.0, 4000.0})
                high += amplitudeAt (held, from, from + 24000, hz, rate);
            // Dividing by the overall level leaves the share of the highs, so a loop that merely
            // got quieter would not count as duller. The 24000 samples are one full pass of the
            // loop.
            return high / rms (held, from, from + 24000);
        };
        // The two readings lie 2.5 s apart, five passes of the 0.5 s loop. A ratio near 1 means
        // that the passes left the tone alone; repeated low-passing lowers it.
        return energyAbove ((size_t) (3 * rate)) / energyAbove ((size_t) (0.5 * rate));
    };

    EXPECT_NEAR (highShare (true), 1.0, 0.1);
    EXPECT_LT (highShare (false), 0.5);
}
