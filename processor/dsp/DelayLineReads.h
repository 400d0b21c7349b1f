#pragma once

#include "processor/dsp/DelayLine.h"
#include "processor/dsp/DspMath.h"
#include "processor/dsp/LaneMath.h"
#include "processor/dsp/Modes.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The batched reads run several times per sample inside the engine's loop.
#if defined(__GNUC__)
#define PENDREL_READS_IN_LINE __attribute__ ((always_inline)) inline
#else
#define PENDREL_READS_IN_LINE inline
#endif

/** The delay-line reads in a form the engine's per-sample loop inlines; the
    functions of DelayLine.h are the same reads behind a call. */
namespace linereads
{
/** The cubic read needs two samples on either side of the read position. */
constexpr double minimumReadDelay = 3.0;
constexpr int32_t readHeadroom = 6;

/** Below this amount the reverse grains have fully replaced the taps. */
constexpr double reverseTapsSilent = 0.999;

/** dspmath::clampSafe for a read position (or any value) between two limits that are not
    zero: NaN goes to lo as there, and a value equal to a limit is that limit,
    so the bits are the same. In this form it is one maximum and one minimum. */
template <typename T>
T clampPosition (T x, T lo, T hi) noexcept
{
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

/** A line seen from a write index of its own, which runs ahead of the line's
    while the engine holds back a sub-block's writes. It notes the shortest
    whole delay it read at: the read stays clear of the held-back samples while
    that is at least their count plus 2. */
struct ReadHead
{
    const float* samples;
    int32_t size;
    int32_t mask;
    int32_t writeIndex;
    int32_t nearest;

    ReadHead (const DelayLine& line, int32_t ahead = 0) noexcept
        : samples (line.samples.data())
        , size (line.size)
        , mask (line.mask)
        , writeIndex ((line.writeIndex + ahead) & line.mask)
        , nearest (line.size)
    {
    }
};

/** The 4-point Lagrange read at a delay already limited to 3 .. size - 6. */
inline float readCubicWithin (ReadHead& line, double delay) noexcept
{
    const auto i = (int32_t) delay;
    const double f = delay - (double) i;
    // The size is a power of two: the mask alone wraps the index.
    const int32_t c = line.writeIndex - i;
    const float* s = line.samples;
    line.nearest = i < line.nearest ? i : line.nearest;

#if defined(__SSE2__)
    // The samples written i + 2, i + 1, i and i - 1 samples ago lie side by
    // side, oldest first, except where they straddle the end of the line.
    const int32_t oldest = (c - 2) & line.mask;
    const float* four = s + oldest;
    float straddling[4];
    if (oldest > line.size - 4)
    {
        for (int k = 0; k < 4; ++k)
            straddling[k] = s[(oldest + k) & line.mask];
        four = straddling;
    }
    const __m128 samples = _mm_loadu_ps (four);
    const __m128d older = _mm_cvtps_pd (samples);                          // i + 2, i + 1 ago
    const __m128d newer = _mm_cvtps_pd (_mm_movehl_ps (samples, samples)); // i, i - 1 ago

    // Both pairs of weights from the two products f (f - 1) and (f + 1) (f - 2).
    const __m128d x = _mm_set1_pd (f);
    const __m128d products = _mm_mul_pd (_mm_add_pd (x, _mm_set_pd (1.0, 0.0)), _mm_sub_pd (x, _mm_set_pd (2.0, 1.0)));
    const __m128d swapped = _mm_shuffle_pd (products, products, 1);
    const __m128d olderFactors = _mm_mul_pd (_mm_add_pd (x, _mm_set_pd (0.0, 1.0)), _mm_set_pd (-0.5, 1.0 / 6.0));
    const __m128d newerFactors = _mm_mul_pd (
        _mm_add_pd (_mm_mul_pd (x, _mm_set_pd (-1.0, 1.0)), _mm_set_pd (2.0, -1.0)), _mm_set_pd (1.0 / 6.0, 0.5));
    const __m128d sum = _mm_add_pd (_mm_mul_pd (older, _mm_mul_pd (products, olderFactors)),
                                    _mm_mul_pd (newer, _mm_mul_pd (swapped, newerFactors)));
    return (float) _mm_cvtsd_f64 (_mm_add_sd (sum, _mm_unpackhi_pd (sum, sum)));
#else
    constexpr double sixth = 1.0 / 6.0;

    const double a = s[(c + 1) & line.mask]; // written i - 1 samples ago
    const double b = s[c & line.mask];       // i ago
    const double d = s[(c - 1) & line.mask]; // i + 1 ago
    const double e = s[(c - 2) & line.mask]; // i + 2 ago

    // The weights share their factors; no division on the way.
    const double fm1 = f - 1.0;
    const double fm2 = f - 2.0;
    const double fp1 = f + 1.0;
    const double outer = f * fm1;   // f (f - 1)
    const double inner = fp1 * fm2; // (f + 1) (f - 2)
    const double wa = -outer * fm2 * sixth;
    const double we = outer * fp1 * sixth;
    const double wb = inner * fm1 * 0.5;
    const double wd = -inner * f * 0.5;

    return (float) ((e * we + b * wb) + (d * wd + a * wa));
#endif
}

/** Two readCubicWithin() at once, their arithmetic in the two lanes of each
    step with the same operations in the same order, so the same bits. */
inline void readCubicPair (ReadHead& line, double delayA, double delayB, float& readA, float& readB) noexcept
{
#if defined(__SSE2__)
    const auto ia = (int32_t) delayA, ib = (int32_t) delayB;
    const double fa = delayA - (double) ia, fb = delayB - (double) ib;
    line.nearest = ia < line.nearest ? ia : line.nearest;
    line.nearest = ib < line.nearest ? ib : line.nearest;

    const auto load = [&line] (int32_t i, float (&straddling)[4])
    {
        const int32_t oldest = (line.writeIndex - i - 2) & line.mask;
        if (oldest <= line.size - 4)
            return _mm_loadu_ps (line.samples + oldest);
        for (int k = 0; k < 4; ++k)
            straddling[k] = line.samples[(oldest + k) & line.mask];
        return _mm_loadu_ps (straddling);
    };
    float straddlingA[4], straddlingB[4];
    const __m128 samplesA = load (ia, straddlingA), samplesB = load (ib, straddlingB);
    const __m128d olderA = _mm_cvtps_pd (samplesA), olderB = _mm_cvtps_pd (samplesB);
    const __m128d newerA = _mm_cvtps_pd (_mm_movehl_ps (samplesA, samplesA));
    const __m128d newerB = _mm_cvtps_pd (_mm_movehl_ps (samplesB, samplesB));
    const __m128d e = _mm_unpacklo_pd (olderA, olderB); // i + 2 ago
    const __m128d d = _mm_unpackhi_pd (olderA, olderB); // i + 1 ago
    const __m128d b = _mm_unpacklo_pd (newerA, newerB); // i ago
    const __m128d a = _mm_unpackhi_pd (newerA, newerB); // i - 1 ago

    const __m128d x = _mm_set_pd (fb, fa);
    const __m128d outer = _mm_mul_pd (_mm_add_pd (x, _mm_set1_pd (0.0)), _mm_sub_pd (x, _mm_set1_pd (1.0)));
    const __m128d inner = _mm_mul_pd (_mm_add_pd (x, _mm_set1_pd (1.0)), _mm_sub_pd (x, _mm_set1_pd (2.0)));
    const __m128d we = _mm_mul_pd (outer, _mm_mul_pd (_mm_add_pd (x, _mm_set1_pd (1.0)), _mm_set1_pd (1.0 / 6.0)));
    const __m128d wd = _mm_mul_pd (inner, _mm_mul_pd (_mm_add_pd (x, _mm_set1_pd (0.0)), _mm_set1_pd (-0.5)));
    const __m128d wb = _mm_mul_pd (
        inner, _mm_mul_pd (_mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (1.0)), _mm_set1_pd (-1.0)), _mm_set1_pd (0.5)));
    const __m128d wa =
        _mm_mul_pd (outer, _mm_mul_pd (_mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (-1.0)), _mm_set1_pd (2.0)),
                                       _mm_set1_pd (1.0 / 6.0)));

    const __m128d sum = _mm_add_pd (_mm_add_pd (_mm_mul_pd (e, we), _mm_mul_pd (b, wb)),
                                    _mm_add_pd (_mm_mul_pd (d, wd), _mm_mul_pd (a, wa)));
    const __m128 out = _mm_cvtpd_ps (sum);
    readA = _mm_cvtss_f32 (out);
    readB = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
#else
    readA = readCubicWithin (line, delayA);
    readB = readCubicWithin (line, delayB);
#endif
}

#if defined(__SSE2__)
/** Whether HeadPair and the reads of several lanes at once are built. */
constexpr bool batchedReads = true;

/** The four-point sum of readCubicWithin() in every lane at once, from each
    lane's fraction and its samples i + 2, i + 1, i and i - 1 ago: per lane the
    same operations in the same order, so the same bits. */
template <typename D>
PENDREL_READS_IN_LINE D cubicLanes (D f, D e, D d, D b, D a) noexcept
{
    using lanes::splat;
    const D one = splat<D> (1.0), two = splat<D> (2.0), sixth = splat<D> (1.0 / 6.0);
    // readCubicWithin's f + 0 and f * 1 are f itself (the fraction is never
    // -0), and its -f + 2 is 2 - f.
    const D fm1 = f - one, fp1 = f + one;
    const D outer = f * fm1, inner = fp1 * (f - two);
    const D we = outer * (fp1 * sixth), wd = inner * (f * splat<D> (-0.5));
    const D wb = inner * (fm1 * splat<D> (0.5)), wa = outer * ((two - f) * sixth);
    return (e * we + b * wb) + (d * wd + a * wa);
}

/** Two heads of one line size seen by the batched reads: lane k of a group
    reads head k % 2. */
struct HeadPair
{
    const float* samples[2] = {nullptr, nullptr};
    __m128i oldestBase; ///< each lane's write index less 2 (the mask makes it wrap)
    __m128i maskLanes;
    __m128i lastWhole; ///< the last index from which four samples lie side by side
    int32_t mask = 0;

    HeadPair() = default;

    HeadPair (const ReadHead& a, const ReadHead& b) noexcept
        : samples{a.samples, b.samples}
        , oldestBase (_mm_setr_epi32 (a.writeIndex - 2, b.writeIndex - 2, a.writeIndex - 2, b.writeIndex - 2))
        , maskLanes (_mm_set1_epi32 (a.mask))
        , lastWhole (_mm_set1_epi32 (a.size - 4))
        , mask (a.mask)
    {
    }

    /** Two lines of one size as ReadHead sees them from the given write index ahead. */
    HeadPair (const DelayLine& a, const DelayLine& b, int32_t ahead = 0) noexcept
        : HeadPair (ReadHead (a, ahead), ReadHead (b, ahead))
    {
    }

    /** The lanes' write indices less 2 seen from n more samples ahead, for the reads below. */
    __m128i baseAhead (int32_t n) const noexcept { return _mm_add_epi32 (oldestBase, _mm_set1_epi32 (n)); }

    /** Each of the first n lanes' four samples, oldest first, for the whole
        delays i from the write indices less 2 in base; where they straddle the
        end of the line, gathered one by one. */
    template <size_t n>
    PENDREL_READS_IN_LINE void load (__m128i base, __m128i i, __m128 (&four)[n]) const noexcept
    {
        const __m128i oldest = _mm_and_si128 (_mm_sub_epi32 (base, i), maskLanes);
        alignas (16) int32_t at[4];
        _mm_store_si128 ((__m128i*) at, oldest);
        const int straddling = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (oldest, lastWhole)));
        if ((straddling & ((1 << n) - 1)) == 0)
        {
            for (size_t k = 0; k < n; ++k)
                four[k] = _mm_loadu_ps (samples[k & 1] + at[k]);
            return;
        }
        for (size_t k = 0; k < n; ++k)
        {
            float gathered[4];
            for (int32_t m = 0; m < 4; ++m)
                gathered[m] = samples[k & 1][(at[k] + m) & mask];
            four[k] = _mm_loadu_ps (gathered);
        }
    }
};

/** readCubicWithin() at four delays already limited to 3 .. size - 6, lanes
    0 and 2 on the pair's first head, 1 and 3 on its second, seen from the write
    indices of base (HeadPair::baseAhead). The indices of the four are worked
    out together, the polynomial a pair at a time (SSE2 holds two doubles). */
PENDREL_READS_IN_LINE __m128 readCubicFour (const HeadPair& heads, __m128i base, lanes::Quad delay) noexcept
{
    const __m128i whole = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (delay.lo), _mm_cvttpd_epi32 (delay.hi));
    __m128 s[4];
    heads.load<4> (base, whole, s);

    // Lane by lane: e, d, b and a are the samples i + 2, i + 1, i and i - 1 ago.
    const auto pair = [] (__m128d at, __m128i wholeAt, __m128 first, __m128 second)
    {
        const __m128d f = _mm_sub_pd (at, _mm_cvtepi32_pd (wholeAt));
        const __m128 ed = _mm_unpacklo_ps (first, second), ba = _mm_unpackhi_ps (first, second);
        return _mm_cvtpd_ps (cubicLanes (f, _mm_cvtps_pd (ed), _mm_cvtps_pd (_mm_movehl_ps (ed, ed)), _mm_cvtps_pd (ba),
                                         _mm_cvtps_pd (_mm_movehl_ps (ba, ba))));
    };
    const __m128 low = pair (delay.lo, whole, s[0], s[1]);
    const __m128 high = pair (delay.hi, _mm_unpackhi_epi64 (whole, whole), s[2], s[3]);
    return _mm_movelh_ps (low, high);
}

/** readCubicWithin() at two delays, lane 0 on the pair's first head and lane 1
    on its second; the reads in the two low lanes. */
PENDREL_READS_IN_LINE __m128 readCubicTwo (const HeadPair& heads, __m128i base, __m128d delay) noexcept
{
    const __m128i whole = _mm_cvttpd_epi32 (delay);
    const __m128d f = _mm_sub_pd (delay, _mm_cvtepi32_pd (whole));

    __m128 s[2];
    heads.load<2> (base, whole, s);
    const __m128 ed = _mm_unpacklo_ps (s[0], s[1]), ba = _mm_unpackhi_ps (s[0], s[1]);
    return _mm_cvtpd_ps (cubicLanes (f, _mm_cvtps_pd (ed), _mm_cvtps_pd (_mm_movehl_ps (ed, ed)), _mm_cvtps_pd (ba),
                                     _mm_cvtps_pd (_mm_movehl_ps (ba, ba))));
}
#else
constexpr bool batchedReads = false;

/** Without SSE2 the batched reads are not built; the engine reads one by one. */
struct HeadPair
{
    HeadPair() = default;
    HeadPair (const DelayLine&, const DelayLine&, int32_t = 0) noexcept {}
    int32_t baseAhead (int32_t) const noexcept { return 0; }
};
#endif

inline float readCubicWithin (const DelayLine& line, double delay) noexcept
{
    ReadHead head (line);
    return readCubicWithin (head, delay);
}

inline void readOnePosition (const TapState& tap, ReadHead& line, double delay, double swing, double loopLatency,
                             double outputLatency, double w, double gain, float& loopRead, float& swingTap,
                             float& fullTap) noexcept
{
    // maxRead is the line's own read limit, so one clamp serves both.
    const auto at = [&] (double position)
    { return readCubicWithin (line, clampPosition (position, minimumReadDelay, tap.maxRead)); };

    loopRead += (float) (gain * at (delay - loopLatency + w));

    if (tap.reverseAmount < reverseTapsSilent)
    {
        const double tapShift = -loopLatency - outputLatency + tap.offsetCurrent + w;
        float swung, full;
        readCubicPair (line, clampPosition (delay * swing + tapShift, minimumReadDelay, tap.maxRead),
                       clampPosition (delay + tapShift, minimumReadDelay, tap.maxRead), swung, full);
        swingTap += (float) (gain * swung);
        fullTap += (float) (gain * full);
    }
}

inline void readVoices (const TapState& tap, ReadHead& line, double loopLatency, double outputLatency,
                        double modulation, double gain, float& loopRead, float& swingTap, float& fullTap) noexcept
{
    if (tap.timeMode != modeIndex (TimeChangeMode::fade))
    {
        readOnePosition (tap, line, tap.currentDelay, tap.swingCurrent, loopLatency, outputLatency, modulation, gain,
                         loopRead, swingTap, fullTap);
        return;
    }

    for (int v = 0; v < tap.voiceCount; ++v)
    {
        const ReadVoice& voice = tap.voices[v];

        if (!(voice.fade > 0.0 || voice.step > 0.0))
            continue;

        // Sine weights: a voice fading in and one fading out keep equal power.
        const double weight = gain * (voice.fade >= 1.0 ? 1.0 : dspmath::sinQuarter (voice.fade * dspmath::halfPi));
        readOnePosition (tap, line, voice.delay, voice.swing, loopLatency, outputLatency, modulation, weight, loopRead,
                         swingTap, fullTap);
    }
}
} // namespace linereads
