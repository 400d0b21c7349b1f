#pragma once

#include <benchmark/benchmark.h>

#include <vector>

/** Sorts the frame times (ms) and reports their median, 95th percentile and maximum. */
void reportFrames (benchmark::State& state, std::vector<double>& ms);

/** Registers the echo stage's frame, idle and bake benchmarks (needs the GUI initialiser). */
void registerStageBenchmarks();
