/*
 * Steps the stage frame by frame and checks what the frames do to meters, lane heads, time axis,
 * readout, repaints and baked pictures. A test first changes an input, through meter values,
 * parameters, mouse events or setters, then calls ticks with a frame count and, where time
 * matters, milliseconds per frame. Some movements run on time and stand still in 0 ms frames,
 * while others ease by a fixed share each frame, so both numbers matter. The last tests compare
 * readout texts under two locales.
 */
#include "tests/editor/stage/StageFixture.h"
#include "tests/support/CommaLocale.h"

namespace
{
using Hit = EchoStageDisplay::Hit;
using pendrel::test::StageFixture;
namespace mods = pendrel::test::mods;

class StageTick : public StageFixture
{
};

TEST_F (StageTick, TheInputMeterHoldsThenFallsAt24DbPerSecond)
{
    ticks (1);
    EXPECT_EQ (stage->getInputLevelDb(), -120.0f) << "silence";
    EXPECT_EQ (stage->getShownLevelDb(), -49.0f) << "the meter shows no lower than -49 dB";
    EXPECT_EQ (stage->getShownHoldDb(), -49.0f);

    meters().inputPeak = 2.0f;
    ticks (1);
    EXPECT_NEAR (stage->getInputLevelDb(), 6.02f, 0.01f);
    EXPECT_EQ (stage->getShownLevelDb(), 0.5f) << "above full scale shows at most 0.5 dB";

    // Full scale is 0 dB, below the 6.02 dB reached before, so the level could only get there by
    // falling, and a 0 ms frame falls by 24 * 0 = 0 dB.
    meters().inputPeak = 1.0f;
    ticks (1, 0.0f);
    EXPECT_NEAR (stage->getInputLevelDb(), 6.02f, 0.01f) << "no time, no fall";

    // A fresh peak at full scale, then silence: 10 ms frames.
    remakeStage();
    meters().inputPeak = 1.0f;
    ticks (1, 10.0f);
    EXPECT_EQ (stage->getInputLevelDb(), 0.0f);
    EXPECT_EQ (stage->getInputHoldDb(), 0.0f);

    meters().inputPeak = 0.0f;
    ticks (1, 10.0f);
    EXPECT_NEAR (stage->getInputLevelDb(), -0.24f, 1e-4f) << "the level falls from the first frame";
    EXPECT_EQ (stage->getInputHoldDb(), 0.0f);

    // Each 10 ms frame falls by 24 * 0.01 = 0.24 dB. With the frame above this makes 150 frames,
    // so 36 dB for the level, while the hold marker stands at the very end of its 1500 ms.
    ticks (149, 10.0f); // 1500 ms after the peak
    EXPECT_EQ (stage->getInputHoldDb(), 0.0f) << "held for 1500 ms";
    EXPECT_NEAR (stage->getInputLevelDb(), -36.0f, 0.01f);

    ticks (20, 0.0f);
    EXPECT_EQ (stage->getInputHoldDb(), 0.0f) << "frames of no time leave the hold timer";
    EXPECT_NEAR (stage->getInputLevelDb(), -36.0f, 0.01f);

    ticks (50, 10.0f);
    EXPECT_NEAR (stage->getInputHoldDb(), -12.0f, 0.01f) << "then falls at 24 dB/s";
    EXPECT_NEAR (stage->getShownHoldDb(), -12.0f, 0.01f);

    ticks (300, 10.0f);
    EXPECT_NEAR (stage->getInputHoldDb(), -84.0f, 0.01f);
    EXPECT_EQ (stage->getShownHoldDb(), -49.0f);
}

TEST_F (StageTick, AReducedMeterMovesOnlyInStepsOfMoreThan6Db)
{
    // Reduced effects leave lane levels and hit flashes alone, while the meter still moves once
    // the input is more than 6 dB from what is shown.
    stage->setReduceVisualEffects (true);
    meters().peakA = 0.9f;
    meters().inputPeak = 1.0f;
    ticks (1, 10.0f);
    EXPECT_EQ (stage->getShownLevelDb(), 0.0f) << "a jump of 49 dB shows at once";
    EXPECT_EQ (stage->lane (0).shownLevel, 0.3f) << "lane levels stay put";
    EXPECT_EQ (stage->lane (0).hitFlash, 0.0f);

    meters().inputPeak = 0.0f;
    float lastShown = 0.0f;
    int steps = 0;

    // At 0.24 dB a frame, 25 frames give 6.0 dB, which is not more than 6, so a step comes at the
    // 26th with 6.24 dB. Five steps take 130 of the 150 frames; the last 20 leave 4.8 dB not yet
    // shown.
    for (int i = 0; i < 150; ++i)
    {
        ticks (1, 10.0f);

        if (stage->getShownLevelDb() != lastShown)
        {
            EXPECT_GT (lastShown - stage->getShownLevelDb(), 6.0f);
            lastShown = stage->getShownLevelDb();
            ++steps;
        }
    }

    EXPECT_EQ (steps, 5) << "36 dB of fall in five steps of 6.24 dB";

    stage->setReduceVisualEffects (false);
    ticks (1, 10.0f);
    EXPECT_NEAR (stage->getShownLevelDb(), stage->getInputLevelDb(), 1e-4f);
    ticks (60);
    EXPECT_NEAR (stage->lane (0).shownLevel, 0.9f, 0.01f);
}

TEST_F (StageTick, TheTimeAxisShowsAFewPeriodsOfTheLongestLane)
{
    struct Case
    {
        float delayA, delayB, feedbackA, span;
    };

    // The expected spans fit a rule per lane: delay times 3.2, or times 4.5 at high feedback (64 %
    // still gives 3.2, 66 % gives 4.5), the larger result winning, within 400 to 16000 ms. In the
    // third case lane A has the shorter delay, but its 375 * 4.5 = 1687.5 beats lane B's 500 * 3.2
    // = 1600. The last case would be 4000 * 4.5 = 18000 and is cut to 16000.
    for (const auto& c : {Case{500, 375, 38, 1600}, Case{500, 375, 70, 2250}, Case{375, 500, 66, 1687.5f},
                          Case{500, 375, 64, 1600}, Case{50, 20, 0, 400}, Case{4000, 100, 120, 16000}})
    {
        SCOPED_TRACE (c.span);
        meters().delayMsA = c.delayA;
        meters().delayMsB = c.delayB;
        set ("a_feedback", c.feedbackA);
        set ("b_feedback", 25.0f);
        // The cases share one stage, so the span travels from the previous case's value, up or
        // down, and needs frames to arrive within 0.5 ms.
        ticks (400);
        EXPECT_NEAR (stage->getSpanMs(), c.span, 0.5f);
        EXPECT_NEAR (stage->pixelsPerMs(), 1124.0f / c.span, 1e-4f);
    }
}

TEST_F (StageTick, ASyncedLineDragMovesTheHeadToTheDivisionLength)
{
    settle();
    EXPECT_NEAR (stage->lane (0).shownTimeMs, 500.0f, 0.01f) << "the measured delay";

    // Drag lane A's line one division longer (1/4 -> 1/4 dotted)...
    set ("a_division", 13.0f);
    meters().tempoBpm = 120.0f;
    stage->mouseDown (mouse->press (lineOf (0), mods::left));
    // 40 pixels move the division by one step, the 36 * 7 = 252 pixels below by seven. The
    // distance counts from the press point, so returning there restores 13.
    stage->mouseDrag (mouse->at (lineOf (0) + juce::Point<float> (40.0f, 0.0f), mods::left));
    ASSERT_TRUE (stage->isDragActive());
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 14.0f);
    // During the drag the head follows tempo and division: a beat at 120 BPM is 60000 / 120 = 500
    // ms, a dotted quarter 750.
    ticks (40);
    EXPECT_NEAR (stage->lane (0).shownTimeMs, 750.0f, 0.01f) << "the parameter, while the meter still says 500";

    // ...and back to 1/4, the length of one beat at 120 BPM.
    stage->mouseDrag (mouse->at (lineOf (0), mods::left));
    ticks (40);
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 13.0f);
    EXPECT_NEAR (stage->lane (0).shownTimeMs, 500.0f, 0.01f);

    // A dotted whole at 20 BPM would be 18 s: the head stops at 8 s.
    meters().tempoBpm = 20.0f;
    // At 20 BPM a beat is 3000 ms and a whole note 12000. With the head at 8000, even 8000 * 3.2 =
    // 25600 exceeds the widest span.
    stage->mouseDrag (mouse->at (lineOf (0) + juce::Point<float> (36.0f * 7.0f, 0.0f), mods::left));
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 20.0f);
    ticks (150);
    EXPECT_NEAR (stage->lane (0).shownTimeMs, 8000.0f, 0.1f);
    EXPECT_NEAR (stage->getSpanMs(), 16000.0f, 1.0f) << "the span stops at 16 s";

    stage->mouseUp (mouse->at (lineOf (0), mods::none));
    ticks (60);
    EXPECT_NEAR (stage->lane (0).shownTimeMs, 500.0f, 0.01f) << "released: back to the measured delay";
}

TEST_F (StageTick, AWheelReadoutStaysAtLeast850MsThenFades)
{
    settle();
    meters().inputPeak = 0.0f;
    stage->mouseWheelMove (mouse->at (headOf (0), mods::none), pendrel::test::wheelNotch (1));
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 40.0f) << "38 % up to the next 5 % step";
    EXPECT_EQ (stage->getReadoutHoldMs(), 850.0f);

    // The wheel event itself sets the hold time; the rows are read after a frame, here one of 0 ms
    // so that none of the 850 ms is spent.
    ticks (1, 0.0f);
    ASSERT_EQ (stage->getReadoutRows(), 1);
    EXPECT_EQ (stage->getReadoutName (0), "FEEDBACK");
    EXPECT_EQ (stage->getReadoutValue (0), "40 %");
    ticks (30, 0.0f);
    EXPECT_EQ (stage->getReadoutHoldMs(), 850.0f) << "no time, no countdown";
    EXPECT_GT (stage->getReadoutAlpha(), 0.99f);

    ticks (84, 10.0f); // 840 ms
    EXPECT_GT (stage->getReadoutHoldMs(), 0.0f);
    EXPECT_GT (stage->getReadoutAlpha(), 0.99f);

    ticks (2, 10.0f); // 860 ms: the last held frame, then the first fading one
    EXPECT_EQ (stage->getReadoutHoldMs(), 0.0f);
    const auto before = stage->getReadoutAlpha();
    // The fade goes by frames, each keeping 84 % of the alpha before it, so the check is relative
    // to the preceding value.
    ticks (1, 10.0f);
    EXPECT_NEAR (stage->getReadoutAlpha(), before * 0.84f, 1e-6f) << "fades by 0.16 a frame";
}

TEST_F (StageTick, AStageAtRestPaintsNothingAndRepaintsSixFramesAfterAChange)
{
    settle();
    ticks (600);

    const auto idleStart = stage->getTickRepaints();
    ticks (600);
    EXPECT_EQ (stage->getTickRepaints(), idleStart) << "at rest: no repaint at all";

    for (const auto& change :
         std::vector<std::function<void()>>{[&] { stage->selectLane (1); }, [&] { stage->setLightLevel (0.5f); },
                                            [&] { meters().freeze = 1.0f; }, [&] { meters().tempoBpm = 90.0f; }})
    {
        ticks (120);
        const auto before = stage->getTickRepaints();
        change();
        ticks (1);

        // Whatever the change started has to come to rest first (freeze eases over many frames);
        // the frame that finds it at rest is the first that does not repaint.
        int frames = 1;
        // Frames with a settled count up to 6 still repaint and the one that reaches 7 does not,
        // which is why repaints are one fewer than frames. The limit of 1000 ends the loop if the
        // stage never rests.
        while (stage->getSettledFrames() <= 6 && frames < 1000)
        {
            ticks (1);
            ++frames;
        }

        EXPECT_EQ (stage->getTickRepaints() - before, frames - 1) << "every frame repaints until it rests";
        EXPECT_GE (frames - 1, 6) << "six frames at least after the change";
        const auto rested = stage->getTickRepaints();
        ticks (600);
        EXPECT_EQ (stage->getTickRepaints(), rested) << "then nothing";
    }

    // Selecting a lane changes nothing that moves: exactly six frames.
    ticks (120);
    const auto beforeSelect = stage->getTickRepaints();
    // Lane 1 has been selected since the loop above, so choosing lane 0 is a real change.
    stage->selectLane (0);
    ticks (30);
    EXPECT_EQ (stage->getTickRepaints() - beforeSelect, 6);

    // A light level change of 0.002 or less does not count as a change.
    ticks (200);
    const auto before = stage->getTickRepaints();
    stage->setLightLevel (0.502f);
    ticks (60);
    // A change that counted would bring at least six repaints, so a limit of one tells the two
    // apart.
    EXPECT_LE (stage->getTickRepaints() - before, 1);
}

// Changes too slow for any one frame's settle test, and switches that move nothing else, still
// reach the picture: once what the stage shows is that far from what it last painted, it paints.
TEST_F (StageTick, ChangesBelowEveryFramesThresholdStillReachThePicture)
{
    struct Creep
    {
        const char* name;
        std::function<void (StageTick&, int)> step;
    };
    // The ramps are small per frame but add up over 200: tempo moves 0.8 BPM, feedback 4 %, the
    // input 20 dB and the light 0.3, at 0.0015 a frame against the 0.002 that does not count as a
    // change. Reverse is a single switch at frame 1.
    const Creep creeps[] = {
        {"tempo ramp", [] (StageTick& t, int i) { t.meters().tempoBpm = 120.0f + 0.004f * (float) i; }},
        {"feedback automation", [] (StageTick& t, int i) { t.set ("a_feedback", 40.0f + 0.02f * (float) i); }},
        {"input fading in", [] (StageTick& t, int i)
         { t.meters().inputPeak = juce::Decibels::decibelsToGain (-40.0f + 0.1f * (float) i); }},
        {"opening light", [] (StageTick& t, int i) { t.stage->setLightLevel (0.5f + 0.0015f * (float) i); }},
        {"reverse switched on", [] (StageTick& t, int i) { t.set ("a_reverse", i > 0 ? 1.0f : 0.0f); }},
    };
    for (const auto& creep : creeps)
    {
        SCOPED_TRACE (creep.name);
        remakeStage();
        creep.step (*this, 0);
        settle();
        ticks (200);
        const auto before = stage->getTickRepaints();
        for (int i = 1; i <= 200; ++i)
        {
            creep.step (*this, i);
            ticks (1);
        }
        EXPECT_GT (stage->getTickRepaints(), before);
    }
}

TEST_F (StageTick, TheFirstTickBakesBothLanesAndACharacterChangeRebakesOnlyItsLane)
{
    ticks (1);
    // A request names the lane, then its character: lane 0 starts with character 1, lane 1 with 2.
    EXPECT_TRUE (stage->getBakeRequests().contains ("lamps 0 1 192"));
    EXPECT_TRUE (stage->getBakeRequests().contains ("lamps 1 2 192"));
    EXPECT_EQ (stage->lane (1).colour, juce::Colour (0xffc46bff)) << "Bucket";

    const auto bakes = stage->getBakeCount();
    ticks (10);
    EXPECT_EQ (stage->getBakeCount(), bakes);

    set ("a_character", 3.0f);
    ticks (1);
    // The old count doubles as the index of the first new request, so this has to hold before that
    // entry is read.
    ASSERT_EQ (stage->getBakeCount(), bakes + 1);
    EXPECT_EQ (stage->getBakeRequest (bakes), "lamps 0 3 192");
    EXPECT_EQ (stage->lane (0).colour, juce::Colour (0xff86efc1)) << "Ghost";
}

TEST_F (StageTick, AnEngineSwitchedOffFadesOutOfTheHitTest)
{
    settle();
    set ("b_on", 0.0f);
    int ticksToVanish = 0;

    // The point is tested before each tick, so the count is the number of frames after which the
    // head no longer answers. The limit of 100 keeps a lane that never fades from hanging the
    // test.
    while (stage->targetAt (headOf (1)).lane == 1 && ticksToVanish < 100)
    {
        ticks (1);
        ++ticksToVanish;
    }

    EXPECT_EQ (ticksToVanish, 4) << "shownOn 0.8, 0.64, 0.51 still hittable; 0.41 not";
    EXPECT_TRUE (stage->lane (1).laidOut) << "still drawn while fading";
    ticks (30);
    EXPECT_FALSE (stage->lane (1).laidOut);
}
} // namespace

namespace
{
/** The readout's texts are the same whatever decimal mark the host's locale has. */
class StageReadoutTexts : public pendrel::test::InBothLocales<StageTick>
{
};

INSTANTIATE_TEST_SUITE_P (Locales, StageReadoutTexts, ::testing::Values (false, true), pendrel::test::localeName);

// Each case starts on a fresh stage, makes one edit, runs one frame and compares the rows as name
// and value joined by a space. The texts with fractions, 1.29 s and 352.4 ms, are the ones a comma
// locale could change.
TEST_P (StageReadoutTexts, TheReadoutListsWhatTheEditChanges)
{
    struct Case
    {
        const char* name;
        std::function<void (StageTick&)> edit;
        std::vector<std::string> rows;
    };

    juce::Time wheelTime = juce::Time::getCurrentTime();
    const auto wheel = [&wheelTime] (StageTick& t, int modifiers, int lane)
    {
        t.stage->mouseWheelMove (t.mouse->at (t.headOf (lane), modifiers, wheelTime += juce::RelativeTime::seconds (1)),
                                 pendrel::test::wheelNotch (1));
    };

    // One notch adds 5 to depth: lane 0 goes from 25 to 30 BACK, lane 1 from -15 to -10, which
    // reads 10 FRONT because the word replaces the sign.
    for (const auto& c :
         std::vector<Case>{{"feedback wheel", [&] (auto& t) { wheel (t, mods::none, 0); }, {"FEEDBACK 40 %"}},
                           {"depth wheel", [&] (auto& t) { wheel (t, mods::alt, 0); }, {"DEPTH 30 BACK"}},
                           {"front depth wheel", [&] (auto& t) { wheel (t, mods::alt, 1); }, {"DEPTH 10 FRONT"}},
                           {"division wheel", [&] (auto& t) { wheel (t, mods::ctrl, 0); }, {"TIME 1/4D"}},
                           {"free time wheel (the next semitone from 1 ms)",
                            [&] (auto& t)
                            {
                                // Semitones counted from 1 ms lie at 2^(n/12). 1243 ms is between
                                // n = 123 and 124, and 2^(124/12) = 1290 ms reads 1.29 s. Sync has
                                // to be off, as ctrl and wheel change the division on a synced
                                // lane.
                                t.set ("b_sync", 0.0f);
                                t.set ("b_time", 1243.0f);
                                t.settle();
                                wheel (t, mods::ctrl, 1);
                            },
                            {"TIME 1.29 s"}},
                           {"head drag",
                            [] (auto& t)
                            {
                                // A head drag lists time and depth together, even for a purely
                                // horizontal move. A depth of 0.2 reads MID.
                                t.set ("a_sync", 0.0f);
                                t.set ("a_time", 350.0f);
                                t.set ("a_depth", 0.2f);
                                t.settle();
                                t.stage->mouseDown (t.mouse->press (t.headOf (0), mods::left));
                                t.stage->mouseDrag (t.mouse->at (t.headOf (0) + juce::Point<float> (4, 0), mods::left));
                            },
                            {"TIME 352.4 ms", "DEPTH MID"}}})
    {
        SCOPED_TRACE (c.name);
        remakeStage();
        settle();
        c.edit (*this);
        ticks (1);

        std::vector<std::string> rows;
        for (int i = 0; i < stage->getReadoutRows(); ++i)
            rows.push_back ((stage->getReadoutName (i) + " " + stage->getReadoutValue (i)).toStdString());

        EXPECT_EQ (rows, c.rows);
        stage->closeEntry();
        // The edits changed parameters, which are put back by hand because later cases count from
        // them, such as 1/4D from division 13.
        set ("a_sync", 1.0f);
        set ("b_sync", 1.0f);
        set ("a_feedback", 38.0f);
        set ("a_depth", 25.0f);
        set ("b_depth", -15.0f);
        set ("a_division", 13.0f);
    }

    // A feedback readout sits at the last repeat once the lane has been painted.
    remakeStage();
    settle();
    pendrel::test::renderComponent (*stage);
    stage->mouseWheelMove (mouse->at (headOf (0), mods::none), pendrel::test::wheelNotch (1));
    ticks (1);
    EXPECT_EQ (stage->getReadoutAnchor(), juce::Point<float> (stage->lane (0).tailX, stage->lane (0).tailY));
}
} // namespace
