// The frame clock (display callbacks, their throttle and the watchdog's fallback), the intro and
// what the display tick keeps in step with the processor.

#include "tests/editor/EditorFixture.h"

#include "editor/face/Accent.h"

namespace
{
using pendrel::test::EditorFixture;

TEST_F (EditorFixture, DisplayCallbacksTickOnlyAsTheThrottleAllows)
{
    showOnDesktop();
    // A running intro adds every tick's dt to its elapsed time, which makes the dt visible.
    editor->intro.state = 2;
    editor->intro.elapsedMs = 0.0f;

    struct Call
    {
        double t;
        bool ticks;
        float elapsedAfter;
    };
    const Call calls[] = {
        {0.0, true, 16.666666f},     // the first tick has no predecessor
        {0.005, false, 16.666666f},  // 5 ms after an accepted one
        {0.0125, true, 29.166666f},  // exactly one interval later
        {0.02, false, 29.166666f},   //
        {0.0376, true, 54.266666f},  //
        {3.0376, true, 154.266666f}, // a gap of seconds counts as 100 ms
    };
    int ticked = 0;
    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.t);
        const int before = editor->slowPollCounter;
        editor->onVBlank (call.t);
        EXPECT_DOUBLE_EQ (editor->watchdog.lastExternalFrame, call.t);
        EXPECT_EQ (editor->slowPollCounter != before, call.ticks);
        EXPECT_NEAR (editor->intro.elapsedMs, call.elapsedAfter, 1.0e-3f);
        ticked += call.ticks ? 1 : 0;
    }
    EXPECT_EQ (ticked, 4);
}

TEST_F (EditorFixture, OnAWindowTheDisplayCallbacksDriveTheTick)
{
    showOnDesktop();
    // Nothing calls tick here but the window's display callbacks (or the watchdog).
    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return editor->intro.state == 0; }));
    EXPECT_FLOAT_EQ (editor->stage.lightLevel, 1.0f);
    EXPECT_GE (editor->lastFrameTime, 0.0);
    EXPECT_EQ (editor->header->litKeys, (std::vector<bool>{true, false, false}));
}

TEST_F (EditorFixture, TheReducedIntervalThrottlesToThirtyMilliseconds)
{
    showOnDesktop();
    editor->frameInterval = 0.03;
    std::vector<bool> ticked;
    for (const double t : {1.0, 1.02, 1.03, 1.059, 1.06})
    {
        const int before = editor->slowPollCounter;
        editor->onVBlank (t);
        ticked.push_back (editor->slowPollCounter != before);
    }
    EXPECT_EQ (ticked, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F (EditorFixture, HiddenEditorsNeitherTickNorStampTheWatchdog)
{
    editor->onVBlank (1.0);
    EXPECT_EQ (editor->lastFrameTime, -1.0);
    EXPECT_EQ (editor->watchdog.lastExternalFrame, -1.0);
    const int before = editor->slowPollCounter;
    editor->tick (16.0f);
    EXPECT_EQ (editor->slowPollCounter, before);
}

TEST_F (EditorFixture, TheWatchdogTicksOnceDisplayCallbacksHaveStoppedForAQuarterSecond)
{
    showOnDesktop();
    double now = 50.0;
    editor->watchdog.now = [&] { return now; };
    editor->intro.state = 2;

    editor->watchdog.timerCallback(); // its first reading, while callbacks still arrive
    editor->onVBlank (now);
    const float afterVBlank = editor->intro.elapsedMs;

    std::vector<float> delivered;
    for (const double step : {0.1, 0.1, 0.04, 0.02, 0.033, 0.033})
    {
        now += step;
        const float before = editor->intro.elapsedMs;
        editor->watchdog.timerCallback();
        delivered.push_back (editor->intro.elapsedMs - before);
    }
    // 0.1, 0.2 and 0.24 s after the last callback: nothing; 0.26 s: the first fallback frame.
    EXPECT_FLOAT_EQ (delivered[0], 0.0f);
    EXPECT_FLOAT_EQ (delivered[1], 0.0f);
    EXPECT_FLOAT_EQ (delivered[2], 0.0f);
    EXPECT_NEAR (delivered[3], 33.333f, 0.01f);
    EXPECT_NEAR (delivered[4], 33.0f, 0.01f);
    EXPECT_NEAR (delivered[5], 33.0f, 0.01f);
    EXPECT_GT (afterVBlank, 0.0f);

    // A display callback again: the fallback stands back.
    editor->onVBlank (now);
    now += 0.033;
    const float before = editor->intro.elapsedMs;
    editor->watchdog.timerCallback();
    EXPECT_FLOAT_EQ (editor->intro.elapsedMs, before);
}

TEST_F (EditorFixture, TheIntroKeepsTheStageDarkThenLightsItByHalfASecond)
{
    showOnDesktop();
    EXPECT_EQ (editor->intro.state, 1);
    EXPECT_FLOAT_EQ (editor->stage.lightLevel, 0.0f);

    editor->tick (40.0f); // starts the intro; this tick's time does not count
    EXPECT_EQ (editor->intro.state, 2);
    EXPECT_FLOAT_EQ (editor->intro.elapsedMs, 0.0f);

    for (int i = 0; i < 13; ++i) // 156 ms
        editor->tick (12.0f);
    EXPECT_FLOAT_EQ (editor->stage.lightLevel, 0.0f);
    editor->tick (12.0f);
    EXPECT_GT (editor->stage.lightLevel, 0.0f);
    EXPECT_LT (editor->stage.lightLevel, 1.0f);

    for (int i = 0; i < 29; ++i) // 516 ms in all
        editor->tick (12.0f);
    EXPECT_EQ (editor->intro.state, 2);
    editor->tick (4.0f); // 520 ms
    EXPECT_EQ (editor->intro.state, 0);
    EXPECT_FLOAT_EQ (editor->stage.lightLevel, 1.0f);
}

//==============================================================================
TEST_F (EditorFixture, ACharacterChangeOnTheHiddenEngineMovesOnlyItsColumnAndTab)
{
    showOnDesktop();
    const auto accentA = editor->selectedEngineAccent();
    setRaw ("b_character", 2.0f);
    editor->tick (16.0f);

    // The first tick takes every colour at once.
    EXPECT_EQ (editor->columns[1]->accentTarget.getARGB(), 0xffc46bffu);
    EXPECT_EQ (editor->columns[1]->accent.getARGB(), 0xffc46bffu);
    EXPECT_FALSE (editor->columns[0]->accentFade.isFading());
    EXPECT_FALSE (editor->accentFade.isFading());
    EXPECT_EQ (editor->look.getAccent(), accentA);
    EXPECT_EQ (editor->tabs[1]->characterName, "Bucket");

    // Later changes fade where they are seen: on the selected engine's column and the editor.
    setRaw ("a_character", 3.0f);
    editor->tick (16.0f);
    EXPECT_TRUE (editor->columns[0]->accentFade.isFading());
    EXPECT_EQ (editor->columns[0]->accentTarget.getARGB(), 0xff86efc1u);
    EXPECT_TRUE (editor->accentFade.isFading());
    EXPECT_EQ (editor->accentFade.getTarget().getARGB(), 0xff86efc1u);
    ticks (30);
    EXPECT_EQ (editor->look.getAccent().getARGB(), 0xff86efc1u);
    EXPECT_EQ (editor->look.getAccentLight(), tvn::face::secondShade (juce::Colour (0xff86efc1u)));

    // The hidden column is not showing: it takes its colour at once.
    setRaw ("b_character", 1.0f);
    editor->tick (16.0f);
    EXPECT_FALSE (editor->columns[1]->accentFade.isFading());
    EXPECT_EQ (editor->columns[1]->accent.getARGB(), 0xffffa94du);
    EXPECT_EQ (editor->look.getAccent().getARGB(), 0xff86efc1u);
}

TEST_F (EditorFixture, AHostProgramChangeReachesTheSelectorAndTheTitleWithinTwentyTicks)
{
    showOnDesktop();
    ticks (1);
    processor.setCurrentProgram (5);
    ticks (20);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 6);
    EXPECT_EQ (editor->header->presetName, processor.getProgramName (5));
    EXPECT_EQ (editor->shownProgram, 5);
}

TEST_F (EditorFixture, TheEditorsOwnPresetChoiceIsNotMistakenForTheHosts)
{
    showOnDesktop();
    editor->presetBox.setSelectedId (8, juce::sendNotificationSync);
    ASSERT_EQ (processor.getCurrentProgram(), 7);
    // Whatever the user does next (an entry, a name shown) must survive the next slow poll.
    editor->userPresetMenu.currentName = "Kept";
    ticks (20);
    EXPECT_EQ (editor->userPresetMenu.currentName, "Kept");

    processor.setCurrentProgram (2); // the host's change does reset it
    ticks (20);
    EXPECT_TRUE (editor->userPresetMenu.currentName.isEmpty());
    EXPECT_EQ (editor->presetBox.getSelectedId(), 3);
}

TEST_F (EditorFixture, ALoadedStateShowingAUserPresetShowsItsNameWithNoItemSelected)
{
    showOnDesktop();
    processor.shownPreset.store (4, "Night Bus");
    ++processor.stateLoadedCount;
    ticks (20);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ (editor->presetBox.getText(), "Night Bus");
    EXPECT_EQ (editor->header->presetName, "Night Bus");
}

TEST_F (EditorFixture, TheSlowPollTurnsTheUndoAndRedoCapsWithTheUndoState)
{
    showOnDesktop();
    auto& header = *editor->header;
    // By hand, and with no messages running, so that no clock of the editor ticks in between.
    const auto pollAfterNineteenTicks = [this]
    {
        editor->slowPollCounter = 0;
        ticks (19);
    };
    const auto caps = [&header] { return std::pair (header.undoCap->isEnabled(), header.redoCap->isEnabled()); };
    using Caps = std::pair<bool, bool>;
    pollAfterNineteenTicks();
    editor->tick (16.0f);
    ASSERT_EQ (caps(), Caps (false, false));

    processor.undoGuard.beginNewTransaction ("Mix");
    setRaw ("mix", 70.0f);
    (void) processor.parameters.copyState(); // the tree, and so the undo record, catches up
    ASSERT_TRUE (processor.undoGuard.canUndo());
    pollAfterNineteenTicks();
    EXPECT_EQ (caps(), Caps (false, false)) << "only every twentieth tick polls";
    editor->tick (16.0f);
    EXPECT_EQ (caps(), Caps (true, false));
    EXPECT_TRUE (header.undoEnabled);

    ASSERT_TRUE (processor.undoGuard.undo());
    pollAfterNineteenTicks();
    editor->tick (16.0f);
    EXPECT_EQ (caps(), Caps (false, true));

    ASSERT_TRUE (processor.undoGuard.redo());
    pollAfterNineteenTicks();
    editor->tick (16.0f);
    EXPECT_EQ (caps(), Caps (true, false));
    EXPECT_FALSE (header.redoEnabled);
}

TEST_F (EditorFixture, ASlotSwitchedFromOutsideRelightsTheHeaderKeysOnTheNextTick)
{
    showOnDesktop();
    ticks (1);
    EXPECT_EQ (editor->header->litKeys, (std::vector<bool>{true, false, false}));
    processor.selectSlot (true);
    editor->tick (16.0f);
    EXPECT_EQ (editor->header->litKeys, (std::vector<bool>{false, true, false}));
    processor.selectSlot (false);
    editor->tick (16.0f);
    EXPECT_EQ (editor->header->litKeys, (std::vector<bool>{true, false, false}));
}
} // namespace
