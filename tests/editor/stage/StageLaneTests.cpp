/*
 * Checks how the stage's two lanes are laid out, painted and hit-tested. A case writes parameters
 * with set() and engine readings through meters(), lets the stage settle, then renders it. After
 * that it reads what lane() recorded or probes the picture's pixels. The order matters: the last
 * case shows that a render before the first tick has no lamp sprites to draw. Lane 0 paints in the
 * tape hue and lane 1 in the bucket hue, which is how a pixel is traced to its lane.
 */
#include "tests/editor/stage/StageFixture.h"
#include "tests/support/ImageProbes.h"

namespace
{
using Hit = EchoStageDisplay::Hit;
using pendrel::test::colourAt;
using pendrel::test::renderComponent;

class StageLanes : public pendrel::test::StageFixture
{
protected:
    // Sums the three channels, so the result runs from 0 to 765 and the thresholds of 6 below are
    // small steps on that scale.
    float level (const juce::Image& image, float x, float y)
    {
        const auto c = colourAt (image, juce::roundToInt (x), juce::roundToInt (y));
        return (float) (c.getRed() + c.getGreen() + c.getBlue());
    }
};

// Each node is 0.4 times the one before. The limit between lamp and dot therefore lies between
// 0.0256 and 0.01024, and the end of the train between 0.0041 and 0.0016.
TEST_F (StageLanes, Feedback40DrawsFiveLampsTwoDotsAndStops)
{
    set ("a_feedback", 40.0f);
    set ("a_sync", 0.0f);
    meters().delayMsA = 50.0f; // on a 400 ms axis the train would fit eight nodes
    meters().delayMsB = 50.0f;
    settle();
    renderComponent (*stage);

    const auto& lane = stage->lane (0);
    EXPECT_EQ (lane.fullNodes, 5) << "1, 0.4, 0.16, 0.064, 0.0256";
    EXPECT_EQ (lane.dots, 2) << "0.01024, 0.0041; 0.0016 ends the train";
    // Node k sits k delays after time 0, which is at x = 56, so the fifth lamp is at 250 ms.
    EXPECT_NEAR (lane.tailX, 56.0f + 5.0f * 50.0f * stage->pixelsPerMs(), 0.05f) << "the last lamp";
}

TEST_F (StageLanes, AHeadBeyondTheAxisIsRecordedButNotDrawn)
{
    meters().delayMsA = 20000.0f;
    settle();
    renderComponent (*stage);
    const auto& lane = stage->lane (0);
    EXPECT_TRUE (lane.laidOut);
    EXPECT_EQ (lane.headX, stage->getPlotArea().getRight() - 8.0f) << "clamped to the end of the axis";
    EXPECT_EQ (lane.fullNodes, 0);
    EXPECT_EQ (lane.dots, 0);
}

TEST_F (StageLanes, TheDeeperLaneIsPaintedOnTopAndLane1OnATie)
{
    // Equal delays and depths at most one apart make the two heads overlap, so the hue a quarter
    // radius above lane 0's centre tells which lane was painted last.
    const auto topColour = [this] (float depthA, float depthB)
    {
        set ("a_depth", depthA);
        set ("b_depth", depthB);
        set ("b_sync", 0.0f);
        set ("a_sync", 0.0f);
        meters().delayMsA = meters().delayMsB = 500.0f;
        settle();
        const auto image = renderComponent (*stage);
        const auto& a = stage->lane (0);
        return colourAt (image, juce::roundToInt (a.headX), juce::roundToInt (a.headY - 0.25f * a.headRadius));
    };

    const juce::Colour tape (0xffffa94d), bucket (0xffc46bff);
    EXPECT_TRUE (pendrel::test::isNearHue (topColour (10.0f, 10.0f), bucket, 0.08f));
    EXPECT_TRUE (pendrel::test::isNearHue (topColour (11.0f, 10.0f), tape, 0.08f));
    EXPECT_TRUE (pendrel::test::isNearHue (topColour (10.0f, 11.0f), bucket, 0.08f));
}

TEST_F (StageLanes, AReversedLanesStreaksPointForwardFromTheNode)
{
    set ("b_on", 0.0f);
    meters().peakA = 0.5f; // a playing engine: full drive
    // Subtracting the two probes cancels light that is symmetric about the node, and the sign
    // gives the streak's side: positive means left, which is earlier on the axis.
    const auto leftOverRight = [this]
    {
        settle();
        const auto image = renderComponent (*stage);
        const auto& a = stage->lane (0);
        const auto y = a.headY + juce::jmax (0.1f * a.headRadius, 3.0f); // clear of the rail and its lead-in
        // Beyond the lamp and inside the flare, which are both symmetric about the node.
        return level (image, a.headX - 2.5f * a.headRadius, y) - level (image, a.headX + 2.5f * a.headRadius, y);
    };

    EXPECT_GT (leftOverRight(), 6.0f) << "behind the node";
    set ("a_reverse", 1.0f);
    EXPECT_LT (leftOverRight(), -6.0f) << "ahead of it";
}

TEST_F (StageLanes, SelfOscillationIsMarkedBesideTheLabel)
{
    // Counts tape-hued pixels in a 60 by 14 box. An offset of -14 puts the box one box height
    // above the label's y, and 14 puts it one below.
    const auto marked = [this] (float labelOffset)
    {
        settle();
        const auto image = renderComponent (*stage);
        const auto y = stage->laneLabelY (0) + labelOffset;
        const auto box = juce::Rectangle<float> (56.0f + 22.0f, y, 60.0f, 14.0f).toNearestInt();
        return pendrel::test::countWhere (
            image, box, [] (juce::Colour c) { return pendrel::test::isNearHue (c, juce::Colour (0xffffa94d), 0.06f); });
    };

    set ("b_on", 0.0f);
    EXPECT_LT (marked (-14.0f), 5) << "no badge at 38 %";
    set ("a_feedback", 110.0f);
    EXPECT_GT (marked (-14.0f), 20) << "above a label that sits above the rail";

    set ("b_on", 1.0f);
    set ("a_depth", 10.0f);
    set ("b_depth", 5.0f); // A deeper and close: its label goes under the rail
    // The label and line positions are read directly next, so the new depths have to settle first.
    settle();
    ASSERT_GT (stage->laneLabelY (0), stage->depthToY (stage->lane (0).shownDepth));
    EXPECT_GT (marked (14.0f), 20) << "below a label under the rail";
}

TEST_F (StageLanes, UnbakedSpritesAreSkippedAndAnOffLaneIsNeitherDrawnNorHit)
{
    // Painting before any tick: no sprites yet, but the rail, holes and label are drawn.
    set ("b_on", 0.0f);
    auto image = renderComponent (*stage);
    ASSERT_FALSE (stage->lane (0).lampImages[1].isValid());
    const auto& a = stage->lane (0);
    EXPECT_TRUE (a.laidOut);
    const auto unbaked = colourAt (image, (int) a.headX, (int) a.headY).getBrightness();
    EXPECT_LT (unbaked, 0.25f) << "only the hole";

    settle();
    image = renderComponent (*stage);
    EXPECT_GT (colourAt (image, (int) a.headX, (int) a.headY).getBrightness(), unbaked + 0.2f) << "the lit lamp";

    EXPECT_FALSE (stage->lane (1).laidOut);
    EXPECT_EQ (stage->lane (1).fullNodes, 0);
    // A lane of -1 means the point hits neither lane, even at the position held for the one
    // switched off.
    EXPECT_EQ (stage->targetAt ({stage->lane (1).headX, stage->lane (1).headY}).lane, -1);
    const auto purple = pendrel::test::countWhere (image, image.getBounds(),
                                                   [] (juce::Colour c)
                                                   { return pendrel::test::isNearHue (c, juce::Colour (0xffc46bff)); });
    EXPECT_EQ (purple, 0);
}
} // namespace
