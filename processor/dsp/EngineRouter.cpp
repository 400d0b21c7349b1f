/*
 * Routes a stereo signal through two delay engines and mixes their sum with the dry input.
 * prepare() sizes the buffers and must succeed before process() touches any audio; update() then
 * turns the settings into gain targets, which process() approaches sample by sample. process()
 * works in place and in chunks: it cleans the input into a scratch copy, lets routeChunk() leave
 * the wet signal in engine A's output buffer, then applies ducking, mix, width, trim and bypass.
 * Levels and states for display go out through relaxed atomics at the end of each call.
 */
#include "processor/dsp/EngineRouter.h"

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Smaller block sizes are raised to this, so a reported size of 0 still gives usable buffers and a
// chunk step that advances.
constexpr int minimumBlockSize = 16;
constexpr double fallbackSampleRate = 48000.0;
// The engines get different seeds, so what they derive from them need not coincide.
constexpr int32_t seedEngineA = 81;
constexpr int32_t seedEngineB = 167;

constexpr double duckGainSeconds = 0.005;
constexpr double smoothingSeconds = 0.012;
constexpr double sideWidthRampSeconds = 0.02; // the side width moves by at most 1 in this time

/** The ducker reacts fully to a quarter of full scale. */
constexpr float duckSensitivity = 4.0f;

constexpr int32_t modeDual = modeIndex (RoutingMode::dual);
constexpr int32_t modePingPong = modeIndex (RoutingMode::pingPong);
constexpr int32_t modeSerial = modeIndex (RoutingMode::serial);
constexpr int32_t modeMidSide = modeIndex (RoutingMode::midSide);

/** A global row's range ends in the router's units. */
constexpr float lowest (GlobalParam::Index k)
{
    return (float) params::lowest (GlobalParam::row (k));
}
constexpr float highest (GlobalParam::Index k)
{
    return (float) params::highest (GlobalParam::row (k));
}

/** The engines limit their input to the same range (+80 dBFS, far beyond any
    real material); the dry path, the mid/side sums and the trims stay finite
    below it. */
constexpr float inputLimit = 1e4f;

/** Copies the samples with every infinity and NaN replaced by 0 and the rest
    held inside the input limit. */
void copyCleaned (const float* source, float* destination, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // Four at a time: a finite sample between the limits is one maximum and one
    // minimum, the same value clampSafe gives.
    const __m128i exponent = _mm_set1_epi32 (0x7f800000);
    // Limits for the four-lane clamp; the samples may lie anywhere in the source, hence the
    // unaligned loads below.
    const __m128 lowest = _mm_set1_ps (-inputLimit), highest = _mm_set1_ps (inputLimit);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (source + i);
        // An exponent of all ones marks infinity and NaN alike. 1.0f is 0x3f800000, which under
        // the mask differs from 0x7f800000, so it passes as finite.
        const __m128i nonFinite = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (x), exponent), exponent);
        const __m128 limited = _mm_min_ps (_mm_max_ps (x, lowest), highest);
        // Clears the marked lanes after the clamp: 20000 becomes 10000, but an infinity becomes 0
        // and not the limit.
        _mm_storeu_ps (destination + i, _mm_andnot_ps (_mm_castsi128_ps (nonFinite), limited));
    }
#endif
    // Handles the last one to three samples, or the whole run without SSE2, by the same rule.
    for (; i < count; ++i)
        destination[i] =
            dspmath::isNonFinite (source[i]) ? 0.0f : dspmath::clampSafe (source[i], -inputLimit, inputLimit);
}

void addInPlace (float* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] += source[i];
}

// A linear ramp that cannot overshoot: from 0.5 towards 0.505 with a step of 0.01 it lands on
// 0.505 and then stays there.
void moveTowards (float& current, float target, float step) noexcept
{
    if (current < target)
        current = std::min (current + step, target);
    else if (current > target)
        current = std::max (current - step, target);
}

float millisecondsOr (float ms, float fallback) noexcept
{
    return std::isfinite (ms) ? ms : fallback;
}
} // namespace

// blockSize is zeroed first and set only after every allocation has succeeded, so a false return
// leaves no chunk size behind.
bool EngineRouter::prepare (double newSampleRate, int newBlockSize)
{
    blockSize = 0;

    // A host that reports no usable rate (none, not finite, or a few hertz)
    // gets the engines' fallback, not NaN coefficients.
    sampleRate = dspmath::isUsableSampleRate (newSampleRate) ? newSampleRate : fallbackSampleRate;
    // This is the chunk length, not a limit on the caller: process() cuts longer calls into pieces
    // of this size.
    const int size = std::max (newBlockSize, minimumBlockSize);

    // The engines report a failed allocation by staying unprepared.
    engineA.prepare (sampleRate, seedEngineA);
    engineB.prepare (sampleRate, seedEngineB);

    if (!engineA.isPrepared() || !engineB.isPrepared())
        return false;

    // Each stereo buffer keeps both channels in one vector, hence twice the size. A buffer of the
    // right length is kept as it is, and reset() clears the contents anyway. A failed allocation
    // becomes a false return and no exception leaves the method.
    try
    {
        for (auto* scratch : {&engineAOut, &engineBOut, &cleanedInput, &midSide})
            if (scratch->samples.size() != (size_t) (2 * size))
                scratch->samples.assign ((size_t) (2 * size), 0.0f);
        if (duckScratch.size() != (size_t) size)
            duckScratch.assign ((size_t) size, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    // The rate goes in before setEnvelopeTimes(), which is handed only this structure and the
    // times.
    duckEnvelope.sampleRate = sampleRate;
    const GlobalSettings defaults;
    setEnvelopeTimes (duckEnvelope, defaults.duckAttackMs, defaults.duckReleaseMs);
    envelope = 0.0f;
    duckGain = 1.0f;
    duckGainCoefficient = (float) dspmath::onePoleForTime (duckGainSeconds, sampleRate);

    smoothingCoefficient = (float) dspmath::onePoleForTime (smoothingSeconds, sampleRate);
    // The change per sample: at 48000 Hz the ramp takes 960 samples for a full unit, so the step
    // is about 0.00104.
    sideWidthStep = (float) (1.0 / (sampleRate * sideWidthRampSeconds));

    blockSize = size;
    reset();
    return true;
}

// Silences the engines and buffers but keeps the current targets; the gains jump to them at once.
void EngineRouter::reset()
{
    engineA.reset();
    engineB.reset();
    envelope = 0.0f;
    duckGain = 1.0f;

    for (auto* scratch : {&engineAOut, &engineBOut, &cleanedInput, &midSide})
        std::fill (scratch->samples.begin(), scratch->samples.end(), 0.0f);

    for (auto* value : {&dry, &wet, &outputGain, &width, &bypass, &sideWidth})
        value->snap();

    // The next update() will jump to its targets too, so playback does not open with a fade from
    // settings that no longer apply.
    snapNext = true;
}

// Sets targets only; apart from the snaps, the audible gains move later, in process().
void EngineRouter::update (const EngineSettings& a, const EngineSettings& b, const GlobalSettings& global)
{
    routingMode = global.routing;
    pingPong = routingMode == modePingPong;

    // Engine B's width sets the side level in "Mid/Side".
    const auto& sideRow = EngineParam::row (EngineParam::width);
    // A non-finite width cannot be clamped to anything meaningful, so the parameter's own record
    // value takes its place.
    sideWidth.target = std::isfinite (b.width) ? dspmath::clampSafe (b.width, (float) params::lowest (sideRow),
                                                                     (float) params::highest (sideRow))
                                               : params::recordValue (sideRow);
    // The ramp advances only in the "Mid/Side" branch of routeChunk(). Snapping in the other modes
    // keeps it current, so a later switch starts at the right width and not at an old one.
    if (routingMode != modeMidSide)
        sideWidth.snap();

    if (routingMode == modeMidSide)
    {
        // The stereo image comes from the mid/side matrix, so the engines' own
        // panning would only tilt it.
        auto centredA = a;
        auto centredB = b;
        centredA.pan = 0.0f;
        centredB.pan = 0.0f;
        engineA.updateBlock (centredA, global);
        engineB.updateBlock (centredB, global);
    }
    else
    {
        engineA.updateBlock (a, global);
        engineB.updateBlock (b, global);
    }

    using G = GlobalParam::Index;
    const GlobalSettings defaults;

    duckAmount = dspmath::clampSafe (global.duckAmount, lowest (G::duckAmount), highest (G::duckAmount));
    setEnvelopeTimes (duckEnvelope, millisecondsOr (global.duckAttackMs, defaults.duckAttackMs),
                      millisecondsOr (global.duckReleaseMs, defaults.duckReleaseMs));

    // Both gains are at unity at half mix, so the middle of the knob is the
    // loudest, not a dip.
    const float m = dspmath::clampSafe (global.mix, lowest (G::mix), highest (G::mix));
    // A mix of 0.25 gives wet 0.5 and dry 1, 0.5 gives 1 and 1, and 0.75 gives wet 1 and dry 0.5.
    wet.target = std::min (2.0f * m, 1.0f);
    // Removing the dry signal leaves the wet gain as the mix set it.
    dry.target = global.killDry ? 0.0f : std::min (2.0f * (1.0f - m), 1.0f);

    // Decibels to linear gain: 0 dB gives 1, and -6 dB gives about 0.5.
    outputGain.target =
        std::pow (10.0f, dspmath::clampSafe (global.outTrimDb, lowest (G::outTrim), highest (G::outTrim)) / 20.0f);
    width.target = dspmath::clampSafe (global.width, lowest (G::globalWidth), highest (G::globalWidth));
    // Bypass is a crossfade amount, not a switch, so it is smoothed like the gains and does not
    // click.
    bypass.target = global.bypass ? 1.0f : 0.0f;

    // Must come after all the targets are set, or the snap would pick up old ones.
    if (snapNext)
    {
        for (auto* value : {&dry, &wet, &outputGain, &width, &bypass, &sideWidth})
            value->snap();
        snapNext = false;
    }

    meters.freeze.store (global.freeze ? 1.0f : 0.0f, std::memory_order_relaxed);
    meters.tempoBpm.store ((float) global.tempoBpm, std::memory_order_relaxed);
}

// Whatever the mode, the wet result ends up in engine A's output buffer, where process() reads it.
// Each buffer holds blockSize samples per channel, so count must not exceed that.
void EngineRouter::routeChunk (const float* left, const float* right, int count)
{
    float* aL = engineAOut.left();
    float* aR = engineAOut.right();
    float* bL = engineBOut.left();
    float* bR = engineBOut.right();

    switch (routingMode)
    {
        // Engine B needs engine A's finished output as its input, so the two cannot run side by
        // side here. The sum below then carries A's echoes as well as B's echoes of them.
        case modeSerial:
            engineA.process (left, right, aL, aR, count, false);
            engineB.process (aL, aR, bL, bR, count, false);
            break;

        case modeMidSide:
        {
            float* mid = midSide.left();
            float* side = midSide.right();

            // Left 0.8 and right 0.2 give mid 0.5 and side 0.3; their sum and difference return
            // the two channels.
            for (int i = 0; i < count; ++i)
            {
                mid[i] = (left[i] + right[i]) * 0.5f;
                side[i] = (left[i] - right[i]) * 0.5f;
            }

            // Engine A gets the mid signal on both its inputs and engine B the side signal on
            // both.
            DelayEngine::processBoth (engineA, engineB, {mid, mid, side, side}, {aL, aR, bL, bR}, count, false);

            // Each engine's two outputs are averaged back to one signal before decoding. A side
            // width of 0 leaves the same mid signal in both channels.
            for (int i = 0; i < count; ++i)
            {
                moveTowards (sideWidth.current, sideWidth.target, sideWidthStep);
                const float a = (aL[i] + aR[i]) * 0.5f;
                const float s = (bL[i] + bR[i]) * 0.5f * sideWidth.current;
                aL[i] = a + s;
                aR[i] = a - s;
            }
            // Engine B is already folded in through the side signal, so the addition after the
            // switch must be skipped.
            return;
        }

        case modeDual:
        case modePingPong:
        // An unknown routing value runs like the dual mode, since update() sets pingPong for its
        // own mode alone.
        default:
            DelayEngine::processBoth (engineA, engineB, {left, right, left, right}, {aL, aR, bL, bR}, count, pingPong);
            break;
    }

    addInPlace (aL, bL, count);
    addInPlace (aR, bR, count);
}

void EngineRouter::process (float* left, float* right, int count)
{
    float inputPeak = 0.0f;

    // Without buffers the audio passes through unchanged, and the meters show an input peak of 0.
    if (!isPrepared())
    {
        publishMeters (inputPeak);
        return;
    }

    float* cL = cleanedInput.left();
    float* cR = cleanedInput.right();
    const float* wetL = engineAOut.left();
    const float* wetR = engineAOut.right();
    const float c = smoothingCoefficient;

    for (int start = 0; start < count; start += blockSize)
    {
        const int n = std::min (blockSize, count - start);
        float* outL = left + start;
        float* outR = right + start;

        // The caller's buffers are input and output at once, so the dry signal and the ducker must
        // read from this copy once results are being written.
        copyCleaned (outL, cL, n);
        copyCleaned (outR, cR, n);
        routeChunk (cL, cR, n);

        // If even one gain is still moving, the whole chunk takes the per-sample path. The side
        // width is not tested, because routeChunk() has already applied it.
        if (!(dry.restsUnder (c) && wet.restsUnder (c) && outputGain.restsUnder (c) && width.restsUnder (c) &&
              bypass.restsUnder (c)))
        {
            for (int i = 0; i < n; ++i)
            {
                dry.smooth (c);
                wet.smooth (c);
                outputGain.smooth (c);
                width.smooth (c);
                bypass.smooth (c);
                const float duck = duckStep (cL[i], cR[i], inputPeak);
                outputSample (mixGains(), cL[i], cR[i], wetL[i], wetR[i], duck, outL[i], outR[i]);
            }
            continue;
        }

        // Resting gains: the ducker's recursion runs alone, then the mix four
        // samples at a time.
        float* duck = duckScratch.data();
        // Each duck gain depends on the one before it, so this part cannot be split into lanes and
        // is stored for the loop below.
        for (int i = 0; i < n; ++i)
            duck[i] = duckStep (cL[i], cR[i], inputPeak);
        // Read once for the chunk, which is valid only because all five gains rest.
        const MixGains gains = mixGains();
        int i = 0;
#if defined(__SSE2__)
        // outputSample() four samples at a time, each lane its operations in order.
        const __m128 wetGain = _mm_set1_ps (gains.wet), dryGain = _mm_set1_ps (gains.dry),
                     widthGain = _mm_set1_ps (gains.width), trim = _mm_set1_ps (gains.output),
                     bypassed = _mm_set1_ps (gains.bypass), half = _mm_set1_ps (0.5f);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 inL = _mm_loadu_ps (cL + i), inR = _mm_loadu_ps (cR + i), d = _mm_loadu_ps (duck + i);
            const __m128 l =
                _mm_add_ps (_mm_mul_ps (_mm_mul_ps (wetGain, _mm_loadu_ps (wetL + i)), d), _mm_mul_ps (dryGain, inL));
            const __m128 r =
                _mm_add_ps (_mm_mul_ps (_mm_mul_ps (wetGain, _mm_loadu_ps (wetR + i)), d), _mm_mul_ps (dryGain, inR));
            const __m128 mid = _mm_mul_ps (_mm_add_ps (l, r), half);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (l, r), half), widthGain);
            const __m128 oL = _mm_mul_ps (_mm_add_ps (mid, side), trim);
            const __m128 oR = _mm_mul_ps (_mm_sub_ps (mid, side), trim);
            _mm_storeu_ps (outL + i, _mm_add_ps (oL, _mm_mul_ps (_mm_sub_ps (inL, oL), bypassed)));
            _mm_storeu_ps (outR + i, _mm_add_ps (oR, _mm_mul_ps (_mm_sub_ps (inR, oR), bypassed)));
        }
#endif
        for (; i < n; ++i)
            outputSample (gains, cL[i], cR[i], wetL[i], wetR[i], duck[i], outL[i], outR[i]);
    }

    publishMeters (inputPeak);
}

// Moves the envelope and the duck gain on by one sample, so it must run exactly once per sample in
// time order. inputPeak gathers the loudest cleaned sample of the whole call.
inline float EngineRouter::duckStep (float inL, float inR, float& inputPeak) noexcept
{
    const float level = std::max (std::abs (inL), std::abs (inR));
    inputPeak = std::max (inputPeak, level);

    // A level of 0.1 gives 0.4, and from 0.25 upwards the value stays at 1.
    const float k = std::min (duckSensitivity * level, 1.0f);
    envelope += (k - envelope) * (k > envelope ? duckEnvelope.attack : duckEnvelope.release);
    // The duck gain glides towards its goal: with the envelope at 1 and an amount of 0.6 it heads
    // for 0.4.
    duckGain += ((1.0f - envelope * duckAmount) - duckGain) * duckGainCoefficient;
    return duckGain;
}

// The values are matched by position, so their order has to follow the members of MixGains.
EngineRouter::MixGains EngineRouter::mixGains() const noexcept
{
    return {wet.current, dry.current, width.current, outputGain.current, bypass.current};
}

// Ducking touches the wet part alone, while width and trim act on wet and dry together. The vector
// loop in process() repeats these steps, so the two must change together or the sound would depend
// on a sample's place in the chunk.
inline void EngineRouter::outputSample (const MixGains& g, float inL, float inR, float wetL, float wetR, float duck,
                                        float& outL, float& outR) noexcept
{
    const float l = g.wet * wetL * duck + g.dry * inL;
    const float r = g.wet * wetR * duck + g.dry * inR;

    const float mid = (l + r) * 0.5f;
    const float side = (l - r) * 0.5f * g.width;
    const float oL = (mid + side) * g.output;
    const float oR = (mid - side) * g.output;

    // Blends from the processed to the cleaned input sample: 0.2 processed, 0.6 input and a bypass
    // of 0.25 give 0.3, and a bypass of 1 gives the input.
    outL = oL + (inL - oL) * g.bypass;
    outR = oR + (inR - oR) * g.bypass;
}

// The stores are relaxed and independent, so a reader on another thread may see values from two
// different calls side by side.
void EngineRouter::publishMeters (float inputPeak) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    meters.inputPeak.store (inputPeak, relaxed);
    meters.duckGain.store (duckGain, relaxed);
    meters.delayMsA.store ((float) engineA.getDelayMs(), relaxed);
    meters.delayMsB.store ((float) engineB.getDelayMs(), relaxed);
    meters.peakA.store (engineA.getLevelFollower(), relaxed);
    meters.peakB.store (engineB.getLevelFollower(), relaxed);
    meters.shortModeA.store (engineA.isShortMode() ? 1.0f : 0.0f, relaxed);
    meters.shortModeB.store (engineB.isShortMode() ? 1.0f : 0.0f, relaxed);
}
