/*
 * Checks how raw parameter values, the play head and the bus layout become the settings that the
 * engines use. Most tests write straight into the cached atomics, read through readEngineSettings
 * or readGlobalSettings, and compare. On the way percentages become fractions, choices are rounded
 * to an index, switches are compared with a half, and non-finite values give way to defaults.
 * Tempo is the reading with a memory: the last usable value is kept from one read to the next, so
 * the order of reads matters there. The final tests cover repairing a state tree and the settings
 * that the benchmarks build without a processor.
 */
#include "processor/PluginProcessor.h"
#include "tools/harness/RouterConfigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** A host play head that reports whatever the test puts in it. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Empty until a test fills it, which stands for a host that has a play head but no position to
    // give.
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // An empty bpm makes a position that knows whether the transport runs but not how fast, which
    // is a different case from having no position at all.
    void report (juce::Optional<double> bpm, bool playing)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        position = info;
    }
};

// Writing to the atomic goes round the parameter object, so no clamping, snapping or notification
// takes place. That is how values such as NaN or 12.49 for a choice get in. A failed ASSERT leaves
// only this helper, not the test that called it.
void setRaw (std::atomic<float>* location, float value)
{
    ASSERT_NE (location, nullptr);
    location->store (value);
}

// Equality is exact because both sides should come from the same conversion. A field added to the
// settings needs a line here, or a difference in it goes unnoticed.
void expectSameSettings (const EngineSettings& a, const EngineSettings& b)
{
    EXPECT_EQ (a.on, b.on);
    EXPECT_EQ (a.sync, b.sync);
    EXPECT_EQ (a.timeMs, b.timeMs);
    EXPECT_EQ (a.division, b.division);
    EXPECT_EQ (a.timeMode, b.timeMode);
    EXPECT_EQ (a.feedback, b.feedback);
    EXPECT_EQ (a.character, b.character);
    EXPECT_EQ (a.age, b.age);
    EXPECT_EQ (a.noise, b.noise);
    EXPECT_EQ (a.filterType, b.filterType);
    EXPECT_EQ (a.filterFreqHz, b.filterFreqHz);
    EXPECT_EQ (a.resonance, b.resonance);
    EXPECT_EQ (a.drive, b.drive);
    EXPECT_EQ (a.diffuse, b.diffuse);
    EXPECT_EQ (a.pitchSemitones, b.pitchSemitones);
    EXPECT_EQ (a.pitchMode, b.pitchMode);
    EXPECT_EQ (a.depth, b.depth);
    EXPECT_EQ (a.pan, b.pan);
    EXPECT_EQ (a.width, b.width);
    EXPECT_EQ (a.levelDb, b.levelDb);
    EXPECT_EQ (a.reverse, b.reverse);
}
} // namespace

TEST (SettingsRead, DefaultsConvertToEngineUnits)
{
    TolvaneDelayAudioProcessor p;

    // Percentages are divided by 100: feedback 38 reads as 0.38 and width 100 as 1.0. Times,
    // frequencies and levels keep their plain units, and the division stays an index.
    const auto a = p.readEngineSettings (0);
    EXPECT_TRUE (a.on);
    EXPECT_TRUE (a.sync);
    EXPECT_FLOAT_EQ (a.timeMs, 500.0f);
    EXPECT_EQ (a.division, 13);
    EXPECT_EQ (a.character, 1);
    EXPECT_FLOAT_EQ (a.feedback, 0.38f);
    EXPECT_FLOAT_EQ (a.age, 0.30f);
    EXPECT_FLOAT_EQ (a.filterFreqHz, 2000.0f);
    EXPECT_FLOAT_EQ (a.resonance, 0.15f);
    EXPECT_FLOAT_EQ (a.depth, 0.25f);
    EXPECT_FLOAT_EQ (a.width, 1.0f);
    EXPECT_FALSE (a.reverse);

    const auto b = p.readEngineSettings (1);
    EXPECT_FLOAT_EQ (b.timeMs, 375.0f);
    EXPECT_EQ (b.division, 11);
    EXPECT_EQ (b.character, 2);
    EXPECT_FLOAT_EQ (b.feedback, 0.25f);
    // A signed percentage keeps its sign: -15 reads as -0.15.
    EXPECT_FLOAT_EQ (b.depth, -0.15f);
    EXPECT_FLOAT_EQ (b.levelDb, -3.0f);

    const auto g = p.readGlobalSettings();
    EXPECT_EQ (g.routing, 0);
    EXPECT_FLOAT_EQ (g.swing, 50.0f);
    EXPECT_FLOAT_EQ (g.duckAttackMs, 5.0f);
    EXPECT_FLOAT_EQ (g.duckReleaseMs, 250.0f);
    // Mix is scaled like the engine percentages, but swing and the two duck times stay as they
    // are.
    EXPECT_FLOAT_EQ (g.mix, 0.22f);
    EXPECT_FLOAT_EQ (g.width, 1.0f);
    EXPECT_FALSE (g.bypass);
    EXPECT_TRUE (g.revisionAtLeast1);
    EXPECT_TRUE (g.revisionAtLeast2);
    EXPECT_FALSE (g.monoInput);
}

TEST (SettingsRead, NonFiniteRawValuesReadAsTheParameterDefault)
{
    TolvaneDelayAudioProcessor p;
    // The reference values have to be read before the atomics are overwritten below.
    const auto defaultsA = p.readEngineSettings (0);
    const auto defaultsB = p.readEngineSettings (1);
    const auto defaultsG = p.readGlobalSettings();

    // Each pass spoils all engine and global values at once, so a field that skips the check on
    // its way in shows up.
    for (const float bad : {notANumber, inf, -inf})
    {
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < numEngineParameters; ++k)
                setRaw (p.engineRaw (e, k), bad);
        for (int k = 0; k < numGlobalParameters; ++k)
            setRaw (p.globalRaw (k), bad);

        const auto a = p.readEngineSettings (0);
        const auto b = p.readEngineSettings (1);
        expectSameSettings (a, defaultsA);
        expectSameSettings (b, defaultsB);

        // Each engine falls back to its own default, not to a shared one or 0.
        EXPECT_FLOAT_EQ (a.feedback, 0.38f);
        EXPECT_FLOAT_EQ (b.feedback, 0.25f);

        const auto g = p.readGlobalSettings();
        EXPECT_FLOAT_EQ (g.mix, defaultsG.mix);
        EXPECT_FLOAT_EQ (g.duckReleaseMs, defaultsG.duckReleaseMs);
        EXPECT_FLOAT_EQ (g.outTrimDb, defaultsG.outTrimDb);
        EXPECT_EQ (g.routing, defaultsG.routing);
        EXPECT_EQ (g.bypass, defaultsG.bypass);

        // The raw value itself is left as the host wrote it.
        EXPECT_FALSE (std::isfinite (p.engineRaw (0, EngineParam::feedback)->load()));
    }

    // A null location reads as 0.
    EXPECT_EQ (p.readParamSafe (nullptr), 0.0f);

    // This atomic belongs to no parameter, so there is no default to fall back on and the answer
    // is 0.
    std::atomic<float> unknown{notANumber};
    EXPECT_EQ (p.readParamSafe (&unknown), 0.0f);
}

TEST (SettingsRead, ConversionsRoundingAndSwitchThresholds)
{
    TolvaneDelayAudioProcessor p;

    struct Case
    {
        int k;
        float raw;
        // Returning double lets one table hold integer, float and switch fields; a bool arrives as
        // 0 or 1.
        std::function<double (const EngineSettings&)> field;
        double expected;
    };

    // Percentages divide by 100 without clamping to 1, so a feedback of 120 gives 1.2. A switch is
    // on only above a half: 0.5 reads as off and 0.51 as on. Time, pitch and level pass through
    // unchanged.
    const Case cases[] = {
        // Halves round away from zero: 12.5 selects 13, which half-to-even would not.
        {EngineParam::division, 12.5f, [] (const EngineSettings& s) { return s.division; }, 13},
        {EngineParam::division, 12.49f, [] (const EngineSettings& s) { return s.division; }, 12},
        {EngineParam::division, 11.5f, [] (const EngineSettings& s) { return s.division; }, 12},
        {EngineParam::character, 2.5f, [] (const EngineSettings& s) { return s.character; }, 3},
        {EngineParam::filterType, 0.5f, [] (const EngineSettings& s) { return s.filterType; }, 1},
        {EngineParam::timeMode, 0.49f, [] (const EngineSettings& s) { return s.timeMode; }, 0},
        {EngineParam::pitchMode, 1.0f, [] (const EngineSettings& s) { return s.pitchMode; }, 1},
        {EngineParam::feedback, 120.0f, [] (const EngineSettings& s) { return s.feedback; }, 1.2},
        {EngineParam::depth, -100.0f, [] (const EngineSettings& s) { return s.depth; }, -1.0},
        {EngineParam::pan, 50.0f, [] (const EngineSettings& s) { return s.pan; }, 0.5},
        {EngineParam::width, 200.0f, [] (const EngineSettings& s) { return s.width; }, 2.0},
        {EngineParam::time, 1234.5f, [] (const EngineSettings& s) { return s.timeMs; }, 1234.5},
        {EngineParam::pitch, -7.25f, [] (const EngineSettings& s) { return s.pitchSemitones; }, -7.25},
        {EngineParam::level, -60.0f, [] (const EngineSettings& s) { return s.levelDb; }, -60.0},
        {EngineParam::reverse, 0.5f, [] (const EngineSettings& s) { return s.reverse; }, 0},
        {EngineParam::reverse, 0.51f, [] (const EngineSettings& s) { return s.reverse; }, 1},
        {EngineParam::on, 0.5f, [] (const EngineSettings& s) { return s.on; }, 0},
    };

    for (const auto& c : cases)
    {
        // Both engines must convert alike, though they start from different defaults.
        for (int e = 0; e < 2; ++e)
        {
            auto* location = p.engineRaw (e, c.k);
            const float before = location->load();
            setRaw (location, c.raw);
            EXPECT_NEAR (c.field (p.readEngineSettings (e)), c.expected, 1e-6)
                << engineParameterSuffixes[(size_t) c.k] << " = " << c.raw << " on engine " << e;
            // Putting the old value back keeps each case to a single changed parameter.
            location->store (before);
        }
    }

    // The globals follow the same rules: 2.5 rounds up to routing 3, and 150 percent of width
    // becomes 1.5.
    setRaw (p.globalRaw (0), 2.5f);    // routing
    setRaw (p.globalRaw (3), 100.0f);  // duckAmount
    setRaw (p.globalRaw (7), 50.0f);   // mix
    setRaw (p.globalRaw (11), 150.0f); // globalWidth
    setRaw (p.globalRaw (12), 1.0f);   // bypass
    const auto g = p.readGlobalSettings();
    EXPECT_EQ (g.routing, 3);
    EXPECT_FLOAT_EQ (g.duckAmount, 1.0f);
    EXPECT_FLOAT_EQ (g.mix, 0.5f);
    EXPECT_FLOAT_EQ (g.width, 1.5f);
    EXPECT_TRUE (g.bypass);
}

TEST (SettingsRead, RevisionFlagsFollowTheLoadedState)
{
    TolvaneDelayAudioProcessor p;

    // The flags build on each other: revision 1 sets the first, and revision 2 sets both.
    const struct
    {
        int revision;
        bool atLeast1, atLeast2;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};

    for (const auto& c : cases)
    {
        p.dspRevision = c.revision;
        const auto g = p.readGlobalSettings();
        EXPECT_EQ (g.revisionAtLeast1, c.atLeast1) << c.revision;
        EXPECT_EQ (g.revisionAtLeast2, c.atLeast2) << c.revision;
    }
}

TEST (SettingsRead, MonoInputFollowsTheBusLayout)
{
    TolvaneDelayAudioProcessor p;
    using Set = juce::AudioChannelSet;

    // Only the input decides. Stereo into mono is not mono input, while mono into stereo is.
    const struct
    {
        Set in, out;
        bool mono;
    } cases[] = {
        {Set::mono(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::stereo(), Set::stereo(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // A refused layout would leave the earlier one in place and the next line would test that,
        // so the test stops here instead.
        ASSERT_TRUE (p.setBusesLayout (layout));
        EXPECT_EQ (p.readGlobalSettings().monoInput, c.mono) << c.in.getDescription();
    }
}

TEST (SettingsRead, TempoFollowsThePlayHeadWithinLimits)
{
    TolvaneDelayAudioProcessor p;

    // No play head: the first block runs at 120 and the transport counts as stopped.
    auto g = p.readGlobalSettings();
    EXPECT_DOUBLE_EQ (g.tempoBpm, 120.0);
    EXPECT_FALSE (g.playing);

    FakePlayHead head;
    // The processor keeps this pointer and asks the play head again at each settings read.
    p.setPlayHead (&head);

    struct Step
    {
        const char* what;
        // What the host does just before the read.
        std::function<void()> host;
        double tempo;
        bool playing;
    };

    // The steps build on each other, since tempo carries over. 10 is raised to 20 and 1500 lowered
    // to 999; the step without a tempo then still expects 999, and the NaN and infinite steps
    // expect the 90 before them. The playing flag has no such memory: it follows the current
    // position and is false when there is none.
    const Step steps[] = {
        {"no position yet", [&] { head.position = {}; }, 120.0, false},
        {"137 playing", [&] { head.report (137.0, true); }, 137.0, true},
        {"too slow", [&] { head.report (10.0, true); }, 20.0, true},
        {"too fast", [&] { head.report (1500.0, false); }, 999.0, false},
        {"tempo missing", [&] { head.report ({}, true); }, 999.0, true},
        {"90 stopped", [&] { head.report (90.0, false); }, 90.0, false},
        {"NaN tempo keeps the last one", [&] { head.report (std::numeric_limits<double>::quiet_NaN(), true); }, 90.0,
         true},
        {"infinite tempo keeps the last one", [&] { head.report (std::numeric_limits<double>::infinity(), true); },
         90.0, true},
        {"position gone", [&] { head.position = {}; }, 90.0, false},
    };

    for (const auto& step : steps)
    {
        step.host();
        g = p.readGlobalSettings();
        EXPECT_DOUBLE_EQ (g.tempoBpm, step.tempo) << step.what;
        EXPECT_EQ (g.playing, step.playing) << step.what;
    }

    // Taking the play head away keeps the last tempo of 90 and does not return to 120. It also has
    // to happen before the end of the test, because head is destroyed before the processor that
    // points to it.
    p.setPlayHead (nullptr);
    EXPECT_DOUBLE_EQ (p.readGlobalSettings().tempoBpm, 90.0);
}

TEST (SettingsRead, EngineParamFindsTheCachedLocations)
{
    TolvaneDelayAudioProcessor p;

    // A lookup by suffix must give the same atomic as a lookup by number, not just an equal value.
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < numEngineParameters; ++k)
            EXPECT_EQ (p.engineParam (e, engineParameterSuffixes[(size_t) k]), p.engineRaw (e, k)) << e << " " << k;

    // An unknown suffix gives null, and so does an engine number outside 0 and 1, even with a
    // suffix that exists.
    EXPECT_EQ (p.engineParam (0, "nonsense"), nullptr);
    EXPECT_EQ (p.engineParam (2, "on"), nullptr);
    EXPECT_EQ (p.engineParam (-1, "on"), nullptr);
}

TEST (SettingsRead, SanitiseReplacesOnlyNonFiniteValuesOfKnownParameters)
{
    TolvaneDelayAudioProcessor p;

    juce::ValueTree state ("PARAMETERS");
    // Builds one child in the shape that JUCE uses for saved parameters. A null id or a void value
    // leaves that property out. The returned tree is a handle to the same data as the child in
    // state, so the checks below see what sanitising did to it.
    const auto addChild = [&state] (const char* type, const char* id, juce::var value)
    {
        juce::ValueTree child (type);
        if (id != nullptr)
            child.setProperty ("id", id, nullptr);
        if (!value.isVoid())
            child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
        return child;
    };

    auto levelB = addChild ("PARAM", "b_level", (double) inf);
    auto feedbackA = addChild ("PARAM", "a_feedback", "nan"); // as it comes back from XML
    auto mix = addChild ("PARAM", "mix", -(double) inf);
    auto finite = addChild ("PARAM", "a_time", 1234.0);
    auto unknown = addChild ("PARAM", "no_such_parameter", (double) inf);
    // The id is a real one, but the child's type is not PARAM, so it must be passed over.
    auto otherType = addChild ("OTHER", "b_level", (double) inf);
    auto noValue = addChild ("PARAM", "a_age", juce::var());
    auto noId = addChild ("PARAM", nullptr, (double) inf);

    juce::ValueTree nested ("PARAM");
    nested.setProperty ("id", "a_drive", nullptr);
    nested.setProperty ("value", (double) inf, nullptr);
    // The nested child would qualify by type and id. It sits one level down, and only direct
    // children of the state are repaired.
    finite.appendChild (nested, nullptr);

    p.sanitiseParamValues (state);

    // The replacement is the parameter's own default in the plain units of the tree: 38 for
    // feedback, not the 0.38 that the engines read.
    EXPECT_DOUBLE_EQ ((double) levelB["value"], -3.0);
    EXPECT_DOUBLE_EQ ((double) feedbackA["value"], 38.0);
    EXPECT_DOUBLE_EQ ((double) mix["value"], 22.0);
    EXPECT_DOUBLE_EQ ((double) finite["value"], 1234.0);
    // With no parameter of that name there is no default to put in, so the value is left alone.
    EXPECT_TRUE (std::isinf ((double) unknown["value"]));
    EXPECT_TRUE (std::isinf ((double) otherType["value"]));
    // A missing value is not filled in either.
    EXPECT_FALSE (noValue.hasProperty ("value"));
    EXPECT_TRUE (std::isinf ((double) noId["value"]));
    EXPECT_TRUE (std::isinf ((double) nested["value"]));
    // Nothing is added or dropped: addChild ran eight times, and the nested child belongs to
    // a_time.
    EXPECT_EQ (state.getNumChildren(), 8);
}

// The benchmarks and the bit-identity hashes take their factory settings from
// the parameter table without a processor; they must be what a processor reads.
TEST (SettingsRead, TheBenchmarksFactorySettingsAreAFreshProcessorsReads)
{
    // The processor is left untouched, with no play head and no layout change, so its reads show
    // the factory state alone.
    TolvaneDelayAudioProcessor p;
    const auto factory = pendrel::configs::factoryDefaults();

    const auto g = p.readGlobalSettings();
    expectSameSettings (p.readEngineSettings (1), factory.b);
    expectSameSettings (p.readEngineSettings (0), factory.a);

    // Compared exactly, because a value that is merely close would change a bit-identity hash.
    // Tempo, mono input and the revision flags do not come from parameters, so the table cannot
    // supply them; the factory settings must still agree with a fresh processor's 120, false and
    // true.
    const auto& e = factory.global;
    EXPECT_EQ (g.routing, e.routing);
    EXPECT_EQ (g.swing, e.swing);
    EXPECT_EQ (g.nudgeMs, e.nudgeMs);
    EXPECT_EQ (g.duckAmount, e.duckAmount);
    EXPECT_EQ (g.duckAttackMs, e.duckAttackMs);
    EXPECT_EQ (g.duckReleaseMs, e.duckReleaseMs);
    EXPECT_EQ (g.freeze, e.freeze);
    EXPECT_EQ (g.mix, e.mix);
    EXPECT_EQ (g.killDry, e.killDry);
    EXPECT_EQ (g.outTrimDb, e.outTrimDb);
    EXPECT_EQ (g.width, e.width);
    EXPECT_EQ (g.bypass, e.bypass);
    EXPECT_EQ (g.tempoBpm, e.tempoBpm);
    EXPECT_EQ (g.revisionAtLeast1, e.revisionAtLeast1);
    EXPECT_EQ (g.revisionAtLeast2, e.revisionAtLeast2);
    EXPECT_EQ (g.monoInput, e.monoInput);
}
