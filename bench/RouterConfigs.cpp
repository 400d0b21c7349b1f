/*
 * Measures EngineRouter by pushing looped input through update and process, a block at a time.
 * Each registration passes a ConfigId, which selects the settings, whether the input is silent and
 * whether the settings move during the run. timeBlocks drives the same lambda for the warm-up and
 * the timed loop, so router state, input position and clock carry over from one to the other.
 */
#include "BenchSupport.h"

#include "processor/dsp/EngineRouter.h"

#include <memory>

// The router over whole blocks, one configuration per registration: the cost
// of the audio path without the processor's parameter reads.

namespace pendrel::bench
{
namespace
{
constexpr double inputSeconds = 4.0;

void routerBlocks (benchmark::State& state, ConfigId id)
{
    const double sampleRate = (double) state.range (0);
    const int block = (int) state.range (1);

    // Chosen before the router exists, so that its construction, preparation and blocks all run
    // under one choice.
    chooseKernels();
    auto router = std::make_unique<EngineRouter>();
    router->prepare (sampleRate, block);

    Config config = makeConfig (id);
    config.global.tempoBpm = 120.0;
    const bool scripted = id == ConfigId::transientWorst;

    auto input = makeInput (inputSeconds, sampleRate, id == ConfigId::factorySilent, 11u);
    std::vector<float> workL ((size_t) block), workR ((size_t) block);

    dspmath::DenormalGuard noDenormals;
    // Counts frames from the start of the warm-up, so the script is already about two seconds in
    // when timing begins: at 48 kHz and 512 frames, 188 blocks or 96256 frames.
    int64_t clock = 0;

    timeBlocks (state, sampleRate, block,
                [&]
                {
                    input.next (workL.data(), workR.data(), block);

                    // The script changes config in place, so it has to come before update for this
                    // block to use the new settings.
                    if (scripted)
                        applyTransientScript (config, clock, sampleRate);

                    router->update (config.a, config.b, config.global);
                    router->process (workL.data(), workR.data(), block);
                    benchmark::DoNotOptimize (workL.data());
                    benchmark::ClobberMemory();
                    clock += block;
                });
}
} // namespace

BENCHMARK_CAPTURE (routerBlocks, C0_factory_silent, ConfigId::factorySilent)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C1_clean, ConfigId::clean)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C2_factory_noise, ConfigId::factoryNoise)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C3_sustained_worst, ConfigId::sustainedWorst)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C4_transient_worst, ConfigId::transientWorst)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C6_clean_10ms, ConfigId::cleanShort)->Apply (sampleRatesAndBlocks);
BENCHMARK_CAPTURE (routerBlocks, C6_clean_8s, ConfigId::cleanLong)->Apply (sampleRatesAndBlocks);
} // namespace pendrel::bench
