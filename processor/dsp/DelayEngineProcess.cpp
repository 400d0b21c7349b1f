/*
 * Runs a two-channel feedback delay: each sample reads moving taps from both delay lines, sends
 * the loop signal through character, tone, drive, diffusion, pitch, limiter and DC-blocker stages,
 * writes it back, and hands the tap mix to an output stage outside the loop. process() works
 * either sample by sample, through loopSample() and outputSample(), or in sub-blocks. In a
 * sub-block stagedSample() does the reads and holds the loop inputs back, and flushStages() later
 * runs the stages over the held range and writes it. A read that reaches a held sample forces an
 * early flush.
 */
#include "processor/dsp/DelayEngine.h"

#include "processor/dsp/DelayLineReads.h"
#include "processor/dsp/LaneMath.h"
#include "processor/dsp/QuadStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// The reads and stages run once per channel and sample from several loops;
// they belong in line in each.
#if defined(__GNUC__)
#define PENDREL_IN_LINE __attribute__ ((always_inline)) inline
#define PENDREL_LAMBDA_IN_LINE __attribute__ ((always_inline))
#else
#define PENDREL_IN_LINE inline
#define PENDREL_LAMBDA_IN_LINE
#endif

namespace
{
using quadstages::driveActive;
using quadstages::limiterKnee;
using quadstages::limiterRange;

// Any other time mode takes the glide path, with one read position instead of a set of fading
// voices.
constexpr int32_t fadeMode = modeIndex (TimeChangeMode::fade);
// At or below this amount the grains are neither read nor mixed, and their weights may be out of
// date.
constexpr double reverseActive = 0.001;
// Floor, in samples, of the cycle that finishTap() divides by: it bounds the phase step at 1/16
// and rules out a division by zero.
constexpr double shortestGrainCycle = 16.0;
// Extra delay in samples, so that a grain at phase 0 starts a little behind the write position.
constexpr double reverseGrainOffset = 3.0;
// Up to this mix the shifter is only fed, not heard.
constexpr float pitchAudible = 0.001f;

/** Far beyond any real material (+80 dBFS), low enough that no state can overflow. */
constexpr float loopInputLimit = 1e4f;

// NaN and infinities become 0 and everything else is held within the limit, so no bad input sample
// enters the recursive loop.
float cleanInput (float x) noexcept
{
    // Tested before the clamp, so that an infinity turns into silence and not into a sample at the
    // limit.
    if (dspmath::isNonFinite (x))
        return 0.0f;
    return linereads::clampPosition (x, -loopInputLimit, loopInputLimit);
}

// Linear ramp that lands exactly on the target: from 0.9 towards 1.0 with step 0.25 it returns
// 1.0, not 1.15. At the target the second branch returns the target again, so a resting ramp does
// not dither. The step must not be negative.
template <typename T>
T rampTowards (T current, T target, T step) noexcept
{
    return current < target ? std::min (current + step, target) : std::max (current - step, target);
}
} // namespace

// Moves one tap on by one sample: one-pole glides for offset and swing, a linear ramp for reverse,
// the latency crossfade, then the delay time by glide or by voices. It must run before the
// sample's reads, and it does not touch the reverse phase or weights, which finishTap() moves
// after them.
PENDREL_IN_LINE void DelayEngine::advanceTap (TapState& tap) noexcept
{
    tap.offsetCurrent += (tap.offsetTarget - tap.offsetCurrent) * tap.offsetCoefficient;
    tap.swingCurrent += (tap.swingTarget - tap.swingCurrent) * tap.swingCoefficient;
    tap.reverseAmount = rampTowards (tap.reverseAmount, tap.reverseTarget, tap.reverseStep);

    // A position of 1 means that no latency crossfade is running.
    if (tap.latencyPosition < 1.0)
    {
        tap.latencyPosition = std::min (tap.latencyPosition + tap.latencyStep, 1.0);
        if (tap.latencyPosition >= 1.0)
        {
            // The finished crossfade's latency becomes the old side, so that a waiting change
            // fades from what is heard now. Only one change can wait; it starts in this same
            // sample with the position back at 0.
            tap.loopLatencyPrevious = tap.loopLatencyCurrent;
            tap.outputLatencyPrevious = tap.outputLatencyCurrent;
            if (tap.pendingLoopLatency >= 0.0)
            {
                tap.loopLatencyCurrent = tap.pendingLoopLatency;
                tap.outputLatencyCurrent = tap.pendingOutputLatency;
                // A negative latency marks the waiting slot as empty.
                tap.pendingLoopLatency = tap.pendingOutputLatency = -1.0;
                tap.latencyPosition = 0.0;
            }
        }
    }

    if (tap.timeMode != fadeMode)
    {
        // Repitch: a one-pole glide, heard as a pitch bend of the repeats.
        const double difference = tap.targetDelay - tap.currentDelay;
        // Rising and falling delays have a coefficient each, so lengthening and shortening the
        // time can glide at different speeds.
        tap.currentDelay += difference * (difference > 0.0 ? tap.glideRise : tap.glideFall);
        return;
    }

    // A new delay time waits until the newest voice is at least half faded in, which limits how
    // fast voices pile up while the time keeps changing. A negative pending delay means none is
    // waiting.
    if (tap.pendingVoiceDelay >= 0.0 && tap.newestVoice().fade >= 0.5)
    {
        pushVoice (tap, tap.pendingVoiceDelay, tap.pendingVoiceSwing);
        tap.pendingVoiceDelay = -1.0;
    }

    advanceVoiceFades (tap);

    // The echo heard last decides the period shown and the reverse grains.
    tap.currentDelay = tap.newestVoice().delay;
}

// True when a step of advanceTap() would leave every byte as it is. loopSubBlock() asks once and
// stagedSample() then skips the step for the whole sub-block. That holds because a glide's step
// reads none of the fields that finishTap() moves in between.
bool DelayEngine::tapRests (const TapState& tap) noexcept
{
    // Time-change voices move with the voices removed after each read, so only
    // the glide's taps count: one step on a copy shows whether any value moves.
    if (tap.timeMode == fadeMode)
        return false;
    TapState probe;
    // Copied as raw bytes, padding included, because the comparison below covers the padding too.
    // A needless mismatch would only cost the shortcut.
    std::memcpy (&probe, &tap, sizeof probe);
    advanceTap (probe);
    return std::memcmp (&probe, &tap, sizeof probe) == 0;
}

// Steps the modulation and the tap of one channel, and returns the modulation in samples for the
// reads to add to their positions.
PENDREL_IN_LINE double DelayEngine::advanceReads (int c) noexcept
{
    const double w = wow[c].next();
    advanceTap (taps[c]);
    return w;
}

// Reads loop, swing and full taps at the tap's present position. The tap is const and nothing is
// written to the line, so stagedSample() can discard the result and call again for the same
// sample; the head only notes the shortest delay read.
PENDREL_IN_LINE DelayEngine::TapReads DelayEngine::gatherReads (const TapState& tap, linereads::ReadHead& line,
                                                                double w) noexcept
{
    TapReads r{0.0f, 0.0f, 0.0f, 0.0};
    if (tap.latencyPosition < 1.0)
    {
        // Equal-power crossfade between two latencies: the sine raises the current one while the
        // cosine lowers the previous one. Halfway both weights are about 0.707, and their squares
        // add up to 1.
        const double angle = tap.latencyPosition * dspmath::halfPi;
        linereads::readVoices (tap, line, tap.loopLatencyCurrent, tap.outputLatencyCurrent, w,
                               dspmath::sinQuarter (angle), r.loop, r.swing, r.full);
        linereads::readVoices (tap, line, tap.loopLatencyPrevious, tap.outputLatencyPrevious, w,
                               dspmath::cosQuarter (angle), r.loop, r.swing, r.full);
    }
    else if (tap.timeMode != fadeMode)
    {
        // The common case, one read position at full weight, stays in line.
        linereads::readOnePosition (tap, line, tap.currentDelay, tap.swingCurrent, tap.loopLatencyCurrent,
                                    tap.outputLatencyCurrent, w, 1.0, r.loop, r.swing, r.full);
    }
    else
    {
        linereads::readVoices (tap, line, tap.loopLatencyCurrent, tap.outputLatencyCurrent, w, 1.0, r.loop, r.swing,
                               r.full);
    }

    addGrains (tap, line, w, r);
    return r;
}

// Adds the reversed material to r.grains. For a currentDelay of 4800 the phase covers its cycle in
// 2400 samples, so the read delay grows by 2 samples per sample; the write position moves on by 1,
// so the grain travels backwards at normal speed.
PENDREL_IN_LINE void DelayEngine::addGrains (const TapState& tap, linereads::ReadHead& line, double w,
                                             TapReads& r) noexcept
{
    if (tap.reverseAmount > reverseActive)
    {
        // Two grains half a cycle apart play each echo period backwards.
        // The phase stays within 0..1, so the later grain's is within 0.5..1.5.
        const double dc = tap.currentDelay;
        const auto grain = [&] (double phase)
        {
            // With a reversePhase of 0.75 the second grain is asked for 1.25 and lands on 0.25.
            const double f = phase >= 1.0 ? phase - 1.0 : phase;
            // The clamp comes after offset and modulation are added, so neither can push the read
            // out of the range from minimumReadDelay to maxRead.
            const double position = linereads::clampPosition (f * dc + reverseGrainOffset + tap.offsetCurrent + w,
                                                              linereads::minimumReadDelay, tap.maxRead);
            return linereads::readCubicWithin (line, position) * dspmath::sinHalfTurn (f);
        };
        r.grains = grain (tap.reversePhase) + grain (tap.reversePhase + 0.5);
    }
}

// Tells whether this tap can share a batched read with a different tap. The reverse test belongs
// here because readBoth() takes a single flag for audible taps, for both lanes: a tap whose swing
// and full reads are silent must not be paired with one that needs them.
PENDREL_IN_LINE bool DelayEngine::readsOnePosition (const TapState& tap) noexcept
{
    return tap.latencyPosition >= 1.0 && tap.timeMode != fadeMode && tap.reverseAmount < linereads::reverseTapsSilent;
}

#if defined(__SSE2__)
namespace
{
/** The lanes of both channels' reads, built up as readOnePosition() adds them. */
struct BothReads
{
    __m128 loopsAndSwings; ///< both loop reads, then both swing taps
    __m128 fulls;          ///< both full taps in the low lanes
    __m128d nearest;       ///< each channel's shortest delay read so far
};

/** What one read position of each channel adds, lane c for channel c, the
    operations of readOnePosition() in its order: the loop reads and swing taps
    as one group of four, the full taps as a pair. */
template <bool weighted>
PENDREL_IN_LINE void readBoth (const linereads::HeadPair& heads, __m128i base, __m128d delay, __m128d swing,
                               __m128d loopLatency, __m128d outputLatency, __m128d offset, __m128d highest,
                               __m128d modulation, double gain, bool audibleTaps, BothReads& r) noexcept
{
    // The limits are applied maximum first. The SSE maximum returns its second operand when the
    // first is NaN, so such a position ends up at the lowest delay.
    const __m128d lowest = _mm_set1_pd (linereads::minimumReadDelay);
    const auto limit = [&] (__m128d x) { return _mm_min_pd (_mm_max_pd (x, lowest), highest); };
    const auto weigh = [gain] (__m128 reads)
    {
        // Unweighted, the gain is 1: a float times 1 and back is the float itself.
        if constexpr (!weighted)
            return reads;
        // The weight is applied in double precision, two lanes at a time, and rounded back to
        // float before the sum.
        const __m128d g = _mm_set1_pd (gain);
        return _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (g, _mm_cvtps_pd (reads))),
                              _mm_cvtpd_ps (_mm_mul_pd (g, _mm_cvtps_pd (_mm_movehl_ps (reads, reads)))));
    };

    // The loop read is shortened by the loop's latency alone; the output latency concerns just the
    // two audible taps below.
    const __m128d loop = limit (_mm_add_pd (_mm_sub_pd (delay, loopLatency), modulation));
    if (!audibleTaps)
    {
        // With the taps faded out by reverse, the loop still needs its read, so it is the only
        // position taken and the only one counted in nearest.
        r.loopsAndSwings = _mm_add_ps (r.loopsAndSwings, weigh (linereads::readCubicTwo (heads, base, loop)));
        r.nearest = _mm_min_pd (r.nearest, loop);
        return;
    }
    // Flipping the sign bit is a true negation: 0.0 becomes -0.0, which a subtraction from zero
    // would not give.
    const __m128d minusLatency = _mm_xor_pd (loopLatency, _mm_set1_pd (-0.0));
    // Common to both audible taps, and summed in this order because floating-point sums depend on
    // it. With delay 24000, swing 0.5, latencies 100 and 50 and no offset or modulation, the shift
    // is -150: the swing tap reads at 11850, the full tap at 23850 and the loop at 23900.
    const __m128d shift = _mm_add_pd (_mm_add_pd (_mm_sub_pd (minusLatency, outputLatency), offset), modulation);
    const __m128d swung = limit (_mm_add_pd (_mm_mul_pd (delay, swing), shift));
    const __m128d full = limit (_mm_add_pd (delay, shift));
    r.loopsAndSwings = _mm_add_ps (r.loopsAndSwings, weigh (linereads::readCubicFour (heads, base, {loop, swung})));
    r.fulls = _mm_add_ps (r.fulls, weigh (linereads::readCubicTwo (heads, base, full)));
    r.nearest = _mm_min_pd (r.nearest, _mm_min_pd (_mm_min_pd (loop, swung), full));
}

/** readVoices() of one tap state for both channels. */
PENDREL_IN_LINE void readVoicesHere (const TapState& tap, const linereads::HeadPair& heads, __m128i base,
                                     double loopLatency, double outputLatency, __m128d modulation, double gain,
                                     BothReads& r) noexcept
{
    // Decided once for all voices, as the reverse amount belongs to the tap and not to a voice.
    const bool audible = tap.reverseAmount < linereads::reverseTapsSilent;
    const auto at = [&] (double delay, double swing, double weight) PENDREL_LAMBDA_IN_LINE
    {
        readBoth<true> (heads, base, _mm_set1_pd (delay), _mm_set1_pd (swing), _mm_set1_pd (loopLatency),
                        _mm_set1_pd (outputLatency), _mm_set1_pd (tap.offsetCurrent), _mm_set1_pd (tap.maxRead),
                        modulation, weight, audible, r);
    };
    // A glide has one position, so the voices are not looked at.
    if (tap.timeMode != fadeMode)
    {
        at (tap.currentDelay, tap.swingCurrent, gain);
        return;
    }
    for (int v = 0; v < tap.voiceCount; ++v)
    {
        const ReadVoice& voice = tap.voices[v];
        // A voice at zero that is not rising is skipped. One at zero about to rise is read
        // although its weight is still zero, so its delay already counts in nearest.
        if (!(voice.fade > 0.0 || voice.step > 0.0))
            continue;
        // A completed voice takes the exact weight 1 and skips the sine; a fading one follows a
        // quarter sine, scaled by the latency crossfade's gain.
        at (voice.delay, voice.swing,
            gain * (voice.fade >= 1.0 ? 1.0 : dspmath::sinQuarter (voice.fade * dspmath::halfPi)));
    }
}
#if PENDREL_WIDE_BUILDS
// Compiles the inlined body of readVoicesHere() a second time for the wide instruction set. Call
// it only after usesWideKernels() has said yes, since the processor may lack those instructions.
PENDREL_WIDE void readVoicesWide (const TapState& tap, const linereads::HeadPair& heads, __m128i base,
                                  double loopLatency, double outputLatency, __m128d modulation, double gain,
                                  BothReads& r) noexcept
{
    readVoicesHere (tap, heads, base, loopLatency, outputLatency, modulation, gain, r);
}
#endif

/** readVoicesHere() out of line, in the build the processor runs best: the
    voices of a time change and the latency crossfade come and go. */
void readVoicesBoth (const TapState& tap, const linereads::HeadPair& heads, __m128i base, double loopLatency,
                     double outputLatency, __m128d modulation, double gain, BothReads& r) noexcept
{
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
        return readVoicesWide (tap, heads, base, loopLatency, outputLatency, modulation, gain, r);
#endif
    readVoicesHere (tap, heads, base, loopLatency, outputLatency, modulation, gain, r);
}
} // namespace
#endif

// The same tap object for both channels can be batched in any state, since both lanes then take
// identical branches. Two different taps qualify only while each reads a single position.
PENDREL_IN_LINE bool DelayEngine::readBothAtOnce (const TapState& tap0, const TapState& tap1) noexcept
{
    return linereads::batchedReads && (&tap0 == &tap1 || (readsOnePosition (tap0) && readsOnePosition (tap1)));
}

// Reads both channels' taps in one pass and returns the shortest whole delay used, which the
// caller compares with the samples it holds back. The argument ahead counts samples since the
// heads were taken, held those not yet written to the lines. The results in reads are overwritten,
// not added to, so the call can be repeated.
PENDREL_IN_LINE int32_t DelayEngine::gatherBoth (const TapState& tap0, const TapState& tap1,
                                                 const linereads::HeadPair& start, int32_t ahead, int32_t held,
                                                 const double (&w)[2], TapReads (&reads)[2]) noexcept
{
    int32_t nearest = std::numeric_limits<int32_t>::max();
#if defined(__SSE2__)
    const linereads::HeadPair& heads = start;
    const __m128i base = start.baseAhead (ahead);
    const __m128d modulation = _mm_loadu_pd (w);
    // Sums start at zero, and the nearest delay at the largest double so that the first read
    // replaces it.
    BothReads r{_mm_setzero_ps(), _mm_setzero_ps(), _mm_set1_pd (std::numeric_limits<double>::max())};
    // Two different taps have already passed readBothAtOnce(), so just a shared tap has to be
    // tested for a crossfade or voices.
    if (&tap0 != &tap1 || (tap0.latencyPosition >= 1.0 && tap0.timeMode != fadeMode))
    {
        // One read position each at full weight, the common case, in line.
        const auto lanes = [&] (double TapState::*field) { return _mm_setr_pd (tap0.*field, tap1.*field); };
        readBoth<false> (heads, base, lanes (&TapState::currentDelay), lanes (&TapState::swingCurrent),
                         lanes (&TapState::loopLatencyCurrent), lanes (&TapState::outputLatencyCurrent),
                         lanes (&TapState::offsetCurrent), lanes (&TapState::maxRead), modulation, 1.0,
                         tap0.reverseAmount < linereads::reverseTapsSilent, r);
    }
    else if (tap0.latencyPosition < 1.0)
    {
        // The same equal-power pair as in gatherReads(); both passes add into one record.
        const double angle = tap0.latencyPosition * dspmath::halfPi;
        readVoicesBoth (tap0, heads, base, tap0.loopLatencyCurrent, tap0.outputLatencyCurrent, modulation,
                        dspmath::sinQuarter (angle), r);
        readVoicesBoth (tap0, heads, base, tap0.loopLatencyPrevious, tap0.outputLatencyPrevious, modulation,
                        dspmath::cosQuarter (angle), r);
    }
    else
    {
        readVoicesBoth (tap0, heads, base, tap0.loopLatencyCurrent, tap0.outputLatencyCurrent, modulation, 1.0, r);
    }

    // The order in memory is loop 0, loop 1, swing 0, swing 1, full 0, full 1. Channel 0 therefore
    // takes elements 0, 2 and 4, and channel 1 elements 1, 3 and 5.
    alignas (16) float out[8];
    _mm_store_ps (out, r.loopsAndSwings);
    _mm_store_ps (out + 4, r.fulls);
    reads[0] = TapReads{out[0], out[2], out[4], 0.0};
    reads[1] = TapReads{out[1], out[3], out[5], 0.0};

    // The whole part of the shortest delay is the shortest whole delay (no
    // position read leaves the nearest at its start).
    const __m128d shortest = _mm_min_sd (r.nearest, _mm_unpackhi_pd (r.nearest, r.nearest));
    // Checked before the conversion, because a double outside the int range converts to the most
    // negative int and would look like an extremely short delay.
    if (_mm_comilt_sd (shortest, _mm_set1_pd (2147483647.0)))
        nearest = _mm_cvttsd_si32 (shortest);
#else
    (void) start, (void) ahead, (void) w, (void) reads;
#endif
    // Grains are read one channel at a time. addGrains() tests its own tap again, so a channel
    // without reverse adds nothing here.
    if (tap0.reverseAmount > reverseActive || tap1.reverseAmount > reverseActive)
    {
        for (int c = 0; c < 2; ++c)
        {
            // The head is told how many samples are held back, so that its positions refer to the
            // present sample and not to the last one written.
            linereads::ReadHead head (lines[c], held);
            addGrains (c == 0 ? tap0 : tap1, head, w[c], reads[c]);
            nearest = std::min (nearest, head.nearest);
        }
    }
    return nearest;
}

// Closes a tap's sample: drops finished voices, refreshes the reverse weights and moves the grain
// phase. It must run once per sample and after the last read of that sample, because a repeated
// read has to find the same voices and phase.
PENDREL_IN_LINE void DelayEngine::finishTap (TapState& tap) noexcept
{
    if (tap.timeMode == fadeMode)
        removeFinishedVoices (tap);

    const double v = tap.reverseAmount;
    if (v > reverseActive && v != tap.reverseWeightsAmount)
    {
        // The amount rests most of the time: its weights are kept.
        const double angle = v * dspmath::halfPi;
        // Remembers the amount the weights belong to. At 0.5 both weights come out near 0.707,
        // again an equal-power pair.
        tap.reverseWeightsAmount = v;
        tap.reverseGrainWeight = dspmath::sinQuarter (angle);
        tap.reverseTapWeight = dspmath::cosQuarter (angle);
    }

    // currentDelay spans two echo periods, so half of it is one grain cycle: 4800 gives a step of
    // 1/2400. A delay of 20 would give a cycle of 10, and the floor makes it 16.
    tap.reversePhase += 1.0 / std::max (tap.currentDelay / 2.0, shortestGrainCycle);
    if (tap.reversePhase >= 1.0)
        tap.reversePhase -= std::floor (tap.reversePhase);
}

// Blends the grains into the tap reads with the weights finishTap() has kept. The loop read passes
// unchanged, so the recirculating audio stays forward and reverse is heard only in the taps.
PENDREL_IN_LINE void DelayEngine::mixReverse (const TapState& tap, const TapReads& r, float& loopRead, float& swingRead,
                                              float& fullRead) noexcept
{
    loopRead = r.loop;
    swingRead = r.swing;
    fullRead = r.full;
    if (tap.reverseAmount > reverseActive)
    {
        // The grains take the swing tap's place, while the full tap is merely turned down.
        swingRead = (float) (r.grains * tap.reverseGrainWeight + swingRead * tap.reverseTapWeight);
        fullRead = (float) (fullRead * tap.reverseTapWeight);
    }
}

// finishTap() goes first because it computes the weights that mixReverse() applies to this same
// sample.
PENDREL_IN_LINE void DelayEngine::finishReads (int c, const TapReads& r, float& loopRead, float& swingRead,
                                               float& fullRead) noexcept
{
    finishTap (taps[c]);
    mixReverse (taps[c], r, loopRead, swingRead, fullRead);
}

// One channel's complete read for the sample-by-sample loop. With track set, the shortest delay
// goes into nearestRead, from which loopSubBlock() picks the route for the next sub-block.
template <bool track>
void DelayEngine::readTaps (int c, float& loopRead, float& swingRead, float& fullRead) noexcept
{
    const double w = advanceReads (c);
    linereads::ReadHead head (lines[c]);
    finishReads (c, gatherReads (taps[c], head, w), loopRead, swingRead, fullRead);
    if constexpr (track)
        nearestRead = std::min (nearestRead, head.nearest);
}

// One sample through both feedback loops: read, feed back, run the stages, write. The staged route
// repeats this order of operations in separate passes, so a change to a stage here has to be made
// there too, in the single-channel and the paired form.
template <bool track>
void DelayEngine::processLoops (const float (&input)[2], float (&swingTap)[2], float (&fullTap)[2]) noexcept
{
    // The two channels' loops are independent recursions, so each stage runs
    // for both before the next: the processor overlaps the two chains.
    float loopRead[2], swingRead[2], fullRead[2];
    for (int c = 0; c < 2; ++c)
        readTaps<track> (c, loopRead[c], swingRead[c], fullRead[c]);

    // The loop holds two echo periods, so fb squared gives each period the gain fb.
    const float fb = feedback.current;
    const float frz = freeze.current;
    const float thaw = 1.0f - frz;
    // Freeze moves the loop gain towards 1 as it closes the input. With fb 0.5 the gain is 0.25
    // when not frozen, 0.25 * 0.5 + 0.5 = 0.625 halfway, and 1 when fully frozen, where thaw is 0.
    const float loopGain = fb * fb * thaw + frz;

    float x[2], y[2];
    for (int c = 0; c < 2; ++c)
    {
        // The on control scales just the new input here; what already circulates is governed by
        // loopGain.
        x[c] = loopGain * loopRead[c] + thaw * input[c] * on.current;
        y[c] = units[c].process (x[c]);
    }

    if (characterPosition < 1.0f)
    {
        // While a character change fades, the previous units at c + 2 process the same input as
        // the new ones. Once the position reaches 1 they are no longer run.
        const double angle = characterPosition * dspmath::halfPi;
        const double fadeOut = dspmath::cosQuarter (angle), fadeIn = dspmath::sinQuarter (angle);
        for (int c = 0; c < 2; ++c)
            y[c] = (float) (fadeOut * units[c + 2].process (x[c]) + fadeIn * y[c]);
    }

    float t[2];
    for (int c = 0; c < 2; ++c)
    {
        // Fully frozen, y equals x again, so repeated passes are not coloured further. The unit
        // has still processed the sample, so its state keeps up.
        y[c] = x[c] + (y[c] - x[c]) * thaw;

        t[c] = tone[c].process (y[c]);
        // Without this revision the tone filter keeps acting on a frozen loop; with it, freeze
        // bypasses the filter's output.
        if (revisionAtLeast2)
            t[c] += (y[c] - t[c]) * frz;

        if (driveMix.current > driveActive)
        {
            // Dividing by the gain keeps quiet signals at their level and bends only loud ones:
            // with g = 4, a sample of 0.5 becomes tanh(2) / 4, about 0.24. The gain must not be
            // zero.
            const float g = driveGain.current;
            t[c] += (dspmath::tanhFloat (g * t[c]) / g - t[c]) * driveMix.current * thaw;
        }
    }

    // The two channels' diffusers move in step (one coefficient, one LFO, the
    // same positions) until one of them is reset: then one pass serves both.
    float d[2] = {t[0], t[1]};
    // The pair pass works in place, which is why d starts as a copy of t. The reference mode keeps
    // the two diffusers on separate passes.
    if (!perSampleReference && inLockstep (loopDiffusers[0], loopDiffusers[1]))
    {
        processPair (loopDiffusers[0], loopDiffusers[1], d[0], d[1]);
    }
    else
    {
        for (int c = 0; c < 2; ++c)
            d[c] = loopDiffusers[c].process (t[c]);
    }

    // Draws the diffused signal back to the undiffused one; at 1 the diffuser is bypassed, though
    // it has still taken in the sample.
    if (shortCurrent > 0.0f)
        for (int c = 0; c < 2; ++c)
            d[c] += (t[c] - d[c]) * shortCurrent;

    // The shifter's buffer follows the loop even while idle, so turning pitch on
    // never brings back old audio.
    for (int c = 0; c < 2; ++c)
    {
        if (pitchMix.current > pitchAudible)
            d[c] += (shifters[c].process (d[c]) - d[c]) * pitchMix.current;
        else
            shifters[c].write (d[c]);
    }

    for (int c = 0; c < 2; ++c)
    {
        float dc = d[c];
        if (std::abs (dc) > limiterKnee)
        {
            // The excess is 0 at the knee, so the curve joins the straight part without a jump. As
            // tanh approaches 1 the magnitude approaches limiterKnee + limiterRange, the ceiling.
            const float excess = (std::abs (dc) - limiterKnee) / limiterRange;
            dc = std::copysign (limiterKnee + limiterRange * dspmath::tanhFloat (excess), dc);
        }

        auto e = (float) dcBlockers[c].process (dc);
        if (dspmath::isNonFinite (e))
        {
            // One bad value must not silence the loop until the next preparation.
            e = 0.0f;
            resetLoopStates (c);
        }
        // Written at the end of the chain, after this sample's reads, so the reads saw the line as
        // the previous sample left it.
        lines[c].write (e);

        swingTap[c] = swingRead[c];
        // The full tap is one echo later than the swing tap and so carries one more factor fb.
        // With fb 0.5, swing 0.5 and neutral stages, a unit impulse gives echoes of 1, 0.5, 0.25
        // and 0.125: swing, full, then both again after the loop's own fb squared.
        fullTap[c] = fullRead[c] * fb;
    }
}

// Tells whether a smoothing step would leave every control where it is, so the sub-block can leave
// the steps out. The lists and coefficients must match those in sampleInput(): a control missing
// here would stand still while it still had somewhere to go.
bool DelayEngine::smoothersRest() const noexcept
{
    for (const Smoothed* v : {&feedback, &on, &driveGain, &driveMix, &level, &width, &panL, &panR, &depthGain, &depthLp,
                              &darkening, &brightening})
        if (!v->restsUnder (coefficient20ms))
            return false;
    // The short mix uses a linear ramp instead of a smoother, so one trial step is compared bit
    // for bit.
    const float shortNext = rampTowards (shortCurrent, shortTarget, shortStep);
    return freeze.restsUnder (coefficient30ms) && pitchMix.restsUnder (coefficient30ms) &&
           std::memcmp (&shortNext, &shortCurrent, sizeof shortNext) == 0;
}

// Moves the controls by one sample and prepares the loop input; returns the ping-pong amount for
// mixTaps(). Without smoothing the smoothed controls are left alone, but the character crossfade
// still advances, since smoothersRest() does not cover it.
template <bool smoothing>
PENDREL_IN_LINE float DelayEngine::sampleInput (float inL, float inR, const SampleSteps& steps, float (&in)[2],
                                                bool pingPongMoves) noexcept
{
    characterPosition = std::min (characterPosition + steps.character, 1.0f);

    if constexpr (smoothing)
    {
        for (Smoothed* v : {&feedback, &on, &driveGain, &driveMix, &level, &width, &panL, &panR, &depthGain, &depthLp,
                            &darkening, &brightening})
            v->smooth (coefficient20ms);
        freeze.smooth (coefficient30ms);
        pitchMix.smooth (coefficient30ms);

        shortCurrent = rampTowards (shortCurrent, shortTarget, shortStep);
    }

    in[0] = cleanInput (inL);
    in[1] = cleanInput (inR);

    // The caller passes false when the amount already sits at its target, where a ramp step would
    // change nothing.
    if (pingPongMoves)
        pingPongAmount = rampTowards (pingPongAmount, steps.pingPongTarget, steps.pingPong);
    const float pp = pingPongAmount;
    if (pp > 0.0f)
    {
        // Ping-pong feeds both loops the same signal. Inputs of 1 and 0 at an amount of 0.5 become
        // 0.75 and 0.25, and at 1 both are 0.5. The mono value is taken before either input
        // changes.
        const float mono = monoInput ? in[0] : (in[0] + in[1]) / 2.0f;
        in[0] += (mono - in[0]) * pp;
        in[1] += (mono - in[1]) * pp;
    }

    return pp;
}

// Forms the left and right wet signals from the taps. In ping-pong the left side keeps the swing
// echoes and the right side the full ones, and the opposite taps fade out with pp; at 1 the echoes
// alternate strictly from left to right.
PENDREL_IN_LINE void DelayEngine::mixTaps (float pp, bool crossFullTaps, const float (&swingTaps)[2],
                                           const float (&fullTaps)[2], float& x0, float& x1) noexcept
{
    if (pp > 0.0f)
    {
        x0 = swingTaps[0] + (1.0f - pp) * fullTaps[0];
        x1 = (1.0f - pp) * swingTaps[1] + fullTaps[1];
    }
    else if (crossFullTaps)
    {
        // Older states cross only the full-tap echoes.
        x0 = swingTaps[0] + fullTaps[1];
        x1 = swingTaps[1] + fullTaps[0];
    }
    else
    {
        x0 = swingTaps[0] + fullTaps[0];
        x1 = swingTaps[1] + fullTaps[1];
    }
}

// The sample-by-sample route up to the output stage: controls and input first, then the loops,
// then the tap mix into x.
template <bool smoothing, bool track>
void DelayEngine::loopSample (float inL, float inR, const SampleSteps& steps, float (&x)[2]) noexcept
{
    float in[2];
    const float pp = sampleInput<smoothing> (inL, inR, steps, in);

    float swingTaps[2], fullTaps[2];
    processLoops<track> (in, swingTaps, fullTaps);
    mixTaps (pp, steps.crossFullTaps, swingTaps, fullTaps, x[0], x[1]);
}

// Copies the output stage's controls at this sample, so that outputBlock() can run after the loop
// has moved them on. The values are matched to the members by position, so the order here must
// follow the struct; level and on are folded into one gain.
DelayEngine::OutputControls DelayEngine::outputControls() const noexcept
{
    return {depthLp.current, brightening.current,        darkening.current, shortCurrent, depthGain.current,
            width.current,   level.current * on.current, panL.current,      panR.current};
}

// Output stage for one sample: depth filters, diffuser, then stereoSample(). It lies outside the
// feedback, so its colouring does not build up from repeat to repeat. outputBlock() does the same
// arithmetic over a sub-block and shares the filter states.
void DelayEngine::outputSample (const float (&x)[2], const OutputControls& k, float& outL, float& outR) noexcept
{
    float o[2];
    for (int c = 0; c < 2; ++c)
    {
        depthLp1[c] += (x[c] - depthLp1[c]) * k.depthLp;
        depthLp2[c] += (depthLp1[c] - depthLp2[c]) * k.depthLp;
        depthHigh[c] += (x[c] - depthHigh[c]) * coefficient8k;
        // Brightening adds the part above the depthHigh low-pass, and darkening blends towards the
        // twice-filtered signal. With darkening 1 and brightening 0 the result is depthLp2.
        const float coloured = x[c] + (x[c] - depthHigh[c]) * k.brightening + (depthLp2[c] - x[c]) * k.darkening;

        o[c] = outputDiffusers[c].process (coloured);
        if (k.shortMix > 0.0f)
            o[c] += (coloured - o[c]) * k.shortMix;
        o[c] *= k.depthGain;
    }
    stereoSample (o, k, outL, outR);
}

// Applies width on mid and side, then pan and gain. Inputs of 1 and 0 give mid 0.5 and side 0.5:
// width 1 restores 1 and 0, width 0 gives 0.5 on both sides.
void DelayEngine::stereoSample (const float (&o)[2], const OutputControls& k, float& outL, float& outR) noexcept
{
    const float mid = (o[0] + o[1]) / 2.0f;
    const float side = (o[0] - o[1]) / 2.0f * k.width;
    outL = (mid + side) * k.panL * k.gain;
    outR = (mid - side) * k.panR * k.gain;

    // The follower tracks the louder side after pan and gain, with one coefficient for rising and
    // one for falling. It is recursive, so samples must arrive in time order.
    const float peak = std::max (std::abs (outL), std::abs (outR));
    follower += (peak - follower) * (peak > follower ? followerAttack : followerRelease);
}

// Runs outputSample()'s work stage by stage over at most subBlockLength samples. This is possible
// because nothing here feeds back into the loop. The array x is overwritten with the diffuser's
// output along the way.
template <bool constantControls>
void DelayEngine::outputBlock (float (&x)[2][subBlockLength], const OutputControls* controls, float* outL, float* outR,
                               int n) noexcept
{
    // Resting controls are one record for the whole block, held in a local.
    const OutputControls first = controls[0];
    // With constant controls just the first record has been filled in, so the others must not be
    // read.
    const auto at = [&] (int j) -> const OutputControls& { return constantControls ? first : controls[j]; };

    // The output stage lies outside the loop: each part runs over the whole
    // sub-block with its state held in registers.
    float coloured[2][subBlockLength];
#if defined(__SSE2__)
    {
        // Both channels' depth filters as the two lanes of one pair.
        __m128 lp1 = _mm_setr_ps (depthLp1[0], depthLp1[1], 0.0f, 0.0f);
        __m128 lp2 = _mm_setr_ps (depthLp2[0], depthLp2[1], 0.0f, 0.0f);
        __m128 high = _mm_setr_ps (depthHigh[0], depthHigh[1], 0.0f, 0.0f);
        const __m128 highCoefficient = _mm_set1_ps (coefficient8k);
        // The second low-pass takes the first one's new value, as in outputSample(); swapping the
        // two updates would add a sample of delay.
        for (int j = 0; j < n; ++j)
        {
            const __m128 v = _mm_setr_ps (x[0][j], x[1][j], 0.0f, 0.0f);
            const __m128 lp = _mm_set1_ps (at (j).depthLp);
            lp1 = _mm_add_ps (lp1, _mm_mul_ps (_mm_sub_ps (v, lp1), lp));
            lp2 = _mm_add_ps (lp2, _mm_mul_ps (_mm_sub_ps (lp1, lp2), lp));
            high = _mm_add_ps (high, _mm_mul_ps (_mm_sub_ps (v, high), highCoefficient));
            const __m128 out =
                _mm_add_ps (_mm_add_ps (v, _mm_mul_ps (_mm_sub_ps (v, high), _mm_set1_ps (at (j).brightening))),
                            _mm_mul_ps (_mm_sub_ps (lp2, v), _mm_set1_ps (at (j).darkening)));
            coloured[0][j] = _mm_cvtss_f32 (out);
            coloured[1][j] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
        }
        // The two upper lanes are padding, so just the lower two go back into the states.
        float keep[4];
        _mm_storeu_ps (keep, lp1);
        depthLp1[0] = keep[0];
        depthLp1[1] = keep[1];
        _mm_storeu_ps (keep, lp2);
        depthLp2[0] = keep[0];
        depthLp2[1] = keep[1];
        _mm_storeu_ps (keep, high);
        depthHigh[0] = keep[0];
        depthHigh[1] = keep[1];
    }
#else
    for (int c = 0; c < 2; ++c)
    {
        float lp1 = depthLp1[c], lp2 = depthLp2[c], high = depthHigh[c];
        const float highCoefficient = coefficient8k;
        for (int j = 0; j < n; ++j)
        {
            const float v = x[c][j];
            lp1 += (v - lp1) * at (j).depthLp;
            lp2 += (lp1 - lp2) * at (j).depthLp;
            high += (v - high) * highCoefficient;
            coloured[c][j] = v + (v - high) * at (j).brightening + (lp2 - v) * at (j).darkening;
        }
        depthLp1[c] = lp1;
        depthLp2[c] = lp2;
        depthHigh[c] = high;
    }
#endif
    for (int c = 0; c < 2; ++c)
    {
        // The diffuser works in place on x, and coloured stays intact for the short mix below.
        std::copy (coloured[c], coloured[c] + n, x[c]);
        outputDiffusers[c].processBlock (x[c], n);
    }

    for (int j = 0; j < n; ++j)
    {
        float o[2];
        for (int c = 0; c < 2; ++c)
        {
            o[c] = x[c][j];
            if (at (j).shortMix > 0.0f)
                o[c] += (coloured[c][j] - o[c]) * at (j).shortMix;
            o[c] *= at (j).depthGain;
        }
        stereoSample (o, at (j), outL[j], outR[j]);
    }
}

// Fills the samples from begin to end with the present control values: one call for the whole
// sub-block when everything rests, one per sample while smoothing. The stages run later, after the
// live controls have moved on, and need the values of each sample's own time.
PENDREL_IN_LINE void DelayEngine::storeControls (LoopBlock& block, int begin, int end) noexcept
{
    // The loop's controls as the sample-by-sample loop reads them at each sample.
    const float frz = freeze.current, thaw = 1.0f - frz, gain = driveGain.current, drive = driveMix.current,
                shortMix = shortCurrent, pitch = pitchMix.current;
    for (int j = begin; j < end; ++j)
    {
        block.thaw[j] = thaw;
        block.freeze[j] = frz;
        block.driveGain[j] = gain;
        block.driveMix[j] = drive;
        block.shortMix[j] = shortMix;
        block.pitchMix[j] = pitch;
    }
    // The flags can only turn on here. They let the later passes skip drive, short mix or pitch
    // for a whole range, while the thresholds are still tested per sample.
    block.anyDrive = block.anyDrive || driveMix.current > driveActive;
    block.anyShort = block.anyShort || shortCurrent > 0.0f;
    block.anyPitch = block.anyPitch || pitchMix.current > pitchAudible;
}

// Does the part of a sample that cannot wait: controls, tap motion, reads and tap mix. The loop
// input is stored in unitIn, and the stages up to the line write are left to flushStages(). With
// shared set, the left tap state serves both channels and the right one goes stale until
// finishLoop().
template <bool smoothing, bool shared>
PENDREL_IN_LINE void DelayEngine::stagedSample (LoopBlock& block, int j, float inL, float inR,
                                                const SampleSteps& steps) noexcept
{
    // The steps of loopSample() up to the loop's stages, in the same order.
    float in[2];
    const float pp = sampleInput<smoothing> (inL, inR, steps, in, !block.pingPongRests);

    // The two channels' read positions take the same steps; while they are
    // equal, the left channel's serve both (the right's follow at the end).
    float loopRead[2], swingRead[2], fullRead[2];
    TapReads reads[2];
    double w[2];
    for (int c = 0; c < 2; ++c)
    {
        // Each channel has a modulation source of its own, so both step even when the taps are
        // shared.
        w[c] = wow[c].next();
        // For shared taps tapsRest[1] has not been set, and the order of the tests keeps it from
        // being read.
        if ((c == 0 || !shared) && !block.tapsRest[c])
            advanceTap (taps[c]);
    }
    const TapState &tap0 = taps[0], &tap1 = taps[shared ? 0 : 1];
    if (readBothAtOnce (tap0, tap1))
    {
        // The reads are pure: where any reaches a sample still held back, all
        // read again after the writes, the same samples either way.
        const int32_t nearest = gatherBoth (tap0, tap1, block.heads, j, j - block.start, w, reads);
        // Recorded before any flush, so that a sub-block forced to flush early shows up in the
        // next choice of route.
        nearestRead = std::min (nearestRead, nearest);
        // The samples from block.start to j are not in the line yet, and the margin of 2 leaves
        // room for the neighbours a cubic read needs. With 10 samples held, a nearest delay of 11
        // forces a flush and 12 does not.
        if (nearest < j - block.start + 2)
        {
            flushStages (block, j);
            gatherBoth (tap0, tap1, block.heads, j, 0, w, reads);
        }
    }
    else
    {
        for (int c = 0; c < 2; ++c)
        {
            const TapState& tap = c == 0 ? tap0 : tap1;
            // The held count is worked out per channel, because a flush made for the left one also
            // writes the right one's samples and sets block.start to j.
            linereads::ReadHead head (lines[c], j - block.start);
            reads[c] = gatherReads (tap, head, w[c]);
            nearestRead = std::min (nearestRead, head.nearest);
            if (head.nearest < j - block.start + 2)
            {
                // This read reaches a sample still held back: write those first.
                flushStages (block, j);
                linereads::ReadHead written (lines[c]);
                reads[c] = gatherReads (tap, written, w[c]);
            }
        }
    }
    if constexpr (!shared)
    {
        for (int c = 0; c < 2; ++c)
            finishReads (c, reads[c], loopRead[c], swingRead[c], fullRead[c]);
    }
    else
    {
        // One shared state is finished once; doing so per channel would move the grain phase two
        // steps in one sample.
        finishTap (taps[0]);
        for (int c = 0; c < 2; ++c)
            mixReverse (taps[0], reads[c], loopRead[c], swingRead[c], fullRead[c]);
    }

    const float fb = feedback.current;
    const float frz = freeze.current;
    const float thaw = 1.0f - frz;
    const float loopGain = fb * fb * thaw + frz;
    for (int c = 0; c < 2; ++c)
        block.unitIn[c][j] = loopGain * loopRead[c] + thaw * in[c] * on.current;

    // The crossfade position is kept per sample, since the character stage runs after
    // characterPosition has moved on.
    block.position[j] = characterPosition;
    if constexpr (smoothing)
        storeControls (block, j, j + 1);

    const float fullTaps[2] = {fullRead[0] * fb, fullRead[1] * fb};
    mixTaps (pp, steps.crossFullTaps, swingRead, fullTaps, block.out[0][j], block.out[1][j]);
}

// Character and tone stages of one channel over a range, used when settleChannel() has to replay
// or rerun. It reads unitIn and leaves that array unchanged, which is what makes a replay
// possible.
void DelayEngine::frontStages (LoopBlock& block, int c, int begin, int end) noexcept
{
    const float* x = block.unitIn[c];
    float* y = block.toned[c];

    CharacterUnit& unit = units[c];
    for (int j = begin; j < end; ++j)
        y[j] = unit.process (x[j]);

    // After a reset at a sub-block's last sample the range is empty, and
    // begin lies past the block.
    if (begin < end && block.position[begin] < 1.0f)
    {
        CharacterUnit& previous = units[c + 2];
        // Positions do not fall within a sub-block, so the first one at 1 ends the fade and the
        // previous unit stops there, as in processLoops().
        for (int j = begin; j < end && block.position[j] < 1.0f; ++j)
        {
            const double angle = block.position[j] * dspmath::halfPi;
            const double fadeOut = dspmath::cosQuarter (angle), fadeIn = dspmath::sinQuarter (angle);
            y[j] = (float) (fadeOut * previous.process (x[j]) + fadeIn * y[j]);
        }
    }

    toneStage (block, c, begin, end);
}

// Character stage for both channels at once. The range must not be empty, because position[begin]
// is read; beginFlush() sees to that.
PENDREL_IN_LINE void DelayEngine::characterPair (LoopBlock& block, int begin, int end) noexcept
{
    CharacterUnit::processPair (units[0], units[1], block.unitIn[0] + begin, block.unitIn[1] + begin,
                                block.toned[0] + begin, block.toned[1] + begin, end - begin);
    if (block.position[begin] >= 1.0f)
        return;

    // The previous units run up to the crossfade's end, as each channel's own
    // loop would stop there.
    int fadeEnd = begin;
    while (fadeEnd < end && block.position[fadeEnd] < 1.0f)
        ++fadeEnd;
    float previous[2][subBlockLength];
    // The scratch arrays start at index 0 and not at begin, hence the j - begin below.
    CharacterUnit::processPair (units[2], units[3], block.unitIn[0] + begin, block.unitIn[1] + begin, previous[0],
                                previous[1], fadeEnd - begin);
    for (int c = 0; c < 2; ++c)
        for (int j = begin; j < fadeEnd; ++j)
        {
            const double angle = block.position[j] * dspmath::halfPi;
            const double fadeOut = dspmath::cosQuarter (angle), fadeIn = dspmath::sinQuarter (angle);
            block.toned[c][j] = (float) (fadeOut * previous[c][j - begin] + fadeIn * block.toned[c][j]);
        }
}

// Replaces the character output in toned by the output of tone filter and drive, sample by sample
// as in processLoops(). It must therefore run just once after each character pass.
PENDREL_IN_LINE void DelayEngine::toneStage (LoopBlock& block, int c, int begin, int end) noexcept
{
    const float* x = block.unitIn[c];
    float* y = block.toned[c];

    ToneFilter& filter = tone[c];
    for (int j = begin; j < end; ++j)
    {
        const float thaw = block.thaw[j];
        const float v = x[j] + (y[j] - x[j]) * thaw;
        float t = filter.process (v);
        if (revisionAtLeast2)
            t += (v - t) * block.freeze[j];
        y[j] = t;
        // The mix can cross the threshold in the middle of a range, so the flag for the sub-block
        // does not replace the test per sample.
        if (block.anyDrive && block.driveMix[j] > driveActive)
        {
            const float g = block.driveGain[j];
            y[j] = t + (dspmath::tanhFloat (g * t) / g - t) * block.driveMix[j] * thaw;
        }
    }
}

// Both filters must be at rest on the same type, because the paired loop loads the coefficients
// once and takes one output branch for both lanes.
bool DelayEngine::tonesSettled() const noexcept
{
    const ToneFilter &a = tone[0], &b = tone[1];
    return a.settled && b.settled && a.selection == b.selection && a.selection != ToneFilter::blending;
}

// Tone and drive for both channels in one pass, the counterpart of toneStage(). Returns false
// without touching anything when the pair form does not apply; the caller must then run
// toneStage() for each channel.
bool DelayEngine::tonePair (LoopBlock& block, int begin, int end) noexcept
{
#if defined(__SSE2__)
    // Two settled filters of one type take the same path: a coefficient still
    // moving or a type's blend runs each channel's own loop.
    if (!tonesSettled())
        return false;
    ToneFilter &a = tone[0], &b = tone[1];

    using namespace lanes;
    const __m128d g = pairPd (a.g, b.g), h = pairPd (a.h, b.h), k = pairPd (a.k, b.k), two = _mm_set1_pd (2.0);
    __m128d ic1 = pairPd (a.ic1, b.ic1), ic2 = pairPd (a.ic2, b.ic2);
    const int32_t selection = a.selection;
    float* y0 = block.toned[0];
    float* y1 = block.toned[1];
    for (int j = begin; j < end; ++j)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (block.unitIn[0] + j), _mm_load_ss (block.unitIn[1] + j));
        const __m128 y = _mm_unpacklo_ps (_mm_load_ss (y0 + j), _mm_load_ss (y1 + j));
        const __m128 thaw = _mm_set1_ps (block.thaw[j]);
        const __m128 v = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (y, x), thaw));

        // dspmath::svfTick, then the output ToneFilter::process selects.
        const __m128d in = _mm_cvtps_pd (v);
        const __m128d band = _mm_mul_pd (_mm_add_pd (ic1, _mm_mul_pd (g, _mm_sub_pd (in, ic2))), h);
        const __m128d low = _mm_add_pd (_mm_mul_pd (g, band), ic2);
        // Each integrator state becomes twice its output minus the old state: an output of 0.5
        // with an old state of 0.2 gives 0.8. Low is computed from the old ic2, so the updates
        // must stay below it.
        ic1 = _mm_sub_pd (_mm_mul_pd (two, band), ic1);
        ic2 = _mm_sub_pd (_mm_mul_pd (two, low), ic2);
        __m128 t;
        switch (selection)
        {
            case modeIndex (FilterType::lowPass):
                t = _mm_cvtpd_ps (low);
                break;
            case modeIndex (FilterType::highPass):
                t = _mm_cvtpd_ps (_mm_sub_pd (_mm_sub_pd (in, _mm_mul_pd (k, band)), low));
                break;
            case modeIndex (FilterType::bandPass):
                t = _mm_cvtpd_ps (band);
                break;
            default:
                t = v;
                break;
        }

        if (revisionAtLeast2)
            t = _mm_add_ps (t, _mm_mul_ps (_mm_sub_ps (v, t), _mm_set1_ps (block.freeze[j])));
        __m128 out = t;
        if (block.anyDrive && block.driveMix[j] > driveActive)
        {
            const __m128 gain = _mm_set1_ps (block.driveGain[j]);
            const __m128 shaped = _mm_sub_ps (_mm_div_ps (tanhPair (_mm_mul_ps (gain, t)), gain), t);
            out = _mm_add_ps (t, _mm_mul_ps (_mm_mul_ps (shaped, _mm_set1_ps (block.driveMix[j])), thaw));
        }
        _mm_store_ss (y0 + j, out);
        y1[j] = lanePs (out, 1);
    }
    // The filters' own states are brought up to date here, so that a later single-channel pass
    // continues where the pair stopped.
    a.ic1 = lowPd (ic1), b.ic1 = highPd (ic1);
    a.ic2 = lowPd (ic2), b.ic2 = highPd (ic2);
    return true;
#else
    (void) block, (void) begin, (void) end;
    return false;
#endif
}

// Applies the short mix and then the pitch shifter to the diffused signal in place. It needs toned
// as the tone stage left it, as that is the undiffused side of the short mix.
void DelayEngine::mixStages (LoopBlock& block, int c, int begin, int end) noexcept
{
    const float* t = block.toned[c];
    float* d = block.diffused[c];

    if (block.anyShort)
        for (int j = begin; j < end; ++j)
            if (block.shortMix[j] > 0.0f)
                d[j] += (t[j] - d[j]) * block.shortMix[j];

    // The shifter's buffer follows the loop even while idle, so turning pitch on
    // never brings back old audio.
    GrainShifter& shifter = shifters[c];
    // No sample in the sub-block has audible pitch, so feeding the shifter is enough.
    if (!block.anyPitch)
    {
        shifter.writeBlock (d + begin, end - begin);
        return;
    }
    shifter.mixBlock (d + begin, block.pitchMix + begin, pitchAudible, end - begin);
}

// Soft limiter of processLoops() over a range, in place. Samples up to the knee are not written at
// all.
void DelayEngine::limitStage (LoopBlock& block, int c, int begin, int end) noexcept
{
    float* d = block.diffused[c];
    for (int j = begin; j < end; ++j)
    {
        const float dc = d[j];
        if (std::abs (dc) > limiterKnee)
        {
            const float excess = (std::abs (dc) - limiterKnee) / limiterRange;
            d[j] = std::copysign (limiterKnee + limiterRange * dspmath::tanhFloat (excess), dc);
        }
    }
}

void DelayEngine::limitPair (LoopBlock& block, int begin, int end) noexcept
{
#if defined(__SSE2__)
    // limitStage for both channels as one pair; the knee is positive, so a
    // limited sample is the shaped magnitude with the input's sign bit.
    using namespace lanes;
    const __m128 knee = _mm_set1_ps (limiterKnee), range = _mm_set1_ps (limiterRange), sign = _mm_set1_ps (-0.0f);
    float* d0 = block.diffused[0];
    float* d1 = block.diffused[1];
    for (int j = begin; j < end; ++j)
    {
        const __m128 dc = _mm_unpacklo_ps (_mm_load_ss (d0 + j), _mm_load_ss (d1 + j));
        const __m128 magnitude = absPs (dc);
        // A NaN compares false and passes unchanged, as in the single-channel form; blockPair()
        // notices it afterwards.
        const __m128 over = _mm_cmpgt_ps (magnitude, knee);
        // Only the two lower lanes carry audio. If neither is over the knee, nothing needs to be
        // stored.
        if ((_mm_movemask_ps (over) & 3) == 0)
            continue;
        const __m128 excess = _mm_div_ps (_mm_sub_ps (magnitude, knee), range);
        const __m128 shaped = _mm_add_ps (knee, _mm_mul_ps (range, tanhPair (excess)));
        const __m128 limited = _mm_or_ps (_mm_andnot_ps (sign, shaped), _mm_and_ps (sign, dc));
        // One channel may be over the knee and the other not; the lane below it keeps its exact
        // input.
        const __m128 out = selectPs (over, limited, dc);
        _mm_store_ss (d0 + j, out);
        d1[j] = lanePs (out, 1);
    }
#else
    for (int c = 0; c < 2; ++c)
        limitStage (block, c, begin, end);
#endif
}

// The remaining stages of one channel up to the samples to be written. It does not look for
// non-finite results, since settleChannel() examines them as its own loop moves on.
void DelayEngine::backStages (LoopBlock& block, int c, int begin, int end) noexcept
{
    mixStages (block, c, begin, end);
    limitStage (block, c, begin, end);

    DcBlocker& blocker = dcBlockers[c];
    const float* d = block.diffused[c];
    float* e = block.written[c];
    for (int j = begin; j < end; ++j)
        e[j] = (float) blocker.process (d[j]);
}

// Runs both DC blockers over the range, fills written, and returns true if any sample there is not
// finite, in which case endFlush() has to settle the channels before writing.
bool DelayEngine::blockPair (LoopBlock& block, int begin, int end) noexcept
{
#if defined(__SSE2__)
    // The two channels' DC blockers as the two lanes of one pair. A non-finite
    // output anywhere is noted, so that a clean sub-block needs no search.
    DcBlocker &a = dcBlockers[0], &b = dcBlockers[1];
    const __m128d pole = _mm_set_pd (b.pole, a.pole), gain = _mm_set_pd (b.gain, a.gain);
    __m128d x1 = _mm_set_pd (b.x1, a.x1), y1 = _mm_set_pd (b.y1, a.y1);
    __m128 bad = _mm_setzero_ps();
    for (int j = begin; j < end; ++j)
    {
        const __m128d x = _mm_set_pd ((double) block.diffused[1][j], (double) block.diffused[0][j]);
        // The difference of inputs cancels a constant level and the pole lets the rest decay: a
        // step from 0 to 1 with a pole of 0.995 gives 1, 0.995, 0.990 and so on before the gain.
        y1 = _mm_add_pd (_mm_mul_pd (pole, y1), _mm_sub_pd (x, x1));
        x1 = x;
        const __m128 e = _mm_cvtpd_ps (_mm_mul_pd (y1, gain));
        const __m128 spread = _mm_sub_ps (e, e); // NaN exactly where e is not finite
        bad = _mm_or_ps (bad, _mm_cmpunord_ps (spread, spread));
        block.written[0][j] = _mm_cvtss_f32 (e);
        block.written[1][j] = _mm_cvtss_f32 (_mm_shuffle_ps (e, e, 1));
    }
    a.x1 = _mm_cvtsd_f64 (x1);
    b.x1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (x1, x1));
    a.y1 = _mm_cvtsd_f64 (y1);
    b.y1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (y1, y1));
    return (_mm_movemask_ps (bad) & 3) != 0;
#else
    bool bad = false;
    for (int c = 0; c < 2; ++c)
        for (int j = begin; j < end; ++j)
        {
            block.written[c][j] = (float) dcBlockers[c].process (block.diffused[c][j]);
            bad = bad || dspmath::isNonFinite (block.written[c][j]);
        }
    return bad;
#endif
}

// Writes to a separate array, because mixStages() still needs the undiffused signal in toned.
void DelayEngine::diffuseStage (LoopBlock& block, int c, int begin, int end) noexcept
{
    AllpassDiffuser& diffuser = loopDiffusers[c];
    for (int j = begin; j < end; ++j)
        block.diffused[c][j] = diffuser.process (block.toned[c][j]);
}

void DelayEngine::runStages (LoopBlock& block, int c, int begin, int end) noexcept
{
    frontStages (block, c, begin, end);
    diffuseStage (block, c, begin, end);
}

// The snapshot is a plain copy, nothing allocated on the audio thread.
static_assert (std::is_trivially_copyable_v<CharacterUnit> && std::is_trivially_copyable_v<ToneFilter> &&
               std::is_trivially_copyable_v<GrainShifterMotion>);

// Copies the states that settleChannel() must be able to wind back. It has to be taken before the
// first stage of the range runs.
DelayEngine::StageSnapshot DelayEngine::takeSnapshot (int c) const noexcept
{
    return {units[c], units[c + 2], tone[c], shifters[c]};
}

// Repairs one channel after a non-finite result, so that it ends as if the reset had come right
// after the bad sample. If sample 10 of 0 to 31 is bad, 0 to 10 are replayed, the states reset,
// sample 10 written as 0 and 11 to 31 run afresh. The stored inputs stay valid, because no read
// reached a held sample.
void DelayEngine::settleChannel (LoopBlock& block, int c, int begin, int end, StageSnapshot& snapshot) noexcept
{
    for (int j = begin; j < end; ++j)
    {
        if (!dspmath::isNonFinite (block.written[c][j]))
            continue;

        // The sample-by-sample loop resets the channel's stages right after
        // this sample. What the reset keeps (noise generators, filter
        // coefficients and blends, the shifter's grains) must stand where this
        // sample leaves it: run those stages again up to here from the
        // snapshot, then reset and run the rest of the sub-block afresh.
        units[c] = snapshot.unit;
        units[c + 2] = snapshot.previousUnit;
        tone[c] = snapshot.tone;
        static_cast<GrainShifterMotion&> (shifters[c]) = snapshot.shifter;

        frontStages (block, c, begin, j + 1);
        for (int k = begin; k <= j; ++k)
        {
            // The grains move the same whatever the audio.
            if (block.pitchMix[k] > pitchAudible)
                shifters[c].process (0.0f);
            else
                shifters[c].write (0.0f);
        }

        resetLoopStates (c);
        block.written[c][j] = 0.0f;

        // The search goes on in the rerun samples. A second bad one is replayed from here with the
        // new snapshot, not from the start of the range.
        begin = j + 1;
        snapshot = takeSnapshot (c);
        runStages (block, c, begin, end);
        backStages (block, c, begin, end);
    }
}

// Takes the snapshots and runs the character stage on the held range. Returns false for an empty
// range, which makes a second flush up to the same sample harmless.
bool DelayEngine::beginFlush (LoopBlock& block, int end, StageSnapshot (&snapshots)[2]) noexcept
{
    if (end <= block.start)
        return false;
    // Both are taken before either channel's units run, since the paired pass below moves the two
    // together.
    snapshots[0] = takeSnapshot (0);
    snapshots[1] = takeSnapshot (1);
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
    {
        characterPairWide (block, block.start, end);
        return true;
    }
#endif
    characterPair (block, block.start, end);
    return true;
}

#if PENDREL_WIDE_BUILDS
PENDREL_WIDE void DelayEngine::characterPairWide (LoopBlock& block, int begin, int end) noexcept
{
    characterPair (block, begin, end);
}
#endif

// The pass from tone to pitch, in the wide build where the processor has it.
void DelayEngine::diffuseAndMix (LoopBlock& block, int end, bool tonesDone) noexcept
{
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
        return diffuseAndMixWide (block, end, tonesDone);
#endif
    diffuseAndMixHere (block, end, tonesDone);
}

#if PENDREL_WIDE_BUILDS
PENDREL_WIDE void DelayEngine::diffuseAndMixWide (LoopBlock& block, int end, bool tonesDone) noexcept
{
    diffuseAndMixHere (block, end, tonesDone);
}
#endif

// Tone where still needed, diffusion, then short mix and pitch over the held range. Set tonesDone
// when tonePair() has already run: a second tone pass would filter the signal twice.
PENDREL_IN_LINE void DelayEngine::diffuseAndMixHere (LoopBlock& block, int end, bool tonesDone) noexcept
{
    const int begin = block.start;

    // The two channels' diffusers move in step (one coefficient, one LFO, the
    // same positions) until one of them is reset: then one pass serves both.
    const bool paired = inLockstep (loopDiffusers[0], loopDiffusers[1]);
    for (int c = 0; c < 2; ++c)
    {
        if (!tonesDone)
            toneStage (block, c, begin, end);
        if (!paired)
            diffuseStage (block, c, begin, end);
    }
    if (paired)
    {
        // The pair pass works in place, so it gets a copy and toned keeps the undiffused signal.
        for (int c = 0; c < 2; ++c)
            std::copy (block.toned[c] + begin, block.toned[c] + end, block.diffused[c] + begin);
        processPairBlock (loopDiffusers[0], loopDiffusers[1], block.diffused[0] + begin, block.diffused[1] + begin,
                          end - begin);
    }

    for (int c = 0; c < 2; ++c)
        mixStages (block, c, begin, end);
}

// Writes the range to both lines and marks it as written. Repairs come first, so that a bad sample
// never reaches a line, from where it would return with every repeat.
void DelayEngine::endFlush (LoopBlock& block, int end, bool nonFinite, StageSnapshot (&snapshots)[2]) noexcept
{
    const int begin = block.start;
    for (int c = 0; c < 2; ++c)
    {
        if (nonFinite)
            settleChannel (block, c, begin, end, snapshots[c]);
        lines[c].writeBlock (block.written[c] + begin, end - begin);
    }
    // From here on no sample before end counts as held back.
    block.start = end;
}

// Sends the samples held since block.start, up to but not including end, through all stages and
// into the lines. It is called when a read comes too close, and once more at the end of the
// sub-block for the rest.
void DelayEngine::flushStages (LoopBlock& block, int end) noexcept
{
    StageSnapshot snapshots[2];
    if (!beginFlush (block, end, snapshots))
        return;
    const int begin = block.start;
    // tonePair() runs first, as an argument, and its result tells the call whether the tone stage
    // is already done.
    diffuseAndMix (block, end, tonePair (block, begin, end));
    limitPair (block, begin, end);
    // The DC blockers run while the arguments are evaluated, so written is complete before
    // endFlush() starts.
    endFlush (block, end, blockPair (block, begin, end), snapshots);
}

// Works out the steps that stay the same for the whole call. At 48000 Hz the character fade takes
// 1440 samples and the ping-pong ramp 960. Ping-pong ramps only with revisionAtLeast1; otherwise
// it becomes the plain crossing of the full taps.
DelayEngine::SampleSteps DelayEngine::beginCall (bool pingPong) noexcept
{
    SampleSteps steps;
    steps.character = (float) (1.0 / (0.03 * sr));
    steps.pingPong = (float) (1.0 / (0.02 * sr));
    steps.pingPongTarget = (pingPong && revisionAtLeast1) ? 1.0f : 0.0f;
    steps.crossFullTaps = pingPong && !revisionAtLeast1;
    // A request that works once: the amount jumps to its target instead of ramping, and later
    // changes ramp again.
    if (snapPingPong)
    {
        pingPongAmount = steps.pingPongTarget;
        snapPingPong = false;
    }
    return steps;
}

// Sub-blocks need both output diffusers to accept a full sub-block in one go; otherwise the whole
// call runs sample by sample.
bool DelayEngine::runsSubBlocks() const noexcept
{
    return prepared && !perSampleReference && outputDiffusers[0].canProcessBlock (subBlockLength) &&
           outputDiffusers[1].canProcessBlock (subBlockLength);
}

// Chooses the route for one sub-block and runs its loop part. The choice rests on the previous
// sub-block's shortest read and decides speed, not sound: stagedSample() still checks each read
// and flushes when it must.
void DelayEngine::loopSubBlock (SubBlock& s, const float* l, const float* r, int n, const SampleSteps& steps) noexcept
{
    // Where the last sub-block read back fewer samples than one holds, the
    // next would have to write sample by sample anyway (the shortest times,
    // the start of each reverse grain): it runs so.
    LoopBlock& block = s.block;
    const bool staged = nearestRead >= subBlockLength + 2;
    s.n = n;
    s.staged = staged;
    // Both routes measure afresh into this, so a sub-block run sample by sample can lead back to
    // the staged route.
    nearestRead = std::numeric_limits<int32_t>::max();
    // Equal bytes mean that both taps will take the same steps throughout the sub-block, so one
    // can stand in for the other.
    block.sharedTaps = staged && std::memcmp (&taps[0], &taps[1], sizeof (TapState)) == 0;
    // At its target the ramp returns the amount itself (the same bits).
    block.pingPongRests = std::memcmp (&pingPongAmount, &steps.pingPongTarget, sizeof (float)) == 0;
    for (int c = 0; c < (block.sharedTaps ? 1 : 2) && staged; ++c)
        block.tapsRest[c] = tapRests (taps[c]);
    // Taken before any sample runs; gatherBoth() counts its position within the sub-block from
    // here.
    if (staged)
        block.heads = linereads::HeadPair (lines[0], lines[1]);
    s.resting = smoothersRest();
    if (s.resting)
    {
        // Every smoothed value rests: nothing to move, one set of output controls.
        if (staged)
            storeControls (block, 0, n);
        // The stages' controls are stored before this call, since a flush can happen in the middle
        // of it.
        runSamples<false> (s, l, r, steps);
        s.controls[0] = outputControls();
    }
    else
    {
        runSamples<true> (s, l, r, steps);
    }
}

// Runs the sub-block's samples by the chosen route and fills block.out. While controls are moving,
// it also records the output controls after each sample.
template <bool smoothing>
PENDREL_IN_LINE void DelayEngine::loopSamples (SubBlock& s, const float* l, const float* r,
                                               const SampleSteps& steps) noexcept
{
    LoopBlock& block = s.block;
    const int n = s.n;
    if (!s.staged)
    {
        for (int j = 0; j < n; ++j)
        {
            float sample[2];
            loopSample<smoothing, true> (l[j], r[j], steps, sample);
            block.out[0][j] = sample[0];
            block.out[1][j] = sample[1];
            if constexpr (smoothing)
                s.controls[j] = outputControls();
        }
        return;
    }
    // The tag's type carries shared as a compile-time value, so the choice is made once and not
    // per sample.
    const auto run = [&] (auto shared) PENDREL_LAMBDA_IN_LINE
    {
        for (int j = 0; j < n; ++j)
        {
            stagedSample<smoothing, shared> (block, j, l[j], r[j], steps);
            if constexpr (smoothing)
                s.controls[j] = outputControls();
        }
    };
    if (block.sharedTaps)
        run (std::true_type());
    else
        run (std::false_type());
}

// Ends the loop part of a sub-block. A route run sample by sample has written its samples already;
// a staged one still holds those since its last flush.
void DelayEngine::finishLoop (SubBlock& s) noexcept
{
    if (!s.staged)
        return;
    flushStages (s.block, s.n);
    // With shared taps only the left state was moved, so the right one catches up here, before the
    // next sub-block compares the two.
    if (s.block.sharedTaps)
        taps[1] = taps[0];
}

void DelayEngine::outputSubBlock (SubBlock& s, float* outL, float* outR) noexcept
{
    if (s.resting)
        outputBlock<true> (s.block.out, s.controls, outL, outR, s.n);
    else
        outputBlock<false> (s.block.out, s.controls, outL, outR, s.n);
}

// Entry point for one buffer of any length. A count of zero or less leaves the outputs untouched,
// and an unprepared engine gives silence. An output may be the same buffer as its input, because
// each sample or sub-block is read in full before its output is written.
void DelayEngine::process (const float* inL, const float* inR, float* outL, float* outR, int count,
                           bool pingPong) noexcept
{
    if (count <= 0)
        return;

    if (!prepared)
    {
        std::fill (outL, outL + count, 0.0f);
        std::fill (outR, outR + count, 0.0f);
        return;
    }

    const SampleSteps steps = beginCall (pingPong);
    if (!runsSubBlocks())
    {
        for (int i = 0; i < count; ++i)
        {
            float x[2];
            // This route smooths at every sample and does not track the shortest read, which
            // matters just for sub-blocks.
            loopSample<true, false> (inL[i], inR[i], steps, x);
            outputSample (x, outputControls(), outL[i], outR[i]);
        }
        return;
    }

    for (int start = 0; start < count; start += subBlockLength)
    {
        // A new record each time, so flags and held ranges do not carry over; what lasts between
        // sub-blocks lives in the engine.
        SubBlock s;
        loopSubBlock (s, inL + start, inR + start, std::min (subBlockLength, count - start), steps);
        finishLoop (s);
        outputSubBlock (s, outL + start, outR + start);
    }
}

// The sample loops are built for AVX2 too (without fused multiply-add) and run
// so where the four-lane kernels do: the same operations, in three-operand
// forms that need fewer moves.
#if PENDREL_WIDE_BUILDS
template <bool smoothing>
PENDREL_WIDE void DelayEngine::loopSamplesWide (SubBlock& s, const float* l, const float* r,
                                                const SampleSteps& steps) noexcept
{
    loopSamples<smoothing> (s, l, r, steps);
}
#endif

// Picks the build of the sample loop at run time. Both builds come from the same inlined body, so
// a change to loopSamples() reaches the two together.
template <bool smoothing>
void DelayEngine::runSamples (SubBlock& s, const float* l, const float* r, const SampleSteps& steps) noexcept
{
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
        return loopSamplesWide<smoothing> (s, l, r, steps);
#endif
    loopSamples<smoothing> (s, l, r, steps);
}
