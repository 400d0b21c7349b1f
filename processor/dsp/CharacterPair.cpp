/*
 * Processes a block for two units at once when they can share one path through the code, and one
 * after the other when they cannot. processPair chooses the build of the kernel; processPairHere
 * asks pairable, then runs the tape loop, the bucket loop or process itself. Both loops load
 * coefficients and state into lanes, a in lane 0 and b in lane 1, run the samples and write the
 * state back for the next block.
 */
#include "processor/dsp/CharacterUnit.h"

#include "processor/dsp/LaneMath.h"
#include "processor/dsp/QuadStages.h"

// Both channels' units as the two lanes of one SSE2 pair. Every lane takes the
// same IEEE operations in the same order as CharacterUnit::process: the
// branches a lane takes on its own (tanh's ranges, the glide coming to rest, a
// click inside its window) are computed for both lanes and selected, and a
// lane's generator steps only where the scalar path would draw from it.

#if defined(__SSE2__)
using namespace lanes;
#endif

// The loops test the mode and the noise switches once for both lanes, so two units can share a
// loop only where those agree. Levels, coefficients and phases may differ, as each lane has its
// own. Ghost units return false and take the scalar path.
bool CharacterUnit::pairable (const CharacterUnit& a, const CharacterUnit& b) noexcept
{
    if (a.mode != b.mode || a.hissOn != b.hissOn)
        return false;
    // Only the switches this mode's loop reads are compared. whineOn may still be set from an
    // earlier bucket setting, and that must not prevent pairing.
    if (a.mode == modeIndex (CharacterMode::tape))
        return a.clickOn == b.clickOn;
    return a.mode == modeIndex (CharacterMode::bucket) && a.whineOn == b.whineOn;
}

// The pair paths compile in line into processPair and into its AVX2 twin.
#if defined(__GNUC__)
#define PENDREL_PAIR_IN_LINE __attribute__ ((always_inline)) inline
#else
#define PENDREL_PAIR_IN_LINE inline
#endif

void CharacterUnit::processPair (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb, float* ya,
                                 float* yb, int count) noexcept
{
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
        return processPairWide (a, b, xa, xb, ya, yb, count);
#endif
    processPairHere (a, b, xa, xb, ya, yb, count);
}

#if PENDREL_WIDE_BUILDS
// The kernel is inlined here so that it is compiled as part of this function. As a plain call it
// would run the ordinary build.
PENDREL_WIDE void CharacterUnit::processPairWide (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb,
                                                  float* ya, float* yb, int count) noexcept
{
    processPairHere (a, b, xa, xb, ya, yb, count);
}
#endif

PENDREL_PAIR_IN_LINE void CharacterUnit::processPairHere (CharacterUnit& a, CharacterUnit& b, const float* xa,
                                                          const float* xb, float* ya, float* yb, int count) noexcept
{
#if defined(__SSE2__)
    if (pairable (a, b))
    {
        if (a.mode == modeIndex (CharacterMode::tape))
            processTapePair (a, b, xa, xb, ya, yb, count);
        else
            processBucketPair (a, b, xa, xb, ya, yb, count);
        return;
    }
#endif
    // Here a finishes the whole block before b starts, so ya must not overlap xb, or b would read
    // a's output as its input. Working in place, with ya equal to xa and yb to xb, is fine on both
    // paths.
    for (int j = 0; j < count; ++j)
        ya[j] = a.process (xa[j]);
    for (int j = 0; j < count; ++j)
        yb[j] = b.process (xb[j]);
}

#if defined(__SSE2__)
PENDREL_PAIR_IN_LINE void CharacterUnit::processTapePair (CharacterUnit& a, CharacterUnit& b, const float* xa,
                                                          const float* xb, float* ya, float* yb, int count) noexcept
{
    // Some values sit in double lanes and others in float lanes. The widths and the points of
    // conversion decide the rounding, so changing one would make the pair differ from process.
    const __m128d emphasisK = pairPd (a.emphasisCoefficient, b.emphasisCoefficient);
    // The upper lanes divide by one, so that they stay quiet.
    const __m128 drive = pairPs (a.drive, b.drive, 1.0f);
    const __m128d b0 = pairPd (a.b0, b.b0), b1 = pairPd (a.b1, b.b1), b2 = pairPd (a.b2, b.b2);
    const __m128d a1 = pairPd (a.a1, b.a1), a2 = pairPd (a.a2, b.a2);
    const __m128d lowPassTarget = pairPd (a.lowPassTarget, b.lowPassTarget);
    const __m128d lowPassStep = pairPd (a.lowPassStep, b.lowPassStep);
    const __m128d hissK = pairPd (a.hissCoefficient, b.hissCoefficient);
    const __m128 hissLevel = pairPs (a.hissLevel, b.hissLevel), noiseGain = pairPs (a.noiseGain, b.noiseGain);
    const __m128d clickIncrement = pairPd (a.clickIncrement, b.clickIncrement);
    const __m128d clickWindow = pairPd (a.clickWindow, b.clickWindow);
    const __m128d clickK = pairPd (a.clickCoefficient, b.clickCoefficient);
    const __m128 clickAmount = pairPs (a.clickAmount, b.clickAmount);
    const __m128 emphasisAmountV = _mm_set1_ps (emphasisAmount), deEmphasisAmountV = _mm_set1_ps (deEmphasisAmount);
    const __m128d one = _mm_set1_pd (1.0);
    const bool hiss = a.hissOn, click = a.clickOn;

    __m128 emphasis = pairPs (a.emphasis, b.emphasis), deEmphasis = pairPs (a.deEmphasis, b.deEmphasis);
    __m128d z1 = pairPd (a.z1, b.z1), z2 = pairPd (a.z2, b.z2);
    __m128d lowPass = pairPd (a.lowPassCurrent, b.lowPassCurrent);
    // A resting lane is a mask of all ones, ready for selectPd. _mm_set_epi64x takes the high lane
    // first, so b stands before a.
    __m128d resting = _mm_castsi128_pd (_mm_set_epi64x (b.lowPassResting ? -1 : 0, a.lowPassResting ? -1 : 0));
    bool bothResting = a.lowPassResting && b.lowPassResting;
    __m128 lp1 = pairPs (a.tapeLp1, b.tapeLp1), lp2 = pairPs (a.tapeLp2, b.tapeLp2);
    __m128 hissState = pairPs (a.hissState, b.hissState), clickNoise = pairPs (a.clickNoise, b.clickNoise);
    __m128d clickPhase = pairPd (a.clickPhase, b.clickPhase);
    __m128i noise = _mm_setr_epi32 ((int32_t) a.noiseState, (int32_t) b.noiseState, 0, 0);

    for (int j = 0; j < count; ++j)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (xa + j), _mm_load_ss (xb + j));

        // emphasis trails the input, so x - emphasis is the fast part of the signal. A share of it
        // is added before the saturation and taken out after it, which makes treble saturate
        // sooner than bass.
        emphasis = followPs (emphasis, x, emphasisK);
        __m128 c = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (x, emphasis), emphasisAmountV), x), drive);
        // Dividing by the drive undoes its gain for quiet samples, where tanh is nearly linear.
        // Loud ones level off near 1 / drive, about 0.87 at a drive of 1.15.
        c = _mm_div_ps (tanhPair (c), drive);
        deEmphasis = followPs (deEmphasis, c, emphasisK);
        const __m128d v = _mm_cvtps_pd (_mm_sub_ps (c, _mm_mul_ps (_mm_sub_ps (c, deEmphasis), deEmphasisAmountV)));

        // The head bump biquad in transposed direct form II. z1 is rebuilt from the old z2, so it
        // must be updated before z2.
        const __m128d f = _mm_add_pd (_mm_mul_pd (v, b0), z1);
        z1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (v, b1), _mm_mul_pd (f, a1)), z2);
        z2 = _mm_sub_pd (_mm_mul_pd (v, b2), _mm_mul_pd (f, a2));

        if (!bothResting)
        {
            const __m128d moved = _mm_add_pd (lowPass, _mm_mul_pd (_mm_sub_pd (lowPassTarget, lowPass), lowPassStep));
            // A lane comes to rest when a step no longer changes its double at all. From then on
            // it keeps its value, even while the other lane still moves.
            const __m128d still = _mm_cmpeq_pd (moved, lowPass);
            lowPass = selectPd (resting, lowPass, moved);
            resting = _mm_or_pd (resting, still);
            bothResting = (_mm_movemask_pd (resting) & 3) == 3;
        }
        // Two one-pole stages share the gliding coefficient. f is double, so the first difference
        // is taken in double; lp1 and lp2 are both float and are subtracted before widening.
        lp1 = _mm_add_ps (lp1, _mm_cvtpd_ps (_mm_mul_pd (_mm_sub_pd (f, _mm_cvtps_pd (lp1)), lowPass)));
        lp2 = _mm_add_ps (lp2, _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (_mm_sub_ps (lp1, lp2)), lowPass)));

        __m128 h = _mm_setzero_ps();
        if (hiss)
        {
            const __m128d r = nextRandomPair (noise);
            hissState =
                _mm_add_ps (hissState, _mm_cvtpd_ps (_mm_mul_pd (_mm_sub_pd (r, _mm_cvtps_pd (hissState)), hissK)));
            h = _mm_mul_ps (_mm_mul_ps (hissState, hissLevel), noiseGain);
        }
        __m128 y = _mm_add_ps (h, lp2);

        if (click)
        {
            // The phase counts loop cycles and wraps with a single subtraction, so the increment
            // must not exceed 1, which means a loop of at least one sample.
            clickPhase = _mm_add_pd (clickPhase, clickIncrement);
            clickPhase = selectPd (_mm_cmpge_pd (clickPhase, one), _mm_sub_pd (clickPhase, one), clickPhase);
            const __m128d inside = _mm_cmplt_pd (clickPhase, clickWindow);
            if ((_mm_movemask_pd (inside) & 3) != 0)
            {
                const __m128i lanes = narrowMask (inside);
                // Both generators step on a copy, and only lanes inside the window take the new
                // state. A lane outside must keep its old state, or its later noise would no
                // longer match the scalar path.
                __m128i drawn = noise;
                const __m128d r = nextRandomPair (drawn);
                noise = _mm_or_si128 (_mm_and_si128 (lanes, drawn), _mm_andnot_si128 (lanes, noise));
                const __m128 mask = _mm_castsi128_ps (lanes);
                const __m128 moved = _mm_add_ps (
                    clickNoise, _mm_cvtpd_ps (_mm_mul_pd (_mm_sub_pd (r, _mm_cvtps_pd (clickNoise)), clickK)));
                clickNoise = selectPs (mask, moved, clickNoise);
                y = selectPs (mask, _mm_add_ps (y, _mm_mul_ps (_mm_mul_ps (clickNoise, clickAmount), noiseGain)), y);
            }
        }

        _mm_store_ss (ya + j, y);
        yb[j] = lanePs (y, 1);
    }

    // The loop worked on local copies. State that changes there must be written back here, or the
    // next block would start from old values.
    a.emphasis = lanePs (emphasis, 0), b.emphasis = lanePs (emphasis, 1);
    a.deEmphasis = lanePs (deEmphasis, 0), b.deEmphasis = lanePs (deEmphasis, 1);
    a.z1 = lowPd (z1), b.z1 = highPd (z1);
    a.z2 = lowPd (z2), b.z2 = highPd (z2);
    a.lowPassCurrent = lowPd (lowPass), b.lowPassCurrent = highPd (lowPass);
    const int rest = _mm_movemask_pd (resting);
    a.lowPassResting = (rest & 1) != 0, b.lowPassResting = (rest & 2) != 0;
    a.tapeLp1 = lanePs (lp1, 0), b.tapeLp1 = lanePs (lp1, 1);
    a.tapeLp2 = lanePs (lp2, 0), b.tapeLp2 = lanePs (lp2, 1);
    a.hissState = lanePs (hissState, 0), b.hissState = lanePs (hissState, 1);
    a.clickNoise = lanePs (clickNoise, 0), b.clickNoise = lanePs (clickNoise, 1);
    a.clickPhase = lowPd (clickPhase), b.clickPhase = highPd (clickPhase);
    a.noiseState = (uint32_t) _mm_cvtsi128_si32 (noise);
    b.noiseState = (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (noise, _MM_SHUFFLE (1, 1, 1, 1)));
}
#endif

#if defined(__SSE2__)
PENDREL_PAIR_IN_LINE void CharacterUnit::processBucketPair (CharacterUnit& a, CharacterUnit& b, const float* xa,
                                                            const float* xb, float* ya, float* yb, int count) noexcept
{
    const __m128d envelopeK = pairPd (a.bucketEnvelopeCoefficient, b.bucketEnvelopeCoefficient);
    const __m128d g = pairPd (a.bucketG, b.bucketG), h1 = pairPd (a.h1, b.h1), h2 = pairPd (a.h2, b.h2);
    const __m128d hissK = pairPd (a.hissCoefficient, b.hissCoefficient);
    const __m128 hissLevel = pairPs (a.hissLevel, b.hissLevel), noiseGain = pairPs (a.noiseGain, b.noiseGain);
    const __m128d floor = _mm_set1_pd (0.0001), quarter = _mm_set1_pd (0.25), two = _mm_set1_pd (2.0);
    // The upper limit matters for quiet input: the gain reaches 8 at an envelope of 0.25 / 64,
    // about 0.0039, and grows no further below that.
    const __m128d compressLow = _mm_set1_pd (0.25), compressHigh = _mm_set1_pd (8.0);
    const __m128d unitLow = _mm_set1_pd (-1.0), unitHigh = _mm_set1_pd (1.0);
    const __m128 eighth = _mm_set1_ps (0.125f), cubic = _mm_set1_ps (bucketCubic), four = _mm_set1_ps (4.0f);
    const __m128 gainLow = _mm_set1_ps (0.03125f), gainHigh = _mm_set1_ps (4.0f);
    const bool hiss = a.hissOn, whine = a.whineOn;

    __m128 envelopeIn = pairPs (a.envelopeIn, b.envelopeIn), envelopeOut = pairPs (a.envelopeOut, b.envelopeOut);
    __m128d ic1 = pairPd (a.svf1[0], b.svf1[0]), ic2 = pairPd (a.svf1[1], b.svf1[1]);
    __m128d jc1 = pairPd (a.svf2[0], b.svf2[0]), jc2 = pairPd (a.svf2[1], b.svf2[1]);
    __m128 hissState = pairPs (a.hissState, b.hissState);
    __m128i noise = _mm_setr_epi32 ((int32_t) a.noiseState, (int32_t) b.noiseState, 0, 0);
    const __m128d whineIncrement = pairPd (a.whineIncrement, b.whineIncrement), one = _mm_set1_pd (1.0);
    const __m128d whineLevel = pairPd (a.whine, b.whine);
    __m128d whinePhase = pairPd (a.whinePhase, b.whinePhase);

    for (int j = 0; j < count; ++j)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (xa + j), _mm_load_ss (xb + j));

        envelopeIn = followPs (envelopeIn, absPs (x), envelopeK);
        // The floor as the first operand: a NaN envelope passes, as std::max lets it.
        const __m128d compress =
            clampPair (_mm_sqrt_pd (_mm_div_pd (quarter, _mm_max_pd (floor, _mm_cvtps_pd (envelopeIn)))), compressLow,
                       compressHigh);

        // dspmath::svfTick twice.
        const __m128d in = _mm_mul_pd (compress, _mm_cvtps_pd (x));
        // The first stage's low1 is the input of the second. Band and low must be worked out from
        // the old states before those are replaced.
        const __m128d band1 = _mm_mul_pd (_mm_add_pd (ic1, _mm_mul_pd (g, _mm_sub_pd (in, ic2))), h1);
        const __m128d low1 = _mm_add_pd (_mm_mul_pd (g, band1), ic2);
        ic1 = _mm_sub_pd (_mm_mul_pd (two, band1), ic1);
        ic2 = _mm_sub_pd (_mm_mul_pd (two, low1), ic2);
        const __m128d band2 = _mm_mul_pd (_mm_add_pd (jc1, _mm_mul_pd (g, _mm_sub_pd (low1, jc2))), h2);
        const __m128d low2 = _mm_add_pd (_mm_mul_pd (g, band2), jc2);
        jc1 = _mm_sub_pd (_mm_mul_pd (two, band2), jc1);
        jc2 = _mm_sub_pd (_mm_mul_pd (two, low2), jc2);
        const __m128 t = _mm_cvtpd_ps (clampPair (low2, unitLow, unitHigh));

        __m128 n = hiss ? hissPair (noise, hissState, hissK, hissLevel, noiseGain) : _mm_setzero_ps();
        if (whine)
        {
            whinePhase = _mm_add_pd (whinePhase, whineIncrement);
            whinePhase = selectPd (_mm_cmpge_pd (whinePhase, one), _mm_sub_pd (whinePhase, one), whinePhase);
            n = _mm_add_ps (n, _mm_cvtpd_ps (_mm_mul_pd (_mm_mul_pd (sinFullTurnPair (whinePhase), whineLevel),
                                                         _mm_cvtps_pd (noiseGain))));
        }

        const __m128 tt = _mm_mul_ps (t, t);
        // The square term has the same sign for both halves of the wave and makes the curve
        // lopsided: before the cubic term, 0.5 becomes 0.46875 and -0.5 becomes -0.53125.
        const __m128 w = _mm_add_ps (
            _mm_sub_ps (_mm_sub_ps (t, _mm_mul_ps (tt, eighth)), _mm_mul_ps (_mm_mul_ps (tt, t), cubic)), n);

        // The expander measures its own signal, noise included, not the compressor's envelope. Its
        // gain stays within 1/32..4.
        envelopeOut = followPs (envelopeOut, absPs (w), envelopeK);
        const __m128 y = _mm_mul_ps (w, clampPair (_mm_mul_ps (four, envelopeOut), gainLow, gainHigh));

        _mm_store_ss (ya + j, y);
        yb[j] = lanePs (y, 1);
    }

    a.envelopeIn = lanePs (envelopeIn, 0), b.envelopeIn = lanePs (envelopeIn, 1);
    a.envelopeOut = lanePs (envelopeOut, 0), b.envelopeOut = lanePs (envelopeOut, 1);
    a.svf1[0] = lowPd (ic1), b.svf1[0] = highPd (ic1);
    a.svf1[1] = lowPd (ic2), b.svf1[1] = highPd (ic2);
    a.svf2[0] = lowPd (jc1), b.svf2[0] = highPd (jc1);
    a.svf2[1] = lowPd (jc2), b.svf2[1] = highPd (jc2);
    a.hissState = lanePs (hissState, 0), b.hissState = lanePs (hissState, 1);
    a.whinePhase = lowPd (whinePhase), b.whinePhase = highPd (whinePhase);
    a.noiseState = (uint32_t) _mm_cvtsi128_si32 (noise);
    // The cast reads lane 0 only, so b's generator is moved down first.
    b.noiseState = (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (noise, _MM_SHUFFLE (1, 1, 1, 1)));
}
#endif
