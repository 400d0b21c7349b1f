/*
 * Runs two delay engines through one call in short sub-blocks, sharing SIMD registers wherever
 * both do the same arithmetic. For each sub-block both engines first run their own loop reads,
 * then finishBoth() completes the feedback stages they held back, and outputPair() turns the
 * result into the four output rows. That order is fixed, because each step reads what the one
 * before it left in the two SubBlock objects. Filter and follower state is gathered from the
 * engines into lanes, advanced there and written back before the next step needs it. Without SSE2,
 * or when either engine does not run in sub-blocks, each engine simply processes the whole call on
 * its own.
 */
#include "processor/dsp/DelayEngine.h"

#include "processor/dsp/QuadStages.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The output stages compile in line into the call and into its AVX2 twin.
#if defined(__GNUC__)
#define PENDREL_IN_LINE_PAIR __attribute__ ((always_inline)) inline
#else
#define PENDREL_IN_LINE_PAIR inline
#endif

// Both engines of the router side by side: each runs its own reads and loop,
// and the stages they share run as the four lanes of one register, engine a's
// left and right channel, then engine b's. The two engines share no state, so
// taking their steps in this order gives each the bits it has on its own.

void DelayEngine::processBoth (DelayEngine& a, DelayEngine& b, const float* const (&in)[4], float* const (&out)[4],
                               int count, bool pingPong) noexcept
{
#if defined(__SSE2__)
    // The paired stages need a sub-block from each engine, so one engine that cannot supply it
    // sends both to process() below. An empty call goes there too, and beginCall() is not reached.
    if (count > 0 && a.runsSubBlocks() && b.runsSubBlocks())
    {
        // Done once per engine before the first sub-block; the same steps then serve every
        // sub-block of the call.
        const SampleSteps stepsA = a.beginCall (pingPong), stepsB = b.beginCall (pingPong);
        // The last sub-block may be shorter: if subBlockLength were 32, a count of 70 would run as
        // 32, 32 and 6.
        for (int start = 0; start < count; start += subBlockLength)
        {
            const int n = std::min (subBlockLength, count - start);
            SubBlock sa, sb;
            a.loopSubBlock (sa, in[0] + start, in[1] + start, n, stepsA);
            b.loopSubBlock (sb, in[2] + start, in[3] + start, n, stepsB);
            finishBoth (a, sa, b, sb);

            // The output stage indexes from 0 in every sub-block, so the row pointers carry the
            // offset into the call.
            float* const outputs[4] = {out[0] + start, out[1] + start, out[2] + start, out[3] + start};
#if PENDREL_WIDE_BUILDS
            // Chosen at run time, because the wide twin holds instructions that a processor
            // without them cannot execute. Both branches run the same source, so a change to
            // outputBoth() reaches both.
            if (quadstages::usesWideKernels())
            {
                outputBothWide (a, sa, b, sb, outputs);
                continue;
            }
#endif
            outputBoth (a, sa, b, sb, outputs);
        }
        return;
    }
#endif
    a.process (in[0], in[1], out[0], out[1], count, pingPong);
    b.process (in[2], in[3], out[2], out[3], count, pingPong);
}

void DelayEngine::finishBoth (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb) noexcept
{
#if defined(__SSE2__)
    // Side by side while both engines hold back the same samples; a sub-block
    // that one of them wrote as it went, or flushed part of, runs on its own.
    LoopBlock &ba = sa.block, &bb = sb.block;
    // The kernels take one begin and one end for all four lanes. If engine a held back samples
    // from 0 and engine b only from 16, no single range would fit both.
    if (!(sa.staged && sb.staged && ba.start == bb.start && sa.n == sb.n))
    {
        a.finishLoop (sa);
        b.finishLoop (sb);
        return;
    }
    const int begin = ba.start, end = sa.n;
    StageSnapshot snapshotsA[2], snapshotsB[2];
    // The snapshots are handed over before any stage moves the filter states, and endFlush() gets
    // them back together with its engine's non-finite flag.
    if (a.beginFlush (ba, end, snapshotsA) && b.beginFlush (bb, end, snapshotsB))
    {
        const quadstages::Kernels& kernels = quadstages::kernels();
        // Each flag tells diffuseAndMix() how the tone stage went for that engine. The paired
        // kernel sets both, while tonePair() reports its own result.
        bool tonesA = false, tonesB = false;
        if (a.tonesSettled() && b.tonesSettled())
        {
            // Lanes 0 to 3 are a left, a right, b left and b right, so k & 1 picks the channel
            // within an engine. Thaw, freeze and drive rows belong to the block and are shared by
            // its two channels.
            quadstages::ToneLanes lanes;
            const ToneFilter* filters[4] = {&a.tone[0], &a.tone[1], &b.tone[0], &b.tone[1]};
            LoopBlock* blocks[4] = {&ba, &ba, &bb, &bb};
            const DelayEngine* engines[4] = {&a, &a, &b, &b};
            for (int k = 0; k < 4; ++k)
            {
                const ToneFilter& f = *filters[k];
                LoopBlock& block = *blocks[k];
                lanes.g[k] = f.g, lanes.h[k] = f.h, lanes.k[k] = f.k;
                lanes.ic1[k] = f.ic1, lanes.ic2[k] = f.ic2;
                lanes.selection[k] = f.selection;
                lanes.in[k] = block.unitIn[k & 1];
                lanes.out[k] = block.toned[k & 1];
                lanes.thaw[k] = block.thaw;
                lanes.freeze[k] = block.freeze;
                lanes.driveGain[k] = block.driveGain;
                lanes.driveMix[k] = block.driveMix;
                lanes.freezeBypasses[k] = engines[k]->revisionAtLeast2;
                lanes.anyDrive[k] = block.anyDrive;
            }
            // One flag covers all four lanes, so it may be set only when both engines' controls
            // hold still; one moving engine needs the values read per sample.
            lanes.constantControls = sa.resting && sb.resting;
            kernels.tone (lanes, begin, end);
            // The kernel worked on copies in the lanes, so the two integrator states must go back
            // or the next sub-block would start from old ones. The coefficients were only inputs
            // and stay as they are.
            ToneFilter* written[4] = {&a.tone[0], &a.tone[1], &b.tone[0], &b.tone[1]};
            for (int k = 0; k < 4; ++k)
                written[k]->ic1 = lanes.ic1[k], written[k]->ic2 = lanes.ic2[k];
            tonesA = tonesB = true;
        }
        else
        {
            // One unsettled engine is enough to send both through their own tone step; the stages
            // after it are paired again either way.
            tonesA = a.tonePair (ba, begin, end);
            tonesB = b.tonePair (bb, begin, end);
        }
        // Has to run between the tone and the limiter, because the limiter takes the diffused rows
        // as its input.
        a.diffuseAndMix (ba, end, tonesA);
        b.diffuseAndMix (bb, end, tonesB);

        float* const diffused[4] = {ba.diffused[0], ba.diffused[1], bb.diffused[0], bb.diffused[1]};
        // Limits the rows in place; the DC blockers below read the same arrays.
        kernels.limit (diffused, begin, end);

        quadstages::BlockerLanes blockers;
        const DcBlocker* dc[4] = {&a.dcBlockers[0], &a.dcBlockers[1], &b.dcBlockers[0], &b.dcBlockers[1]};
        for (int k = 0; k < 4; ++k)
        {
            blockers.pole[k] = dc[k]->pole, blockers.gain[k] = dc[k]->gain;
            blockers.x1[k] = dc[k]->x1, blockers.y1[k] = dc[k]->y1;
            blockers.in[k] = diffused[k];
        }
        blockers.out[0] = ba.written[0], blockers.out[1] = ba.written[1];
        blockers.out[2] = bb.written[0], blockers.out[3] = bb.written[1];
        // The result has one bit per lane. Mask 3 covers engine a's lanes 0 and 1, mask 12 engine
        // b's lanes 2 and 3: a value of 4 means b's left channel alone, so a is told false and b
        // true.
        const int nonFinite = kernels.block (blockers, begin, end);
        // The blocker states must be back in the engines before endFlush(), which is given the
        // snapshots but not these lanes.
        DcBlocker* states[4] = {&a.dcBlockers[0], &a.dcBlockers[1], &b.dcBlockers[0], &b.dcBlockers[1]};
        for (int k = 0; k < 4; ++k)
            states[k]->x1 = blockers.x1[k], states[k]->y1 = blockers.y1[k];

        a.endFlush (ba, end, (nonFinite & 3) != 0, snapshotsA);
        b.endFlush (bb, end, (nonFinite & 12) != 0, snapshotsB);
    }
    // With shared taps the left channel's tap state stands for both, so the right one is brought
    // level with it. This sits outside the flush branch and so happens even when the flush did not
    // run.
    if (ba.sharedTaps)
        a.taps[1] = a.taps[0];
    if (bb.sharedTaps)
        b.taps[1] = b.taps[0];
#else
    a.finishLoop (sa);
    b.finishLoop (sb);
#endif
}

// The two flags fix at compile time whether an engine's controls are read once or per sample. A
// true flag is valid only if entry 0 of that engine's controls holds for the whole sub-block.
template <bool constantA, bool constantB>
PENDREL_IN_LINE_PAIR void DelayEngine::outputPair (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                                                   float* const (&out)[4]) noexcept
{
#if defined(__SSE2__)
    // outputBlock() of both engines, lane by lane the same operations in the
    // same order. Four samples at a time are turned from four lanes' rows into
    // one register per sample and back; the rest of a sub-block goes one by one.
    const int n = sa.n;
    // The length comes from sa alone, so both sub-blocks must be equally long, as processBoth()
    // makes them. These rows are both source and destination: the diffusers later overwrite them.
    float* x[4] = {sa.block.out[0], sa.block.out[1], sb.block.out[0], sb.block.out[1]};
    const OutputControls firstA = sa.controls[0], firstB = sb.controls[0];
    // Spreads one control over the lanes, engine a's value twice and then engine b's: widths of
    // 0.5 and 1.5 give 0.5, 0.5, 1.5, 1.5.
    const auto lanes = [&] (float OutputControls::*field, int j)
    {
        const float va = (constantA ? firstA : sa.controls[j]).*field;
        const float vb = (constantB ? firstB : sb.controls[j]).*field;
        return _mm_setr_ps (va, va, vb, vb);
    };
    // After the transpose v[0] holds sample j of all four lanes, v[1] sample j + 1, and so on. The
    // filters are recursive, so they can run across channels but not across time.
    const auto rows = [] (float* const(&row)[4], int j, __m128 (&v)[4])
    {
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_loadu_ps (row[k] + j);
        _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
    };
    // The same transpose undoes itself, turning samples back into rows. It leaves v in row order,
    // so v must not be used as samples afterwards.
    const auto storeRows = [] (float* const(&row)[4], int j, __m128 (&v)[4])
    {
        _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps (row[k] + j, v[k]);
    };
    const auto gather = [] (float* const(&row)[4], int j)
    { return _mm_setr_ps (row[0][j], row[1][j], row[2][j], row[3][j]); };
    const auto scatter = [] (float* const(&row)[4], int j, __m128 v)
    {
        alignas (16) float lane[4];
        _mm_store_ps (lane, v);
        for (int k = 0; k < 4; ++k)
            row[k][j] = lane[k];
    };

    // The depth colour.
    float coloured[4][subBlockLength];
    // Kept apart from x because the short-mode mix still needs the undiffused colour after x has
    // been through the diffusers.
    float* const colouredRows[4] = {coloured[0], coloured[1], coloured[2], coloured[3]};
    float* const xRows[4] = {x[0], x[1], x[2], x[3]};
    {
        __m128 lp1 = _mm_setr_ps (a.depthLp1[0], a.depthLp1[1], b.depthLp1[0], b.depthLp1[1]);
        __m128 lp2 = _mm_setr_ps (a.depthLp2[0], a.depthLp2[1], b.depthLp2[0], b.depthLp2[1]);
        __m128 high = _mm_setr_ps (a.depthHigh[0], a.depthHigh[1], b.depthHigh[0], b.depthHigh[1]);
        const __m128 highCoefficient = _mm_setr_ps (a.coefficient8k, a.coefficient8k, b.coefficient8k, b.coefficient8k);
        // Advances two low-passes in series and a third at its own coefficient, so it must run
        // exactly once per sample, in order. Then it adds the part above the third and pulls
        // towards the second: v = 1, high = 0.4, lp2 = 0.2, brightening 0.5 and darkening 0.25
        // give 1 + 0.3 - 0.2 = 1.1.
        const auto colour = [&] (__m128 v, int j)
        {
            const __m128 lp = lanes (&OutputControls::depthLp, j);
            lp1 = _mm_add_ps (lp1, _mm_mul_ps (_mm_sub_ps (v, lp1), lp));
            lp2 = _mm_add_ps (lp2, _mm_mul_ps (_mm_sub_ps (lp1, lp2), lp));
            high = _mm_add_ps (high, _mm_mul_ps (_mm_sub_ps (v, high), highCoefficient));
            return _mm_add_ps (
                _mm_add_ps (v, _mm_mul_ps (_mm_sub_ps (v, high), lanes (&OutputControls::brightening, j))),
                _mm_mul_ps (_mm_sub_ps (lp2, v), lanes (&OutputControls::darkening, j)));
        };
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            __m128 v[4];
            rows (xRows, j, v);
            for (int k = 0; k < 4; ++k)
                v[k] = colour (v[k], j + k);
            storeRows (colouredRows, j, v);
        }
        // Takes the up to three samples left over; a sub-block of 30 runs as seven groups of four
        // and two singles.
        for (; j < n; ++j)
            scatter (colouredRows, j, colour (gather (xRows, j), j));

        // Writes the filter memory back in the lane order it was loaded in, so the next sub-block
        // continues without a jump.
        alignas (16) float keep[4];
        _mm_store_ps (keep, lp1);
        a.depthLp1[0] = keep[0], a.depthLp1[1] = keep[1], b.depthLp1[0] = keep[2], b.depthLp1[1] = keep[3];
        _mm_store_ps (keep, lp2);
        a.depthLp2[0] = keep[0], a.depthLp2[1] = keep[1], b.depthLp2[0] = keep[2], b.depthLp2[1] = keep[3];
        _mm_store_ps (keep, high);
        a.depthHigh[0] = keep[0], a.depthHigh[1] = keep[1], b.depthHigh[0] = keep[2], b.depthHigh[1] = keep[3];
    }

    AllpassDiffuser* const diffusers[4] = {&a.outputDiffusers[0], &a.outputDiffusers[1], &b.outputDiffusers[0],
                                           &b.outputDiffusers[1]};
    for (int k = 0; k < 4; ++k)
    {
        std::copy (coloured[k], coloured[k] + n, x[k]);
        diffusers[k]->processBlock (x[k], n);
    }

    // The short-mode mix, the depth gain, then stereoSample(): a lane's partner
    // in its engine is the lane next to it, so the right channel's side is the
    // left's negated, which mid - side adds the same way.
    __m128 follower = _mm_setr_ps (a.follower, a.follower, b.follower, b.follower);
    const __m128 half = _mm_set1_ps (0.5f), sign = _mm_set1_ps (-0.0f), zero = _mm_setzero_ps();
    const __m128 attack = _mm_set1_ps (followerAttack), release = _mm_set1_ps (followerRelease);
    // Swaps the channels within each engine: lanes 0, 1, 2, 3 become 1, 0, 3, 2.
    const auto swapPartners = [] (__m128 v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); };
    const auto stereo = [&] (__m128 o, __m128 colouredSample, int j)
    {
        const __m128 shortMix = lanes (&OutputControls::shortMix, j);
        const __m128 mixed = _mm_add_ps (o, _mm_mul_ps (_mm_sub_ps (colouredSample, o), shortMix));
        // The mask keeps o bit for bit where the mix is zero. Multiplying by zero would not do
        // that for a non-finite coloured sample, which would turn the sum into NaN.
        const __m128 short_ = _mm_cmpgt_ps (shortMix, zero);
        o = _mm_or_ps (_mm_and_ps (short_, mixed), _mm_andnot_ps (short_, o));
        o = _mm_mul_ps (o, lanes (&OutputControls::depthGain, j));

        // Traced for one engine with 0.8 left and 0.4 right: mid is 0.6 in both lanes, side 0.2
        // and -0.2. A width of 0.5 halves the side, giving 0.7 and 0.5 before pan and gain.
        const __m128 partner = swapPartners (o);
        const __m128 mid = _mm_mul_ps (_mm_add_ps (o, partner), half);
        const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (o, partner), half), lanes (&OutputControls::width, j));
        // Pan differs between left and right, so it cannot come from lanes(), which repeats one
        // value for both.
        const __m128 pan =
            _mm_setr_ps ((constantA ? firstA : sa.controls[j]).panL, (constantA ? firstA : sa.controls[j]).panR,
                         (constantB ? firstB : sb.controls[j]).panL, (constantB ? firstB : sb.controls[j]).panR);
        const __m128 result = _mm_mul_ps (_mm_mul_ps (_mm_add_ps (mid, side), pan), lanes (&OutputControls::gain, j));

        const __m128 magnitude = _mm_andnot_ps (sign, result);
        // Both lanes of an engine get the louder channel's level, so their followers start equal
        // and stay equal.
        const __m128 peak = _mm_max_ps (magnitude, swapPartners (magnitude));
        const __m128 rising = _mm_cmpgt_ps (peak, follower);
        const __m128 rate = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
        follower = _mm_add_ps (follower, _mm_mul_ps (_mm_sub_ps (peak, follower), rate));
        return result;
    };
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        __m128 v[4], c[4];
        rows (xRows, j, v);
        rows (colouredRows, j, c);
        for (int k = 0; k < 4; ++k)
            v[k] = stereo (v[k], c[k], j + k);
        storeRows (out, j, v);
    }
    for (; j < n; ++j)
        scatter (out, j, stereo (gather (xRows, j), gather (colouredRows, j), j));

    // Lanes 0 and 2 are enough, since each engine's two follower lanes hold the same value.
    alignas (16) float keep[4];
    _mm_store_ps (keep, follower);
    a.follower = keep[0];
    b.follower = keep[2];
#else
    (void) a, (void) sa, (void) b, (void) sb, (void) out;
#endif
}

PENDREL_IN_LINE_PAIR void DelayEngine::outputBoth (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                                                   float* const (&out)[4]) noexcept
{
    // Picks the variant once per sub-block, which keeps the test out of the sample loops.
    if (sa.resting)
    {
        if (sb.resting)
            outputPair<true, true> (a, sa, b, sb, out);
        else
            outputPair<true, false> (a, sa, b, sb, out);
    }
    else if (sb.resting)
    {
        outputPair<false, true> (a, sa, b, sb, out);
    }
    else
    {
        outputPair<false, false> (a, sa, b, sb, out);
    }
}

#if PENDREL_WIDE_BUILDS
// Inlining outputBoth() here is what builds its body with the wide instruction set; call it only
// after usesWideKernels() has said yes.
PENDREL_WIDE void DelayEngine::outputBothWide (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                                               float* const (&out)[4]) noexcept
{
    outputBoth (a, sa, b, sb, out);
}
#endif
