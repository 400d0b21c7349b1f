/*
 * Builds the repeatable stereo signal that benchmarks play and turns their frame counts into
 * rates. makeInput fills two channels of equal length, and next walks both with one shared
 * position. The other functions choose the kernels and set a run's arguments, label and
 * statistics.
 */
#include "BenchSupport.h"

#include "processor/dsp/QuadStages.h"
#include "tools/harness/PinkNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace pendrel::bench
{
std::vector<float> pinkNoise (size_t length, uint32_t seed, float peak)
{
    // The test host's generator, so both measure over the same signal.
    return pendrel::noise::pink (length, seed, peak);
}

void LoopingInput::next (float* l, float* r, int block)
{
    // Only whole blocks are played, so a shorter remainder is skipped: 176400 frames in blocks of
    // 2048 give 86 blocks, then the last 272 frames are dropped. The right channel must be as long
    // as the left, and a block no longer than either.
    if (position + (size_t) block > left.size())
        position = 0;
    std::copy (left.begin() + (long) position, left.begin() + (long) position + block, l);
    std::copy (right.begin() + (long) position, right.begin() + (long) position + block, r);
    position += (size_t) block;
}

LoopingInput makeInput (double seconds, double sampleRate, bool silent, uint32_t seed)
{
    const auto length = (size_t) (seconds * sampleRate);
    LoopingInput input;
    input.left = silent ? std::vector<float> (length, 0.0f) : pinkNoise (length, seed);
    input.right =
        silent ? std::vector<float> (length, 0.0f) : pinkNoise (length, pendrel::noise::rightChannelSeed (seed));
    return input;
}

void setFrameCounters (benchmark::State& state, double sampleRate, int64_t frames)
{
    using benchmark::Counter;
    state.SetLabel (quadstages::usesWideKernels() ? "avx2" : "sse2");
    // kIsRate divides by the measured time and kInvert turns the result over: 48000 frames in 1 ms
    // give about 20.8 ns per frame, and at 48 kHz 1000 x real time and a factor of 0.001.
    state.counters["ns_per_frame"] = Counter ((double) frames * 1e-9, Counter::kIsRate | Counter::kInvert);
    state.counters["x_realtime"] = Counter ((double) frames / sampleRate, Counter::kIsRate);
    state.counters["rtf"] = Counter ((double) frames / sampleRate, Counter::kIsRate | Counter::kInvert);
}

void addMinimum (benchmark::internal::Benchmark* b)
{
    b->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
}

void chooseKernels()
{
    // PENDREL_BASELINE_KERNELS=1 measures the SSE2 build where AVX2 would run.
    const char* baseline = std::getenv ("PENDREL_BASELINE_KERNELS");
    quadstages::useBaseline (baseline != nullptr && baseline[0] == '1');
}

void sampleRatesAndBlocks (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"sr", "block"});
    b->ArgsProduct ({{44100, 48000, 96000, 192000}, {32, 128, 512, 2048}});
    b->Unit (benchmark::kMicrosecond);
    addMinimum (b);
}
} // namespace pendrel::bench
