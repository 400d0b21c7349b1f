/*
 * Turns a character mode, its age and the echo time into the coefficients and levels the sample
 * loops run on, and produces the slow delay modulation that goes with them. prepare sets what
 * depends on the sample rate and calls reset, which puts neutral values in place of some
 * coefficients, so setParameters has to run after either. It also returns the wow and flutter
 * amounts; WowFlutter glides towards such targets, and its tick turns them into a delay ramp.
 */
#include "processor/dsp/CharacterUnit.h"

#include "processor/dsp/DspMath.h"
#include "processor/dsp/Modes.h"

#include <algorithm>
#include <cmath>

using dspmath::clampSafe;
using dspmath::nextRandom;
using dspmath::onePoleForFrequency;
using dspmath::pi;
using dspmath::twoPi;

namespace
{
constexpr int32_t tape = modeIndex (CharacterMode::tape);
constexpr int32_t bucket = modeIndex (CharacterMode::bucket);
constexpr int32_t ghost = modeIndex (CharacterMode::ghost);

// Seeds: large odd multipliers spread the engines and channels apart.
constexpr uint32_t seedMultiplier = 1640531535u;
constexpr uint32_t channelSpread = 2119232319u;
constexpr uint32_t previousUnitOffset = 387276917u;

constexpr double hissHz = 6000.0;
constexpr double crackleHz = 2000.0;
constexpr double clickHz = 800.0;
constexpr double tapeEmphasisHz = 3000.0;
constexpr double bucketEnvelopeSeconds = 0.005;
constexpr double ghostEnvelopeSeconds = 0.01;
constexpr double lowPassGlideSeconds = 0.02;

// Tape
constexpr double tapeShortestPeriod = 0.06;
constexpr double tapeLongestPeriod = 4.0;
constexpr double tapePeriodSpan = 66.66666666666667; // longest / shortest
constexpr double headBumpAlphaDivisor = 1.6;         // Q 0.8
constexpr double clickSeconds = 0.004;               // burst at the start of every loop cycle

// Bucket
constexpr double bucketStages = 8192.0;
constexpr double whineClockLimit = 15000.0;

constexpr double lowPassFloorHz = 200.0;
constexpr double nyquistShare = 0.45;

double decibelsToGain (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}
} // namespace

// Unsigned arithmetic wraps, so any engine seed works, negative ones included. The final OR makes
// the result odd and so never zero; engine seed 0 and channel 0 give 1.
uint32_t currentUnitSeed (int32_t engineSeed, int channel) noexcept
{
    const auto s = (uint32_t) engineSeed;
    const auto j = (uint32_t) channel;
    return (0u - s * seedMultiplier - j * channelSpread) | 1u;
}

uint32_t previousUnitSeed (int32_t engineSeed, int channel) noexcept
{
    const auto s = (uint32_t) engineSeed;
    const auto j = (uint32_t) channel;
    return (previousUnitOffset - j * channelSpread - s * seedMultiplier) | 1u;
}

//==============================================================================
void CharacterUnit::prepare (double sr, uint32_t seed) noexcept
{
    sampleRate = sr;
    noiseState = seed;
    // A one-pole step above 1 would overshoot its goal, hence the cap. At 48 kHz the three steps
    // are 1/240, 1/480 and 1/960.
    bucketEnvelopeCoefficient = std::min (1.0, 1.0 / (bucketEnvelopeSeconds * sr));
    ghostEnvelopeCoefficient = std::min (1.0, 1.0 / (ghostEnvelopeSeconds * sr));
    lowPassStep = std::min (1.0, 1.0 / (lowPassGlideSeconds * sr));
    hissCoefficient = onePoleForFrequency (hissHz, sr);
    crackleCoefficient = onePoleForFrequency (crackleHz, sr);
    clickCoefficient = onePoleForFrequency (clickHz, sr);
    emphasisCoefficient = onePoleForFrequency (tapeEmphasisHz, sr);
    updateNoiseAndClick();
    reset();
}

// Clears the signal state but leaves noiseState untouched. The biquad becomes a plain wire (b0 =
// 1, the rest 0) until the next setParameters in tape mode.
void CharacterUnit::reset() noexcept
{
    emphasis = deEmphasis = tapeLp1 = tapeLp2 = 0.0f;
    b0 = 1.0;
    b1 = b2 = a1 = a2 = z1 = z2 = 0.0;

    bucketG = 0.2;
    svf1[0] = svf1[1] = svf2[0] = svf2[1] = 0.0;
    k1 = 5.0 / 3.0;
    k2 = 10.0 / 9.0;
    updateBucketGains();
    envelopeIn = envelopeOut = 0.001f;

    ghostEnvelope = 0.01f;
    hold1 = hold2 = held = ghostLp1 = ghostLp2 = 0.0f;
    holdPhase = 0.0;

    clickNoise = crackleState = hissState = 0.0f;
    clickPhase = 0.0;
    lowPassCurrent = 0.5;
    // The coefficient starts at 0.5 and has to glide to its target; a set flag would hold it
    // there.
    lowPassResting = false;
}

// A level left over from another mode can keep a switch such as whineOn set, so these flags count
// only together with the mode. loopLength must not be zero.
void CharacterUnit::updateNoiseAndClick() noexcept
{
    hissOn = noise && hissLevel > 0.0f;
    clickOn = noise && clickAmount > 0.0f;
    whineOn = noise && whine > 0.0f;
    crackleOn = noise && crackle > 0.0;
    clickIncrement = 1.0 / loopLength;
    // The burst length as a share of the loop. At 48 kHz it is 192 samples, so a loop of 24000
    // gives 0.008; very short loops stop at half a cycle.
    clickWindow = std::min (clickSeconds * sampleRate / loopLength, 0.5);
}

// Only the chosen mode's coefficients are written, and the others keep their last values. An
// unknown mode changes none of them and returns default wow targets.
WowTargets CharacterUnit::setParameters (int32_t newMode, float newAge, double echoPeriodSeconds,
                                         double loopLengthSamples, bool noiseOn, float newNoiseGain) noexcept
{
    mode = newMode;
    age = newAge;
    echoPeriod = echoPeriodSeconds;
    loopLength = loopLengthSamples;
    noise = noiseOn;
    noiseGain = newNoiseGain;

    const double lowPassBefore = lowPassTarget;
    const double a = age;
    const double tc = clampSafe (echoPeriod, 0.02, 10.0);
    const double sr = sampleRate;
    const double lowPassCeiling = nyquistShare * sr;
    WowTargets wow;

    switch (mode)
    {
        case tape:
        {
            drive = (float) (1.15 + 0.5 * a);
            // Places the period on a logarithmic scale from 0 at 0.06 s to 1 at 4 s; about 0.49 s
            // lies at 0.5. The cutoff falls along it from 12 kHz to 5 kHz, and full age takes off
            // another 30 percent.
            const double u = std::log (clampSafe (tc, tapeShortestPeriod, tapeLongestPeriod) / tapeShortestPeriod) /
                             std::log (tapePeriodSpan);
            const double cutoff = 12000.0 * std::pow (5.0 / 12.0, u) * (1.0 - 0.3 * a);
            lowPassTarget = onePoleForFrequency (clampSafe (cutoff, lowPassFloorHz, lowPassCeiling), sr);

            // Head bump: a peaking filter that moves down with longer periods.
            const double f0 = 95.0 * std::pow (8.0 / 19.0, u);
            const double w0 = twoPi * f0 / sr;
            const double alpha = std::sin (w0) / headBumpAlphaDivisor;
            const double gainA = std::pow (10.0, (a + 1.5) / 40.0);
            const double norm = 1.0 + alpha / gainA;
            b0 = (1.0 + alpha * gainA) / norm;
            b1 = -2.0 * std::cos (w0) / norm;
            a1 = b1;
            b2 = (1.0 - alpha * gainA) / norm;
            a2 = (1.0 - alpha / gainA) / norm;

            hissLevel = (float) decibelsToGain (18.0 * a - 72.0);
            // At age 0 the amount is 0, so clickOn stays false; at age 1 it is six times the hiss
            // level.
            clickAmount = (float) (6.0 * a * a * hissLevel);

            const double base = 0.0034 * a + 0.0006;
            const double m = clampSafe (std::sqrt (tc / 0.35), 0.6, 2.0);
            // The values go in by position, so their order has to match the WowTargets indices
            // that tick reads with.
            wow.values = {(float) (0.8 * base * m),
                          (float) clampSafe (1.4 * std::pow (0.25 / tc, 0.4), 0.5, 2.0),
                          (float) (0.35 * base * m),
                          (float) ((0.0011 * a + 0.0004) * m),
                          (float) (a > 0.4 ? 0.0006 * (a - 0.4) : 0.0),
                          0.0f};
            break;
        }

        case bucket:
        {
            const double clock = bucketStages / (2.0 * tc);
            // The cutoff follows the clock: 0.256 s gives 16000 Hz and a cutoff of 6400 Hz. The
            // second clamp keeps it below half the sample rate, where the tangent below would run
            // off to infinity.
            const double fc = clampSafe (clampSafe (0.4 * clock, 1500.0, 16000.0), lowPassFloorHz, lowPassCeiling);
            bucketG = std::tan (pi * fc / sr);
            updateBucketGains();
            whine = (clock < whineClockLimit && a > 0.05) ? (float) decibelsToGain (16.0 * a - 78.0) : 0.0f;
            // At 0.02 s and 48 kHz this is 204800 / 48000, more than 1 and too much for a phase
            // that wraps by one subtraction; the clock limit has the whine switched off there.
            whineIncrement = clock / sr;
            hissLevel = (float) decibelsToGain (14.0 * a - 66.0);
            wow.values = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, (float) (0.00012 * a)};
            break;
        }

        case ghost:
        {
            levels = std::pow (2.0, 14.0 - 7.0 * a);
            const double holdRate = 24000.0 - 16000.0 * a;
            holdIncrement = holdRate / sr;
            holdSmoothing = onePoleForFrequency (0.4 * holdRate, sr);
            lowPassTarget = onePoleForFrequency (clampSafe (6000.0 - 3500.0 * a, lowPassFloorHz, lowPassCeiling), sr);
            hissLevel = (float) decibelsToGain (10.0 * a - 66.0);
            crackle = 0.0008 * a * a * a;
            crackleThreshold = 2.0 * crackle;
            wow.values = {(float) (0.01 * a + 0.004), 0.45f, (float) (0.006 * a + 0.002), 0.0f, 0.0f, 0.0f};
            break;
        }

        default:
            break;
    }

    // An unchanged target leaves a resting glide at rest, so repeated calls with the same settings
    // do not wake it.
    if (lowPassTarget != lowPassBefore)
        lowPassResting = false;
    updateNoiseAndClick();
    return wow;
}

float CharacterUnit::hiss() noexcept
{
    return nextHiss();
}

void CharacterUnit::updateBucketGains() noexcept
{
    h1 = dspmath::svfGain (bucketG, k1);
    h2 = dspmath::svfGain (bucketG, k2);
}

//==============================================================================
void WowFlutter::prepare (double sr, int32_t engineSeed, int channel) noexcept
{
    const uint32_t mix = (uint32_t) channel * 101u + (uint32_t) engineSeed * 31u + 7u;
    const uint32_t k = mix & 0xffu;

    sampleRate = sr;
    noiseState = mix | 1u;
    // Drift and jitter are filtered once per tick, not per sample, so their real corners lie about
    // tickLength times lower than the frequencies given here.
    driftCoefficient = onePoleForFrequency (32.0, sr);
    jitterCoefficient = onePoleForFrequency (4.8, sr);
    scrapeCoefficient1 = onePoleForFrequency (2200.0, sr);
    scrapeCoefficient2 = onePoleForFrequency (900.0, sr);
    amountCoefficient = (float) onePoleForFrequency (256.0, sr);
    counter = 0;
    lp1 = lp2 = lp3 = lp4 = 0.0;
    previousTarget = newTarget = value = step = 0.0;

    // Start phases differ per engine and channel; values above 1 wrap within a few ticks.
    phases[0] = (double) (k & 7u) * 0.13;
    phases[1] = (double) (k & 3u) * 0.41;
    // The mask 5 lets 0, 1, 4 and 5 through, so this phase can start as high as 3.55. Whole turns
    // do not alter a sine.
    phases[2] = (double) (k & 5u) * 0.71;

    current = WowTargets().values;
    target = current;
    scrapeOn = false;
    scrapeScale = sr / (twoPi * scrapeHz);
}

// Works out the delay offset one tick ahead. value starts at the previous result and step leads to
// the new one in tickLength samples, so the curve has no jumps but lags by a tick.
void WowFlutter::tick() noexcept
{
    constexpr double flutterHz1 = 6.3;
    constexpr double flutterHz2 = 9.7;
    constexpr double activeThreshold = 1e-7;

    counter = tickLength;

    for (size_t i = 0; i < current.size(); ++i)
        current[i] += (target[i] - current[i]) * amountCoefficient;
    scrapeOn = current[WowTargets::scrape] > scrapeActive;

    const double wowDepth = current[WowTargets::wowDepth];
    const double drift = current[WowTargets::drift];
    const double flutter = current[WowTargets::flutter];
    const double jitter = current[WowTargets::jitter];
    const double sr = sampleRate;
    double fresh = 0.0;

    if (wowDepth + drift + flutter + jitter >= activeThreshold)
    {
        const double dt = tickLength / sr;
        // The lower limit also keeps the division by rate in wowTerm away from zero.
        const double rate = clampSafe ((double) current[WowTargets::wowRate], 0.2, 4.0);
        const double increments[3] = {dt * rate, dt * flutterHz1, dt * flutterHz2};

        for (int p = 0; p < 3; ++p)
        {
            phases[p] += increments[p];
            if (phases[p] >= 1.0)
                phases[p] -= 1.0;
        }

        const double noiseA = nextRandom (noiseState);
        const double noiseB = nextRandom (noiseState);
        lp1 += (noiseA - lp1) * driftCoefficient;
        lp2 += (noiseB - lp2) * jitterCoefficient;

        const double k = 3.0 / std::sqrt ((double) tickLength);

        // sr / (2 pi f) turns a relative pitch deviation into a delay swing.
        const double driftTerm = sr / pi * drift * lp1 * k;
        const double jitterTerm = sr / (0.3 * pi) * jitter * lp2 * k;

        // A term whose amount is exactly 0 is a zero of either sign, and
        // adding it changes no bit of a sum with any term other than zero: so
        // a character that asks for no wow or flutter skips their sines.
        if (flutter == 0.0 && wowDepth == 0.0 && (driftTerm != 0.0 || jitterTerm != 0.0))
        {
            fresh = driftTerm + jitterTerm;
        }
        else
        {
            // For example, a depth of 0.002 at 1 Hz and 48 kHz swings the delay by 48000 / 6.283 *
            // 0.002, about 15 samples.
            const double wowTerm = std::sin (twoPi * phases[0]) * sr / (twoPi * rate) * wowDepth;
            if (flutter == 0.0 && (wowTerm != 0.0 || driftTerm != 0.0 || jitterTerm != 0.0))
            {
                fresh = wowTerm + driftTerm + jitterTerm;
            }
            else
            {
                const double flutterTerm = (std::sin (twoPi * phases[1]) * sr / (twoPi * flutterHz1) * 0.6 +
                                            std::sin (twoPi * phases[2]) * sr / (twoPi * flutterHz2) * 0.4) *
                                           flutter;
                fresh = flutterTerm + wowTerm + driftTerm + jitterTerm;
            }
        }
    }

    previousTarget = newTarget;
    newTarget = fresh;
    value = previousTarget;
    step = (newTarget - previousTarget) / tickLength;
}
