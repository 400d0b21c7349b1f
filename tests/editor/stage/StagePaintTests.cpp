/*
 * Checks what the stage paints around its lanes: ruler, beat grid, level meter, labels, readout,
 * frozen mark and depth grid. Layout queries such as rulerMarks(), beatMarks() and meterLayout()
 * are compared with worked values, and the meter, frozen and grid cases also probe a rendered
 * picture. Parameters and meter readings go in first, then settle() or ticks() lets the shown
 * values catch up, and only then are results read. Meter and grid probes are in device pixels, so
 * they must use the same scale as the render.
 */
#include "editor/stage/StageArt.h"
#include "tests/editor/stage/StageFixture.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/ImageProbes.h"

#include <cmath>

namespace
{
using Hit = EchoStageDisplay::Hit;
using pendrel::test::colourAt;
using pendrel::test::renderComponent;
namespace mods = pendrel::test::mods;

class StagePaint : public pendrel::test::StageFixture
{
protected:
    /** Both engines' measured delay, as the audio side would report it. */
    void delays (float a, float b)
    {
        meters().delayMsA = a;
        meters().delayMsB = b;
    }

    juce::StringArray rulerTexts() const
    {
        juce::StringArray texts;
        for (const auto& mark : stage->rulerMarks())
            texts.add (mark.second);
        return texts;
    }
};

/** The ruler's labels are the same whatever decimal mark the host's locale has. */
class StageRulerTexts : public pendrel::test::InBothLocales<StagePaint>
{
};

INSTANTIATE_TEST_SUITE_P (Locales, StageRulerTexts, ::testing::Values (false, true), pendrel::test::localeName);

TEST_P (StageRulerTexts, TheRulerStepsFromOneStepAndLabelsMsAndSeconds)
{
    // Two delays of 10 ms still give a 400 ms span. Steps of 50 ms then label 50 to 350; neither
    // time 0 nor the end of the axis gets a label.
    delays (10.0f, 10.0f);
    settle();
    ASSERT_NEAR (stage->getSpanMs(), 400.0f, 0.01f);
    EXPECT_EQ (rulerTexts(), juce::StringArray ({"50 ms", "100 ms", "150 ms", "200 ms", "250 ms", "300 ms", "350 ms"}));

    // At 16 s the step is 2 s. Texts keep one decimal below 10 s and none from 10 s on.
    delays (5000.0f, 5000.0f);
    settle();
    ASSERT_NEAR (stage->getSpanMs(), 16000.0f, 0.5f);
    EXPECT_EQ (rulerTexts(), juce::StringArray ({"2.0 s", "4.0 s", "6.0 s", "8.0 s", "10 s", "12 s", "14 s"}));

    // The axis ends 8 px inside the plot's right edge, and a mark must stay another 24 px clear of
    // that end.
    for (const auto& mark : stage->rulerMarks())
        EXPECT_LE (mark.first, stage->getPlotArea().getRight() - 8.0f - 24.0f);
}

TEST_F (StagePaint, TheBeatGridNeedsASyncedLaneAndATempoAbove20)
{
    meters().tempoBpm = 120.0f;
    settle();
    const auto marks = stage->beatMarks();
    ASSERT_FALSE (marks.empty());
    // Mark k is beat k + 1, since time 0 has no mark, so the first bar line is k = 3, at 4 x 500 =
    // 2000 ms.
    for (size_t k = 0; k < marks.size(); ++k)
        EXPECT_EQ (marks[k].bar, (k + 1) % 4 == 0) << k;
    EXPECT_NEAR (marks[0].x, 56.0f + 500.0f * stage->pixelsPerMs(), 0.01f) << "a beat after time 0";

    // The limit is exclusive: exactly 20 BPM already gives no grid.
    meters().tempoBpm = 20.0f;
    settle();
    EXPECT_TRUE (stage->beatMarks().empty());

    // The tempo goes back to 120 so that switching off both syncs is the only thing left that can
    // empty the grid.
    meters().tempoBpm = 120.0f;
    set ("a_sync", 0.0f);
    set ("b_sync", 0.0f);
    settle();
    EXPECT_TRUE (stage->beatMarks().empty());
}

/** How many of the meter's segments show lit in a picture of the stage. */
int litSegments (const juce::Image& image, const EchoStageDisplay::MeterLayout& m)
{
    int lit = 0;
    const auto x = (m.leftPx + m.rightPx) / 2;
    for (int i = 0; i < m.segments; ++i)
    {
        // Segments stack upward from bottomPx, and the probe lands near the middle of segment i.
        // With a pitch of 6 and a segment height of 4, segment 2 is probed 12 + 2 + 1 = 15 rows
        // above bottomPx.
        const auto y = m.bottomPx - i * m.pitchPx - m.segmentPx / 2 - 1;
        // Anything but the exact unlit colour counts as lit, so a probe on a blended edge would
        // give a false count.
        lit += colourAt (image, x, y) != juce::Colour (0xff1a1e25) ? 1 : 0;
    }
    return lit;
}

TEST_F (StagePaint, TheMeterLightsItsLevelAndHoldSegmentsAtEveryScale)
{
    for (const float scale : {1.0f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        // A new stage for each scale keeps the level and hold of the previous pass from carrying
        // over.
        remakeStage();

        // This is about 0.004, the very bottom of the meter's 48 dB range.
        meters().inputPeak = std::pow (10.0f, -48.0f / 20.0f);
        ticks (2, 10.0f);
        auto m = stage->meterLayout (scale);
        ASSERT_GE (m.segments, 8);
        EXPECT_EQ (m.lit, 0) << "-48 dB lights nothing";
        EXPECT_EQ (m.hold, -1);
        EXPECT_EQ (litSegments (renderComponent (*stage, scale), m), 0);

        // A full-scale peak, then a second of silence: the level falls 24 dB, the hold stays.
        meters().inputPeak = 1.0f;
        ticks (1, 10.0f);
        meters().inputPeak = 0.0f;
        ticks (100, 10.0f);
        m = stage->meterLayout (scale);
        EXPECT_EQ (m.hold, m.segments - 1) << "a 0 dB hold is the top segment";
        // A segment lights once the level passes its middle. With 8 segments, -24 dB gives 24 / 48
        // x 8 = 4, less 0.5 and rounded up, so 4 are lit. Reading the shown level back keeps the
        // check independent of the exact fall.
        EXPECT_EQ (m.lit, (int) std::ceil ((stage->getShownLevelDb() + 48.0f) / 48.0f * (float) m.segments - 0.5f));
        // At least one dark segment must separate the level from the hold, or the count of lit + 1
        // below would not hold.
        EXPECT_LT (m.lit, m.segments - 1);
        EXPECT_EQ (litSegments (renderComponent (*stage, scale), m), m.lit + 1) << "the level and the hold only";

        // No tick runs after this call, so the light level alone blanks both the level and the
        // hold.
        stage->setLightLevel (0.004f);
        m = stage->meterLayout (scale);
        EXPECT_EQ (m.lit, 0);
        EXPECT_EQ (m.hold, -1);
        EXPECT_EQ (litSegments (renderComponent (*stage, scale), m), 0);
    }
}

TEST_F (StagePaint, CloseLanesPutTheDeeperLabelUnderItsLine)
{
    // Returns each label's y relative to its lane's line: -16 is 16 px above the line, 2 is 2 px
    // below it.
    const auto labelsFor = [this] (float depthA, float depthB)
    {
        set ("a_depth", depthA);
        set ("b_depth", depthB);
        settle();
        return std::pair{stage->laneLabelY (0) - stage->depthToY (stage->lane (0).shownDepth),
                         stage->laneLabelY (1) - stage->depthToY (stage->lane (1).shownDepth)};
    };

    EXPECT_EQ (labelsFor (25.0f, -15.0f), (std::pair{-16.0f, -16.0f})) << "far apart: both above";
    EXPECT_EQ (labelsFor (10.0f, 5.0f), (std::pair{2.0f, -16.0f})) << "A is deeper";
    EXPECT_EQ (labelsFor (5.0f, 10.0f), (std::pair{-16.0f, 2.0f}));
    EXPECT_EQ (labelsFor (5.0f, 5.0f), (std::pair{-16.0f, 2.0f})) << "a tie puts B below";

    // The separator has bytes above 127, and juce::String's plain char constructor expects ASCII,
    // hence fromUTF8.
    EXPECT_EQ (stage->laneLabelText (0), juce::String::fromUTF8 ("A  \xc2\xb7  TAPE"));
    EXPECT_EQ (stage->laneLabelText (1), juce::String::fromUTF8 ("B  \xc2\xb7  BUCKET"));
}

TEST_F (StagePaint, TheReadoutOpensLeftNearTheRightEdgeAndBelowNearTheTop)
{
    // An Alt wheel step on the head: a depth edit, whose readout is the DEPTH row alone.
    const auto wheelOnHead = [this]
    {
        settle();
        renderComponent (*stage);
        stage->mouseWheelMove (mouse->at (headOf (0), mods::alt), pendrel::test::wheelNotch (1));
        ticks (1);
        EXPECT_EQ (stage->getReadoutRows(), 1);
        EXPECT_EQ (stage->getReadoutName (0), "DEPTH");
        EXPECT_EQ (stage->getReadoutAnchor(), headOf (0));
        return std::pair{stage->readoutBounds(), stage->getReadoutAnchor()};
    };

    auto [box, anchor] = wheelOnHead();
    EXPECT_EQ (box.getX(), anchor.x + 22.0f) << "to the right";
    EXPECT_EQ (box.getBottom(), anchor.y - 16.0f) << "above";

    set ("a_sync", 0.0f);
    meters().delayMsA = 15000.0f;
    // std::tie writes into the variables of the first structured binding, so box and anchor now
    // describe this newest wheel step.
    std::tie (box, anchor) = wheelOnHead();
    EXPECT_EQ (box.getRight(), anchor.x - 22.0f) << "near the right edge it opens to the left";

    remakeStage();
    // A stage only 120 px high brings the head close enough to the top for the box to open below
    // it.
    stage->setSize (1206, 120);
    set ("a_depth", 100.0f);
    meters().delayMsA = 500.0f;
    std::tie (box, anchor) = wheelOnHead();
    EXPECT_EQ (box.getY(), anchor.y + 20.0f) << "near the top it opens below";
}

TEST_F (StagePaint, FrozenShowsOnlyWhileFrozen)
{
    // The top 22 px of the plot hold no bright pixels while unfrozen, so a count above zero comes
    // from the frozen mark alone.
    const auto frozenPixels = [this]
    {
        settle();
        const auto image = renderComponent (*stage);
        const auto box = stage->getPlotArea().withHeight (22.0f).toNearestInt();
        return pendrel::test::countWhere (image, box, [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    };

    EXPECT_EQ (frozenPixels(), 0);
    meters().freeze = 1.0f;
    EXPECT_GT (frozenPixels(), 20);
    meters().freeze = 0.0f;
    EXPECT_EQ (frozenPixels(), 0);
}

TEST_F (StagePaint, DepthGridLinesLieOnWholeDeviceRowsAt15)
{
    settle();
    const float s = 1.5f;
    const auto image = renderComponent (*stage, s);
    const auto level = [&] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (int) c.getRed() + c.getGreen() + c.getBlue();
    };

    const auto floorY = stage->getPlotArea().getBottom() + 8.0f, horizon = 0.2f * floorY;
    const int x = juce::roundToInt (1120.0f * s);
    int checked = 0;

    for (int i = 4; i <= 10; ++i)
    {
        const auto t = (float) i / 10.0f;
        const auto y = (float) (int) (std::pow (t, 1.8f) * (0.97f * floorY - horizon) + horizon);
        const auto row = juce::roundToInt (y * s);
        SCOPED_TRACE (row);

        // Lines fade out near a lane's line, whose rail crosses there.
        if (std::abs (y - stage->depthToY (stage->lane (0).shownDepth)) < 12.0f ||
            std::abs (y - stage->depthToY (stage->lane (1).shownDepth)) < 12.0f)
            continue;

        // One line is two whole device rows at 1.5, evenly lit, with unlit rows around it.
        EXPECT_LE (std::abs (level (x, row) - level (x, row + 1)), 3);
        // A line smeared over a third row would weaken one of these two outer steps.
        EXPECT_GE (level (x, row) - level (x, row - 1), 6);
        EXPECT_GE (level (x, row + 1) - level (x, row + 2), 6);
        ++checked;
    }
    // Seven lines are tried and at most two may be skipped, so the case can't pass by skipping
    // them all.
    EXPECT_GE (checked, 5);
}
} // namespace
