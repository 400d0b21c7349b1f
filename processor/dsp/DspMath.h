#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Small numeric helpers shared by the delay engine's building blocks. They are
    plain inline functions so the audio path stays free of calls into heavier
    libraries. */
namespace dspmath
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr double halfPi = 0.5 * pi;

/** A clamp that never lets NaN through: a NaN input lands on the lower bound.
    std::clamp and juce::jlimit both return NaN for a NaN input. */
template <typename T>
constexpr T clampSafe (T x, T lo, T hi) noexcept
{
    if (!(x >= lo))
        x = lo;
    if (!(x <= hi))
        x = hi;
    return x;
}

/** One-pole smoothing coefficient for a time constant in seconds. */
inline double onePoleForTime (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

/** One-pole smoothing coefficient for a corner frequency in hertz. */
inline double onePoleForFrequency (double hertz, double sampleRate) noexcept
{
    return 1.0 - std::exp (-twoPi * hertz / sampleRate);
}

/** One xorshift32 step; returns the new state read as a signed value in -1..1. */
inline double nextRandom (uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return (double) static_cast<int32_t> (x) / 2147483648.0;
}

/** True for infinities and NaNs, judged by the exponent bits so that the test
    survives any floating-point optimisation setting. */
inline bool isNonFinite (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

/** The smallest power of two not below n (n >= 1). */
inline int32_t nextPowerOfTwo (int64_t n) noexcept
{
    int64_t size = 1;
    while (size < n)
        size <<= 1;
    return (int32_t) size;
}

/** A value that moves towards its target with a one-pole or a ramp. */
struct SmoothedFloat
{
    float target = 0.0f;
    float current = 0.0f;

    void smooth (float coefficient) noexcept { current += (target - current) * coefficient; }
    void snap() noexcept { current = target; }
};
} // namespace dspmath
