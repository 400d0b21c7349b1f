// The time block on a real processor: scrubbing by division and by octave, the menu and the
// exact entry, tap tempo, the wheel, double-click reset, the texts and their undo steps.

#include "editor/TimeBlock.h"
#include "processor/PluginProcessor.h"
#include "tests/support/GestureLog.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>

namespace
{
using pendrel::test::GestureLog;
using pendrel::test::MouseEvents;
namespace mods = pendrel::test::mods;

// Drives one time block through its mouse, key and callback entry points, and checks what reaches
// the parameters, the gesture listeners and the undo history. A typical test puts a start value in
// place with set(), which leaves the history empty, acts on the block, then compares value(), a
// GestureLog and undoSteps(). The processor is shared by all steps of a test, so a value left by
// one step is the start of the next unless set() replaces it. The last two tests delete the block
// from inside its own callbacks and check that nothing of it is used afterwards.
class TimeBlockTest : public ::testing::Test
{
protected:
    // Also called in the middle of a test to build a new block after the old one was deleted. The
    // processor is not rebuilt then, so parameter values carry over while the hooks and the undo
    // history start afresh.
    void SetUp() override
    {
        block = std::make_unique<TimeBlock> (processor, 0);
        block->setCanvas (1.0f, {-18, -508}, {1240, 840});
        block->setBounds (0, 0, 228, 134);
        // Taps are measured on this clock, so a test sets an interval by adding milliseconds to
        // now and needs no real waiting.
        block->clock = [this] { return now; };
        block->onEditStart = [this] { ++editStarts; };
        processor.undoManager.clearUndoHistory();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }
    float value (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Sets a value outside any undo step. */
    void set (const char* id, float v)
    {
        // The order matters: settle() makes the tree record the change at once, and the clear then
        // drops it. Cleared first, the change would turn up later as an extra step in undoSteps().
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v));
        settle();
        processor.undoManager.clearUndoHistory();
    }

    /** What the tree's timer does between two user actions: it takes the values into the tree,
        which is when the undo manager records them. */
    void settle() { (void) processor.parameters.copyState(); }

    juce::StringArray undoSteps()
    {
        // Without this the latest edit could still be waiting for the tree's timer and its step
        // would be missing from the list.
        settle();
        return processor.undoManager.getUndoDescriptions();
    }

    /** A scrub from the middle of the numerals by (dx, dy) pixels. */
    void scrub (float dx, float dy, int modifiers = mods::none)
    {
        // The way is covered in two moves, so scrub (0, -24) passes (60, 43) before it ends at
        // (60, 31). A result that added up per move instead of counting from the press would show
        // here.
        MouseEvents mouse (*block);
        mouse.drag ({60, 55}, {{60 + dx / 2, 55 + dy / 2}, {60 + dx, 55 + dy}}, mods::left | modifiers);
    }

    // Members are built in this order and destroyed in reverse: the temporary home is there before
    // the processor starts, and the block goes before the processor it refers to.
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<TimeBlock> block;
    double now = 1000.0;
    int editStarts = 0;
};

// The (3, -3) scrub is about 4.2 pixels long in a straight line and still expects no event, so the
// limit is not on that distance.
TEST_F (TimeBlockTest, APressThatMovesThreePixelsOrLessChangesNothing)
{
    GestureLog log ({&parameter ("a_time"), &parameter ("a_division")});
    scrub (3, -3);
    EXPECT_TRUE (log.events().empty());
    EXPECT_TRUE (undoSteps().isEmpty());
    EXPECT_EQ (value ("a_division"), 13.0f);

    // Four pixels start the scrub: both gestures open, though no division is reached yet.
    scrub (0, -4);
    // One begin for each of the two logged parameters. The log is never emptied, so the counts add
    // up: the 24 pixel scrub below brings the begins to 4.
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 2);
    EXPECT_EQ (log.count (GestureLog::Kind::end), 2);
    EXPECT_TRUE (undoSteps().isEmpty());
    scrub (0, -24);
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 4);
    // Both gestures of a scrub share one undo step, and the 4 pixel scrub, which changed no value,
    // has left none.
    EXPECT_EQ (undoSteps(), juce::StringArray{"Delay time"});
}

// Up and right raise the division, down and left lower it, and a part of 24 pixels counts for
// nothing: 23 pixels stay on 13.
TEST_F (TimeBlockTest, SyncedScrubMovesOneDivisionPer24PixelsWithinTheTable)
{
    struct Case
    {
        float dx, dy;
        int modifiers;
        int division;
    };
    // Shift slows the scrub to a quarter: 96 pixels count as 24, one division, so 13 becomes 14.
    // The 2400 pixel rows ask for 100 divisions and stop at the ends of the table, 20 and 0.
    const Case cases[] = {
        {0, -24, 0, 14}, {0, -23, 0, 13},           {24, 0, 0, 14},    {0, 24, 0, 12},
        {0, -48, 0, 15}, {0, -96, mods::shift, 14}, {0, -2400, 0, 20}, {-2400, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        set ("a_division", 13.0f);
        scrub (c.dx, c.dy, c.modifiers);
        EXPECT_EQ (value ("a_division"), (float) c.division) << c.dx << ", " << c.dy;
        // A synced scrub opens a gesture on the free time too, but must leave its value alone.
        EXPECT_NEAR (value ("a_time"), 500.0f, 0.01f);
    }
}

// The time follows 500 * 2^(pixels / 150), so equal distances give equal ratios anywhere in the
// range.
TEST_F (TimeBlockTest, FreeScrubDoublesPer150PixelsAndStaysInRange)
{
    struct Case
    {
        float dx, dy;
        int modifiers;
        float ms;
    };
    // With shift, 150 pixels count as 37.5, a factor of 2^0.25 or about 594.6 ms. The 1500 pixel
    // rows would reach 512000 ms and about 0.49 ms, and are held at 4000 and 1.
    const Case cases[] = {
        {0, -150, 0, 1000.0f},  {0, 150, 0, 250.0f},
        {150, 0, 0, 1000.0f},   {0, -150, mods::shift, 500.0f * std::pow (2.0f, 0.25f)},
        {0, -1500, 0, 4000.0f}, {0, 1500, 0, 1.0f},
    };
    set ("a_sync", 0.0f);
    for (const auto& c : cases)
    {
        set ("a_time", 500.0f);
        scrub (c.dx, c.dy, c.modifiers);
        // The tolerance is relative, one part in ten thousand, because the expected times run from
        // 1 to 4000 ms.
        EXPECT_NEAR (value ("a_time"), c.ms, c.ms * 1.0e-4f) << c.dx << ", " << c.dy;
        EXPECT_EQ (value ("a_division"), 13.0f);
        EXPECT_EQ (undoSteps(), juce::StringArray{"Delay time"});
    }
}

TEST_F (TimeBlockTest, EditOpensTheDivisionMenuWhenSyncedAndTheEntryWhenFree)
{
    set ("a_division", 9.0f);
    const auto menu = block->divisionMenu();
    int items = 0;
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++items;
        // Item ids are the table index plus one, since JUCE reports id 0 when a menu closes
        // without a choice. Division 9 is therefore the ticked item 10.
        EXPECT_EQ (it.getItem().text, juce::String (divisionTable()[(size_t) it.getItem().itemID - 1].label));
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);
    }
    EXPECT_EQ (items, 21);
    EXPECT_EQ (ticked, std::vector<int>{10});

    EXPECT_TRUE (block->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // dismissAllActiveMenus() returns true when a menu was open, so it serves both as the check
    // that Return opened one and as the way to close it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_FALSE (block->entry->isVisible());
    // A dismissed menu goes on the next message loop.
    pendrel::test::pumpUntil ([] { return !juce::PopupMenu::dismissAllActiveMenus(); });
    // Return with shift and other letters are left unhandled, so that they can go on to the parent
    // component.
    EXPECT_FALSE (block->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (block->keyPressed (juce::KeyPress ('e')));

    GestureLog log ({&parameter ("a_division")});
    // With 21 items the valid ids are 1 to 21. 0 is a menu closed without a choice, 22 and -1 lie
    // just outside, and none of them may even open a gesture.
    for (const int refused : {0, 22, -1})
        block->chooseDivision (refused);
    EXPECT_TRUE (log.events().empty());
    // Id 6 stands for index 5.
    block->chooseDivision (6);
    EXPECT_EQ (value ("a_division"), 5.0f);
    EXPECT_EQ (log.lines(), (std::vector<std::string>{"begin a_division", "value a_division 5.00", "end a_division"}));
    EXPECT_EQ (undoSteps(), juce::StringArray{"Delay division"});

    set ("a_sync", 0.0f);
    block->editWord.onClick();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (block->entry->isVisible());
    EXPECT_TRUE (block->entry->isEditing());

    // Typing keeps it open across ticks; sync coming on closes it.
    block->refresh();
    EXPECT_TRUE (block->entry->isVisible());
    // The entry edits the free time, which is no longer the target once sync is on. The block
    // notices this in refresh(), not at the moment the parameter changes.
    set ("a_sync", 1.0f);
    block->refresh();
    EXPECT_FALSE (block->entry->isVisible());
    EXPECT_FALSE (block->entry->isEditing());
}

TEST_F (TimeBlockTest, TapsSetTheSmoothedFreeTimeAndSwitchSyncOffAsOneStep)
{
    // The first tap has no earlier one to measure from, so it must touch neither parameter.
    GestureLog log ({&parameter ("a_sync"), &parameter ("a_time")});
    block->tap();
    EXPECT_TRUE (log.events().empty());
    now += 500.0;
    block->tap();
    EXPECT_NEAR (value ("a_time"), 500.0f, 0.01f);
    EXPECT_EQ (value ("a_sync"), 0.0f);
    // The sync gesture is closed before the time gesture opens, and the two still form one undo
    // step, so a single undo takes back the whole tap.
    EXPECT_EQ (log.lines(), (std::vector<std::string>{"begin a_sync", "value a_sync 0.00", "end a_sync", "begin a_time",
                                                      "value a_time 500.00", "end a_time"}));
    EXPECT_EQ (undoSteps(), juce::StringArray{"Tap tempo"});

    // The next interval is smoothed with the last one.
    now += 600.0;
    block->tap();
    // The new interval weighs 0.6 and the previous one 0.4: 200 + 360 = 560 ms.
    EXPECT_NEAR (value ("a_time"), 0.4f * 500.0f + 0.6f * 600.0f, 0.01f);

    // A pause of 3 s only re-arms; the next tap starts a fresh interval.
    set ("a_time", 700.0f);
    // 700 is put in by hand to show that the tap after the pause writes nothing. The 800 ms that
    // follow arrive unsmoothed, so the intervals from before the pause are forgotten.
    now += 3000.0;
    block->tap();
    EXPECT_NEAR (value ("a_time"), 700.0f, 0.01f);
    now += 800.0;
    block->tap();
    EXPECT_NEAR (value ("a_time"), 800.0f, 0.01f);
    // Five taps were made, including the two that only armed the measurement.
    EXPECT_GE (editStarts, 5);
}

TEST_F (TimeBlockTest, TextsShowDivisionsWithTheirTimeAndFreeTimesInMsOrSeconds)
{
    struct Case
    {
        bool synced;
        float division, ms, tempo;
        const char *main, *unit, *detail;
    };
    // Worked rows: 1/8D at 90 bpm is 60000 / 90 * 0.75 = 500 ms, with 11.2 taken as index 11, and
    // 1/1D at 120 bpm is six quarters, 3000 ms. The 0.5 bpm row expects the length at 1 bpm, 60000
    // / 16 * 2 / 3 = 2500 ms, beside the tempo as given. 999.6 stays in ms although it prints as
    // 1000, because the unit is chosen before rounding.
    const Case cases[] = {
        {true, 13, 500, 120, "1/4", "", "500.0 ms at 120.0 bpm"},
        {true, 11.2f, 500, 90, "1/8D", "", "500.0 ms at 90.0 bpm"},
        {true, 20, 500, 120, "1/1D", "", "3000.0 ms at 120.0 bpm"},
        {true, 0, 500, 0.5f, "1/64T", "", "2500.0 ms at 0.5 bpm"},
        {false, 13, 1000, 120, "1.00", "s", ""},
        {false, 13, 1250, 120, "1.25", "s", ""},
        {false, 13, 999.6f, 120, "1000", "ms", ""},
        {false, 13, 350.4f, 120, "350", "ms", ""},
    };
    for (const auto& c : cases)
    {
        const auto t = TimeBlock::textsFor (c.synced, c.division, c.ms, c.tempo);
        EXPECT_EQ (t.main, c.main);
        EXPECT_EQ (t.unit, c.unit);
        EXPECT_EQ (t.detail, c.detail);
    }

    // A change of sync reaches the texts and the learn target on the next tick only.
    set ("a_sync", 0.0f);
    set ("a_time", 1500.0f);
    EXPECT_EQ (block->texts.main, "1/4");
    block->refresh();
    EXPECT_EQ (block->texts.main, "1.50");
    EXPECT_EQ (block->getProperties()["ostrel.controller.parameter"].toString(), "a_time");
    set ("a_sync", 1.0f);
    block->refresh();
    // The 500 ms come from the quarter at 120 bpm, not from the free time, which still holds 1500.
    EXPECT_EQ (block->texts.detail, "500.0 ms at 120.0 bpm");
    EXPECT_EQ (block->getProperties()["ostrel.controller.parameter"].toString(), "a_division");
}

TEST_F (TimeBlockTest, AWheelBurstIsOneDelayTimeStep)
{
    set ("a_sync", 0.0f);
    set ("a_time", 500.0f);
    MouseEvents mouse (*block);
    GestureLog log ({&parameter ("a_time")});
    for (int i = 0; i < 3; ++i)
    {
        // Settling after each notch imitates the tree's timer firing in the middle of a burst,
        // which must not split it into several steps.
        block->mouseWheelMove (mouse.at ({60, 55}, mods::none), pendrel::test::wheelNotch (+1));
        settle();
    }
    const float stepped = value ("a_time");
    // Three semitones up from 500 ms, on the semitone lattice.
    EXPECT_GT (stepped, 500.0f * std::pow (2.0f, 2.0f / 12.0f));
    // The range is above two semitones (about 561.2 ms) and up to three (about 594.6 ms), as 500
    // ms need not lie on the lattice and the first notch may then cover less than a whole
    // semitone.
    EXPECT_LE (stepped, 500.0f * std::pow (2.0f, 3.0f / 12.0f) + 0.01f);
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (undoSteps(), juce::StringArray{"Delay time"});
    // The burst's gesture may still be waiting for more notches, so it is flushed before the undo.
    block->coalescer.flush();
    ASSERT_TRUE (processor.undoGuard.undo());
    EXPECT_NEAR (value ("a_time"), 500.0f, 0.01f);

    // Synced, a notch is one division; outside the numerals the wheel is not the block's.
    set ("a_sync", 1.0f);
    block->mouseWheelMove (mouse.at ({60, 55}, mods::none), pendrel::test::wheelNotch (+1));
    EXPECT_EQ (value ("a_division"), 14.0f);
    block->mouseWheelMove (mouse.at ({60, 120}, mods::none), pendrel::test::wheelNotch (+1));
    EXPECT_EQ (value ("a_division"), 14.0f);
}

TEST_F (TimeBlockTest, DoubleClickResetsTheTargetAsOneNamedStep)
{
    set ("a_division", 4.0f);
    MouseEvents mouse (*block);
    block->mouseDoubleClick (mouse.press ({60, 55}, mods::left, 2));
    EXPECT_EQ (value ("a_division"), 13.0f);
    EXPECT_EQ (undoSteps(), juce::StringArray{"Reset delay time"});

    set ("a_sync", 0.0f);
    set ("a_time", 900.0f);
    // (10, 10) lies outside the numerals, so this double-click must leave 900 ms in place. The
    // same click at (60, 55) resets it.
    block->mouseDoubleClick (mouse.press ({10, 10}, mods::left, 2));
    EXPECT_NEAR (value ("a_time"), 900.0f, 0.01f);
    block->mouseDoubleClick (mouse.press ({60, 55}, mods::left, 2));
    EXPECT_NEAR (value ("a_time"), 500.0f, 0.01f);
}
} // namespace

namespace
{
// Each action must call the hook before it edits anything, and must stop without touching the
// block once the hook returns.
TEST_F (TimeBlockTest, AnOwnerHookThatDeletesTheBlockIsSurvived)
{
    using Action = std::function<void (TimeBlock&)>;
    const Action actions[] = {
        [] (TimeBlock& b) {
            b.mouseDown (MouseEvents (b).press ({60, 55}, mods::left));
        },
        [] (TimeBlock& b) {
            b.mouseDown (MouseEvents (b).press ({60, 55}, mods::right));
        },
        [] (TimeBlock& b) {
            b.mouseWheelMove (MouseEvents (b).at ({60, 55}, mods::none), pendrel::test::wheelNotch (1));
        },
        [] (TimeBlock& b) {
            b.mouseDoubleClick (MouseEvents (b).press ({60, 55}, mods::left, 2));
        },
        [] (TimeBlock& b) { b.openExact(); },
        [] (TimeBlock& b) { b.chooseDivision (3); },
        [] (TimeBlock& b) { b.tap(); },
        [] (TimeBlock& b) { b.syncKey.onClick(); },
        [] (TimeBlock& b) { b.timeModeWord->setIndex (1); },
    };
    for (const auto& act : actions)
    {
        // The hook belongs to the block it deletes, so its own captures are gone after the reset
        // and no statement may follow it.
        block->onEditStart = [this] { block.reset(); };
        act (*block);
        EXPECT_EQ (block, nullptr);
        // The right click and openExact() would otherwise go on to open a menu for a block that no
        // longer exists.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        SetUp();
    }
    // The processor outlived every round, so an edit carried out after a deletion would show here:
    // chooseDivision (3) would have left 2, and the mode word 1.
    EXPECT_EQ (value ("a_division"), 13.0f);
    EXPECT_EQ (value ("a_timeMode"), 0.0f);
}
} // namespace

namespace
{
TEST_F (TimeBlockTest, AGestureEndThatDeletesTheBlockLeavesItsMemoryUntouchedAndEndsEveryGesture)
{
    // The block lives in storage of the test's own, poisoned once it is destroyed, so that a write
    // to a member after the host deleted it shows without a memory checker.
    block.reset();
    alignas (TimeBlock) static unsigned char storage[sizeof (TimeBlock)];
    constexpr unsigned char poison = 0xa5;
    // Counts the bytes that still hold the poison. Any other value written into the storage lowers
    // the count.
    const auto untouched = [&] { return std::count (std::begin (storage), std::end (storage), poison); };

    struct Case
    {
        const char* name;
        std::function<void (TimeBlock&, MouseEvents&)> endTheScrub;
    };
    const Case cases[] = {
        {"wheel during a scrub",
         [] (TimeBlock& b, MouseEvents& mouse) {
             b.mouseWheelMove (mouse.at ({60, 55}, mods::none), pendrel::test::wheelNotch (1));
         }},
        {"release",
         [] (TimeBlock& b, MouseEvents& mouse) {
             b.mouseUp (mouse.at ({60, 30}, mods::left));
         }},
        {"focus lost", [] (TimeBlock& b, MouseEvents&) { b.focusLost (juce::Component::focusChangedDirectly); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* b = new (storage) TimeBlock (processor, 0);
        b->setCanvas (1.0f, {-18, -508}, {1240, 840});
        b->setBounds (0, 0, 228, 134);

        MouseEvents mouse (*b);
        // The press and 25 pixels of drag take the scrub past its threshold, so both gestures are
        // open when the case ends it.
        b->mouseDown (mouse.press ({60, 55}, mods::left));
        b->mouseDrag (mouse.at ({60, 30}, mods::left));

        // Created after the gestures began, so the log holds what happens from the end of the
        // scrub onwards.
        GestureLog log ({&parameter ("a_time"), &parameter ("a_division")});
        bool destroyed = false;
        // Runs inside the listener call for the first gesture end, while the block's own code is
        // still on the call stack. That code then returns into poisoned storage.
        log.reactOnce (GestureLog::Kind::end,
                       [&]
                       {
                           b->~TimeBlock();
                           std::fill (std::begin (storage), std::end (storage), poison);
                           destroyed = true;
                       });
        c.endTheScrub (*b, mouse);

        ASSERT_TRUE (destroyed) << "the scrub's first gesture end deletes the block";
        EXPECT_EQ (untouched(), (std::ptrdiff_t) sizeof (storage)) << "a member written after the deletion";
        // The framework may tell the log twice of the end during which listeners went away.
        const auto lines = log.lines();
        ASSERT_FALSE (lines.empty());
        EXPECT_EQ (lines.front(), "end a_time");
        // A gesture that was begun and never ended would leave the host believing the control is
        // still held, so the second end must be sent even though the block is gone.
        EXPECT_EQ (std::count (lines.begin(), lines.end(), "end a_division"), 1) << "the other gesture still ends";
    }
}
} // namespace
