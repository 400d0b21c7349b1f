#pragma once

#include "processor/dsp/BlockSettings.h"

#include <cstdint>

/** The router configurations the benchmarks measure and the bit-identity test
    hashes, in one place so that both speak of the same settings. */
namespace pendrel::configs
{
/** Everything the router takes once per block. */
struct Config
{
    EngineSettings a, b;
    GlobalSettings global;
};

/** The configurations measured, named as in the benchmarks' README. */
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
} // namespace pendrel::configs
