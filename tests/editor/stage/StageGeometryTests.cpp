/*
 * Checks how the stage turns time, depth and scale into pixels, and which part of a lane a point
 * hits. The first tests use the geometry alone, built from a plot area, a UI scale, a time span
 * and a height; the hit tests give it two lanes filled in by hand. The last ones run a real stage,
 * where the order matters: a tick lays out the lanes and their heads, a paint places the tails,
 * and a resize makes the layout invalid until the next tick.
 */
#include "tests/editor/stage/StageFixture.h"

namespace
{
using Hit = EchoStageDisplay::Hit;
using Geometry = EchoStageDisplay::Geometry;
using pendrel::test::StageFixture;

/** The editor's stage at UI scale 1. */
Geometry designGeometry (float spanMs = 2000.0f)
{
    return {Geometry::plotAreaFor (1206, 402, 0), 1.0f, spanMs, 402.0f};
}

TEST (StageGeometry, MapsTheDesignStage)
{
    const auto g = designGeometry (1600.0f);
    EXPECT_EQ (g.plotArea, juce::Rectangle<float> (18.0f, 10.0f, 1170.0f, 382.0f));
    EXPECT_TRUE (Geometry::plotAreaFor (30, 15, 0).isEmpty());
    EXPECT_EQ (Geometry::plotAreaFor (30, 15, 0).getWidth(), 0.0f);
    EXPECT_EQ (Geometry::plotAreaFor (1206, 402, 500).getHeight(), 0.0f) << "an inset never makes it negative";
    // The axis runs from x = 56 to 1180, so 1124 px over 1600 ms give 0.7025.
    EXPECT_NEAR (g.pixelsPerMs(), 0.7025f, 1e-5f);
    EXPECT_FLOAT_EQ (g.timeToX (-50.0f), 56.0f);
    EXPECT_FLOAT_EQ (g.timeToX (99999.0f), 1180.0f);

    struct DepthCase
    {
        float depth, y, scale, radius;
    };

    // The way from depth to y is curved: a straight line between the two ends would put 0.25 at
    // 179.99, not at 168.13. The scale is straight, 0.85 - 0.33 x depth, and the radius follows it
    // at about 36.97 px per unit: 0.7675 gives 28.37.
    for (const auto& c : {DepthCase{-1.0f, 342.34f, 1.18f, 43.62f}, DepthCase{1.0f, 82.58f, 0.52f, 19.22f},
                          DepthCase{0.25f, 168.13f, 0.7675f, 28.37f}, DepthCase{-0.15f, 216.82f, 0.8995f, 33.25f}})
    {
        SCOPED_TRACE (c.depth);
        EXPECT_NEAR (g.depthToY (c.depth), c.y, 0.01f);
        EXPECT_NEAR (g.yToDepth (g.depthToY (c.depth)), c.depth, 1e-4f);
        EXPECT_NEAR (Geometry::depthScale (c.depth), c.scale, 1e-4f);
        EXPECT_NEAR (g.headRadiusAt (c.depth), c.radius, 0.01f);
    }

    EXPECT_FLOAT_EQ (g.depthToY (3.0f), g.depthToY (1.0f)) << "depth is clamped";
    EXPECT_FLOAT_EQ (g.yToDepth (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (g.yToDepth (1000.0f), -1.0f);

    const Geometry flat{Geometry::plotAreaFor (1206, 20, 0) /* 0.x px high */, 1.0f, 2000.0f, 20.0f};
    // With almost no height there is nothing to divide by, so the middle depth 0 comes back.
    EXPECT_EQ (flat.yToDepth (5.0f), 0.0f);
}

TEST (StageGeometry, LampSizeIsAMultipleOf32FromTheLargestNode)
{
    const auto g = designGeometry();

    // 0.5 gets the same 192 px as 1.0, the smallest disc there is; 256 is 8 x 32 and 448 is 14 x
    // 32.
    for (const auto& [scale, px] : std::vector<std::pair<float, int>>{
             {0.5f, 192}, {1.0f, 192}, {1.25f, 224}, {1.5f, 256}, {2.0f, 352}, {2.5f, 448}})
        EXPECT_EQ (g.lampSizeFor (scale), px) << scale;
}

//==============================================================================
/** Two lanes laid out at chosen spots. */
struct HitCase
{
    const char* name;
    juce::Point<float> head0, head1;
    float shownOn1;
    bool tail1;
    juce::Point<float> probe;
    Hit expected;
};

class StageHitTest : public ::testing::TestWithParam<HitCase>
{
};

TEST_P (StageHitTest, FindsTheNearestPart)
{
    const auto& c = GetParam();
    const auto g = designGeometry();
    std::array<EchoStageDisplay::Lane, 2> lanes;

    for (int i = 0; i < 2; ++i)
    {
        auto& lane = lanes[(size_t) i];
        const auto head = i == 0 ? c.head0 : c.head1;
        lane.headX = head.x;
        lane.headY = head.y;
        // A lane's line is placed by its depth, so the depth is worked back from the head's y to
        // make the line run through the head. That needs a y between 82.58 and 342.34, where the
        // depth is not clamped.
        lane.shownDepth = g.yToDepth (head.y);
        lane.headRadius = 20.0f;
        lane.laidOut = true;
    }

    lanes[1].shownOn = c.shownOn1;

    if (c.tail1)
    {
        lanes[1].tailX = c.head1.x + 300.0f;
        lanes[1].tailY = c.head1.y - 40.0f;
        lanes[1].tailRadius = 10.0f;
    }

    EXPECT_EQ (g.targetAt (lanes, c.probe), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, StageHitTest,
    ::testing::Values (
        HitCase{"tieGoesToLaneZero", {400, 200}, {400, 200}, 1.0f, false, {405, 200}, {0, Hit::head}},
        HitCase{"nearerHeadWins", {400, 200}, {420, 200}, 1.0f, false, {415, 200}, {1, Hit::head}},
        // The probe lies on lane 0's line and at the edge of lane 1's head.
        HitCase{"nodeBeatsLine", {300, 200}, {700, 226}, 1.0f, false, {700, 200}, {1, Hit::head}},
        HitCase{"laneTurnedOffIsSkipped", {400, 200}, {700, 250}, 0.49f, false, {700, 250}, {-1, Hit::none}},
        HitCase{"laneHalfOnIsHit", {400, 200}, {700, 250}, 0.51f, false, {700, 250}, {1, Hit::head}},
        HitCase{"tail", {400, 100}, {500, 300}, 1.0f, true, {805, 262}, {1, Hit::tail}},
        HitCase{"tailReachIsAtLeast13", {400, 100}, {500, 300}, 1.0f, true, {812, 260}, {1, Hit::tail}},
        HitCase{"noTailNoTailHit", {400, 100}, {500, 300}, 1.0f, false, {800, 260}, {-1, Hit::none}},
        HitCase{"lineNearestWins", {300, 200}, {300, 240}, 1.0f, false, {900, 215}, {0, Hit::line}},
        HitCase{"lineNotLeftOfTheRail", {300, 200}, {300, 300}, 1.0f, false, {49, 200}, {-1, Hit::none}},
        HitCase{"lineFromTheRailStart", {300, 200}, {300, 300}, 1.0f, false, {50, 200}, {0, Hit::line}},
        HitCase{"lineNotPastTheAxisEnd", {300, 200}, {300, 300}, 1.0f, false, {1181, 200}, {-1, Hit::none}},
        HitCase{"emptySpace", {300, 100}, {300, 300}, 1.0f, false, {900, 200}, {-1, Hit::none}}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (StageFixture, LanesAreHittableOnlyOnceLaidOutAtARealSize)
{
    // 30 x 15 leaves a plot area of no size, so no number of ticks can lay the lanes out.
    stage->setSize (30, 15);
    ticks (5);
    EXPECT_FALSE (stage->lane (0).laidOut);

    for (float x = 0; x < 30; x += 3)
        for (float y = 0; y < 15; y += 3)
            EXPECT_EQ (stage->targetAt ({x, y}).lane, -1);

    stage->setSize (1206, 402);
    EXPECT_FALSE (stage->lane (0).laidOut) << "a resize invalidates the layout until the next tick";
    EXPECT_EQ (stage->targetAt ({stage->lane (0).headX, stage->lane (0).headY}).lane, -1);

    settle();
    ASSERT_TRUE (stage->lane (0).laidOut);
    EXPECT_NEAR (stage->lane (0).headX, 56.0f + 500.0f * 0.7025f, 0.05f) << "500 ms on a 1600 ms axis";
    EXPECT_NEAR (stage->lane (0).headY, 168.13f, 0.01f);
    EXPECT_NEAR (stage->lane (0).headRadius, 28.37f, 0.01f);
    EXPECT_EQ (stage->targetAt (headOf (0)), (Hit{0, Hit::head}));
    EXPECT_EQ (stage->targetAt (headOf (1)), (Hit{1, Hit::head}));
}

TEST_F (StageFixture, TheTailIsHittableOnlyAfterAPaint)
{
    settle();
    // A copy, because the paint below writes to the lane itself.
    const auto before = stage->lane (0);
    EXPECT_LE (before.tailRadius, 0.0f);

    pendrel::test::renderComponent (*stage);
    const auto& lane = stage->lane (0);
    ASSERT_GT (lane.tailRadius, 0.0f);

    // Feedback 38 % would give full repeats down to the 4th, but on a 1600 ms axis the train
    // leaves it after the 2nd repeat (1500 ms).
    EXPECT_NEAR (lane.tailX, 56.0f + 3.0f * 500.0f * 0.7025f, 0.1f);
    EXPECT_NEAR (lane.headX, before.headX, 0.01f) << "the paint writes the head where the tick put it";
    EXPECT_EQ (stage->targetAt ({lane.tailX, lane.tailY}), (Hit{0, Hit::tail}));
}

TEST_F (StageFixture, ReadoutRowsStopAtThree)
{
    for (int i = 0; i < 4; ++i)
        stage->addReadoutRow ("ROW" + juce::String (i), juce::String (i));

    // The first three rows stay and the fourth is dropped; it does not push out the oldest.
    EXPECT_EQ (stage->getReadoutRows(), 3);
    EXPECT_EQ (stage->getReadoutName (2), "ROW2");
    EXPECT_EQ (stage->getReadoutValue (2), "2");
}

TEST_F (StageFixture, AnAccentChangeCrossFadesTheLightOver280Ms)
{
    stage->prepareArt();
    ASSERT_TRUE (stage->hasLight());
    const auto bakes = stage->getBakeCount();

    stage->setAccent (juce::Colour (0xff6fd8ff), true);
    EXPECT_EQ (stage->getBakeCount(), bakes) << "the same colour bakes nothing";
    EXPECT_EQ (stage->getAccentBlend(), 1.0f);

    stage->setAccent (juce::Colour (0xffc46bff), true);
    // The count taken before the call is the index of the next request.
    EXPECT_EQ (stage->getBakeRequest (bakes), "light ffc46bff");
    EXPECT_EQ (stage->getAccentBlend(), 0.0f);
    EXPECT_TRUE (stage->hasPreviousLight());

    ticks (10, 0.0f);
    EXPECT_EQ (stage->getAccentBlend(), 0.0f) << "no time, no fade";
    ticks (1, 140.0f);
    EXPECT_NEAR (stage->getAccentBlend(), 0.5f, 1e-6f);
    EXPECT_TRUE (stage->hasPreviousLight());
    ticks (1, 140.0f);
    EXPECT_EQ (stage->getAccentBlend(), 1.0f);
    EXPECT_FALSE (stage->hasPreviousLight()) << "the old light goes when the fade ends";

    // Without animation the blend is at its end at once and no old light is kept.
    stage->setAccent (juce::Colour (0xff86efc1), false);
    EXPECT_EQ (stage->getAccentBlend(), 1.0f);
    EXPECT_FALSE (stage->hasPreviousLight());
}
} // namespace
