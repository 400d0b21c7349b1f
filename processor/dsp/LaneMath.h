#pragma once

#include "processor/dsp/DspMath.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

// The engine's scalar helpers as SSE2 lane forms: each lane takes the same IEEE
// operations in the same order as the scalar function, so the same bits.
namespace lanes
{
inline __m128d selectPd (__m128d mask, __m128d yes, __m128d no) noexcept
{
    return _mm_or_pd (_mm_and_pd (mask, yes), _mm_andnot_pd (mask, no));
}

inline __m128 selectPs (__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no));
}

/** The two lanes of a double mask as the two low lanes of a float or int mask. */
inline __m128i narrowMask (__m128d mask) noexcept
{
    return _mm_shuffle_epi32 (_mm_castpd_si128 (mask), _MM_SHUFFLE (3, 2, 2, 0));
}

/** Four doubles as two SSE2 pairs, lanes 0 and 1 then 2 and 3: the four-lane
    form of the double arithmetic, each operation taken lane by lane. */
struct Quad
{
    __m128d lo, hi;
};

inline Quad operator+ (Quad a, Quad b) noexcept
{
    return {_mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi)};
}

inline Quad operator- (Quad a, Quad b) noexcept
{
    return {_mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi)};
}

inline Quad operator* (Quad a, Quad b) noexcept
{
    return {_mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi)};
}

inline Quad operator/ (Quad a, Quad b) noexcept
{
    return {_mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi)};
}

/** One value in every lane of a pair or a quad. */
template <typename D>
D splat (double v) noexcept;

template <>
inline __m128d splat<__m128d> (double v) noexcept
{
    return _mm_set1_pd (v);
}

template <>
inline Quad splat<Quad> (double v) noexcept
{
    const __m128d x = _mm_set1_pd (v);
    return {x, x};
}

/** Four floats as a quad of doubles, exactly. */
inline Quad widen (__m128 x) noexcept
{
    return {_mm_cvtps_pd (x), _mm_cvtps_pd (_mm_movehl_ps (x, x))};
}

/** A quad rounded to four floats. */
inline __m128 narrow (Quad x) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (x.lo), _mm_cvtpd_ps (x.hi));
}

inline __m128d pairPd (double a, double b) noexcept
{
    return _mm_setr_pd (a, b);
}

inline __m128 pairPs (float a, float b, float rest = 0.0f) noexcept
{
    return _mm_setr_ps (a, b, rest, rest);
}

inline double lowPd (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (v);
}

inline double highPd (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
}

inline float lanePs (__m128 v, int lane) noexcept
{
    return lane == 0 ? _mm_cvtss_f32 (v) : _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

/** One xorshift32 step per lane, read as dspmath::nextRandom reads it. */
inline __m128d nextRandomPair (__m128i& state) noexcept
{
    __m128i x = state;
    x = _mm_xor_si128 (x, _mm_slli_epi32 (x, 13));
    x = _mm_xor_si128 (x, _mm_srli_epi32 (x, 17));
    x = _mm_xor_si128 (x, _mm_slli_epi32 (x, 5));
    state = x;
    // A power of two: the division and this product are the same exact value.
    return _mm_mul_pd (_mm_cvtepi32_pd (x), _mm_set1_pd (1.0 / 2147483648.0));
}

/** dspmath::expPositive per lane. */
inline __m128d expPositivePair (__m128d y) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 0.6931471803691238;
    constexpr double ln2Low = 1.9082149292705877e-10;

    const __m128i k = _mm_cvttpd_epi32 (_mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (log2e)), _mm_set1_pd (0.5)));
    const __m128d kd = _mm_cvtepi32_pd (k);
    const __m128d r =
        _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (kd, _mm_set1_pd (ln2High))), _mm_mul_pd (kd, _mm_set1_pd (ln2Low)));

    static constexpr double terms[] = {
        1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
        1.0 / 24.0,      1.0 / 6.0,      0.5,           1.0,          1.0};
    __m128d p = _mm_set1_pd (1.0 / 39916800.0);
    for (double term : terms)
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (term));

    const __m128i biased = _mm_add_epi32 (k, _mm_set1_epi32 (1023));
    const __m128i bits = _mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52);
    return _mm_mul_pd (p, _mm_castsi128_pd (bits));
}

/** dspmath::tanhFloat per lane of the two low lanes. */
inline __m128 tanhPair (__m128 value) noexcept
{
    constexpr double polynomialLimit = 0.125;
    constexpr double saturation = 9.1;

    const __m128d sign = _mm_set1_pd (-0.0);
    const __m128d x = _mm_cvtps_pd (value);
    const __m128d ax = _mm_andnot_pd (sign, x);
    const __m128d near = _mm_cmplt_pd (ax, _mm_set1_pd (polynomialLimit));

    const __m128d x2 = _mm_mul_pd (x, x);
    __m128d p = _mm_set1_pd (62.0 / 2835.0);
    p = _mm_sub_pd (_mm_mul_pd (p, x2), _mm_set1_pd (17.0 / 315.0));
    p = _mm_add_pd (_mm_mul_pd (p, x2), _mm_set1_pd (2.0 / 15.0));
    p = _mm_sub_pd (_mm_mul_pd (p, x2), _mm_set1_pd (1.0 / 3.0));
    __m128d result = _mm_mul_pd (x, _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (x2, p)));

    if ((_mm_movemask_pd (near) & 3) != 3)
    {
        // The exponential on a bounded argument, so that a lane that takes
        // another range (or a NaN) computes nothing out of range.
        const __m128d bounded = _mm_min_pd (ax, _mm_set1_pd (saturation));
        const __m128d e = expPositivePair (_mm_add_pd (bounded, bounded));
        const __m128d one = _mm_set1_pd (1.0);
        const __m128d t = _mm_sub_pd (one, _mm_div_pd (_mm_set1_pd (2.0), _mm_add_pd (e, one)));
        const __m128d negative = _mm_cmplt_pd (x, _mm_setzero_pd());
        const __m128d signedT = selectPd (negative, _mm_xor_pd (t, sign), t);
        const __m128d saturated = selectPd (negative, _mm_set1_pd (-1.0), one);
        const __m128d middle = _mm_cmplt_pd (ax, _mm_set1_pd (saturation));
        result = selectPd (near, result, selectPd (middle, signedT, saturated));
    }

    return selectPs (_mm_cmpunord_ps (value, value), value, _mm_cvtpd_ps (result));
}
/** dspmath::sinFullTurn per lane. A phase outside 0..1 (which the scalar
    path hands to the library's sine) is taken lane by lane as it is there. */
inline __m128d sinFullTurnPair (__m128d p) noexcept
{
    const __m128d half = _mm_set1_pd (0.5), one = _mm_set1_pd (1.0);
    const __m128d twice = _mm_mul_pd (_mm_set1_pd (2.0), p);
    const __m128d rising = _mm_cmple_pd (p, half);
    const __m128d f = selectPd (rising, twice, _mm_sub_pd (twice, one));
    const __m128d a = _mm_mul_pd (_mm_set1_pd (dspmath::pi), selectPd (_mm_cmple_pd (f, half), f, _mm_sub_pd (one, f)));
    const __m128d inside = _mm_cmple_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), a), _mm_set1_pd (dspmath::halfPi));
    if ((_mm_movemask_pd (inside) & 3) != 3)
        return _mm_setr_pd (dspmath::sinFullTurn (lowPd (p)), dspmath::sinFullTurn (highPd (p)));

    static constexpr double terms[] = {
        1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
        1.0 / 362880.0,          -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
    const __m128d a2 = _mm_mul_pd (a, a);
    __m128d poly = _mm_set1_pd (-1.0 / 121645100408832000.0);
    for (double term : terms)
        poly = _mm_add_pd (_mm_mul_pd (poly, a2), _mm_set1_pd (term));
    const __m128d s = _mm_add_pd (a, _mm_mul_pd (_mm_mul_pd (a, a2), poly));
    return selectPd (rising, s, _mm_xor_pd (s, _mm_set1_pd (-0.0)));
}

inline __m128d clampPair (__m128d x, __m128d lo, __m128d hi) noexcept
{
    x = selectPd (_mm_cmpge_pd (x, lo), x, lo);
    return selectPd (_mm_cmple_pd (x, hi), x, hi);
}

inline __m128 clampPair (__m128 x, __m128 lo, __m128 hi) noexcept
{
    x = selectPs (_mm_cmpge_ps (x, lo), x, lo);
    return selectPs (_mm_cmple_ps (x, hi), x, hi);
}

inline __m128 absPs (__m128 x) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
}

/** A one-pole step of a float state, its coefficient in double. */
inline __m128 followPs (__m128 state, __m128 towards, __m128d coefficient) noexcept
{
    return _mm_add_ps (state, _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (_mm_sub_ps (towards, state)), coefficient)));
}

/** The hiss of both lanes, CharacterUnit::nextHiss with the noise on. */
inline __m128 hissPair (__m128i& noise, __m128& hissState, __m128d coefficient, __m128 level, __m128 gain) noexcept
{
    const __m128d r = nextRandomPair (noise);
    hissState =
        _mm_add_ps (hissState, _mm_cvtpd_ps (_mm_mul_pd (_mm_sub_pd (r, _mm_cvtps_pd (hissState)), coefficient)));
    return _mm_mul_ps (_mm_mul_ps (hissState, level), gain);
}
} // namespace lanes
#endif
