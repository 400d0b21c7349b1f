/*
 * Renders the same input twice, once with the per-sample reference switched on and once without,
 * and requires the results to match exactly. One group of tests drives the router through fixed
 * and scripted configurations and compares its output. The other writes NaNs into the delay lines
 * while rendering and compares the lines themselves, so that a channel reset has to fall on the
 * same sample in both renders. Settings change only between process calls, so the two renders of a
 * pair must use the same call size.
 */
#include "processor/dsp/EngineRouter.h"
#include "processor/dsp/QuadStages.h"
#include "tests/processor/dsp/DelayEngineSupport.h"
#include "tools/harness/RouterTestSupport.h"
#include "tests/support/PathIdentity.h"
#include "tools/harness/RouterConfigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The engines run their stages over sub-blocks where the loop allows it and
// sample by sample where it does not. Both orders must give the same bits:
// every configuration is rendered both ways at every call size and compared.

namespace
{
using pendrel::configs::Config;
using pendrel::configs::ConfigId;
using pendrel::test::identity::firstDifference;

// One second is long enough for the short sweep to repeat: its freeze pattern takes 212 ms and its
// routing cycle 284 ms, so each runs through at least three times.
constexpr double renderSeconds = 1.0;

/** Short times around the short-delay threshold, both time-change modes,
    freeze, reverse, pitch and the routing modes switched inside calls. */
void applyShortSweep (Config& c, int64_t clock, double sampleRate)
{
    constexpr float timesMs[] = {4.0f, 12.0f, 30.0f, 45.0f, 70.0f, 140.0f};
    // Counts the whole periods that have passed at this clock. At 48 kHz, 23 ms is about 1,104
    // samples, so clock 5000 gives 4. The lower bound of 1 keeps a very short period from dividing
    // by zero.
    const auto every = [&] (double seconds) { return clock / std::max<int64_t> (1, (int64_t) (seconds * sampleRate)); };

    int index = 0;
    for (auto* engine : {&c.a, &c.b})
    {
        engine->sync = false;
        // The index offset keeps the engines one entry apart: a count of 4 gives 70 ms for a and
        // 140 ms for b. Each setting has its own period, so the changes meet in varying
        // combinations.
        engine->timeMs = timesMs[(every (0.023) + index) % 6];
        // Both engines use the same count, so adding the index always puts them in opposite time
        // modes.
        engine->timeMode = (int32_t) ((every (0.047) + index) % 2);
        // A count of 0 reverses a, 1 neither and 2 b, so the two never run in reverse together.
        engine->reverse = (every (0.037) + index) % 3 == 0;
        // Exactly one engine is shifted at a time, a by +5 semitones or b by 5 - 9 = -4.
        engine->pitchSemitones = (every (0.029) + index) % 2 == 0 ? 5.0f - 9.0f * (float) index : 0.0f;
        engine->pitchMode = index;
        engine->diffuse = 0.5f;
        engine->feedback = 0.9f;
        ++index;
    }
    // Freeze holds for the last of every four 53 ms periods, first from about 159 to 212 ms,
    // taking effect at the next call start.
    c.global.freeze = every (0.053) % 4 == 3;
    c.global.routing = (int32_t) (every (0.071) % 4);
}

enum class Script
{
    none,
    transient,
    shortSweep
};

struct Case
{
    std::string name;
    ConfigId id;
    Script script;
    double sampleRate;
};

// Returns the left channel and hands the right one back through the reference. Each render builds
// its own router, so no state carries over from the one it is compared with.
std::vector<float> render (const Case& c, int callSize, bool reference, std::vector<float>& right)
{
    auto router = pendrel::test::makeRouter (c.sampleRate, callSize);
    router->setPerSampleReference (reference);

    // The config outlives the loop because the scripts edit it in place; a field that a script
    // leaves alone keeps its value from the call before.
    Config config = pendrel::configs::makeConfig (c.id);
    config.global.tempoBpm = 120.0;

    const auto length = (size_t) (renderSeconds * c.sampleRate);
    std::vector<float> left (length, 0.0f);
    right.assign (length, 0.0f);
    // For the silent configuration both buffers stay at zero, so whatever comes out was produced
    // by the engines themselves.
    if (c.id != ConfigId::factorySilent)
        pendrel::test::identity::pinkInput (length, left, right);

    // Declared outside the loop, so it stays in force for every call until the function returns.
    dspmath::DenormalGuard noDenormals;
    for (size_t start = 0; start < length; start += (size_t) callSize)
    {
        // The last call may be shorter. With 44,100 samples and calls of 512, 86 full calls cover
        // 44,032 and the last one takes 68.
        const int n = (int) std::min<size_t> ((size_t) callSize, length - start);
        if (c.script == Script::transient)
            pendrel::configs::applyTransientScript (config, (int64_t) start, c.sampleRate);
        else if (c.script == Script::shortSweep)
            applyShortSweep (config, (int64_t) start, c.sampleRate);
        // The script must have run before this, so that the block starting here is rendered with
        // the settings for its own start time. The router then overwrites the input buffers with
        // its output.
        router->update (config.a, config.b, config.global);
        router->process (left.data() + start, right.data() + start, n);
    }
    return left;
}

std::vector<Case> cases()
{
    const struct
    {
        const char* name;
        ConfigId id;
        Script script;
    } configs[] = {
        {"C0", ConfigId::factorySilent, Script::none},
        {"C1", ConfigId::clean, Script::none},
        {"C2", ConfigId::factoryNoise, Script::none},
        {"C3", ConfigId::sustainedWorst, Script::none},
        {"C4", ConfigId::transientWorst, Script::transient},
        {"C6short", ConfigId::cleanShort, Script::none},
        {"ShortSweep", ConfigId::factoryNoise, Script::shortSweep},
    };
    // The rate labels become part of the test names, where GoogleTest accepts only letters, digits
    // and underscores, hence 44k1 without a decimal point.
    const struct
    {
        const char* name;
        double rate;
    } rates[] = {{"44k1", 44100.0}, {"48k", 48000.0}, {"96k", 96000.0}};

    std::vector<Case> all;
    // Seven configurations at three rates give 21 cases, named like C0_44k1. The names must stay
    // unique, since the suite registers each case under its name.
    for (const auto& config : configs)
        for (const auto& rate : rates)
            all.push_back ({std::string (config.name) + "_" + rate.name, config.id, config.script, rate.rate});
    return all;
}
} // namespace

class SubBlockIdentity : public ::testing::TestWithParam<Case>
{
};

TEST_P (SubBlockIdentity, MatchesThePerSampleReferenceAtEveryCallSize)
{
    const auto& c = GetParam();
    for (const int callSize : pendrel::test::identity::callSizes)
    {
        std::vector<float> referenceRight, fastRight;
        // Both renders get the same call size, because the scripts read the clock at call starts
        // and another size would move the parameter changes. The expected -1 stands for no
        // difference.
        const auto referenceLeft = render (c, callSize, true, referenceRight);
        const auto fastLeft = render (c, callSize, false, fastRight);

        EXPECT_EQ (firstDifference (referenceLeft, fastLeft), -1) << c.name << ", calls of " << callSize << ", left";
        EXPECT_EQ (firstDifference (referenceRight, fastRight), -1) << c.name << ", calls of " << callSize << ", right";
    }
}

INSTANTIATE_TEST_SUITE_P (Configurations, SubBlockIdentity, ::testing::ValuesIn (cases()),
                          [] (const auto& caseInfo) { return caseInfo.param.name; });

namespace
{
/** How the loop stands while poisoned samples pass through it. */
struct PoisonCase
{
    const char* name;
    void (*change) (EngineSettings&); ///< applied when the first samples are poisoned
    bool reverse;
    int32_t timeMode;
};

// Switches on character, filter, drive, diffusion and pitch together, so that a NaN meets a fully
// occupied loop. Only the direction and the time mode come from the case; its change callback is
// left to the caller.
EngineSettings poisonBase (const PoisonCase& c)
{
    EngineSettings s = pendrel::test::cleanEngine (60.0f, 0.85f);
    s.character = modeIndex (CharacterMode::tape);
    s.age = 0.7f;
    s.noise = true;
    s.filterType = modeIndex (FilterType::bandPass);
    s.resonance = 0.6f;
    s.drive = 0.5f;
    s.diffuse = 0.6f;
    s.pitchSemitones = -5.0f;
    s.pitchMode = modeIndex (PitchMode::slide);
    s.reverse = c.reverse;
    s.timeMode = c.timeMode;
    return s;
}

/** Renders one engine, writing a NaN into both lines every 4,800 samples at
    delays its reads reach within a few samples: the loop must reset the
    channel at that very sample. Returns both lines after the render. */
std::vector<float> renderPoisoned (const PoisonCase& c, int callSize, bool reference)
{
    constexpr double sampleRate = 48000.0;
    constexpr size_t length = 24000;
    constexpr size_t poisonEvery = 4800;

    auto engine = std::make_unique<DelayEngine>();
    engine->prepare (sampleRate, 7);
    engine->setPerSampleReference (reference);

    std::vector<float> left, right;
    pendrel::test::identity::pinkInput (length, left, right);
    std::vector<float> outL (length), outR (length);

    EngineSettings settings = poisonBase (c);
    const GlobalSettings globals = dsptest::currentRevision();
    const dspmath::DenormalGuard noDenormals;
    for (size_t start = 0; start < length; start += (size_t) callSize)
    {
        const int n = (int) std::min<size_t> ((size_t) callSize, length - start);
        // True when this call reaches or crosses a multiple of 4,800. With calls of 512 the first
        // hit is the call at 4608, which ends at 5120; with calls of 17 it is the one at 4794. The
        // whole render is poisoned five times, the last time in its final call.
        if (start / poisonEvery != (start + (size_t) n) / poisonEvery && start > 0)
        {
            // Changing the settings just ahead of the poisoned call lets the transition begin
            // while the NaNs are being read.
            c.change (settings);
            for (int channel = 0; channel < 2; ++channel)
            {
                // The line is the engine's own; the test writes into it as the loop would.
                auto& line = const_cast<DelayLine&> (engine->getDelayLine (channel));
                const TapState& tap = engine->getTapState (channel);
                // The distance from the write position back to the loop's read. It is taken from
                // the tap as the previous call left it, so it has to be read before updateBlock.
                const auto reach = (int32_t) (tap.currentDelay - tap.loopLatencyCurrent);
                // A read 2,000 samples back meets the value stored 1,991 back after nine more
                // samples. Channel 1 starts at 22 instead of 9, so the first resets of the two
                // channels fall on different samples. With calls of 17 the later offsets land in
                // later calls. The mask wraps indices that fall before the start of the line.
                for (const int32_t ahead : {9 + 13 * channel, 40, 71})
                    line.samples[(size_t) ((line.writeIndex - reach + ahead) & line.mask)] =
                        std::numeric_limits<float>::quiet_NaN();
            }
        }
        engine->updateBlock (settings, globals);
        engine->process (left.data() + start, right.data() + start, outL.data() + start, outR.data() + start, n, false);
    }

    // The lines are compared, not the output, since they hold what the loop wrote back. The right
    // line follows the left, so a difference index past the first line's size belongs to the right
    // channel.
    std::vector<float> lines (engine->getDelayLine (0).samples);
    lines.insert (lines.end(), engine->getDelayLine (1).samples.begin(), engine->getDelayLine (1).samples.end());
    return lines;
}
} // namespace

TEST (SubBlockIdentity, ANonFiniteLoopSampleResetsTheChannelAtTheSameSample)
{
    // The callbacks capture nothing, which lets them convert to the plain function pointer in
    // PoisonCase. Most toggle between two values, so each poisoning starts a new transition; the
    // Quartz case changes the pitch mode at the first one only.
    const PoisonCase poisonCases[] = {
        {"steady", [] (EngineSettings&) {}, false, modeIndex (TimeChangeMode::repitch)},
        {"character crossfade",
         [] (EngineSettings& s)
         {
             // The choice depends on the current value, and the settings persist between calls, so
             // the character goes to ghost, back to tape and so on, with the filter type switching
             // along with it.
             s.character = s.character == modeIndex (CharacterMode::tape) ? modeIndex (CharacterMode::ghost)
                                                                          : modeIndex (CharacterMode::tape);
             s.filterType = s.filterType == modeIndex (FilterType::bandPass) ? modeIndex (FilterType::lowPass)
                                                                             : modeIndex (FilterType::bandPass);
         },
         false, modeIndex (TimeChangeMode::repitch)},
        {"Slide glide", [] (EngineSettings& s) { s.pitchSemitones = s.pitchSemitones < 0.0f ? 4.0f : -5.0f; }, false,
         modeIndex (TimeChangeMode::repitch)},
        {"reverse, Quartz", [] (EngineSettings& s) { s.pitchMode = modeIndex (PitchMode::quartz); }, true,
         modeIndex (TimeChangeMode::repitch)},
        {"fade voices", [] (EngineSettings& s) { s.timeMs = s.timeMs == 60.0f ? 75.0f : 60.0f; }, false,
         modeIndex (TimeChangeMode::fade)},
    };

    for (const PoisonCase& c : poisonCases)
        for (const int callSize : {17, 512})
        {
            // Calls of 17 split the span of the poisoned samples over several calls, while one
            // call of 512 can hold all three.
            const auto reference = renderPoisoned (c, callSize, true);
            const auto fast = renderPoisoned (c, callSize, false);
            EXPECT_EQ (firstDifference (reference, fast), -1) << c.name << ", calls of " << callSize;
        }
}

namespace
{
/** The router with both engines side by side, a NaN written into each
    engine's lines every 4,800 samples where its reads reach within a few
    samples (engine b a few samples later than a). Returns the output, then
    every line. */
std::vector<float> renderBothPoisoned (int callSize, bool reference)
{
    constexpr double sampleRate = 48000.0;
    constexpr size_t length = 24000;
    constexpr size_t poisonEvery = 4800;

    auto router = pendrel::test::makeRouter (sampleRate, callSize);
    router->setPerSampleReference (reference);

    std::vector<float> left, right;
    pendrel::test::identity::pinkInput (length, left, right);

    // Only the direction and time mode of this case are used, through poisonBase; its callback is
    // not called in this render, so the settings stay fixed throughout.
    const PoisonCase steady{"steady", [] (EngineSettings&) {}, false, modeIndex (TimeChangeMode::repitch)};
    // Times long enough that every read stays a sub-block back, so that both
    // engines run their stages over whole sub-blocks.
    EngineSettings a = poisonBase (steady), b = poisonBase (steady);
    a.timeMs = 250.0f;
    b.timeMs = 310.0f;
    // The engines differ in filter type and pitch, so the lanes that run together do not carry
    // identical settings.
    b.filterType = modeIndex (FilterType::lowPass);
    b.pitchSemitones = 0.0f;
    GlobalSettings globals = dsptest::currentRevision();
    const dspmath::DenormalGuard noDenormals;
    for (size_t start = 0; start < length; start += (size_t) callSize)
    {
        const int n = (int) std::min<size_t> ((size_t) callSize, length - start);
        if (start / poisonEvery != (start + (size_t) n) / poisonEvery && start > 0)
        {
            int engineIndex = 0;
            for (const DelayEngine* engine : {&router->getEngineA(), &router->getEngineB()})
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    // The line is the engine's own; the test writes into it as the loop would.
                    auto& line = const_cast<DelayLine&> (engine->getDelayLine (channel));
                    const TapState& tap = engine->getTapState (channel);
                    const auto reach = (int32_t) (tap.currentDelay - tap.loopLatencyCurrent);
                    // The first offsets are 9 and 22 for engine a and 14 and 27 for b, so each of
                    // the four channels is hit alone. Offsets 40 and 71 are the same for all of
                    // them, which aims at resets in several lanes at once.
                    for (const int32_t ahead : {9 + 13 * channel + 5 * engineIndex, 40, 71})
                        line.samples[(size_t) ((line.writeIndex - reach + ahead) & line.mask)] =
                            std::numeric_limits<float>::quiet_NaN();
                }
                ++engineIndex;
            }
        }
        router->update (a, b, globals);
        router->process (left.data() + start, right.data() + start, n);
    }

    // The output comes first, left then right, followed by a's two lines and b's two. A difference
    // can therefore be traced to its buffer from the index.
    std::vector<float> all (left);
    all.insert (all.end(), right.begin(), right.end());
    for (const DelayEngine* engine : {&router->getEngineA(), &router->getEngineB()})
        for (int channel = 0; channel < 2; ++channel)
            all.insert (all.end(), engine->getDelayLine (channel).samples.begin(),
                        engine->getDelayLine (channel).samples.end());
    return all;
}
} // namespace

TEST (SubBlockIdentity, BothEnginesSideBySideResetAChannelAtTheSameSample)
{
    // The two engines' shared stages run as four lanes; a bad sample in one
    // lane resets that channel alone, in either build of the four-lane stages.
    for (const bool baseline : {false, true})
    {
        // Chosen before both renders, so reference and fast path are compared under the same
        // build.
        quadstages::useBaseline (baseline);
        for (const int callSize : {17, 512})
        {
            const auto reference = renderBothPoisoned (callSize, true);
            const auto fast = renderBothPoisoned (callSize, false);
            EXPECT_EQ (firstDifference (reference, fast), -1)
                << (baseline ? "SSE2" : "widest") << " build, calls of " << callSize;
        }
    }
    // The selection outlasts the router objects, so it is put back for tests that run later in the
    // same process. The checks above are EXPECTs, which do not leave the function, so a mismatch
    // still gets here.
    quadstages::useBaseline (false);
}
