#pragma once

#include <atomic>
#include <cstdint>

// Where the compiler can build functions for AVX2 next to the baseline, the
// hottest loops have a twin marked PENDREL_WIDE, run where usesWideKernels().
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__AVX2__)
#define PENDREL_WIDE_BUILDS 1
#define PENDREL_WIDE __attribute__ ((target ("avx2")))
#else
#define PENDREL_WIDE_BUILDS 0
#define PENDREL_WIDE
#endif

/** The loop stages that both engines run alike, as four lanes: engine a's left
    and right channel, then engine b's. Each lane takes the same IEEE operations
    in the same order as the engine's own code, so the same bits.

    The kernels are built twice, for SSE2 (four doubles as two pairs) and for
    AVX2 without fused multiply-add (four doubles in one register); the wider
    build runs where the processor has it. */
namespace quadstages
{
/** Below this drive mix the loop runs undriven. */
constexpr float driveActive = 1e-4f;
/** The loop limiter's knee and the range above it; the loop stays below 1. */
constexpr float limiterKnee = 0.8f;
constexpr float limiterRange = 0.19999998807907104f; // the float just below 0.2

/** The tone filters and drive of a sub-block's samples, DelayEngine::tonePair
    of both engines: every lane's filter settled, no type blend running. */
struct ToneLanes
{
    double g[4], h[4], k[4];
    double ic1[4], ic2[4]; ///< the integrators, carried on
    int32_t selection[4];  ///< the output each lane's filter selects
    const float* in[4];    ///< the loop input before the character units
    float* out[4];         ///< the units' output in, the toned samples out
    const float* thaw[4];  ///< each lane's engine's controls per sample
    const float* freeze[4];
    const float* driveGain[4];
    const float* driveMix[4];
    bool freezeBypasses[4]; ///< freeze also bypasses the filter (state revision 2)
    bool anyDrive[4];
    bool constantControls; ///< every control holds one value over the whole range
};

/** The DC blockers of a sub-block's samples, DelayEngine::blockPair of both engines. */
struct BlockerLanes
{
    double pole[4], gain[4];
    double x1[4], y1[4]; ///< the states, carried on
    const float* in[4];
    float* out[4];
};

struct Kernels
{
    void (*tone) (ToneLanes& lanes, int begin, int end) noexcept;
    /** DelayEngine::limitPair of both engines, in place. */
    void (*limit) (float* const (&lanes)[4], int begin, int end) noexcept;
    /** Returns a bit per lane whose output was not finite somewhere. */
    int (*block) (BlockerLanes& lanes, int begin, int end) noexcept;
};

/** The kernels for this processor. */
const Kernels& kernels() noexcept;

/** Makes kernels() give the SSE2 build even where AVX2 runs, so that tests can
    hold the two builds to the same bits. */
void useBaseline (bool baseline) noexcept;

/** Set once the library is loaded: the AVX2 builds run. */
extern std::atomic<bool> wideChosen;

/** True when kernels() gives the AVX2 build; the PENDREL_WIDE twins of the
    sample loops run then too. One load, for the loops that ask per call. */
inline bool usesWideKernels() noexcept
{
    return wideChosen.load (std::memory_order_relaxed);
}
} // namespace quadstages
