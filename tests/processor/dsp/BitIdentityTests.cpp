/*
 * Renders pink noise through EngineRouter in four configurations at three sample rates and
 * compares a 64-bit hash of the output with a recorded value. renderHash builds a new router for
 * each run, feeds it block by block and hashes both channels at the end. Seeds, level, tempo,
 * block size and duration all shape the samples, so changing one of them invalidates the whole
 * table.
 */
#include "processor/dsp/EngineRouter.h"
#include "processor/dsp/QuadStages.h"
#include "tools/harness/PinkNoise.h"
#include "tools/harness/RouterConfigs.h"
#include "tools/harness/RouterTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

// The router's output over the benchmark configurations, hashed bit for bit.
// A refactoring of the audio path must leave every hash as it is; a change
// that is meant to alter the sound updates the table in the same commit.

namespace
{
using pendrel::configs::ConfigId;

constexpr double renderSeconds = 1.5;
constexpr int blockSize = 512;
constexpr uint32_t inputSeed = 11u;

// Takes the running hash as an argument so that calls can be chained. It works on the bits and not
// the values, so even 0.0 and -0.0 give different results.
uint64_t fnv1a (uint64_t hash, const float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            // Shifting takes the low byte first whatever the byte order of the machine.
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

uint64_t renderHash (ConfigId id, double sampleRate)
{
    auto router = std::make_unique<EngineRouter>();
    router->prepare (sampleRate, blockSize);

    auto config = pendrel::configs::makeConfig (id);
    config.global.tempoBpm = 120.0;

    const auto length = (size_t) (renderSeconds * sampleRate);
    auto left = pendrel::noise::pink (length, inputSeed, 0.25f);
    auto right = pendrel::noise::pink (length, pendrel::noise::rightChannelSeed (inputSeed), 0.25f);

    dspmath::DenormalGuard noDenormals;
    for (size_t start = 0; start < length; start += blockSize)
    {
        // The last block may be short: at 44.1 kHz there are 66150 samples, which is 129 blocks of
        // 512 and one of 102.
        const int n = (int) std::min<size_t> (blockSize, length - start);
        if (id == ConfigId::transientWorst)
            pendrel::configs::applyTransientScript (config, (int64_t) start, sampleRate);
        // Runs for each block, after the script has had its chance to change the configuration for
        // this position.
        router->update (config.a, config.b, config.global);
        // Works in place, so once the loop ends left and right hold the output.
        router->process (left.data() + start, right.data() + start, n);
    }

    uint64_t hash = 0xcbf29ce484222325ull;
    hash = fnv1a (hash, left.data(), length);
    // Continues from the hash of the left channel, so one number covers both and swapped channels
    // would show.
    return fnv1a (hash, right.data(), length);
}

struct Expected
{
    const char* name;
    ConfigId id;
    double sampleRate;
    uint64_t hash;
};

const Expected expectedHashes[] = {
    {"C1 44.1k", ConfigId::clean, 44100.0, 0x57d9a67c014e74e0ull},
    {"C1 48k", ConfigId::clean, 48000.0, 0xa1938f4fb6dafa31ull},
    {"C1 96k", ConfigId::clean, 96000.0, 0x5950bb0597fb6658ull},
    {"C2 44.1k", ConfigId::factoryNoise, 44100.0, 0x9761ddab22e2bdf8ull},
    {"C2 48k", ConfigId::factoryNoise, 48000.0, 0xce61189634723f66ull},
    {"C2 96k", ConfigId::factoryNoise, 96000.0, 0xe570ab0d089c2569ull},
    {"C3 44.1k", ConfigId::sustainedWorst, 44100.0, 0x9dfc5960d9a3230aull},
    {"C3 48k", ConfigId::sustainedWorst, 48000.0, 0x8864f851ff344f57ull},
    {"C3 96k", ConfigId::sustainedWorst, 96000.0, 0x16d074510d2a3e94ull},
    {"C4 44.1k", ConfigId::transientWorst, 44100.0, 0xe83fbae431ccaefdull},
    {"C4 48k", ConfigId::transientWorst, 48000.0, 0xf110fd37985a4cebull},
    {"C4 96k", ConfigId::transientWorst, 96000.0, 0x8dfc4ebb1628adb1ull},
};
} // namespace

class RouterBitIdentity : public ::testing::TestWithParam<Expected>
{
};

TEST_P (RouterBitIdentity, RendersTheRecordedSamples)
{
    const auto& expected = GetParam();
    const uint64_t hash = renderHash (expected.id, expected.sampleRate);
    // The message prints the new hash in hex, ready for the table when a change of sound is
    // intended.
    EXPECT_EQ (hash, expected.hash) << expected.name << ": 0x" << std::hex << hash;
}

#if defined(__SSE2__)
TEST_P (RouterBitIdentity, TheBaselineKernelsRenderTheSameSamples)
{
    // The four-lane stages have an SSE2 and an AVX2 build; wherever the wider
    // one runs, the narrower must give the same bits too.
    const auto& expected = GetParam();
    quadstages::useBaseline (true);
    const uint64_t hash = renderHash (expected.id, expected.sampleRate);
    // The switch outlasts the render, so it is reset before the check to leave later tests on the
    // normal kernels.
    quadstages::useBaseline (false);
    EXPECT_EQ (hash, expected.hash) << expected.name << ": 0x" << std::hex << hash;
}
#endif

INSTANTIATE_TEST_SUITE_P (BenchmarkConfigurations, RouterBitIdentity, ::testing::ValuesIn (expectedHashes),
                          [] (const auto& caseInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so "C1
                              // 44.1k" becomes "C1_44_1k".
                              std::string name = caseInfo.param.name;
                              for (auto& ch : name)
                                  if (!std::isalnum ((unsigned char) ch))
                                      ch = '_';
                              return name;
                          });
