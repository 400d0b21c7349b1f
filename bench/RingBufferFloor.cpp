/*
 * Times a feedback delay reduced to its memory traffic and arithmetic, as a lower bound to hold
 * the real engines against. Both channels use one delay of half a second and step through their
 * own rings from a common write index.
 */
#include "BenchSupport.h"

#include <vector>

// The floor for any delay on this machine: a bare stereo ring buffer with one
// write, one read and one multiply-add per channel-sample.

namespace pendrel::bench
{
namespace
{
constexpr int ringSize = 1 << 17;
constexpr int ringMask = ringSize - 1;
constexpr float floorFeedback = 0.5f;

void ringBufferFloor (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int block = (int) state.range (1);
    // The longest registered case, 96000 samples at 192 kHz, still fits the ring of 131072, so the
    // mask leaves every registered delay as it is.
    const int delay = (int) (0.5 * sampleRate) & ringMask;

    std::vector<float> ring[2] = {std::vector<float> (ringSize, 0.0f), std::vector<float> (ringSize, 0.0f)};
    const auto input = pinkNoise ((size_t) block, 7u);
    std::vector<float> work[2] = {input, input};
    int writeIndex = 0;

    dspmath::DenormalGuard noDenormals;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float* line = ring[ch].data();
            float* x = work[ch].data();
            int w = writeIndex;
            for (int i = 0; i < block; ++i)
            {
                // Masking also wraps a negative index: -1 becomes 131071, the last slot. This
                // needs a power-of-two ring size.
                const float delayed = line[(w - delay) & ringMask];
                line[w] = x[i] + delayed * floorFeedback;
                x[i] = delayed;
                w = (w + 1) & ringMask;
            }
        }
        writeIndex = (writeIndex + block) & ringMask;
        benchmark::DoNotOptimize (work[0].data());
        benchmark::ClobberMemory();
    }

    setFrameCounters (state, sampleRate, (int64_t) state.iterations() * block);
}
} // namespace

BENCHMARK (ringBufferFloor)->Apply (sampleRatesAndBlocks);
} // namespace pendrel::bench
