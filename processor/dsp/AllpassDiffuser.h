#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The block forms compile in line where the engine runs them, in each of its builds.
#if defined(__GNUC__)
#define PENDREL_DIFFUSER_IN_LINE __attribute__ ((always_inline)) inline
#else
#define PENDREL_DIFFUSER_IN_LINE inline
#endif

/** One allpass delay stage of a diffuser. */
struct AllpassStage
{
    std::vector<float> buffer;
    int32_t length = 0;
    int32_t index = 0;
    int32_t nominal = 0; ///< the stage's delay with the coefficient at 0
    bool modulated = false;
};

/** A chain of allpass stages that smears echoes without colouring them. The
    loop diffusers sway their last two stages against each other with a slow
    LFO; the output diffusers are static. With the coefficient at 0 the chain is
    a plain delay of its total nominal length, which the engine compensates. */
struct AllpassDiffuser
{
    static constexpr int maxStages = 4;
    static constexpr int firstModulatedStage = 2;
    static constexpr int32_t renormaliseInterval = 4096;
    static constexpr double swaySamples = 12.0;
    static constexpr double swayPerCoefficient = 10.0; ///< the sway reaches its full depth at a coefficient of 0.1
    static constexpr double interpolationThreshold = 1e-9;

    /** Where a swaying stage reads: the sample i0, and when the delay falls
        between samples, i1 weighted by fraction. */
    struct SwayRead
    {
        int32_t i0, i1;
        double fraction;
        bool interpolate;
    };

    /** The read of a modulated stage at the given delay. The delay stays
        within 1 .. length - 1, so one wrap suffices. */
    static SwayRead swayRead (const AllpassStage& stage, double delay) noexcept
    {
        return swayRead (stage.index, stage.length, delay);
    }

    static SwayRead swayRead (int32_t index, int32_t length, double delay) noexcept
    {
        double position = index - delay;
        if (position < 0.0)
            position += length;

        auto i0 = (int32_t) position;
        if (i0 >= length)
            i0 -= length;
        const double fraction = position - (double) (int32_t) position;
        return {i0, i0 + 1 < length ? i0 + 1 : 0, fraction, fraction >= interpolationThreshold};
    }

    AllpassStage stages[maxStages];
    int numStages = 0;
    double sampleRate = 48000.0;
    double totalLatency = 0.0;
    double coefficientCurrent = 0.0;
    double coefficientTarget = 0.0;
    double smoothing = 0.0;
    double lfoSin = 0.0;
    double lfoCos = 1.0;
    double rotationCos = 1.0;
    double rotationSin = 0.0;
    int32_t renormaliseCounter = 0;
    bool modulation = false;

    /** Sizes the stages from their lengths in milliseconds (at least 32 samples
        each). With modulation on, stages 3 and 4 sway. May throw std::bad_alloc. */
    void prepare (double sampleRate, const double* stageMs, int count, bool modulationOn);

    /** Zeroes the buffers, places the coefficient at its target and restarts the LFO. */
    void reset() noexcept;

    void setTarget (double coefficient) noexcept { coefficientTarget = coefficient; }
    void snap() noexcept { coefficientCurrent = coefficientTarget; }

    float process (float x) noexcept;

    /** Turns the LFO one sample on. */
    void advanceLfo() noexcept
    {
        renormaliseCounter -= 1;
        const double s = lfoCos * rotationSin + lfoSin * rotationCos;
        lfoCos = lfoCos * rotationCos - lfoSin * rotationSin;
        lfoSin = s;

        if (renormaliseCounter < 1)
        {
            // Rounding slowly changes the oscillator's amplitude; pull it back to 1.
            const double norm = std::max (std::sqrt (lfoSin * lfoSin + lfoCos * lfoCos), 1e-12);
            lfoSin /= norm;
            lfoCos /= norm;
            renormaliseCounter = renormaliseInterval;
        }
    }

    /** True when processBlock() may run n samples: a static chain whose every
        stage is at least n samples long, so no sample of the block reads
        another sample of the same block. */
    bool canProcessBlock (int n) const noexcept
    {
        if (modulation)
            return false;
        for (int k = 0; k < numStages; ++k)
            if (stages[k].modulated || stages[k].length < n)
                return false;
        return true;
    }

    /** process() over n samples in place, one stage after the other, with the
        same bits; only where canProcessBlock (n) holds. */
    void processBlock (float* samples, int n) noexcept;
};

// Defined here so that the engine's loop, which runs two of these per channel and
// sample, compiles it in line.
inline float AllpassDiffuser::process (float in) noexcept
{
    coefficientCurrent += (coefficientTarget - coefficientCurrent) * smoothing;

    // Only the swaying stages hear the LFO, so a static chain leaves it alone.
    if (modulation)
        advanceLfo();

    const double c = coefficientCurrent;

    if (c == 0.0)
    {
        // At rest the chain is a plain delay: each stage passes on what it
        // stored its own length ago (the sway is zero, so the modulated stages
        // read at their nominal delay too).
        float passed = in;
        for (int k = 0; k < numStages; ++k)
        {
            AllpassStage& stage = stages[k];
            float* buffer = stage.buffer.data();
            int32_t readIndex = stage.index;
            if (stage.modulated)
            {
                readIndex = stage.index - stage.nominal;
                if (readIndex < 0)
                    readIndex += stage.length;
            }
            const float r = buffer[readIndex];
            buffer[stage.index] = passed;
            passed = r;

            if (++stage.index >= stage.length)
                stage.index = 0;
        }

        return passed;
    }

    double x = in;
    const double sway = std::min (swayPerCoefficient * c, 1.0) * swaySamples * lfoSin;

    for (int k = 0; k < numStages; ++k)
    {
        AllpassStage& stage = stages[k];
        float* buffer = stage.buffer.data();
        double r;

        if (!stage.modulated)
        {
            r = buffer[stage.index];
        }
        else
        {
            // The two modulated stages sway in opposite directions.
            const SwayRead at =
                swayRead (stage, k == firstModulatedStage ? stage.nominal + sway : stage.nominal - sway);
            r = buffer[at.i0];
            if (at.interpolate)
                r += (buffer[at.i1] - r) * at.fraction;
        }

        const auto v = (float) (x - c * r);
        buffer[stage.index] = v;
        x = c * v + r;

        if (++stage.index >= stage.length)
            stage.index = 0;
    }

    return (float) x;
}

/** True when a stage that passes on what it stored back samples before
    (its length for 0) may move n samples as whole runs: no read of the n
    meets a slot written among them before it. */
inline bool passesAsRuns (int n, int32_t length, int32_t back) noexcept
{
    constexpr int maxRun = 64;
    return n <= maxRun && n <= length && (back == 0 || back >= n);
}

/** A plain delay stage over n samples in place where passesAsRuns() holds:
    every read first, then every write, each in runs up to the buffer's end. */
inline void passRuns (float* buffer, int32_t length, int32_t index, int32_t back, float* samples, int n) noexcept
{
    const auto runs = [&] (int32_t from, auto move)
    {
        const int first = std::min (n, (int) (length - from));
        move (from, 0, first);
        move (0, first, n - first);
    };
    float kept[64];
    int32_t readIndex = index - back;
    if (readIndex < 0)
        readIndex += length;
    runs (readIndex,
          [&] (int32_t at, int offset, int count)
          {
              for (int j = 0; j < count; ++j)
                  kept[offset + j] = buffer[at + j];
          });
    runs (index,
          [&] (int32_t at, int offset, int count)
          {
              for (int j = 0; j < count; ++j)
                  buffer[at + j] = samples[offset + j];
          });
    std::copy (kept, kept + n, samples);
}

inline void AllpassDiffuser::processBlock (float* samples, int n) noexcept
{
    constexpr int maxBlock = 64;
    const double next = coefficientCurrent + (coefficientTarget - coefficientCurrent) * smoothing;
    if (coefficientCurrent == 0.0 && std::memcmp (&next, &coefficientCurrent, sizeof next) == 0)
    {
        // A chain resting at 0 passes its floats on: each stage as runs of floats.
        for (int k = 0; k < numStages; ++k)
        {
            AllpassStage& stage = stages[k];
            passRuns (stage.buffer.data(), stage.length, stage.index, 0, samples, n);
            stage.index += n;
            if (stage.index >= stage.length)
                stage.index -= stage.length;
        }
        return;
    }

    double x[maxBlock];
    for (int j = 0; j < n; ++j)
        x[j] = samples[j];

    if (std::memcmp (&next, &coefficientCurrent, sizeof next) == 0)
    {
        // A resting coefficient: one value for the whole block.
        // One value for the whole block, and each stage in runs up to the end
        // of its buffer: plain loops over arrays that the compiler vectorises.
        const double c = coefficientCurrent;
        for (int k = 0; k < numStages; ++k)
        {
            AllpassStage& stage = stages[k];
            for (int j = 0; j < n;)
            {
                const int run = std::min (n - j, stage.length - stage.index);
                float* buffer = stage.buffer.data() + stage.index;
                double* xs = x + j;
                if (c == 0.0)
                {
                    for (int i = 0; i < run; ++i)
                    {
                        const double r = buffer[i];
                        buffer[i] = (float) xs[i];
                        xs[i] = r;
                    }
                }
                else
                {
                    for (int i = 0; i < run; ++i)
                    {
                        const double r = buffer[i];
                        const auto v = (float) (xs[i] - c * r);
                        buffer[i] = v;
                        xs[i] = c * v + r;
                    }
                }
                j += run;
                stage.index += run;
                if (stage.index >= stage.length)
                    stage.index = 0;
            }
        }
    }
    else
    {
        double c[maxBlock];
        for (int j = 0; j < n; ++j)
        {
            coefficientCurrent += (coefficientTarget - coefficientCurrent) * smoothing;
            c[j] = coefficientCurrent;
        }

        for (int k = 0; k < numStages; ++k)
        {
            AllpassStage& stage = stages[k];
            float* buffer = stage.buffer.data();
            int32_t index = stage.index;
            const int32_t length = stage.length;
            for (int j = 0; j < n; ++j)
            {
                const double r = buffer[index];
                if (c[j] == 0.0)
                {
                    // A chain at rest passes its floats on unchanged.
                    buffer[index] = (float) x[j];
                    x[j] = r;
                }
                else
                {
                    const auto v = (float) (x[j] - c[j] * r);
                    buffer[index] = v;
                    x[j] = c[j] * v + r;
                }
                if (++index >= length)
                    index = 0;
            }
            stage.index = index;
        }
    }

    for (int j = 0; j < n; ++j)
        samples[j] = (float) x[j];
}

/** True when the two chains differ only in what their buffers hold: the same
    stages, coefficient, LFO and positions. */
inline bool inLockstep (const AllpassDiffuser& a, const AllpassDiffuser& b) noexcept
{
    const auto same = [] (double x, double y) { return std::memcmp (&x, &y, sizeof x) == 0; };
    if (a.numStages != b.numStages || a.modulation != b.modulation ||
        !same (a.coefficientCurrent, b.coefficientCurrent) || !same (a.coefficientTarget, b.coefficientTarget) ||
        !same (a.smoothing, b.smoothing))
        return false;
    if (a.modulation &&
        (!same (a.lfoSin, b.lfoSin) || !same (a.lfoCos, b.lfoCos) || a.renormaliseCounter != b.renormaliseCounter ||
         !same (a.rotationSin, b.rotationSin) || !same (a.rotationCos, b.rotationCos)))
        return false;
    for (int k = 0; k < a.numStages; ++k)
    {
        const AllpassStage &p = a.stages[k], &q = b.stages[k];
        if (p.index != q.index || p.length != q.length || p.nominal != q.nominal || p.modulated != q.modulated)
            return false;
    }
    return true;
}

/** process() on two chains in lockstep, their samples as the two lanes of one
    pair: the coefficient, the LFO and the positions are worked out once. The
    bits are those of two process() calls. */
inline void processPair (AllpassDiffuser& a, AllpassDiffuser& b, float& inA, float& inB) noexcept
{
#if defined(__SSE2__)
    a.coefficientCurrent += (a.coefficientTarget - a.coefficientCurrent) * a.smoothing;
    b.coefficientCurrent = a.coefficientCurrent;

    if (a.modulation)
    {
        a.advanceLfo();
        b.lfoSin = a.lfoSin;
        b.lfoCos = a.lfoCos;
        b.renormaliseCounter = a.renormaliseCounter;
    }

    const double c = a.coefficientCurrent;

    if (c == 0.0)
    {
        float passedA = inA, passedB = inB;
        for (int k = 0; k < a.numStages; ++k)
        {
            AllpassStage &p = a.stages[k], &q = b.stages[k];
            int32_t readIndex = p.index;
            if (p.modulated)
            {
                readIndex = p.index - p.nominal;
                if (readIndex < 0)
                    readIndex += p.length;
            }
            const float ra = p.buffer[(size_t) readIndex], rb = q.buffer[(size_t) readIndex];
            p.buffer[(size_t) p.index] = passedA;
            q.buffer[(size_t) p.index] = passedB;
            passedA = ra;
            passedB = rb;

            if (++p.index >= p.length)
                p.index = 0;
            q.index = p.index;
        }
        inA = passedA;
        inB = passedB;
        return;
    }

    __m128d x = _mm_set_pd ((double) inB, (double) inA);
    const __m128d cc = _mm_set1_pd (c);
    const double sway =
        std::min (AllpassDiffuser::swayPerCoefficient * c, 1.0) * AllpassDiffuser::swaySamples * a.lfoSin;

    for (int k = 0; k < a.numStages; ++k)
    {
        AllpassStage &p = a.stages[k], &q = b.stages[k];
        float* bufferA = p.buffer.data();
        float* bufferB = q.buffer.data();
        __m128d r;

        if (!p.modulated)
        {
            r = _mm_set_pd ((double) bufferB[p.index], (double) bufferA[p.index]);
        }
        else
        {
            const AllpassDiffuser::SwayRead at = AllpassDiffuser::swayRead (
                p, k == AllpassDiffuser::firstModulatedStage ? p.nominal + sway : p.nominal - sway);
            r = _mm_set_pd ((double) bufferB[at.i0], (double) bufferA[at.i0]);
            if (at.interpolate)
            {
                const __m128d next = _mm_set_pd ((double) bufferB[at.i1], (double) bufferA[at.i1]);
                r = _mm_add_pd (r, _mm_mul_pd (_mm_sub_pd (next, r), _mm_set1_pd (at.fraction)));
            }
        }

        const __m128 v = _mm_cvtpd_ps (_mm_sub_pd (x, _mm_mul_pd (cc, r)));
        bufferA[p.index] = _mm_cvtss_f32 (v);
        bufferB[p.index] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1));
        x = _mm_add_pd (_mm_mul_pd (cc, _mm_cvtps_pd (v)), r);

        if (++p.index >= p.length)
            p.index = 0;
        q.index = p.index;
    }

    const __m128 out = _mm_cvtpd_ps (x);
    inA = _mm_cvtss_f32 (out);
    inB = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
#else
    inA = a.process (inA);
    inB = b.process (inB);
#endif
}

/** processPair() over n samples in place. A chain at a coefficient of 0 that
    stays there is a plain delay: then each stage passes its floats on in a loop
    of its own, which gives the same bits, while the LFO still moves per sample. */
#if defined(__SSE2__)
/** processPair() over n samples (at most maxPairBlock) in place, one stage
    after the other, while the coefficient stays away from 0: each stage's own
    recursion runs in order within its loop, so the bits are those of n
    processPair() calls. False, with nothing changed, where the coefficient
    would reach 0 within the block. */
constexpr int maxPairBlock = 64;

PENDREL_DIFFUSER_IN_LINE bool processMovingPair (AllpassDiffuser& a, AllpassDiffuser& b, float* samplesA,
                                                 float* samplesB, int n) noexcept
{
    double cs[maxPairBlock], sways[maxPairBlock];
    double c = a.coefficientCurrent;
    for (int j = 0; j < n; ++j)
    {
        c += (a.coefficientTarget - c) * a.smoothing;
        if (c == 0.0)
            return false;
        cs[j] = c;
    }
    a.coefficientCurrent = b.coefficientCurrent = c;

    for (int j = 0; j < n; ++j)
    {
        if (a.modulation)
            a.advanceLfo();
        sways[j] =
            std::min (AllpassDiffuser::swayPerCoefficient * cs[j], 1.0) * AllpassDiffuser::swaySamples * a.lfoSin;
    }
    b.lfoSin = a.lfoSin;
    b.lfoCos = a.lfoCos;
    b.renormaliseCounter = a.renormaliseCounter;

    __m128d x[maxPairBlock];
    for (int j = 0; j < n; ++j)
        x[j] = _mm_set_pd ((double) samplesB[j], (double) samplesA[j]);

    for (int k = 0; k < a.numStages; ++k)
    {
        AllpassStage &p = a.stages[k], &q = b.stages[k];
        float* bufferA = p.buffer.data();
        float* bufferB = q.buffer.data();
        const int32_t length = p.length;
        int32_t index = p.index;

        const auto step = [&] (int j, __m128d r)
        {
            const __m128d cc = _mm_set1_pd (cs[j]);
            const __m128 v = _mm_cvtpd_ps (_mm_sub_pd (x[j], _mm_mul_pd (cc, r)));
            bufferA[index] = _mm_cvtss_f32 (v);
            bufferB[index] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1));
            x[j] = _mm_add_pd (_mm_mul_pd (cc, _mm_cvtps_pd (v)), r);
            if (++index >= length)
                index = 0;
        };

        if (!p.modulated)
        {
            for (int j = 0; j < n; ++j)
                step (j, _mm_set_pd ((double) bufferB[index], (double) bufferA[index]));
        }
        else
        {
            // The two modulated stages sway in opposite directions.
            const double direction = k == AllpassDiffuser::firstModulatedStage ? 1.0 : -1.0;
            for (int j = 0; j < n; ++j)
            {
                const double delay = direction > 0.0 ? p.nominal + sways[j] : p.nominal - sways[j];
                const AllpassDiffuser::SwayRead at = AllpassDiffuser::swayRead (index, length, delay);
                __m128d r = _mm_set_pd ((double) bufferB[at.i0], (double) bufferA[at.i0]);
                if (at.interpolate)
                {
                    const __m128d next = _mm_set_pd ((double) bufferB[at.i1], (double) bufferA[at.i1]);
                    r = _mm_add_pd (r, _mm_mul_pd (_mm_sub_pd (next, r), _mm_set1_pd (at.fraction)));
                }
                step (j, r);
            }
        }
        p.index = index;
        q.index = index;
    }

    for (int j = 0; j < n; ++j)
    {
        const __m128 out = _mm_cvtpd_ps (x[j]);
        samplesA[j] = _mm_cvtss_f32 (out);
        samplesB[j] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
    }
    return true;
}
#endif

PENDREL_DIFFUSER_IN_LINE void processPairBlock (AllpassDiffuser& a, AllpassDiffuser& b, float* samplesA,
                                                float* samplesB, int n) noexcept
{
    if (!(a.coefficientCurrent == 0.0 && a.coefficientTarget == 0.0))
    {
#if defined(__SSE2__)
        if (n <= maxPairBlock && processMovingPair (a, b, samplesA, samplesB, n))
            return;
#endif
        for (int j = 0; j < n; ++j)
            processPair (a, b, samplesA[j], samplesB[j]);
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        // Stays 0, but takes the same steps (a -0 becomes +0).
        a.coefficientCurrent += (a.coefficientTarget - a.coefficientCurrent) * a.smoothing;
        if (a.modulation)
            a.advanceLfo();
    }
    b.coefficientCurrent = a.coefficientCurrent;
    b.lfoSin = a.lfoSin;
    b.lfoCos = a.lfoCos;
    b.renormaliseCounter = a.renormaliseCounter;

    for (int k = 0; k < a.numStages; ++k)
    {
        AllpassStage &p = a.stages[k], &q = b.stages[k];
        float* bufferA = p.buffer.data();
        float* bufferB = q.buffer.data();
        const int32_t length = p.length;
        const int32_t back = p.modulated ? p.nominal : 0;
        int32_t index = p.index;
        if (passesAsRuns (n, length, back))
        {
            passRuns (bufferA, length, index, back, samplesA, n);
            passRuns (bufferB, length, index, back, samplesB, n);
            index += n;
            if (index >= length)
                index -= length;
            p.index = index;
            q.index = index;
            continue;
        }
        for (int j = 0; j < n; ++j)
        {
            int32_t readIndex = index - back;
            if (readIndex < 0)
                readIndex += length;
            const float ra = bufferA[readIndex], rb = bufferB[readIndex];
            bufferA[index] = samplesA[j];
            bufferB[index] = samplesB[j];
            samplesA[j] = ra;
            samplesB[j] = rb;
            if (++index >= length)
                index = 0;
        }
        p.index = index;
        q.index = index;
    }
}

/** A 5 Hz high-pass that keeps offsets out of the feedback loop. */
struct DcBlocker
{
    double pole = 0.0;
    double gain = 1.0;
    double x1 = 0.0;
    double y1 = 0.0;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept { x1 = y1 = 0.0; }

    double process (double x) noexcept
    {
        y1 = pole * y1 + (x - x1);
        x1 = x;
        return y1 * gain;
    }
};

/** Attack and release coefficients of an envelope follower. */
struct EnvelopeCoefficients
{
    double sampleRate = 48000.0;
    float attack = 0.0f;
    float release = 0.0f;
};

/** Sets the coefficients from times in milliseconds; attacks below 0.05 ms
    count as 0.05 ms and releases below 5 ms as 5 ms. */
void setEnvelopeTimes (EnvelopeCoefficients& envelope, double attackMs, double releaseMs) noexcept;
