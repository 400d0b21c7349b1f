#pragma once

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

/** The fixed-seed test signal of the benchmarks, header-only so that any
    program can produce it without linking the product library. */
namespace pendrel::noise
{
/** Pink noise scaled to the given peak: Paul Kellet's economy filter over
    xorshift32 white noise. The same seed gives the same samples everywhere. */
inline std::vector<float> pink (size_t length, uint32_t seed, float peak)
{
    std::vector<float> out (length);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double largest = 1e-12;

    for (auto& s : out)
    {
        const double white = dspmath::nextRandom (seed);
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double pink = b0 + b1 + b2 + white * 0.1848;
        s = (float) pink;
        largest = std::max (largest, std::abs (pink));
    }

    const float scale = (float) (peak / largest);
    for (auto& s : out)
        s *= scale;
    return out;
}
/** The seed of the right channel for a left channel's seed, so that every
    program derives the same stereo pair. */
inline uint32_t rightChannelSeed (uint32_t leftSeed)
{
    return leftSeed * 7u + 1u;
}
} // namespace pendrel::noise
