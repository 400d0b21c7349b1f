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

/** Sample rates below this are no rate a host can mean (the coefficients
    they give are not finite); they count as no valid rate. */
constexpr double minimumSampleRate = 1000.0;

/** Whether a host's sample rate is one to prepare for. */
inline bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= minimumSampleRate;
}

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

/** One xorshift32 step; returns the new state. */
inline uint32_t xorshift32 (uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

/** One xorshift32 step; returns the new state read as a signed value in -1..1. */
inline double nextRandom (uint32_t& state) noexcept
{
    return (double) static_cast<int32_t> (xorshift32 (state)) / 2147483648.0;
}

/** True for infinities and NaNs, judged by the exponent bits so that the test
    survives any floating-point optimisation setting. */
inline bool isNonFinite (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

/** sin (a), by its Taylor polynomial to a^19 (within 3e-16) for |a| <= pi/2,
    the range of every fade and window in the engine; the library otherwise. */
inline double sinQuarter (double a) noexcept
{
    if (!(std::abs (a) <= halfPi))
        return std::sin (a);

    const double a2 = a * a;
    double p = -1.0 / 121645100408832000.0; // -1/19!
    p = p * a2 + 1.0 / 355687428096000.0;
    p = p * a2 - 1.0 / 1307674368000.0;
    p = p * a2 + 1.0 / 6227020800.0;
    p = p * a2 - 1.0 / 39916800.0;
    p = p * a2 + 1.0 / 362880.0;
    p = p * a2 - 1.0 / 5040.0;
    p = p * a2 + 1.0 / 120.0;
    p = p * a2 - 1.0 / 6.0;
    return a + a * a2 * p;
}

/** cos (a) for |a| <= pi, as sin (pi/2 - |a|). */
inline double cosQuarter (double a) noexcept
{
    return sinQuarter (halfPi - std::abs (a));
}

/** sin (pi f) for 0 <= f <= 1: a window that rises and falls once. */
inline double sinHalfTurn (double f) noexcept
{
    return sinQuarter (pi * (f <= 0.5 ? f : 1.0 - f));
}

/** sin (2 pi p) for 0 <= p <= 1: one period of an oscillator's phase. */
inline double sinFullTurn (double p) noexcept
{
    return p <= 0.5 ? sinHalfTurn (2.0 * p) : -sinHalfTurn (2.0 * p - 1.0);
}

/** std::round without the library call: halves away from zero, the sign of
    zero kept, integers, infinities and NaN returned as they are. */
inline double roundHalfAway (double v) noexcept
{
    constexpr double allIntegers = 4503599627370496.0; // 2^52: every double beyond is whole

    if (!(std::abs (v) < allIntegers))
        return v;

    double t = (double) (int64_t) v; // towards zero
    const double rest = v - t;       // exact
    if (rest >= 0.5)
        t += 1.0;
    else if (rest <= -0.5)
        t -= 1.0;
    return std::copysign (t, v);
}

/** e^y for 0 <= y <= 700 to within 1e-14 relative: e^y = 2^k e^r with
    |r| <= ln 2 / 2 and a degree-11 Taylor polynomial for e^r. */
inline double expPositive (double y) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 0.6931471803691238; // ln 2 split so that k ln2High is exact
    constexpr double ln2Low = 1.9082149292705877e-10;
    constexpr int exponentBias = 1023;
    constexpr int mantissaBits = 52;

    const auto k = (int32_t) (y * log2e + 0.5);
    const double r = (y - k * ln2High) - k * ln2Low;

    double p = 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    const uint64_t bits = (uint64_t) (k + exponentBias) << mantissaBits;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** tanh of a float, computed in double and correct to float rounding, without
    the library call: a Taylor polynomial near 0, 1 - 2 / (e^2|x| + 1) beyond,
    exactly +-1 where tanh rounds to it. NaN passes through. */
inline float tanhFloat (float value) noexcept
{
    constexpr double polynomialLimit = 0.125;
    constexpr double saturation = 9.1; // tanh (9.1) rounds to 1 in float

    const double x = value;
    const double ax = std::abs (x);

    if (ax < polynomialLimit)
    {
        const double x2 = x * x;
        double p = 62.0 / 2835.0;
        p = p * x2 - 17.0 / 315.0;
        p = p * x2 + 2.0 / 15.0;
        p = p * x2 - 1.0 / 3.0;
        return (float) (x * (1.0 + x2 * p));
    }

    if (ax < saturation)
    {
        const double t = 1.0 - 2.0 / (expPositive (2.0 * ax) + 1.0);
        return (float) (x < 0.0 ? -t : t);
    }

    if (ax >= saturation)
        return x < 0.0 ? -1.0f : 1.0f;

    return value; // NaN
}

/** The smallest power of two not below n (n >= 1). */
inline int32_t nextPowerOfTwo (int64_t n) noexcept
{
    int64_t size = 1;
    while (size < n)
        size <<= 1;
    return (int32_t) size;
}

/** The gain term 1 / ((k + g) g + 1) of a topology-preserving state-variable
    filter with frequency coefficient g and damping k. */
inline double svfGain (double g, double k) noexcept
{
    return 1.0 / ((k + g) * g + 1.0);
}

/** The band-pass and low-pass of one state-variable filter step. */
struct SvfStep
{
    double band;
    double low;
};

/** Advances the filter's two integrator states by one sample, with its gain
    term h = svfGain (g, k) computed ahead. */
inline SvfStep svfTick (double& ic1, double& ic2, double g, double h, double x) noexcept
{
    const double band = (ic1 + g * (x - ic2)) * h;
    const double low = g * band + ic2;
    ic1 = 2.0 * band - ic1;
    ic2 = 2.0 * low - ic2;
    return {band, low};
}

/** A value that moves towards its target with a one-pole or a ramp. */
struct SmoothedFloat
{
    float target = 0.0f;
    float current = 0.0f;

    void smooth (float coefficient) noexcept { current += (target - current) * coefficient; }

    /** True when smooth() would leave the current value's bits as they are:
        the value rests, and stays so while its target and coefficient do. */
    bool restsUnder (float coefficient) const noexcept
    {
        const float next = current + (target - current) * coefficient;
        return std::memcmp (&next, &current, sizeof next) == 0;
    }
    void snap() noexcept { current = target; }
};
} // namespace dspmath
