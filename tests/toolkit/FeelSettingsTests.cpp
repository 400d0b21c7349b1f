/*
 * Checks the arithmetic behind stepping a control: moving to the next whole step, to the next
 * point of a fixed or ratio grid, by a fraction of the travel, and turning wheel motion into
 * steps. These are tables run through parameterised tests that call the functions directly,
 * without a component. Only the wheel cases carry state: their events run in order through one
 * accumulator, so an event's result depends on those before it. A last test checks which modifier
 * keys mean fine and reset in Pro Tools and elsewhere.
 */
#include "toolkit/ui/FeelSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tovik2::ui;

namespace
{
// Fields not set here keep the defaults of FeelSpec. In the table below mode 1 is a grid of fixed
// steps, mode 2 a grid of ratios, and mode 0 has no grid and only clamps.
FeelSpec specWith (int mode, double step, double fineStep, double origin)
{
    FeelSpec spec;
    spec.mode = mode;
    spec.step = step;
    spec.fineStep = fineStep;
    spec.origin = origin;
    return spec;
}

//==============================================================================
struct StepIndexCase
{
    // Counted in steps, not in the control's own units, so 2.3 lies between the second and third
    // step.
    double position;
    int direction;
    double expected;
};

class NextStepIndex : public ::testing::TestWithParam<StepIndexCase>
{
};

TEST_P (NextStepIndex, MovesToTheNextWholeStep)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ (nextStepIndex (c.position, c.direction), c.expected)
        << "from " << c.position << " direction " << c.direction;
}

// From 2.3 the next step is 3 upwards and 2 downwards. 2.9995 is within 0.001 of 3 and counts as
// on it, so up gives 4 and down gives 2. 2.998 is 0.002 away, so up only reaches 3. Likewise
// -0.0004 counts as 0 and goes down to -1, and 9.9999999 counts as 10 and goes up to 11.
INSTANTIATE_TEST_SUITE_P (Table, NextStepIndex,
                          ::testing::Values (StepIndexCase{2.0, 1, 3.0}, StepIndexCase{2.0, -1, 1.0},
                                             StepIndexCase{2.3, 1, 3.0}, StepIndexCase{2.3, -1, 2.0},
                                             StepIndexCase{2.9995, 1, 4.0}, // within 0.001 counts as on 3
                                             StepIndexCase{2.9995, -1, 2.0}, StepIndexCase{2.998, 1, 3.0},
                                             StepIndexCase{-1.5, 1, -1.0}, StepIndexCase{-0.0004, -1, -1.0},
                                             StepIndexCase{9.9999999, 1, 11.0}));

//==============================================================================
struct SnapCase
{
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    FeelSpec spec;
    double value;
    int direction;
    bool fine;
    // The two ends of the range in either order; one case passes 100 before 1.
    double rangeA, rangeB;
    double expected;
};

class SnapToGrid : public ::testing::TestWithParam<SnapCase>
{
};

TEST_P (SnapToGrid, StepsOnTheLatticeAndClamps)
{
    const auto& c = GetParam();
    // The tolerance grows with the expected value above 1 and stays at 1e-12 below it.
    EXPECT_NEAR (snapToGrid (c.value, c.direction, c.spec, c.fine, c.rangeA, c.rangeB), c.expected,
                 1e-12 * juce::jmax (1.0, std::abs (c.expected)));
}

// Fixed, step 5: 12.3 is 2.46 steps, so up gives 3 x 5 = 15. With origin 2 it is 2.06 steps,
// giving 2 + 15 = 17. Ratio 2: 3 lies between 2 and 4. From origin 440, 500 is less than one
// doubling up, so the next point is 880. Zero has no logarithm; a step up from it lands on a tiny
// positive point, or on the low end of the range if that is higher. A step of 0 or a ratio of 1
// gives no grid, so the value is only clamped.
INSTANTIATE_TEST_SUITE_P (
    Table, SnapToGrid,
    ::testing::Values (SnapCase{"fixedUp", specWith (1, 5, 1, 0), 12.3, 1, false, 0, 100, 15},
                       SnapCase{"fixedDown", specWith (1, 5, 1, 0), 12.3, -1, false, 0, 100, 10},
                       SnapCase{"fixedJustAboveAStep", specWith (1, 5, 1, 0), 15.0004, 1, false, 0, 100, 20},
                       SnapCase{"fixedFine", specWith (1, 5, 1, 0), 12.3, 1, true, 0, 100, 13},
                       SnapCase{"fixedAboutAnOrigin", specWith (1, 5, 1, 2), 12.3, 1, false, 0, 100, 17},
                       SnapCase{"fixedClampsHigh", specWith (1, 5, 1, 0), 98, 1, false, 0, 100, 100},
                       SnapCase{"fixedClampsLowWithRangeReversed", specWith (1, 5, 1, 0), 3, -1, false, 100, 1, 1},
                       SnapCase{"ratioUp", specWith (2, 2, 1.1, 1), 3, 1, false, 0, 100, 4},
                       SnapCase{"ratioDown", specWith (2, 2, 1.1, 1), 3, -1, false, 0, 100, 2},
                       SnapCase{"ratioFromZero", specWith (2, 2, 1.1, 1), 0, 1, false, 0, 100, std::pow (2.0, -19.0)},
                       SnapCase{"ratioFromZeroClamped", specWith (2, 2, 1.1, 1), 0, 1, false, 20, 20000, 20},
                       SnapCase{"ratioAnchoredAtTheOrigin", specWith (2, 2, 1.1, 440), 500, 1, false, 20, 20000, 880},
                       SnapCase{"ratioOriginNotPositiveCountsAsOne", specWith (2, 2, 1.1, -3), 3, 1, false, 0, 100, 4},
                       SnapCase{"ratioNotAboveOneOnlyClamps", specWith (2, 1, 1, 1), 300, 1, false, 0, 100, 100},
                       SnapCase{"fixedZeroStepOnlyClamps", specWith (1, 0, 0, 0), 12.3, 1, false, 0, 100, 12.3},
                       SnapCase{"linearModeOnlyClamps", specWith (0, 0.05, 0.01, 0), 0.42, 1, false, 0, 1, 0.42}),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
struct LinearCase
{
    // A fraction of the whole travel, from 0 to 1.
    double position;
    int direction;
    double step;
    double expected;
};

class LinearStep : public ::testing::TestWithParam<LinearCase>
{
};

TEST_P (LinearStep, MovesByFractionsOfTheTravel)
{
    const auto& c = GetParam();
    EXPECT_NEAR (nextLinearPosition (c.position, c.direction, c.step), c.expected, 1e-12);
}

// 0.52 is 10.4 steps of 0.05, so up gives 11 steps, 0.55, and down gives 10, 0.5. The ends hold:
// 0.98 goes up to 1 and 0.01 down to 0. A step of zero or less leaves the position as it is.
INSTANTIATE_TEST_SUITE_P (Table, LinearStep,
                          ::testing::Values (LinearCase{0.5, 1, 0.05, 0.55}, LinearCase{0.5, -1, 0.05, 0.45},
                                             LinearCase{0.52, 1, 0.05, 0.55}, LinearCase{0.52, -1, 0.05, 0.5},
                                             LinearCase{0.98, 1, 0.05, 1.0}, LinearCase{0.01, -1, 0.05, 0.0},
                                             LinearCase{0.5, 1, 0.0, 0.5}, LinearCase{0.5, 1, -0.1, 0.5}));

//==============================================================================
struct WheelEvent
{
    float deltaX, deltaY;
    bool smooth, reversed;
    juce::int64 timeMs;
    // The signed number of steps this one event yields, not a running total.
    int expectedSteps;
};

struct WheelCase
{
    const char* name;
    std::vector<WheelEvent> events;
};

class WheelSteps : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P (WheelSteps, TurnsWheelMotionIntoWholeSteps)
{
    // One accumulator for the whole case, since the carried remainder and the time of the last
    // event are what is tested.
    WheelAccumulator accumulator;
    int index = 0;

    for (const auto& e : GetParam().events)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaX = e.deltaX;
        wheel.deltaY = e.deltaY;
        wheel.isSmooth = e.smooth;
        wheel.isReversed = e.reversed;
        wheel.isInertial = false;

        // A wrong count does not end the loop, so the later events still run and the index tells
        // which one failed.
        EXPECT_EQ (wheelSteps (accumulator, wheel, e.timeMs), e.expectedSteps) << "event " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, WheelSteps,
    ::testing::Values (
        WheelCase{
            "smoothAccumulates",
            {{0, 0.02f, true, false, 1000, 0}, {0, 0.02f, true, false, 1100, 0}, {0, 0.02f, true, false, 1200, 1}}},
        WheelCase{"smoothCarriesTheRemainder", {{0, 0.15f, true, false, 1000, 2}, {0, 0.04f, true, false, 1010, 1}}},
        WheelCase{"pauseDropsTheRemainder", {{0, 0.04f, true, false, 1000, 0}, {0, 0.04f, true, false, 1501, 0}}},
        WheelCase{"pauseOfExactlyHalfASecondKeepsIt",
                  {{0, 0.04f, true, false, 1000, 0}, {0, 0.04f, true, false, 1500, 1}}},
        WheelCase{
            "reversalDropsTheRemainder",
            {{0, 0.05f, true, false, 1000, 0}, {0, -0.05f, true, false, 1010, 0}, {0, -0.02f, true, false, 1020, -1}}},
        WheelCase{"notchedSmallDeltaIsOneStep", {{0, 0.1f, false, false, 1000, 1}}},
        WheelCase{"notchedRoundsNotches", {{0, 1.0f, false, false, 1000, 2}, {0, -0.5f, false, false, 1010, -1}}},
        WheelCase{
            "notchedClearsASmoothRemainder",
            {{0, 0.05f, true, false, 1000, 0}, {0, 0.1f, false, false, 1010, 1}, {0, 0.02f, true, false, 1020, 0}}},
        WheelCase{"reversedFlagFlipsDirection", {{0, 0.42f, false, true, 1000, -1}}},
        WheelCase{"horizontalWinsWhenLarger", {{0.42f, 0.1f, false, false, 1000, -1}}},
        WheelCase{"zeroDeltaChangesNothing",
                  {{0, 0.04f, true, false, 1000, 0}, {0, 0, true, false, 3000, 0}, {0, 0.03f, true, false, 1100, 1}}}),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (GestureModifiers, DependOnTheHost)
{
    constexpr int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
                  alt = juce::ModifierKeys::altModifier;

    // Outside Pro Tools, Shift means fine and Ctrl means reset; in Pro Tools, Ctrl means fine and
    // Alt means reset.
    const struct
    {
        bool proTools;
        int heldKeys;
        bool fine, reset;
    } cases[] = {
        {false, shift, true, false}, {false, ctrl, false, true},
        {false, alt, false, false},  {true, shift, false, false}, // Pro Tools keeps Shift for itself
        {true, ctrl, true, false},   {true, alt, false, true},
    };

    for (const auto& c : cases)
    {
        // Both results are bit masks, tested against the held keys with a bitwise and.
        const auto [fineMask, resetMask] = modifiersFor (c.proTools);
        EXPECT_EQ ((c.heldKeys & fineMask) != 0, c.fine) << "proTools " << c.proTools << " keys " << c.heldKeys;
        EXPECT_EQ ((c.heldKeys & resetMask) != 0, c.reset) << "proTools " << c.proTools << " keys " << c.heldKeys;
    }

    EXPECT_EQ (gestureModifiers(), modifiersFor (false)) << "a test program is no Pro Tools";
    // The mask of mouse buttons shares no bit with these keys, so a held button cannot pass for a
    // modifier.
    EXPECT_EQ (mouseButtonModifiers & (shift | ctrl | alt), 0);
}
} // namespace
