/*
 * Compiles one set of four-lane kernels twice, against an SSE2 and an AVX2 vocabulary, and picks a
 * build at run time. Both namespaces offer the same helper names and lane order, so
 * QuadStageKernels.inc fits either unchanged; a helper altered in one needs the same result in the
 * other, or the builds stop agreeing bit for bit. The processor is asked once at load, and
 * kernels() then reads one atomic flag per call. Without SSE2 everything below the includes drops
 * out.
 */
#include "processor/dsp/QuadStages.h"

#include "processor/dsp/LaneMath.h"
#include "processor/dsp/Modes.h"

#if defined(__SSE2__)
#include <immintrin.h>

// Four doubles as two SSE2 pairs, every machine of this architecture has them.
namespace quadstages::sse2
{
using lanes::narrow;
using lanes::Quad;
using lanes::widen;

inline Quad splat (double v) noexcept
{
    return lanes::splat<Quad> (v);
}
inline Quad load (const double* p) noexcept
{
    return {_mm_loadu_pd (p), _mm_loadu_pd (p + 2)};
}
inline void store (double* p, Quad x) noexcept
{
    _mm_storeu_pd (p, x.lo);
    _mm_storeu_pd (p + 2, x.hi);
}
inline Quad lessThan (Quad a, Quad b) noexcept
{
    // A true lane is all ones, a false one all zeros; a NaN on either side gives false.
    return {_mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi)};
}
inline Quad select (Quad mask, Quad yes, Quad no) noexcept
{
    return {lanes::selectPd (mask.lo, yes.lo, no.lo), lanes::selectPd (mask.hi, yes.hi, no.hi)};
}
inline Quad andNot (Quad a, Quad b) noexcept
{
    // The first operand is the inverted one, (~a) & b: with a = -0.0, only the sign bit set, the
    // result is |b|.
    return {_mm_andnot_pd (a.lo, b.lo), _mm_andnot_pd (a.hi, b.hi)};
}
inline Quad xorOf (Quad a, Quad b) noexcept
{
    return {_mm_xor_pd (a.lo, b.lo), _mm_xor_pd (a.hi, b.hi)};
}
inline Quad minOf (Quad a, Quad b) noexcept
{
    // Operand order matters: when either value is NaN the second comes back, so minOf (NaN, 1) is
    // 1 but minOf (1, NaN) is NaN.
    return {_mm_min_pd (a.lo, b.lo), _mm_min_pd (a.hi, b.hi)};
}
inline int maskBits (Quad mask) noexcept
{
    // Lane i lands in bit i: with lanes 1 and 3 set, 2 | (2 << 2) gives 10.
    return _mm_movemask_pd (mask.lo) | (_mm_movemask_pd (mask.hi) << 2);
}
/** Each lane towards zero as a 32-bit integer, lane order kept. */
inline __m128i truncate (Quad x) noexcept
{
    // Each conversion leaves its two integers in the low half, so joining the low halves yields
    // all four.
    return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi));
}
inline Quad fromInts (__m128i k) noexcept
{
    // The conversion reads only the two low integers, hence the upper pair is moved down first.
    return {_mm_cvtepi32_pd (k), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (k, k))};
}
/** 2^(e - 1023) per lane from the biased exponents e (1 .. 2046). */
inline Quad powerOfTwo (__m128i biased) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    // Zero-extended to 64 bits, e is shifted into the exponent field above an empty mantissa: 1023
    // gives 1.0, 1026 gives 8.0.
    return {_mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, zero), 52)),
            _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpackhi_epi32 (biased, zero), 52))};
}

#include "processor/dsp/QuadStageKernels.inc"
} // namespace quadstages::sse2

#if PENDREL_WIDE_BUILDS
// The same kernels for AVX2, four doubles in one register. Only AVX2 itself is
// switched on: no fused multiply-add, so each operation rounds as above.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace quadstages::avx2
{
struct Quad
{
    __m256d v;
};

inline Quad operator+ (Quad a, Quad b) noexcept
{
    return {_mm256_add_pd (a.v, b.v)};
}
inline Quad operator- (Quad a, Quad b) noexcept
{
    return {_mm256_sub_pd (a.v, b.v)};
}
inline Quad operator* (Quad a, Quad b) noexcept
{
    return {_mm256_mul_pd (a.v, b.v)};
}
inline Quad operator/ (Quad a, Quad b) noexcept
{
    return {_mm256_div_pd (a.v, b.v)};
}
inline Quad splat (double v) noexcept
{
    return {_mm256_set1_pd (v)};
}
inline Quad load (const double* p) noexcept
{
    return {_mm256_loadu_pd (p)};
}
inline void store (double* p, Quad x) noexcept
{
    _mm256_storeu_pd (p, x.v);
}
inline Quad widen (__m128 x) noexcept
{
    return {_mm256_cvtps_pd (x)};
}
inline __m128 narrow (Quad x) noexcept
{
    return _mm256_cvtpd_ps (x.v);
}
inline Quad lessThan (Quad a, Quad b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_LT_OS)};
}
inline Quad select (Quad mask, Quad yes, Quad no) noexcept
{
    // Works bit by bit, so each mask lane must be all ones or all zeros, as lessThan makes it.
    return {_mm256_or_pd (_mm256_and_pd (mask.v, yes.v), _mm256_andnot_pd (mask.v, no.v))};
}
inline Quad andNot (Quad a, Quad b) noexcept
{
    return {_mm256_andnot_pd (a.v, b.v)};
}
inline Quad xorOf (Quad a, Quad b) noexcept
{
    return {_mm256_xor_pd (a.v, b.v)};
}
inline Quad minOf (Quad a, Quad b) noexcept
{
    return {_mm256_min_pd (a.v, b.v)};
}
inline int maskBits (Quad mask) noexcept
{
    return _mm256_movemask_pd (mask.v);
}
inline __m128i truncate (Quad x) noexcept
{
    return _mm256_cvttpd_epi32 (x.v);
}
inline Quad fromInts (__m128i k) noexcept
{
    return {_mm256_cvtepi32_pd (k)};
}
inline Quad powerOfTwo (__m128i biased) noexcept
{
    // This widening keeps the sign where the SSE2 build fills with zeros; for exponents 1 to 2046
    // both agree.
    return {_mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_cvtepi32_epi64 (biased), 52))};
}

#include "processor/dsp/QuadStageKernels.inc"
} // namespace quadstages::avx2
#pragma GCC pop_options
#endif

namespace quadstages
{
namespace
{
constexpr Kernels baselineKernels{sse2::tone, sse2::limit, sse2::block};
#if PENDREL_WIDE_BUILDS
constexpr Kernels wideKernels{avx2::tone, avx2::limit, avx2::block};
#endif

bool hasWideKernels() noexcept
{
#if PENDREL_WIDE_BUILDS
    // Run while the library loads, before any constructor might have asked.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Must stay above wideChosen, which copies it: dynamic initialisers in one file run in order of
// definition.
const bool wideAvailable = hasWideKernels();
} // namespace

std::atomic<bool> wideChosen{wideAvailable};

const Kernels& kernels() noexcept
{
#if PENDREL_WIDE_BUILDS
    if (usesWideKernels())
        return wideKernels;
#endif
    return baselineKernels;
}

void useBaseline (bool baseline) noexcept
{
    // Passing false cannot force AVX2 onto a processor without it. Relaxed order suffices, since
    // the flag publishes no other data and both tables are constants.
    wideChosen.store (wideAvailable && !baseline, std::memory_order_relaxed);
}
} // namespace quadstages
#endif
