#pragma once

#include "processor/dsp/BlockSettings.h"
#include "processor/dsp/DenormalGuard.h"
#include "tools/harness/RouterConfigs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

/** Settings, input and counters shared by the benchmark kernels. Every kernel
    runs under dspmath::DenormalGuard (except where a kernel measures the
    hazard without it) with fixed-seed input, so runs are comparable. */
namespace pendrel::bench
{
using configs::applyTransientScript;
using configs::cleanBoth;
using configs::Config;
using configs::ConfigId;
using configs::factoryDefaults;
using configs::makeConfig;
using configs::sustainedWorst;

/** Pink noise (-12 dBFS peak by default) from a fixed seed. */
std::vector<float> pinkNoise (size_t length, uint32_t seed, float peak = 0.25f);

/** The four-lane stages' build to measure: the SSE2 one where the environment
    sets PENDREL_BASELINE_KERNELS=1, else the widest this processor runs. */
void chooseKernels();

/** Publishes ns per stereo frame, x real time and the real-time factor, and
    labels the run with the four-lane stages' build. */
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
