#include "BenchSupport.h"

#include "processor/dsp/EngineRouter.h"

#include <memory>

// C5: a Studio loop at 90 % feedback after one second of noise, then a minute
// of silence while the tail decays towards the denormal range. The silent
// part should cost no more than the active part; without flushing denormals
// to zero it shows the hazard the audio callback guards against.

namespace pendrel::bench
{
namespace
{
constexpr double activeSeconds = 1.0;
constexpr double tailSeconds = 60.0;
constexpr float tailFeedback = 0.9f;
constexpr float tailTimeMs = 50.0f; // short enough for the loop to decay far within the minute

enum class Part
{
    active,
    tail
};

void denormalTail (benchmark::State& state, Part part, bool flushDenormals)
{
    const double sampleRate = (double) state.range (0);
    const int block = (int) state.range (1);

    Config config = cleanBoth (tailTimeMs);
    config.a.feedback = config.b.feedback = tailFeedback;
    config.global.tempoBpm = 120.0;

    const auto activeLength = (size_t) (activeSeconds * sampleRate);
    const auto noiseL = pinkNoise (activeLength, 5u);
    const auto noiseR = pinkNoise (activeLength, 6u);
    const auto tailBlocks = (int64_t) (tailSeconds * sampleRate) / block;
    std::vector<float> workL ((size_t) block), workR ((size_t) block);

    auto router = std::make_unique<EngineRouter>();
    int64_t frames = 0;

    const auto run = [&] (bool silent, size_t offset)
    {
        if (silent)
        {
            std::fill (workL.begin(), workL.end(), 0.0f);
            std::fill (workR.begin(), workR.end(), 0.0f);
        }
        else
        {
            std::copy (noiseL.begin() + (long) offset, noiseL.begin() + (long) offset + block, workL.begin());
            std::copy (noiseR.begin() + (long) offset, noiseR.begin() + (long) offset + block, workR.begin());
        }
        router->update (config.a, config.b, config.global);
        router->process (workL.data(), workR.data(), block);
        benchmark::DoNotOptimize (workL.data());
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        router->prepare (sampleRate, block);
        state.ResumeTiming();

        std::unique_ptr<dspmath::DenormalGuard> noDenormals;
        if (flushDenormals)
            noDenormals = std::make_unique<dspmath::DenormalGuard>();

        if (part == Part::tail)
            state.PauseTiming();

        for (size_t offset = 0; offset + (size_t) block <= activeLength; offset += (size_t) block)
            run (false, offset);

        if (part == Part::tail)
        {
            state.ResumeTiming();
            for (int64_t i = 0; i < tailBlocks; ++i)
                run (true, 0);
            frames += tailBlocks * block;
        }
        else
        {
            frames += (int64_t) (activeLength / (size_t) block) * block;
        }
    }

    setFrameCounters (state, sampleRate, frames);
}

void tailArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"sr", "block"});
    b->ArgsProduct ({{48000, 96000}, {128, 512}});
    b->Unit (benchmark::kMillisecond);
    addMinimum (b);
}
} // namespace

BENCHMARK_CAPTURE (denormalTail, C5_active, Part::active, true)->Apply (tailArgs);
BENCHMARK_CAPTURE (denormalTail, C5_tail, Part::tail, true)->Apply (tailArgs);
BENCHMARK_CAPTURE (denormalTail, C5_tail_without_ftz, Part::tail, false)->Apply (tailArgs);
} // namespace pendrel::bench
