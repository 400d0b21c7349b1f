/*
 * Pins the parameter layout as a host meets it: order, ids, names, defaults, ranges and choice
 * words, and the table of note lengths that the division choices index. The layout tests each
 * build a fresh processor and read it without changing a value. Lookups go by id through param,
 * and plainDefault turns a stored default into plain units for comparison. The expected numbers
 * and words are written out by hand, so a change to the layout has to be matched here.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The id must exist in the layout, since callers use the reference at once. It is streamed into
// the failure message because most callers loop over many ids.
juce::RangedAudioParameter& param (TolvaneDelayAudioProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

// getDefaultValue is a position from 0 to 1. Sending it back through the range and its skew lets
// engine A's time compare as 500 instead of as a fraction.
float plainDefault (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}
} // namespace

TEST (ParameterLayout, DeclaresFiftyFiveParametersInEngineThenGlobalOrder)
{
    TolvaneDelayAudioProcessor p;
    const auto& all = p.getParameters();
    // A wrong count stops the test here, because everything below indexes into the list by fixed
    // positions.
    ASSERT_EQ (all.size(), numParameters);

    auto idAt = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (all[i])->getParameterID(); };
    // Each engine takes 21 places: A has 0 to 20, B has 21 to 41, and the 13 globals fill 42 to
    // 54, with bypass last.
    EXPECT_EQ (idAt (0), "a_on");
    EXPECT_EQ (idAt (21), "b_on");
    EXPECT_EQ (idAt (42), "routing");
    EXPECT_EQ (idAt (54), "bypass");

    // The same order is checked against the suffix table. Engine 1 with k = 0 gives index 21 and
    // the id b_on.
    for (int engine = 0; engine < 2; ++engine)
        for (int k = 0; k < numEngineParameters; ++k)
            EXPECT_EQ (idAt (engine * numEngineParameters + k),
                       juce::String (engine == 0 ? "a_" : "b_") + engineParameterSuffixes[(size_t) k]);

    for (int k = 0; k < numGlobalParameters; ++k)
        EXPECT_EQ (idAt (2 * numEngineParameters + k), globalParameterIds()[(size_t) k]);

    EXPECT_EQ (all[0]->getName (64), "A Engine");
    EXPECT_EQ (all[21 + EngineParam::filterFreq]->getName (64), "B Filter Freq");
    // 2 * 21 + 11 is index 53, global number 11, one place before bypass.
    EXPECT_EQ (all[2 * 21 + 11]->getName (64), "Stereo Width");

    for (auto* raw : all)
    {
        // JUCE uses the version hint when it orders Audio Unit parameters. A parameter added with
        // another hint, or with a unit label, fails here.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (raw);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_TRUE (ranged->getLabel().isEmpty());
    }
}

TEST (ParameterLayout, EnginesDifferOnlyWhereTheirDefaultsDiffer)
{
    TolvaneDelayAudioProcessor p;

    struct Difference
    {
        const char* suffix;
        float a, b;
    };

    // A suffix listed here must have these two defaults, in plain units. One that is not listed
    // must have equal defaults in both engines, so a new difference fails until it gets a row.
    const Difference differences[] = {
        { "time", 500.0f, 375.0f }, { "division", 13.0f, 11.0f }, { "feedback", 38.0f, 25.0f },
        { "character", 1.0f, 2.0f }, { "age", 30.0f, 35.0f },     { "drive", 12.0f, 8.0f },
        { "diffuse", 8.0f, 0.0f },  { "depth", 25.0f, -15.0f },   { "level", 0.0f, -3.0f },
    };

    for (const auto* suffix : engineParameterSuffixes)
    {
        auto& a = param (p, juce::String ("a_") + suffix);
        auto& b = param (p, juce::String ("b_") + suffix);
        // Wrapping one side in juce::String compares the text; two bare char pointers would
        // compare addresses.
        const auto* diff = std::find_if (std::begin (differences), std::end (differences),
                                         [&] (const Difference& d) { return juce::String (d.suffix) == suffix; });

        if (diff == std::end (differences))
        {
            EXPECT_FLOAT_EQ (plainDefault (a), plainDefault (b)) << suffix;
            continue;
        }

        // Skewed ranges give their defaults back only to float precision.
        EXPECT_NEAR (plainDefault (a), diff->a, 1.0e-3) << suffix;
        EXPECT_NEAR (plainDefault (b), diff->b, 1.0e-3) << suffix;
    }

    // The loop above shows only that A and B agree on these switches, so their actual value is
    // pinned here.
    for (const char* on : { "a_on", "a_sync", "a_noise", "b_on", "b_sync", "b_noise" })
        EXPECT_FLOAT_EQ (plainDefault (param (p, on)), 1.0f) << on;

    EXPECT_FLOAT_EQ (plainDefault (param (p, "a_reverse")), 0.0f);
}

TEST (ParameterLayout, RangesStepsAndSkews)
{
    TolvaneDelayAudioProcessor p;

    struct Range
    {
        const char* id;
        float start, end, interval, skew;
    };

    // An interval of 0 means a continuous range; a_pitch is the one row with a step. A skew below
    // 1 gives more of the travel to low values and one above 1 to high values: a_time at half
    // travel is 1 + 3999 * 0.5^(1/0.32), about 459 rather than about 2000.
    const Range ranges[] = {
        { "a_time", 1.0f, 4000.0f, 0.0f, 0.32f },        { "a_feedback", 0.0f, 120.0f, 0.0f, 1.0f },
        { "a_filterFreq", 20.0f, 20000.0f, 0.0f, 0.25f }, { "a_pitch", -24.0f, 24.0f, 0.01f, 1.0f },
        { "b_level", -60.0f, 6.0f, 0.0f, 2.2f },          { "duckAttack", 0.1f, 100.0f, 0.0f, 0.4f },
        { "duckRelease", 20.0f, 2000.0f, 0.0f, 0.4f },    { "swing", 50.0f, 75.0f, 0.0f, 1.0f },
        { "nudge", -30.0f, 30.0f, 0.0f, 1.0f },           { "outTrim", -24.0f, 24.0f, 0.0f, 1.0f },
        { "globalWidth", 0.0f, 200.0f, 0.0f, 1.0f },      { "mix", 0.0f, 100.0f, 0.0f, 1.0f },
    };

    for (const auto& r : ranges)
    {
        const auto& range = param (p, r.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, r.start) << r.id;
        EXPECT_FLOAT_EQ (range.end, r.end) << r.id;
        EXPECT_FLOAT_EQ (range.interval, r.interval) << r.id;
        EXPECT_FLOAT_EQ (range.skew, r.skew) << r.id;
        // The skew must count from the start of the range, not outwards from its middle.
        EXPECT_FALSE (range.symmetricSkew) << r.id;
    }

    EXPECT_NEAR (plainDefault (param (p, "mix")), 22.0f, 1.0e-4);
    EXPECT_NEAR (plainDefault (param (p, "duckRelease")), 250.0f, 1.0e-3);
}

TEST (ParameterLayout, ChoiceWords)
{
    TolvaneDelayAudioProcessor p;

    // Joining the words checks spelling, order and number in one comparison. Order matters because
    // a choice is stored by index: Ghost is 3. The cast to a reference throws if the parameter is
    // not a choice.
    auto words = [&] (const char* id) {
        return dynamic_cast<juce::AudioParameterChoice&> (param (p, id)).choices.joinIntoString ("|");
    };

    EXPECT_EQ (words ("routing"), "Dual|Ping-Pong|Serial|Mid/Side");
    EXPECT_EQ (words ("a_character"), "Studio|Tape|Bucket|Ghost");
    EXPECT_EQ (words ("b_filterType"), "Off|LP|HP|BP");
    EXPECT_EQ (words ("a_timeMode"), "Repitch|Fade");
    EXPECT_EQ (words ("b_pitchMode"), "Quartz|Slide");
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "a_division")).choices.size(), numNoteDivisions);
}

TEST (NoteDivisions, LabelsAndLengthsFromTripletToDotted)
{
    const auto& table = divisionTable();

    struct Entry
    {
        int index;
        const char* label;
        double wholeNotes;
    };

    // Lengths are fractions of a whole note: 1/64T is two thirds of 1/64, which is 1/96. Index 13
    // is engine A's default division and index 11 is engine B's.
    const Entry expected[] = {
        { 0, "1/64T", 1.0 / 96.0 }, { 1, "1/64", 1.0 / 64.0 }, { 2, "1/64D", 3.0 / 128.0 },
        { 11, "1/8D", 3.0 / 16.0 }, { 13, "1/4", 0.25 },       { 18, "1/1T", 2.0 / 3.0 },
        { 19, "1/1", 1.0 },         { 20, "1/1D", 1.5 },
    };

    for (const auto& e : expected)
    {
        EXPECT_STREQ (table[(size_t) e.index].label, e.label);
        EXPECT_NEAR (table[(size_t) e.index].wholeNotes, e.wholeNotes, 1.0e-15) << e.label;
    }

    // Within each base: triplet, straight, dotted.
    for (size_t base = 0; base < table.size(); base += 3)
    {
        // For the first base, 1/96 * 1.5 = 1/64 and 1/64 * 1.5 = 3/128. Reading base + 2 needs a
        // table whose size is a multiple of three.
        EXPECT_NEAR (table[base].wholeNotes * 1.5, table[base + 1].wholeNotes, 1.0e-15) << table[base].label;
        EXPECT_NEAR (table[base + 1].wholeNotes * 1.5, table[base + 2].wholeNotes, 1.0e-15) << table[base].label;
    }
}
