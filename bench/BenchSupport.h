#pragma once

#include "processor/PluginProcessor.h"
#include "processor/dsp/BlockSettings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

/** Settings, input and counters shared by the benchmark kernels. Every kernel
    runs under juce::ScopedNoDenormals (except where a kernel measures the
    hazard without it) with fixed-seed input, so runs are comparable. */
namespace pendrel::bench
{
/** Everything the router takes once per block. */
struct Config
{
    EngineSettings a, b;
    GlobalSettings global;
};

/** The configurations measured, named as in the README. */
enum class ConfigId : int
{
    factorySilent = 0,  ///< C0: factory defaults, silent input (the fixed cost)
    clean = 1,          ///< C1: both engines clean
    factoryNoise = 2,   ///< C2: factory defaults, -12 dBFS pink noise
    sustainedWorst = 3, ///< C3: every costly stage on at once
    transientWorst = 4, ///< C4: crossfades kept running by automation
    cleanShort = 6,     ///< C6: C1 at 10 ms
    cleanLong = 7       ///< C6: C1 at 8 s
};

/** The factory defaults as the processor reads them. */
Config factoryDefaults();

/** Both engines with nothing that colours: Studio, no filter, drive,
    diffusion, pitch, reverse or depth. */
Config cleanBoth (float timeMs = 500.0f);

/** C3: engine A Bucket at full age, reverse, +7 Quartz, band-pass at full
    resonance, full drive and diffusion, 120 % feedback, depth +100; engine B
    Ghost at full age, Slide -5, depth -100; Mid/Side. */
Config sustainedWorst();

/** The configuration of a measured run. */
Config makeConfig (ConfigId id);

/** C4's automation: edits the configuration for the block that starts at the
    given sample, so that time-change voices, latency, character, filter and
    pitch-mode crossfades and the Slide glide never come to rest. */
void applyTransientScript (Config& config, int64_t sampleClock, double sampleRate);

/** Pink noise (-12 dBFS peak by default) from a fixed seed. */
std::vector<float> pinkNoise (size_t length, uint32_t seed, float peak = 0.25f);

/** Publishes ns per stereo frame, x real time and the real-time factor. */
void setFrameCounters (benchmark::State& state, double sampleRate, int64_t frames);

/** Fixed-seed stereo input played in a loop, one block at a time. */
struct LoopingInput
{
    std::vector<float> left, right;
    size_t position = 0;

    /** Copies the next block into the two channels. */
    void next (float* l, float* r, int block);
};

/** Pink noise (silence when silent is set) of the given length in seconds. */
LoopingInput makeInput (double seconds, double sampleRate, bool silent, uint32_t seed);

/** Runs two seconds of blocks untimed, then the timed loop, then sets the
    frame counters. */
template <typename RunBlock>
void timeBlocks (benchmark::State& state, double sampleRate, int block, RunBlock&& runBlock)
{
    constexpr double warmUpSeconds = 2.0;

    for (int64_t clock = 0; (double) clock < warmUpSeconds * sampleRate; clock += block)
        runBlock();

    for (auto _ : state)
        runBlock();

    setFrameCounters (state, sampleRate, (int64_t) state.iterations() * block);
}

/** Adds the fastest repetition to the aggregates: on a shared machine the
    least disturbed run is the steadiest figure, the median the typical one. */
void addMinimum (benchmark::internal::Benchmark* b);

/** Sample rates x block sizes of every per-configuration run (with the minimum). */
void sampleRatesAndBlocks (benchmark::internal::Benchmark* b);
} // namespace pendrel::bench
