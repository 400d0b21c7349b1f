/*
 * Renders short stereo signals through an EngineRouter and compares the output with calculated
 * samples or with another render. A Scene carries the settings of engines a and b and the global
 * ones; tests edit a copy and hand it to the render helper. Where only the settings matter, each
 * render gets a new router, so that no echo or smoothing state leaks from one to the next. Tests
 * about smoothing, bypass, ducking, reset or repeated preparation keep one router over several
 * calls, and there the order of the calls is part of the test. Meter values are read from the
 * router after the call that published them.
 */
#include "tools/harness/RouterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pendrel::test;

namespace
{
// At this rate 1 ms is 48 samples, which is how the sample positions below follow from delay
// times: 100 ms is sample 4800 and 150 ms is sample 7200.
constexpr double sr = 48000.0;

/** An impulse followed by a short noise burst, on both channels, then room
    for the echoes. */
Stereo impulseAndBurst (size_t length = 24000)
{
    // The burst fills samples 100 to 2099, so length must be at least 2100. The impulse levels
    // differ between the channels, so swapped or merged channels change the result.
    Stereo in (length);
    in.left[0] = 0.5f;
    in.right[0] = 0.25f;
    const auto burst = noise (2000, 0.3f);
    const auto burstR = noise (2000, 0.3f, 777u);
    for (size_t i = 0; i < burst.size(); ++i)
    {
        in.left[100 + i] = burst[i];
        in.right[100 + i] = burstR[i];
    }
    return in;
}

/** Both engines running clean: A at 100 ms, B at 150 ms. */
Scene bothEngines()
{
    auto scene = cleanScene();
    scene.b.on = true;
    return scene;
}

Stereo renderFresh (const Scene& scene, const Stereo& input, int callSize = 512, int prepared = 512)
{
    // callSize is how many samples each process call gets, while prepared is the block size the
    // router is set up for. They are separate so that a test can make calls longer than the
    // prepared size.
    auto router = makeRouter (sr, prepared);
    return render (*router, scene, input, callSize);
}

float peak (const std::vector<float>& x, size_t from, size_t to)
{
    // An end beyond the signal is cut to its size, and an empty range gives 0. A NaN sample is
    // passed over, because std::max keeps p when the comparison is false, so this can't stand in
    // for a check with allFinite.
    float p = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

//==============================================================================
TEST (EngineRouter, MixKillDryTrimAndWidthTable)
{
    const auto input = impulseAndBurst();

    // Starts from a new two-engine scene each time and lets the caller change only the global
    // settings, so two renders differ by just the edited fields.
    auto withGlobal = [] (std::function<void (GlobalSettings&)> edit)
    {
        auto scene = bothEngines();
        edit (scene.global);
        return scene;
    };

    const auto dryOnly = renderFresh (withGlobal ([] (GlobalSettings& g) { g.mix = 0.0f; }), input);
    const auto half = renderFresh (withGlobal ([] (GlobalSettings& g) { g.mix = 0.5f; }), input);
    const auto wetOnly = renderFresh (withGlobal ([] (GlobalSettings& g) { g.mix = 1.0f; }), input);

    // Mix 0 is the dry signal alone; mix 1 is the wet signal alone; at half
    // mix both are at full gain, so it is their sum.
    EXPECT_LT (maxDifference (dryOnly.left, input.left), 1e-6f);
    EXPECT_LT (maxDifference (dryOnly.right, input.right), 1e-6f);
    // Engine A's first echo arrives at sample 4800. The silence check after this one stops at
    // 4700, which leaves a small margin before it, and covers the input's impulse and burst, where
    // leaking dry signal would show.
    EXPECT_GT (peak (wetOnly.left, 4800, 24000), 0.1f) << "the engines produce echoes";
    EXPECT_LT (peak (wetOnly.left, 0, 4700), 1e-6f) << "no dry signal at mix 1";

    Stereo sum (input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        sum.left[i] = dryOnly.left[i] + wetOnly.left[i];
        sum.right[i] = dryOnly.right[i] + wetOnly.right[i];
    }
    EXPECT_LT (maxDifference (half.left, sum.left), 1e-6f);
    EXPECT_LT (maxDifference (half.right, sum.right), 1e-6f);

    const auto killed = renderFresh (withGlobal (
                                         [] (GlobalSettings& g)
                                         {
                                             g.mix = 0.0f;
                                             g.killDry = true;
                                         }),
                                     input);
    // With mix at 0 there is no wet signal and killDry removes the dry one, so the result has to
    // be exactly zero rather than merely quiet.
    EXPECT_EQ (peak (killed.left, 0, input.size()), 0.0f);
    EXPECT_EQ (peak (killed.right, 0, input.size()), 0.0f);

    auto enginesOff = bothEngines();
    enginesOff.a.on = enginesOff.b.on = false;
    enginesOff.global.mix = 0.4f;
    // With both engines off there is nothing wet to add, and at mix 0.4 the dry signal is still at
    // full gain, so the output equals the input.
    const auto off = renderFresh (enginesOff, input);
    EXPECT_LT (maxDifference (off.left, input.left), 1e-6f);

    struct TrimCase
    {
        float db, gain;
    };
    // 24 dB is a factor of 10^(24/20) = 15.85. The cases 30 and -100 expect the gains of 24 and
    // -24, which pins the clamping of the trim at both ends.
    for (const auto c : {TrimCase{24.0f, 15.848932f}, TrimCase{-24.0f, 0.0630957f}, TrimCase{30.0f, 15.848932f},
                         TrimCase{-100.0f, 0.0630957f}})
    {
        const auto trimmed = renderFresh (withGlobal (
                                              [&] (GlobalSettings& g)
                                              {
                                                  g.mix = 0.5f;
                                                  g.outTrimDb = c.db;
                                              }),
                                          input);
        float worst = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::abs (trimmed.left[i] - c.gain * half.left[i]));
        EXPECT_LT (worst, 1e-5f) << "trim " << c.db;
    }

    const auto mono = renderFresh (withGlobal (
                                       [] (GlobalSettings& g)
                                       {
                                           g.mix = 0.5f;
                                           g.width = 0.0f;
                                       }),
                                   input);
    const auto wide = renderFresh (withGlobal (
                                       [] (GlobalSettings& g)
                                       {
                                           g.mix = 0.5f;
                                           g.width = 5.0f;
                                       }),
                                   input);
    // Width scales the side and leaves the mid alone. For the impulse, left 0.5 and right 0.25
    // give mid 0.375 and side 0.125; width 0 puts 0.375 on both channels, and width 2 gives 0.625
    // and 0.125.
    for (size_t i = 0; i < input.size(); ++i)
    {
        const float mid = (half.left[i] + half.right[i]) * 0.5f;
        const float side = (half.left[i] - half.right[i]) * 0.5f;
        ASSERT_NEAR (mono.left[i], mid, 1e-6f) << i;
        ASSERT_NEAR (mono.right[i], mid, 1e-6f) << i;
        ASSERT_NEAR ((wide.left[i] - wide.right[i]) * 0.5f, 2.0f * side, 1e-6f) << "width clamps to 2 at " << i;
        ASSERT_NEAR ((wide.left[i] + wide.right[i]) * 0.5f, mid, 1e-6f) << i;
    }
}

TEST (EngineRouter, FirstBlockAfterPrepareStartsAtTheTargets)
{
    // With the engine off and mix at 0 the output is the input times the trim gain. As the input
    // is a constant 0.25, the rendered samples trace the gain curve directly.
    auto scene = cleanScene();
    scene.a.on = false;
    scene.global.mix = 0.0f;
    scene.global.outTrimDb = 12.0f;

    Stereo input (2048);
    std::fill (input.left.begin(), input.left.end(), 0.25f);
    std::fill (input.right.begin(), input.right.end(), 0.25f);

    auto router = makeRouter();
    const auto first = render (*router, scene, input, 1024);
    const float gain = std::pow (10.0f, 12.0f / 20.0f);
    EXPECT_NEAR (first.left[0], 0.25f * gain, 1e-6f) << "no fade-in after preparation";

    // Later changes glide with the 12 ms smoothing instead of jumping.
    scene.global.outTrimDb = 0.0f;
    // The same router goes on from its 12 dB gain of about 3.98. The 2048 samples last 42.7 ms,
    // about 3.6 time constants, after which roughly 3% of the excess of 2.98 is left: about 0.085,
    // inside the 10% tolerance.
    const auto second = render (*router, scene, input, 1024);
    EXPECT_GT (second.left[0], 0.25f * gain * 0.99f);
    EXPECT_NEAR (second.left[2047], 0.25f, 0.25f * 0.1f);

    // A reset snaps again.
    router->reset();
    // The trim target is still 0 dB here, so the first sample shows whether the gain starts at
    // that target.
    const auto afterReset = render (*router, scene, input, 1024);
    EXPECT_NEAR (afterReset.left[0], 0.25f, 1e-6f);
}

TEST (EngineRouter, BypassFadesToTheInputWhileTheEnginesKeepRunning)
{
    // Wet only, so the bypassed output (the input) differs from the normal one.
    auto scene = cleanScene();
    // Feedback makes later output depend on a long stretch of earlier input. An engine that paused
    // or missed input during the bypass would therefore still differ from the reference after the
    // fade back.
    scene.a = cleanEngine (50.0f, 0.5f);

    Stereo input ((size_t) sr);
    const auto l = noise (input.size(), 0.2f, 8u);
    const auto r = noise (input.size(), 0.2f, 9u);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input.left[i] = l[i];
        input.right[i] = r[i];
    }

    // Both positions are multiples of the 240-sample call size. The edit runs at call starts, so
    // the switch falls exactly on these samples.
    const int bypassOn = 4800, bypassOff = 24000;
    auto router = makeRouter();
    const auto out = render (*router, scene, input, 240,
                             [&] (int start, Scene& s) { s.global.bypass = start >= bypassOn && start < bypassOff; });
    const auto reference = renderFresh (scene, input, 240);

    // The switch fades with the 12 ms smoothing: the first samples are still
    // almost all processed signal.
    float moved = 0.0f, distance = 0.0f;
    for (size_t i = bypassOn; i < bypassOn + 10; ++i)
    {
        moved = std::max (moved, std::abs (out.left[i] - reference.left[i]));
        distance = std::max (distance, std::abs (input.left[i] - reference.left[i]));
    }
    // The input and the processed signal must differ clearly here, or the next check would prove
    // nothing. After 10 samples a 12 ms one-pole has moved about 10/576, or 1.7%, well below the
    // allowed 5%.
    EXPECT_GT (distance, 0.05f);
    EXPECT_LT (moved, 0.05f * distance);

    // 200 ms after switching, the output is the input. The float one-pole
    // stalls about 1.7e-5 short of 1 at 48 kHz (its step falls below half an
    // ulp), so the processed signal leaks in at about -95 dB.
    for (size_t i = bypassOn + 9600; i < (size_t) bypassOff; ++i)
    {
        ASSERT_NEAR (out.left[i], input.left[i], 3e-5f) << i;
        ASSERT_NEAR (out.right[i], input.right[i], 3e-5f) << i;
    }

    // The engines ran all along, so once the fade back is over the output is
    // what it would have been without bypass.
    for (size_t i = bypassOff + 9600; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], reference.left[i], 1e-5f) << i;
}

//==============================================================================
TEST (EngineRouter, OutputDoesNotDependOnHowTheBlockIsCut)
{
    // Factory-like settings on both engines: characters, noise, drive, diffusion.
    Scene scene;
    scene.b.timeMs = 375.0f;
    scene.b.division = 11;
    scene.b.feedback = 0.25f;
    scene.b.character = 2;
    scene.b.age = 0.35f;
    scene.b.drive = 0.08f;
    scene.b.diffuse = 0.0f;
    scene.b.depth = -0.15f;
    scene.b.levelDb = -3.0f;
    scene.a.depth = 0.25f;
    scene.global.revisionAtLeast1 = scene.global.revisionAtLeast2 = true;

    Stereo input ((size_t) sr);
    const auto l = noise (input.size(), 0.2f, 1u);
    const auto r = noise (input.size(), 0.2f, 2u);
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The noise stops at sample 20000, but the left channel keeps its 0.7 impulse every 9000
        // samples up to the end. That gives sharp events at many different offsets within the
        // calls.
        input.left[i] = i % 9000 == 0 ? 0.7f : l[i] * (i < 20000 ? 1.0f : 0.0f);
        input.right[i] = r[i] * (i < 20000 ? 1.0f : 0.0f);
    }

    const auto reference = renderFresh (scene, input, 512, 512);
    // Guards against a comparison of near silence, in which differences late in the render would
    // go unnoticed.
    ASSERT_GT (peak (reference.left, 30000, input.size()), 1e-3f);

    // 17 does not divide the prepared 512, and 1000 exceeds it. The vectors are compared for exact
    // equality, so noise, modulation and smoothing must advance by samples and never restart or
    // step at a call boundary.
    for (const int callSize : {17, 32, 128, 1000})
    {
        const auto out = renderFresh (scene, input, callSize, 512);
        EXPECT_EQ (out.left, reference.left) << callSize;
        EXPECT_EQ (out.right, reference.right) << callSize;
    }

    // Calls longer than the prepared size are processed in chunks of that size.
    const auto small = renderFresh (scene, input, 1000, 8);
    EXPECT_EQ (small.left, reference.left);
    EXPECT_EQ (small.right, reference.right);
}

TEST (EngineRouter, NonFiniteInputIsProcessedAsSilence)
{
    const auto scene = bothEngines();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

    Stereo clean (sr / 2);
    clean.left[3000] = clean.right[3000] = 0.5f;
    auto poisoned = clean;
    for (size_t i = 0; i < 300; ++i)
    {
        // The bad samples end at 2103 on the left and 1506 on the right, before the impulse at
        // 3000. They replace only zeros, so the clean render is exactly what silence in their
        // place should give.
        poisoned.left[10 + 7 * i] = bad[i % 3];
        poisoned.right[11 + 5 * i] = bad[(i + 1) % 3];
    }

    // Mix 0 checks the dry path alone and mix 1 the wet path alone, so a bad sample getting
    // through either one shows up by itself.
    for (const float mix : {0.0f, 0.5f, 1.0f})
    {
        auto s = scene;
        s.global.mix = mix;
        const auto expected = renderFresh (s, clean);
        const auto out = renderFresh (s, poisoned);
        EXPECT_TRUE (allFinite (out)) << mix;
        EXPECT_EQ (out.left, expected.left) << mix;
        EXPECT_EQ (out.right, expected.right) << mix;
    }

    // The bypassed output takes the cleaned input, and the meter ignores the bad samples.
    auto bypassed = scene;
    bypassed.global.bypass = true;
    auto router = makeRouter();
    Stereo call (64);
    call.left[5] = std::numeric_limits<float>::quiet_NaN();
    call.right[6] = std::numeric_limits<float>::infinity();
    // The only finite sample that isn't zero. It is negative, so the expected meter value of 0.25
    // also shows that the peak is taken from magnitudes.
    call.left[7] = -0.25f;
    const auto out = render (*router, bypassed, call, 64);
    EXPECT_EQ (out.left[5], 0.0f);
    EXPECT_EQ (out.right[6], 0.0f);
    EXPECT_FLOAT_EQ (router->meters.inputPeak.load(), 0.25f);
}

TEST (EngineRouter, HugeFiniteInputGivesFiniteOutputInEveryRouting)
{
    constexpr float largest = std::numeric_limits<float>::max();
    Stereo input (9600);

    // At sample 0 both channels hold the largest float, so a plain float sum of left and right
    // would already be infinite. The different sign patterns make the channels add up at some
    // samples and oppose each other at others, which stresses both mid and side.
    for (size_t i = 0; i < input.size(); ++i)
    {
        input.left[i] = (i % 2 == 0) ? largest : -largest;
        input.right[i] = (i % 3 == 0) ? largest : -largest * 0.9f;
    }

    for (const int routing : {0, 1, 2, 3})
        for (const float mix : {0.0f, 0.5f, 1.0f})
        {
            // Trim and both widths are set high to multiply signals that are already at the edge
            // of the float range.
            auto scene = bothEngines();
            scene.global.routing = routing;
            scene.global.mix = mix;
            scene.global.outTrimDb = 24.0f;
            scene.global.width = 2.0f;
            scene.b.width = 2.0f;
            EXPECT_TRUE (allFinite (renderFresh (scene, input))) << "routing " << routing << ", mix " << mix;
        }
}

TEST (EngineRouter, NonFiniteGlobalSettingsStayFinite)
{
    auto scene = bothEngines();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scene.global.mix = nan;
    scene.global.outTrimDb = nan;
    scene.global.width = nan;
    scene.global.duckAmount = nan;
    scene.global.duckAttackMs = nan;
    scene.global.duckReleaseMs = std::numeric_limits<float>::infinity();
    scene.b.width = nan;
    // Mid/Side is chosen because it uses engine B's width as the side width, so the NaN set there
    // reaches the output stage.
    scene.global.routing = 3;

    const auto out = renderFresh (scene, impulseAndBurst());
    EXPECT_TRUE (allFinite (out));
}

TEST (EngineRouter, UnusableSampleRatesFallBackInsteadOfPoisoningTheOutput)
{
    for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 0.5, 5.0, 9.9, 999.0})
    {
        auto router = makeRouter (rate, 256);
        ASSERT_TRUE (router->isPrepared()) << rate;
        EXPECT_EQ (router->getSampleRate(), 48000.0) << rate;
        const auto out = render (*router, bothEngines(), impulseAndBurst (9600), 256);
        EXPECT_TRUE (allFinite (out)) << rate;
        // The 0.5 impulse at sample 0 comes back at 4800. The burst's echo starts only at 4900 and
        // the input is silent by then, so this sample belongs to the impulse's echo alone.
        EXPECT_GT (std::abs (out.left[4800]), 0.1f) << "the echo still comes at 100 ms of the fallback rate";
    }
}

TEST (EngineRouter, UnpreparedRouterLeavesTheSamplesAlone)
{
    // Built without makeRouter, so prepare has not been called. The samples must then come back
    // exactly as they went in, although the scene has both engines on.
    auto router = std::make_unique<EngineRouter>();
    EXPECT_FALSE (router->isPrepared());

    const auto input = impulseAndBurst (4096);
    const auto out = render (*router, bothEngines(), input, 512);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

//==============================================================================
TEST (EngineRouter, DuckerFollowsTheInputWithItsAttackAndRelease)
{
    auto scene = bothEngines();
    scene.global.duckAmount = 1.0f;
    scene.global.duckAttackMs = 5.0f;
    scene.global.duckReleaseMs = 250.0f;

    // One router serves every duckAfter call that follows, so the envelope carries over and the
    // durations add up: 1 ms and 49 ms of burst, then 100 ms and 900 ms of silence. Reordering
    // these calls changes what is measured.
    auto router = makeRouter();
    EXPECT_FLOAT_EQ (router->meters.duckGain.load(), 1.0f);

    auto duckAfter = [&] (int samples, float level)
    {
        Stereo in ((size_t) samples);
        // A square wave that flips every 24 samples, which is 1 kHz. Its magnitude stays at level
        // throughout, so the detector sees a steady input and the gain shows only attack and
        // release.
        for (int i = 0; i < samples; ++i)
            in.left[(size_t) i] = in.right[(size_t) i] = ((i / 24) % 2 == 0 ? level : -level);
        render (*router, scene, in, 48);
        return router->meters.duckGain.load();
    };

    const float afterOneMs = duckAfter (48, 1.0f);
    EXPECT_GT (afterOneMs, 0.5f) << "the duck gain glides, it does not jump";
    EXPECT_FLOAT_EQ (router->meters.inputPeak.load(), 1.0f);

    EXPECT_LT (duckAfter (48 * 49, 1.0f), 0.05f) << "50 ms into a full-scale burst";

    EXPECT_LT (duckAfter (4800, 0.0f), 0.5f) << "100 ms after the burst: still releasing";
    // The peak meter covers just the latest call, so it is already 0 while the duck gain is still
    // recovering.
    EXPECT_EQ (router->meters.inputPeak.load(), 0.0f);
    EXPECT_GT (duckAfter (48000 - 4800, 0.0f), 0.9f) << "1 s after the burst: released";

    // Without ducking the gain stays at 1.
    scene.global.duckAmount = 0.0f;
    auto plain = makeRouter();
    Stereo loud (4800);
    std::fill (loud.left.begin(), loud.left.end(), 1.0f);
    loud.right = loud.left;
    render (*plain, scene, loud, 480);
    EXPECT_FLOAT_EQ (plain->meters.duckGain.load(), 1.0f);
}

TEST (EngineRouter, MetersShowFreezeTempoAndTheEngines)
{
    auto scene = cleanScene();
    // The two delays lie on either side of the limit for short mode: 500 ms must report 0 and 20
    // ms must report 1.
    scene.a = cleanEngine (500.0f);
    scene.b = cleanEngine (20.0f);
    scene.global.freeze = true;
    scene.global.tempoBpm = 137.5;

    auto router = makeRouter();
    Stereo in (4800);
    in.left[0] = in.right[0] = 0.5f;
    render (*router, scene, in, 480);

    EXPECT_EQ (router->meters.freeze.load(), 1.0f);
    // 137.5 has an exact float representation, so the conversion from double allows a strict
    // comparison.
    EXPECT_EQ (router->meters.tempoBpm.load(), 137.5f);
    EXPECT_NEAR (router->meters.delayMsA.load(), 500.0f, 0.01f);
    EXPECT_NEAR (router->meters.delayMsB.load(), 20.0f, 0.01f);
    EXPECT_EQ (router->meters.shortModeA.load(), 0.0f);
    EXPECT_EQ (router->meters.shortModeB.load(), 1.0f);

    scene.global.freeze = false;
    // No audio is processed between this call and the check, so update itself has to publish the
    // freeze state.
    router->update (scene.a, scene.b, scene.global);
    EXPECT_EQ (router->meters.freeze.load(), 0.0f);

    // An empty call still republishes: the input peak of nothing is 0.
    router->process (nullptr, nullptr, 0);
    EXPECT_EQ (router->meters.inputPeak.load(), 0.0f);
}

//==============================================================================
namespace
{
struct Echo
{
    int channel; ///< 0 left, 1 right
    // Sample index of the echo. The test also marks the two samples on either side, so it must be
    // at least 2 and at most the signal length minus 3.
    size_t at;
    float value;
};

struct RoutingCase
{
    const char* name;
    // 0 is Dual, 1 Ping-Pong, 2 Serial and 3 Mid/Side, as in the cases listed below.
    int32_t routing;
    // Sets both revision flags of the global settings together.
    bool revision;
    float feedback;
    std::vector<Echo> echoes; ///< every echo in the first 0.5 s; silence elsewhere
};

// Carries no state of its own; it only lets the test below run once for each RoutingCase.
class RoutingMatrix : public testing::TestWithParam<RoutingCase>
{
};

/** The DC blocker's gain per pass through the loop at 48 kHz. */
const float loopGain = (float) ((1.0 - 10.0 * 3.14159265358979323846 / sr + 1.0) / 2.0);
} // namespace

TEST_P (RoutingMatrix, ImpulseOnTheLeftLandsWhereTheModeSendsIt)
{
    const auto c = GetParam();

    auto scene = bothEngines();
    scene.a = cleanEngine (100.0f, c.feedback);
    scene.b = cleanEngine (150.0f, c.feedback);
    scene.global.routing = c.routing;
    scene.global.revisionAtLeast1 = scene.global.revisionAtLeast2 = c.revision;

    Stereo input ((size_t) (sr * 0.5));
    // Only the left channel gets an impulse, so whatever appears on the right was put there by the
    // routing.
    input.left[0] = 0.5f;
    const auto out = renderFresh (scene, input);

    // One flag per sample and channel, set where an echo is allowed. The loop below sets five
    // flags around each listed echo, so a slight spread around it doesn't count as stray signal.
    std::vector<bool> expected[2] = {std::vector<bool> (input.size()), std::vector<bool> (input.size())};
    for (const auto& e : c.echoes)
    {
        const auto& channel = e.channel == 0 ? out.left : out.right;
        EXPECT_NEAR (channel[e.at], e.value, 2e-3f) << c.name << ": channel " << e.channel << " at " << e.at;
        for (size_t i = e.at - 2; i <= e.at + 2; ++i)
            expected[e.channel][i] = true;
    }

    // Nothing anywhere else: no echo on the wrong side or at the wrong time.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& channel = ch == 0 ? out.left : out.right;
        float stray = 0.0f;
        size_t where = 0;
        for (size_t i = 0; i < channel.size(); ++i)
            if (!expected[ch][i] && std::abs (channel[i]) > stray)
            {
                stray = std::abs (channel[i]);
                where = i;
            }
        // The limit of 1e-3 lies far below the weakest listed echo, about 0.031, so an echo
        // missing from the table can't pass as rounding.
        EXPECT_LT (stray, 1e-3f) << c.name << ": channel " << ch << " at " << where;
    }
}

// With feedback 0.5 each echo of an engine has half the level of the one before: 0.5, 0.25, 0.125,
// 0.0625. loopGain enters once for the first two and squared for the next two. The render ends at
// sample 24000, so B's fourth echo, due at 28800, isn't listed. In Serial the second echo falls at
// 4800 + 7200 = 12000. In Mid/Side an impulse of 0.5 on the left splits into mid 0.25 and side
// 0.25.
INSTANTIATE_TEST_SUITE_P (
    Modes, RoutingMatrix,
    testing::Values (
        // A's echoes at 100 ms, its full tap at 200 ms (times the feedback), then every
        // 200 ms; B the same at 150 ms; at 300 ms A's third echo meets B's second.
        RoutingCase{"Dual",
                    0,
                    true,
                    0.5f,
                    {{0, 4800, 0.5f * loopGain},
                     {0, 9600, 0.25f * loopGain},
                     {0, 14400, 0.125f * loopGain* loopGain + 0.25f * loopGain},
                     {0, 19200, 0.0625f * loopGain* loopGain},
                     {0, 7200, 0.5f * loopGain},
                     {0, 21600, 0.125f * loopGain* loopGain}}},
        // Each engine takes the input as mono at half level; swing-tap echoes on the
        // left, full-tap echoes on the right.
        RoutingCase{"Ping-Pong",
                    1,
                    true,
                    0.5f,
                    {{0, 4800, 0.25f * loopGain},
                     {1, 9600, 0.125f * loopGain},
                     {0, 14400, 0.0625f * loopGain* loopGain},
                     {1, 19200, 0.03125f * loopGain* loopGain},
                     {0, 7200, 0.25f * loopGain},
                     {1, 14400, 0.125f * loopGain},
                     {0, 21600, 0.0625f * loopGain* loopGain}}},
        // Older states: no mono blend; only the full-tap echoes cross to the other side.
        RoutingCase{"Ping-Pong, revision 0",
                    1,
                    false,
                    0.5f,
                    {{0, 4800, 0.5f * loopGain},
                     {1, 9600, 0.25f * loopGain},
                     {0, 14400, 0.125f * loopGain* loopGain},
                     {1, 19200, 0.0625f * loopGain* loopGain},
                     {0, 7200, 0.5f * loopGain},
                     {1, 14400, 0.25f * loopGain},
                     {0, 21600, 0.125f * loopGain* loopGain}}},
        // B hears only A's wet signal: A's echo at 100 ms, B's echo of it 150 ms later.
        RoutingCase{"Serial", 2, true, 0.0f, {{0, 4800, 0.5f * loopGain}, {0, 12000, 0.5f * loopGain* loopGain}}},
        // A plays the mid, B the side: L = mid + side, R = mid - side.
        RoutingCase{"Mid/Side",
                    3,
                    true,
                    0.0f,
                    {{0, 4800, 0.25f * loopGain},
                     {1, 4800, 0.25f * loopGain},
                     {0, 7200, 0.25f * loopGain},
                     {1, 7200, -0.25f * loopGain}}}),
    [] (const testing::TestParamInfo<RoutingCase>& caseInfo)
    {
        // GoogleTest takes only letters, digits and underscores in these names, and they must be
        // unique. "Ping-Pong, revision 0" becomes "PingPongrevision0", which stays distinct from
        // "PingPong".
        std::string name = caseInfo.param.name;
        name.erase (
            std::remove_if (name.begin(), name.end(), [] (char ch) { return !std::isalnum ((unsigned char) ch); }),
            name.end());
        return name;
    });

TEST (EngineRouter, MidSideCentresTheEnginesAndRampsTheSideWidth)
{
    auto scene = bothEngines();
    scene.a = cleanEngine (60.0f, 0.3f);
    scene.b = cleanEngine (90.0f, 0.3f);
    scene.global.routing = 3;

    // The same noise feeds both input layouts below: equal on both sides it is pure mid, and with
    // the right side negated it is pure side.
    const auto mono = noise ((size_t) sr / 2, 0.3f, 21u);
    Stereo centred (mono.size());
    centred.left = centred.right = mono;

    // With the same signal on both sides the side is zero, so B adds nothing.
    auto withoutB = scene;
    withoutB.b.on = false;
    const auto both = renderFresh (scene, centred);
    EXPECT_EQ (both.left, renderFresh (withoutB, centred).left);
    EXPECT_EQ (both.right, renderFresh (withoutB, centred).right);

    // The engines' own pan is ignored in Mid/Side, not in Dual.
    auto panned = scene;
    panned.a.pan = -1.0f;
    EXPECT_EQ (renderFresh (panned, centred).left, both.left);
    auto dual = scene;
    dual.global.routing = 0;
    auto dualPanned = dual;
    dualPanned.a.pan = -1.0f;
    // The counterpart to the check above: the same pan setting must visibly change the right
    // channel in Dual, or the equality in Mid/Side would say nothing.
    EXPECT_GT (maxDifference (renderFresh (dualPanned, centred).right, renderFresh (dual, centred).right), 0.01f);

    // A side-only input with A off: the output is B's side times the side
    // width, which moves to a new target by at most 1 per 20 ms.
    Stereo side (mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
    {
        // Left x and right -x give mid 0 and side x, so only engine B has anything to play.
        side.left[i] = mono[i];
        side.right[i] = -mono[i];
    }
    auto sideOnly = scene;
    sideOnly.a.on = false;
    // 20 calls of 480 samples, so the width changes exactly at the start of a call.
    const size_t stepAt = 9600;
    auto router = makeRouter();
    const auto stepped = render (*router, sideOnly, side, 480,
                                 [&] (int start, Scene& s) { s.b.width = (size_t) start >= stepAt ? 2.0f : 1.0f; });
    const auto steady = renderFresh (sideOnly, side, 480);

    // 20 ms are 960 samples, so the width rises by 1/960 per sample and goes from 1 to 2 in 960
    // samples. The 2400 samples checked cover this ramp and then 30 ms at the new value.
    const double step = 1.0 / (0.02 * sr);
    for (size_t i = stepAt; i < stepAt + 2400; ++i)
    {
        // The gain is found by division, which would magnify rounding errors where the steady
        // signal is close to zero.
        if (std::abs (steady.left[i]) < 0.02f)
            continue;
        const double gain = stepped.left[i] / steady.left[i];
        // The + 1 means that the first sample after the change has already moved one step: it
        // expects 1 + 1/960, and 2 is reached 959 samples later.
        const double ramp = std::min (2.0, 1.0 + step * (double) (i - stepAt + 1));
        ASSERT_NEAR (gain, ramp, 1e-3) << i;
    }
}

TEST (EngineRouter, PreparingAgainStartsFromSilence)
{
    // Factory-like engines with noise and modulation: a second preparation
    // must clear every state, so its render matches a fresh router's.
    Scene scene;
    scene.b.character = 2;
    scene.global.revisionAtLeast1 = scene.global.revisionAtLeast2 = true;
    const auto input = impulseAndBurst();

    const auto fresh = renderFresh (scene, input);

    auto router = makeRouter();
    // The output is dropped; this pass only fills the router with echoes, noise and modulation
    // state for the second preparation to clear.
    render (*router, scene, input, 512);
    router->prepare (sr, 512);
    const auto again = render (*router, scene, input, 512);

    EXPECT_EQ (again.left, fresh.left);
    EXPECT_EQ (again.right, fresh.right);
}
