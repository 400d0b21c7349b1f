/*
 * Plays mouse, wheel and menu input into a real stage and checks what reaches the parameters, the
 * host and the undo history. Each test starts from a settled stage, because the points it presses
 * are read from the lanes as they are shown. A log notes the calls a host would hear, so a test
 * can tell which parameters an edit opened and whether it closed them. The parameter tree records
 * undo steps on a timer, so edits are kept apart by waiting for it. The last tests cut an edit
 * short or delete the stage from inside its own calls.
 */
#include "tests/editor/stage/StageFixture.h"

#include <cmath>

namespace
{
using Hit = EchoStageDisplay::Hit;
using pendrel::test::GestureLog;
using pendrel::test::StageFixture;
namespace mods = pendrel::test::mods;
using Kind = GestureLog::Kind;

/** A settled stage, with a log of what a host hears from every parameter a stage edit can reach. */
class StageInput : public StageFixture
{
public:
    StageInput()
    {
        // The heads ease to their places over many ticks; before that, headOf and lineOf would
        // give points that the lanes are still moving away from.
        settle();
        processor.undoManager.clearUndoHistory();
    }

    /** Both engines' 21 parameters. */
    std::vector<juce::AudioProcessorParameter*> engineParameters()
    {
        std::vector<juce::AudioProcessorParameter*> all;

        for (const auto* prefix : {"a_", "b_"})
            for (const auto* suffix : engineParameterSuffixes)
                all.push_back (&parameter (juce::String (prefix) + suffix));

        return all;
    }

    // The list decides what the tests can hear: a change of b_reverse or mix leaves no line here.
    // The log is built after the processor in the base class and destroyed before it, so the
    // parameters outlive it.
    GestureLog log{{&parameter ("a_time"), &parameter ("a_division"), &parameter ("a_depth"), &parameter ("a_feedback"),
                    &parameter ("b_time"), &parameter ("b_division"), &parameter ("b_depth"),
                    &parameter ("b_feedback")}};

    /** Drags from a point by an offset, with the button and modifiers given, and releases. */
    void dragBy (juce::Point<float> from, juce::Point<float> by, int modifiers = mods::left)
    {
        mouse->drag (from, {from + by}, modifiers);
    }

    void wheelAt (juce::Point<float> at, int modifiers, const juce::MouseWheelDetails& wheel)
    {
        // Each event is stamped 40 ms after the one before, whatever the real time, so their
        // spacing does not depend on how fast the test runs.
        stage->mouseWheelMove (mouse->at (at, modifiers, wheelTime += juce::RelativeTime::milliseconds (40)), wheel);
    }

    /** Every begun gesture was ended, and something began. */
    void expectBalancedGestures()
    {
        // Without this an edit that never began would pass, with 0 equal to 0.
        EXPECT_GT (log.count (Kind::begin), 0);
        EXPECT_EQ (log.count (Kind::begin), log.count (Kind::end));
    }

    juce::Time wheelTime = juce::Time::getCurrentTime();
};

//==============================================================================
TEST_F (StageInput, APressThatMovesAtMost3PxChangesNothing)
{
    for (const auto& [name, from, modifiers] : std::vector<std::tuple<const char*, juce::Point<float>, int>>{
             {"head A", headOf (0), mods::left},
             {"head B", headOf (1), mods::left},
             {"line A", lineOf (0), mods::left},
             {"Alt on line B", lineOf (1), mods::left | mods::alt}})
    {
        SCOPED_TRACE (name);

        // (-3, 3) is 4.24 px long and still starts no drag, so the limit of 3 px counts for each
        // axis by itself.
        for (const auto by : {juce::Point<float> (3, 0), juce::Point<float> (0, -3), juce::Point<float> (-3, 3)})
        {
            ASSERT_GE (stage->targetAt (from).lane, 0);
            dragBy (from, by, modifiers);
            EXPECT_FALSE (stage->isDragActive());
        }
    }

    EXPECT_TRUE (log.lines().empty());
    EXPECT_TRUE (undoAll().empty());
}

//==============================================================================
struct DivisionDrag
{
    float dx;
    bool fine;
    float index;
};

class StageDivisionDrag : public StageInput, public ::testing::WithParamInterface<DivisionDrag>
{
};

TEST_P (StageDivisionDrag, MovesOneDivisionPer36Px)
{
    const auto& c = GetParam();
    ASSERT_EQ (stage->targetAt (lineOf (0)), (Hit{0, Hit::line}));
    dragBy (lineOf (0), {c.dx, 0.0f}, mods::left | (c.fine ? mods::shift : 0));

    EXPECT_FLOAT_EQ (valueOf ("a_division"), c.index);
    EXPECT_FLOAT_EQ (valueOf ("a_time"), 500.0f) << "a synced drag leaves the free time alone";
    EXPECT_FLOAT_EQ (valueOf ("a_depth"), 25.0f) << "the line carries no depth";
    // Time is opened before division, even though a synced drag leaves its value alone.
    EXPECT_EQ (log.lines().front(), "begin a_time");
    EXPECT_EQ (log.lines()[1], "begin a_division");
    expectBalancedGestures();
}

// From the default division 13, 35.9 px is no step, 71 px is one and 72 px is two. With Shift a
// step takes four times as far, 144 px. The ends hold: 1000 px would be 27 steps, but the index
// stops at 20.
INSTANTIATE_TEST_SUITE_P (Steps, StageDivisionDrag,
                          ::testing::Values (DivisionDrag{35.9f, false, 13}, DivisionDrag{36, false, 14},
                                             DivisionDrag{-36, false, 12}, DivisionDrag{71, false, 14},
                                             DivisionDrag{72, false, 15}, DivisionDrag{1000, false, 20},
                                             DivisionDrag{-1000, false, 0}, DivisionDrag{143, true, 13},
                                             DivisionDrag{144, true, 14}, DivisionDrag{-288, true, 11}));

TEST_F (StageInput, ShiftChangesTheRateMidDragWithoutAJump)
{
    const auto from = lineOf (0);
    stage->mouseDown (mouse->press (from, mods::left));
    stage->mouseDrag (mouse->at (from + juce::Point<float> (72, 0), mods::left));
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 15.0f);
    stage->mouseDrag (mouse->at (from + juce::Point<float> (72 + 143, 0), mods::left | mods::shift));
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 15.0f) << "143 fine pixels are less than a step";
    // The count goes on from where Shift came down: 145 px is just over one fine step of 144. Had
    // the whole 217 px been measured again at the fine rate, that would be one step from 13, and
    // the division would fall back to 14.
    stage->mouseDrag (mouse->at (from + juce::Point<float> (72 + 145, 0), mods::left | mods::shift));
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 16.0f);
    stage->mouseUp (mouse->at (from, mods::none));
    expectBalancedGestures();
}

//==============================================================================
TEST_F (StageInput, AFreeDragAcrossAThirdOfTheWidthDoublesTheTime)
{
    set ("a_sync", 0.0f);
    settle();
    dragBy (lineOf (0), {402.0f, 0.0f});
    EXPECT_NEAR (valueOf ("a_time"), 1000.0f, 0.5f);
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 13.0f);

    // Three thirds of the width are three halvings, 1000 / 8 = 125. In the next two drags, nine
    // doublings of 125 would give 64000 ms and fifteen halvings of 4000 about 0.12 ms, so both end
    // at a limit.
    dragBy (lineOf (0), {-402.0f * 3.0f, 0.0f});
    EXPECT_NEAR (valueOf ("a_time"), 125.0f, 0.2f);

    dragBy (lineOf (0), {1206.0f * 3.0f, 0.0f});
    EXPECT_FLOAT_EQ (valueOf ("a_time"), 4000.0f) << "never above 4 s";
    dragBy (lineOf (0), {-1206.0f * 5.0f, 0.0f});
    EXPECT_FLOAT_EQ (valueOf ("a_time"), 1.0f) << "never below 1 ms";

    // A stage narrower than 120 px drags as if it were 120 px wide.
    set ("a_time", 500.0f);
    stage->setSize (100, 402);
    settle();
    ASSERT_EQ (stage->targetAt (headOf (0)), (Hit{0, Hit::head}));
    // A third of 120 px is 40, one doubling. Taken from the real 100 px, the same 40 px would be
    // 1.2 doublings and give about 1149 ms.
    dragBy (headOf (0), {40.0f, 0.0f});
    EXPECT_NEAR (valueOf ("a_time"), 1000.0f, 0.5f);
}

TEST_F (StageInput, AHeadDragFollowsThePointerInDepth)
{
    const auto head = headOf (0);
    dragBy (head, {0.0f, -60.0f});
    EXPECT_NEAR (valueOf ("a_depth"), 100.0f * stage->yToDepth (head.y - 60.0f), 0.01f);
    EXPECT_GT (valueOf ("a_depth"), 25.0f) << "up is further back";
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 13.0f);

    // The head moves to its new depth over the next ticks, so it has to arrive before it is
    // pressed again.
    settle();
    dragBy (headOf (0), {0.0f, 1000.0f});
    EXPECT_FLOAT_EQ (valueOf ("a_depth"), -100.0f);
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 38.0f);
}

TEST_F (StageInput, AnAltDragOnAHeadEditsFeedbackOnly)
{
    dragBy (headOf (1), {50.0f, -20.0f}, mods::left | mods::alt);
    // Movement to the right and movement up are added: 50 + 20 = 70 px at 0.22 each is 15.4, so 25
    // becomes 40.4.
    EXPECT_NEAR (valueOf ("b_feedback"), 25.0f + 70.0f * 0.22f, 0.01f) << "right and up raise it";
    EXPECT_FLOAT_EQ (valueOf ("b_depth"), -15.0f);
    EXPECT_FLOAT_EQ (valueOf ("b_division"), 11.0f);
    EXPECT_EQ (log.lines().front(), "begin b_feedback");
    EXPECT_EQ (log.lines().back(), "end b_feedback");
    EXPECT_EQ (log.count (Kind::begin), 1);

    dragBy (headOf (1), {1000.0f, -1000.0f}, mods::left | mods::alt);
    EXPECT_FLOAT_EQ (valueOf ("b_feedback"), 120.0f);
    dragBy (headOf (1), {-1000.0f, 0.0f}, mods::left | mods::alt);
    EXPECT_FLOAT_EQ (valueOf ("b_feedback"), 0.0f);
}

//==============================================================================
TEST_F (StageInput, ADoubleClickResetsDepthOnAHeadAndFeedbackElsewhere)
{
    struct Case
    {
        const char* name;
        // A function and not a point, because the place is asked for after the depth is set and
        // the stage has settled; a point taken earlier could miss the moved head.
        std::function<juce::Point<float>()> where;
        const char* reset;
        const char* kept;
    };

    for (const auto& c : {Case{"head", [&] { return headOf (0); }, "a_depth", "a_feedback"},
                          Case{"line", [&] { return lineOf (0); }, "a_feedback", "a_depth"},
                          Case{"tail",
                               [&]
                               {
                                   // The tail gets its place in a paint; ticks alone leave it
                                   // unset.
                                   pendrel::test::renderComponent (*stage);
                                   return juce::Point<float> (stage->lane (0).tailX, stage->lane (0).tailY);
                               },
                               "a_feedback", "a_depth"}})
    {
        SCOPED_TRACE (c.name);
        set ("a_depth", 60.0f);
        set ("a_feedback", 50.0f);
        settle();
        const auto at = c.where();
        ASSERT_EQ (stage->targetAt (at).lane, 0);

        stage->mouseDown (mouse->press (at, mods::left));
        stage->mouseUp (mouse->at (at, mods::none));
        // The second press comes before the double click, so a press is already open when the
        // reset happens, and it must not be left behind as a drag.
        stage->mouseDown (mouse->press (at, mods::left, 2));
        stage->mouseDoubleClick (mouse->at (at, mods::left));
        stage->mouseUp (mouse->at (at, mods::none));

        EXPECT_FLOAT_EQ (valueOf (c.reset), juce::String (c.reset) == "a_depth" ? 25.0f : 38.0f);
        EXPECT_FLOAT_EQ (valueOf (c.kept), juce::String (c.kept) == "a_depth" ? 60.0f : 50.0f);
        EXPECT_FALSE (stage->isDragActive());
    }

    // Empty space: nothing.
    set ("a_depth", 60.0f);
    stage->mouseDoubleClick (mouse->at ({600.0f, 30.0f}, mods::left));
    EXPECT_FLOAT_EQ (valueOf ("a_depth"), 60.0f);
}

//==============================================================================
TEST_F (StageInput, TheWheelStepsFeedbackDepthAndTimeByItsModifiers)
{
    struct Case
    {
        const char* name;
        int modifiers;
        int notch;
        const char* id;
        float expected;
    };

    // A coarse notch goes to the next multiple of 5, not 5 further: 38 gives 40 going up and 35
    // going down. Shift makes it a plain step of 1. Ctrl decides before Alt when both are held.
    for (const auto& c :
         {Case{"feedback up to the next 5 %", mods::none, 1, "a_feedback", 40},
          Case{"feedback down", mods::none, -1, "a_feedback", 35},
          Case{"feedback fine", mods::shift, 1, "a_feedback", 39}, Case{"depth", mods::alt, 1, "a_depth", 30},
          Case{"depth fine", mods::alt | mods::shift, -1, "a_depth", 24},
          Case{"division", mods::ctrl, 1, "a_division", 14},
          Case{"Cmd over Alt", mods::ctrl | mods::alt, -1, "a_division", 12}})
    {
        SCOPED_TRACE (c.name);
        set ("a_feedback", 38.0f);
        set ("a_depth", 25.0f);
        set ("a_division", 13.0f);
        wheelAt (headOf (0), c.modifiers, pendrel::test::wheelNotch (c.notch));
        EXPECT_FLOAT_EQ (valueOf (c.id), c.expected);
        // Ends the gesture this notch left open, so the next case starts with one of its own.
        stage->closeEntry();
    }

    // Free time: semitones (a tenth with Shift) on a lattice anchored at 1 ms.
    set ("a_sync", 0.0f);
    set ("a_time", 500.0f);
    set ("a_division", 13.0f);
    settle();

    for (const auto& [modifiers, ratio] : std::vector<std::pair<int, double>>{
             {mods::ctrl, std::pow (2.0, 1.0 / 12.0)}, {mods::ctrl | mods::shift, std::pow (2.0, 1.0 / 120.0)}})
    {
        wheelAt (headOf (0), modifiers, pendrel::test::wheelNotch (1));
        const auto first = valueOf ("a_time");
        wheelAt (headOf (0), modifiers, pendrel::test::wheelNotch (1));
        // 500 ms is about 107.6 semitones above 1 ms, between two points of the lattice, so the
        // first notch may move by less than a whole step. The second goes from point to point, and
        // its ratio is the one measured.
        EXPECT_NEAR (valueOf ("a_time") / first, ratio, 1e-4);
        EXPECT_FLOAT_EQ (valueOf ("a_division"), 13.0f);
        stage->closeEntry();
    }

    EXPECT_NEAR (valueOf ("a_feedback"), 38.0f, 1e-4f);
}

TEST_F (StageInput, TheWheelOverEmptySpaceIsIgnoredAndSmoothWheelsAccumulate)
{
    EXPECT_EQ (stage->targetAt ({600.0f, 30.0f}).lane, -1);
    wheelAt ({600.0f, 30.0f}, mods::none, pendrel::test::wheelNotch (1));
    EXPECT_TRUE (log.lines().empty());
    EXPECT_FALSE (stage->isWheelGestureOpen());

    wheelAt (headOf (0), mods::none, pendrel::test::smoothWheel (0.03f));
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 38.0f) << "half a step";
    // The first half step was kept, and 0.03 + 0.03 makes the whole one that takes 38 to 40.
    wheelAt (headOf (0), mods::none, pendrel::test::smoothWheel (0.03f));
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 40.0f);

    // A fast turn of several notches at once.
    wheelAt (headOf (0), mods::none,
             []
             {
                 auto w = pendrel::test::wheelNotch (1);
                 w.deltaY *= 6.0f;
                 return w;
             }());
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 55.0f);
}

//==============================================================================
TEST_F (StageInput, TheLaneMenuOffersTheEnginesSwitchesResetsAndCopy)
{
    std::vector<std::string> items;

    // The iterator walks the menu it is given and does not own it, so the menu needs a name and a
    // life longer than the loop.
    const auto menuB = stage->buildLaneMenu (1);

    for (juce::PopupMenu::MenuItemIterator it (menuB); it.next();)
    {
        const auto& item = it.getItem();
        // One string per item: a header in brackets, a dash for a separator, otherwise the id and
        // the text, then * if ticked and (off) if disabled. The ids have to stay as they are,
        // since applyLaneMenuResult is called with the same numbers.
        items.push_back (item.isSectionHeader ? "[" + item.text.toStdString() + "]"
                         : item.isSeparator   ? "-"
                                              : std::to_string (item.itemID) + " " + item.text.toStdString() +
                                                  (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (off)"));
    }

    EXPECT_EQ (items, (std::vector<std::string>{"[Engine B  BUCKET]", "7 Engine on *", "5 Sync to host *",
                                                "6 Reverse repeats", "-", "1 Reset time", "2 Reset feedback",
                                                "3 Reset depth", "4 Reset this engine", "-", "8 Copy B to A"}));

    const auto menuA = stage->buildLaneMenu (0);
    juce::PopupMenu::MenuItemIterator it (menuA);
    juce::String last;
    while (it.next())
        last = it.getItem().text;
    EXPECT_EQ (last, "Copy A to B");
}

TEST_F (StageInput, LaneMenuActionsAreOneUndoStepEach)
{
    // Give engine B a value of its own for every parameter.
    juce::Random random (34);
    for (const auto* suffix : engineParameterSuffixes)
        parameter (juce::String ("b_") + suffix).setValueNotifyingHost (random.nextFloat());
    waitForTheTree();
    // The random values are not part of what is counted. The tree must have taken them before the
    // history is cleared, or they would be recorded later, among the steps that are.
    processor.undoManager.clearUndoHistory();

    stage->applyLaneMenuResult (1, 8);
    for (const auto* suffix : engineParameterSuffixes)
        EXPECT_EQ (parameter (juce::String ("a_") + suffix).getValue(),
                   parameter (juce::String ("b_") + suffix).getValue())
            << suffix;

    set ("a_time", 1234.0f);
    set ("a_division", 3.0f);
    waitForTheTree();
    // This also drops the step of the copy above, so the list at the end holds just the actions
    // from here on.
    processor.undoManager.clearUndoHistory();

    stage->applyLaneMenuResult (0, 1);
    EXPECT_FLOAT_EQ (valueOf ("a_time"), 500.0f);
    EXPECT_FLOAT_EQ (valueOf ("a_division"), 13.0f);
    // Waiting between actions lets each change be recorded before the next step is opened. Without
    // it two actions could end up in one step.
    waitForTheTree();

    const auto reverseBefore = valueOf ("b_reverse");
    stage->applyLaneMenuResult (1, 6);
    EXPECT_EQ (valueOf ("b_reverse"), reverseBefore > 0.5f ? 0.0f : 1.0f);
    waitForTheTree();

    stage->applyLaneMenuResult (1, 4);
    for (const auto* suffix : engineParameterSuffixes)
    {
        auto& p = parameter (juce::String ("b_") + suffix);
        EXPECT_EQ (p.getValue(), p.getDefaultValue()) << suffix;
    }

    // 0 is what a menu gives when it is dismissed; it must leave no step, so the list stays at
    // three names, newest first.
    stage->applyLaneMenuResult (1, 0);
    EXPECT_EQ (undoAll(), (std::vector<std::string>{"Reset this engine", "Reverse repeats", "Reset time"}));
}

TEST_F (StageInput, ARightClickSelectsTheLaneBeforeItsMenuOpens)
{
    std::vector<std::string> calls;
    stage->onBeforeLaneEdit = [&] (int lane) { calls.push_back ("before " + std::to_string (lane)); };
    stage->onLaneSelected = [&] (int lane)
    { calls.push_back ("selected " + std::to_string (lane) + " shown " + std::to_string (stage->getSelectedLane())); };

    stage->mouseDown (mouse->press (headOf (1), mods::right));
    // The first hook call comes before the lane is selected, the second after it. When
    // onLaneSelected runs, the stage already answers with the new lane.
    EXPECT_EQ (calls, (std::vector<std::string>{"before 1", "selected 1 shown 1", "before 1"}));
    EXPECT_EQ (stage->getPress().lane, -1);

    stage->mouseDrag (mouse->at (headOf (1) + juce::Point<float> (50, 50), mods::right));
    EXPECT_FALSE (stage->isDragActive()) << "a right press never drags";
    // Pumping gives the menu time to appear, so that it can be dismissed and does not stay open
    // into the next test; 20 ms more let its result come back.
    EXPECT_TRUE (pendrel::test::pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    pendrel::test::pumpMessages (20);
    EXPECT_TRUE (log.lines().empty());
}

//==============================================================================
TEST_F (StageInput, EveryStageEditIsItsOwnUndoStep)
{
    // An edit elsewhere, then the stage's own: each lands in its own step.
    processor.undoGuard.beginNewTransaction ("Knob");
    set ("mix", 20.0f);
    waitForTheTree();

    for (int i = 0; i < 3; ++i)
        wheelAt (headOf (0), mods::none, pendrel::test::wheelNotch (1));
    waitForTheTree();
    // The wheel gesture ends by itself some time after the last notch, while messages are pumped.
    // The three notches are therefore one step, and the next notch opens a second step of the same
    // name.
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return !stage->isWheelGestureOpen(); }));

    wheelAt (headOf (0), mods::alt, pendrel::test::wheelNotch (1));
    waitForTheTree();
    stage->closeEntry();

    dragBy (headOf (0), {0.0f, -30.0f});
    waitForTheTree();
    settle();

    stage->mouseDoubleClick (mouse->at (lineOf (0), mods::left));
    waitForTheTree();
    stage->applyLaneMenuResult (0, 3);

    EXPECT_EQ (undoAll(), (std::vector<std::string>{"Reset depth", "Reset feedback", "Stage drag", "Stage wheel",
                                                    "Stage wheel", "Knob"}));
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), 38.0f);
    EXPECT_FLOAT_EQ (valueOf ("a_depth"), 25.0f);
    EXPECT_FLOAT_EQ (valueOf ("mix"), 100.0f * parameter ("mix").getDefaultValue());
}

//==============================================================================
/** Ways a stage edit in progress ends. */
struct Closer
{
    const char* name;
    // The stage is handed over as its unique_ptr so that a closer can delete it; the parent is
    // there for the one that acts from above.
    std::function<void (StageInput&, std::unique_ptr<EchoStageDisplay>&, juce::Component&)> close;
};

class StageGestureEnds : public StageInput, public ::testing::WithParamInterface<Closer>
{
};

TEST_P (StageGestureEnds, EveryBegunGestureEnds)
{
    juce::Component parent;
    parent.addAndMakeVisible (*stage);

    for (const auto* start : {"drag", "wheel"})
    {
        SCOPED_TRACE (start);

        if (stage == nullptr)
        {
            remakeStage();
            parent.addAndMakeVisible (*stage);
            settle();
        }

        log.clear();

        if (juce::String (start) == "drag")
        {
            stage->mouseDown (mouse->press (headOf (0), mods::left));
            stage->mouseDrag (mouse->at (headOf (0) + juce::Point<float> (40, -20), mods::left));
            ASSERT_TRUE (stage->isDragActive());
            EXPECT_EQ (log.count (Kind::begin), 3) << "time, division and depth";
        }
        else
        {
            wheelAt (headOf (0), mods::none, pendrel::test::wheelNotch (1));
            ASSERT_TRUE (stage->isWheelGestureOpen());
        }

        GetParam().close (*this, stage, parent);

        if (stage != nullptr)
        {
            EXPECT_FALSE (stage->isDragActive());
            EXPECT_FALSE (stage->isWheelGestureOpen());
            // Takes back what the closers for hiding and disabling did, so that the wheel round
            // starts from a usable stage.
            stage->setVisible (true);
            stage->setEnabled (true);
            parent.setEnabled (true);
        }

        // Asked even when the stage is gone: its destruction has to close the gestures too.
        expectBalancedGestures();
    }
}

INSTANTIATE_TEST_SUITE_P (
    Paths, StageGestureEnds,
    ::testing::Values (Closer{"release",
                              [] (auto& t, auto& s, auto&) { s->mouseUp (t.mouse->at (t.headOf (0), mods::none)); }},
                       Closer{"doubleClick", [] (auto& t, auto& s, auto&)
                              { s->mouseDoubleClick (t.mouse->at (t.headOf (0), mods::left)); }},
                       Closer{"pressElsewhere",
                              [] (auto& t, auto& s, auto&) {
                                  s->mouseDown (t.mouse->press ({600, 30}, mods::left));
                              }},
                       Closer{"wheelThenFlush",
                              [] (auto& t, auto& s, auto&)
                              {
                                  // A notch on the other lane has to end the first edit as well as
                                  // open its own, which closeEntry then ends.
                                  t.wheelAt (t.headOf (1), mods::alt, pendrel::test::wheelNotch (1));
                                  s->closeEntry();
                              }},
                       Closer{"menu",
                              [] (auto&, auto& s, auto&)
                              {
                                  // Opening the menu is what ends the edit; the dismissal just
                                  // clears the menu away for the next round.
                                  s->showLaneMenu (0);
                                  pendrel::test::pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); });
                              }},
                       Closer{"editorCloseEntry", [] (auto&, auto& s, auto&) { s->closeEntry(); }},
                       Closer{"hidden", [] (auto&, auto& s, auto&) { s->setVisible (false); }},
                       Closer{"disabled", [] (auto&, auto& s, auto&) { s->setEnabled (false); }},
                       Closer{"parentDisabled", [] (auto&, auto&, auto& parent) { parent.setEnabled (false); }},
                       Closer{"destroyed", [] (auto&, auto& s, auto&) { s.reset(); }}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (StageInput, AStageDeletedByTheEditorOrTheHostStopsItsHandler)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };

    // The stage owns the hook that deletes it, so the hook does nothing after the reset, and the
    // handler that called it may not touch the stage once the call returns.
    const auto deleteFromHook = [this] { stage->onBeforeLaneEdit = [this] (int) { stage.reset(); }; };

    for (const auto& c :
         std::vector<Case>{{"press",
                            [&]
                            {
                                deleteFromHook();
                                stage->mouseDown (mouse->press (headOf (0), mods::left));
                            }},
                           {"wheel",
                            [&]
                            {
                                deleteFromHook();
                                wheelAt (headOf (0), mods::none, pendrel::test::wheelNotch (1));
                            }},
                           {"double click",
                            [&]
                            {
                                deleteFromHook();
                                stage->mouseDoubleClick (mouse->at (headOf (0), mods::left));
                            }},
                           {"menu",
                            [&]
                            {
                                deleteFromHook();
                                stage->showLaneMenu (1);
                            }},
                           {"host at drag start",
                            [&]
                            {
                                // Here it is the host that deletes the stage, from inside the
                                // first begin call. The move of (10, 10) is past the 3 px limit,
                                // so the drag does start.
                                log.reactOnce (Kind::begin, [this] { stage.reset(); });
                                stage->mouseDown (mouse->press (headOf (0), mods::left));
                                stage->mouseDrag (mouse->at (headOf (0) + juce::Point<float> (10, 10), mods::left));
                            }},
                           {"host at a drag value", [&]
                            {
                                log.reactOnce (Kind::value, [this] { stage.reset(); });
                                stage->mouseDown (mouse->press (headOf (0), mods::left));
                                stage->mouseDrag (mouse->at (headOf (0) + juce::Point<float> (40, 10), mods::left));
                            }}})
    {
        SCOPED_TRACE (c.name);
        // Each case deletes the stage, so the next needs a new one. That has no layout until it
        // ticks, and is settled before headOf is used.
        remakeStage();
        settle();
        log.clear();

        c.act();
        // Shows that the hook or the log's reaction really ran; otherwise the balance below would
        // prove little.
        EXPECT_EQ (stage, nullptr);
        EXPECT_EQ (log.count (Kind::begin), log.count (Kind::end));
        // dismissAllActiveMenus returns true if a menu was open, so this says that the lane menu
        // gave up once its stage was gone.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    }
}
} // namespace
