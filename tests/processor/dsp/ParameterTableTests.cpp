/*
 * Pins the numbers the engines receive from the parameter table: the values of a default-built
 * record, the defaults of the two engines, the range limits after conversion and the rounding of
 * index values. No audio is rendered. A deliberate change to one of these defaults or limits has
 * to be made in the expectations here as well.
 */
#include "processor/dsp/BlockSettings.h"

#include <gtest/gtest.h>

// The settings records take their defaults and the engines their outer clamps
// from the parameter table; these are the values the engines were tuned with.

TEST (ParameterTable, RecordsStartAtTheirDefaults)
{
    const EngineSettings s;
    EXPECT_TRUE (s.on);
    EXPECT_TRUE (s.sync);
    EXPECT_EQ (s.timeMs, 500.0f);
    EXPECT_EQ (s.division, 13);
    EXPECT_EQ (s.timeMode, 0);
    EXPECT_EQ (s.feedback, 0.38f);
    EXPECT_EQ (s.character, 1);
    EXPECT_EQ (s.age, 0.3f);
    EXPECT_TRUE (s.noise);
    EXPECT_EQ (s.filterType, 0);
    EXPECT_EQ (s.filterFreqHz, 2000.0f);
    EXPECT_EQ (s.resonance, 0.15f);
    EXPECT_EQ (s.drive, 0.12f);
    EXPECT_EQ (s.diffuse, 0.08f);
    EXPECT_EQ (s.pitchSemitones, 0.0f);
    EXPECT_EQ (s.pitchMode, 0);
    EXPECT_EQ (s.depth, 0.0f) << "an unread record stays at neutral depth, not engine A's 25 %";
    EXPECT_EQ (s.pan, 0.0f);
    EXPECT_EQ (s.width, 1.0f);
    EXPECT_EQ (s.levelDb, 0.0f);
    EXPECT_FALSE (s.reverse);

    const GlobalSettings g;
    EXPECT_EQ (g.routing, 0);
    EXPECT_EQ (g.swing, 50.0f);
    EXPECT_EQ (g.nudgeMs, 0.0f);
    EXPECT_EQ (g.duckAmount, 0.0f);
    EXPECT_EQ (g.duckAttackMs, 5.0f);
    EXPECT_EQ (g.duckReleaseMs, 250.0f);
    EXPECT_FALSE (g.freeze);
    EXPECT_EQ (g.mix, 0.22f);
    EXPECT_FALSE (g.killDry);
    EXPECT_EQ (g.outTrimDb, 0.0f);
    EXPECT_EQ (g.width, 1.0f);
    EXPECT_FALSE (g.bypass);
    EXPECT_EQ (g.tempoBpm, 120.0);
}

TEST (ParameterTable, EngineDefaultsFollowEachEnginesColumn)
{
    // The argument picks the engine, 0 for A and 1 for B. Depth shows the difference from a
    // default-built EngineSettings: the record holds 0, while these calls give 0.25 and -0.15.
    const auto a = params::engineDefaults (0);
    const auto b = params::engineDefaults (1);

    // Converted as a block read converts them, so within a step of the percent.
    EXPECT_FLOAT_EQ (a.depth, 0.25f);
    EXPECT_FLOAT_EQ (b.depth, -0.15f);
    EXPECT_EQ (b.timeMs, 375.0f);
    EXPECT_EQ (b.division, 11);
    EXPECT_FLOAT_EQ (b.feedback, 0.25f);
    EXPECT_EQ (b.character, 2);
    EXPECT_EQ (b.levelDb, -3.0f);
    EXPECT_FLOAT_EQ (params::globalDefaults().mix, 0.22f);
}

TEST (ParameterTable, RangesInTheEnginesUnits)
{
    struct Case
    {
        const params::Row& row;
        double lowest, highest;
    };
    // Limits are compared as doubles without tolerance. A feedback limit worked out in float would
    // widen to about 1.20000005 and fail against 1.2.
    const Case cases[] = {
        {EngineParam::row (EngineParam::feedback), 0.0, 1.2},
        {EngineParam::row (EngineParam::depth), -1.0, 1.0},
        {EngineParam::row (EngineParam::width), 0.0, 2.0},
        {EngineParam::row (EngineParam::level), -60.0, 6.0},
        {EngineParam::row (EngineParam::time), 1.0, 4000.0},
        {EngineParam::row (EngineParam::filterFreq), 20.0, 20000.0},
        {GlobalParam::row (GlobalParam::mix), 0.0, 1.0},
        {GlobalParam::row (GlobalParam::outTrim), -24.0, 24.0},
        {GlobalParam::row (GlobalParam::swing), 50.0, 75.0},
    };

    for (const auto& c : cases)
    {
        // Exact: the clamps must equal the constants the engines were tuned with.
        EXPECT_EQ (params::lowest (c.row), c.lowest) << c.row.id;
        EXPECT_EQ (params::highest (c.row), c.highest) << c.row.id;
    }
}

TEST (ParameterTable, IndexReadsRoundHalvesAwayFromZero)
{
    // 12.5 and -0.5 are exact in float, so these are true ties. Rounding to even would give 12 and
    // 0 instead of 13 and -1.
    EXPECT_EQ (params::toIndex (12.5f), 13);
    EXPECT_EQ (params::toIndex (12.49f), 12);
    EXPECT_EQ (params::toIndex (-0.5f), -1);
    // 3.0e10 lies beyond the int32_t maximum of 2147483647, so the conversion must saturate; a
    // bare cast of such a value is undefined in C++.
    EXPECT_EQ (params::toIndex (3.0e10f), INT32_MAX);
}
