#pragma once

#include "processor/dsp/DspMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pendrel::test
{
/** Deterministic white noise in -amplitude..amplitude from the engine's own
    xorshift32 step: the same seed gives the same samples in every test. */
inline std::vector<float> noise (size_t length, float amplitude, uint32_t seed = 12345u)
{
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = amplitude * ((float) (dspmath::xorshift32 (seed) >> 8) / 8388608.0f - 1.0f);
    return samples;
}
} // namespace pendrel::test
