#pragma once

#include "tools/harness/PinkNoise.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** What the tests that render one setting through the engines' per-sample
    reference order and their sub-block order share, header-only so that the
    engine's own test program can use it without the product library. */
namespace pendrel::test::identity
{
/** One sample at a time, a call that ends inside a sub-block, a common host
    block and a long one. */
inline constexpr int callSizes[] = {1, 17, 512, 4096};

/** -12 dBFS pink noise, the benchmarks' input, on both channels. */
inline void pinkInput (size_t length, std::vector<float>& left, std::vector<float>& right)
{
    constexpr uint32_t seed = 29u;
    left = pendrel::noise::pink (length, seed, 0.25f);
    right = pendrel::noise::pink (length, pendrel::noise::rightChannelSeed (seed), 0.25f);
}

/** The first sample whose bits differ, or -1. */
inline long firstDifference (const std::vector<float>& x, const std::vector<float>& y)
{
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (std::memcmp (&x[i], &y[i], sizeof (float)) != 0)
            return (long) i;
    return x.size() == y.size() ? -1 : (long) std::min (x.size(), y.size());
}
} // namespace pendrel::test::identity
