/*
 * Checks the value entry on a parameter from 0 to 10, using the shared test processor, gesture log
 * and mouse helpers, and also looks at rendered pixels for the error mark. A test feeds input to
 * the entry, lets posted messages run, then compares the value, the logged lines and the undo
 * steps. The tree records changes on a timer, so waitForTheTree has to run before the undo history
 * is read or cleared. Tests that need a starting value other than the default set it with setTen,
 * which also empties the log.
 */
#include "toolkit/ui/ParameterValueEntry.h"

#include "tests/support/GestureLog.h"
#include "tests/support/ImageProbes.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tovik2::ui::FeelSpec;
using tovik2::ui::ParameterValueEntry;

namespace
{
using pendrel::test::GestureLog;
namespace mods = pendrel::test::mods;

/** The entry on the parameter "ten" (0 to 10 in steps of 0.01, default 5) in
    a window of its own beside a button that can take the focus away, with a
    record of what the host hears. */
class ValueEntry : public ::testing::Test
{
protected:
    // The mouse helper is built on the entry and so comes after it. Focus is requested once the
    // window is showing, and a failure is reported here, because the later checks on typing and
    // focus loss depend on it.
    ValueEntry()
    {
        entry = std::make_unique<ParameterValueEntry> (ten, "Ten", "Exactly ten", &processor.undoGuard);
        mouse = std::make_unique<pendrel::test::MouseEvents> (*entry);
        entry->setBounds (10, 10, 160, 44);
        elsewhere.setBounds (10, 70, 80, 24);
        elsewhere.setWantsKeyboardFocus (true);
        window.setSize (200, 110);
        window.addAndMakeVisible (*entry);
        window.addAndMakeVisible (elsewhere);
        window.addToDesktop (0);
        window.setVisible (true);
        pendrel::test::pumpUntil ([this] { return window.isShowing(); });
        EXPECT_TRUE (pendrel::test::focusOnDesktop (window)) << "the test window needs the keyboard focus";
    }

    ~ValueEntry() override
    {
        // Destroyed explicitly, so it leaves its parent window before that goes off the desktop,
        // and while the log still listens.
        entry.reset();
        window.removeFromDesktop();
    }

    /** What the user types, replacing the selection. */
    void type (const juce::String& text)
    {
        // Replaces text that is selected, as all of it is right after the box opens.
        entry->getTextEditor().insertTextAtCaret (text);
        pendrel::test::pumpPostedMessages();
    }

    void press (juce::Component& c, int keyCode)
    {
        // The key goes straight to the component's handler, and what the handler returns is
        // ignored.
        c.keyPressed (juce::KeyPress (keyCode));
        pendrel::test::pumpPostedMessages();
    }

    void click (int modifiers = mods::left)
    {
        // The entry acts on the press alone, so no release follows.
        entry->mouseDown (mouse->press ({8.0f, 8.0f}, modifiers));
        pendrel::test::pumpPostedMessages();
    }

    void setTen (float value)
    {
        // Not wrapped in a gesture, since it stands for a change from outside. Clearing the
        // history before the tree has caught up would let this change reappear as an extra undo
        // step.
        ten.setValueNotifyingHost (ten.convertTo0to1 (value));
        waitForTheTree();
        processor.undo.clearUndoHistory();
        log.clear();
    }

    /** The parameter tree records changes for undo on its own timer. */
    void waitForTheTree()
    {
        // The handle shares its data with the processor's state, so polling it sees the timer's
        // update.
        const auto tree = processor.state.state.getChildWithProperty ("id", "ten");
        ASSERT_TRUE (
            pendrel::test::pumpUntil ([&] { return std::abs ((float) tree.getProperty ("value") - value()) < 1e-4f; }));
    }

    float value() { return processor.valueOf ("ten"); }

    /** Pixels of the text colour where the error mark goes: the square at
        the right end of the caption row. */
    int markPixels()
    {
        // Rendered at twice the size, so the rectangle is doubled too. With the entry 160 wide the
        // mark's square starts at x = 160 - 9 - 14 = 137, y = 4, and in the image covers 28 by 28
        // pixels from (274, 8).
        const auto image = pendrel::test::renderComponent (*entry, 2.0f);
        const juce::Rectangle<int> mark (entry->getWidth() - 9 - 14, 4, 14, 14);
        // Counts light, mostly opaque pixels, which leaves out a dark background and the faint
        // edges of the glyph.
        return pendrel::test::countWhere (
            image, mark * 2, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() > 0.6f; });
    }

    /** Wheel notches upwards, 40 ms apart. */
    void wheel (int notches)
    {
        // The time is a member and keeps advancing, so notches of a later call never carry an
        // earlier time than those before.
        for (int i = 0; i < notches; ++i)
            entry->mouseWheelMove (
                mouse->at ({8.0f, 8.0f}, mods::none, wheelTime += juce::RelativeTime::milliseconds (40)),
                pendrel::test::wheelNotch (1));
    }

    /** The undo steps recorded, by name, newest first, undoing them all. */
    std::vector<std::string> undoAll()
    {
        // Changes still waiting for the timer must be in the history first, or the count would
        // come out too low.
        waitForTheTree();
        std::vector<std::string> names;

        while (processor.undo.canUndo())
        {
            names.push_back (processor.undo.getUndoDescription().toStdString());
            processor.undo.undo();
        }

        return names;
    }

    // Members are initialised in this order: the parameter reference needs the processor, and the
    // log needs the reference.
    pendrel::test::TestProcessor processor;
    juce::RangedAudioParameter& ten = processor.parameter ("ten");
    GestureLog log{&ten};
    juce::Component window;
    juce::TextButton elsewhere{"elsewhere"};
    std::unique_ptr<ParameterValueEntry> entry;
    std::unique_ptr<pendrel::test::MouseEvents> mouse;
    juce::Time wheelTime = juce::Time::getCurrentTime();
};

using Log = std::vector<std::string>;
// The limits appear with two decimals, like the box's own text for this parameter.
constexpr const char* rangeMessage = "Invalid value. Enter 0.00 to 10.00";
} // namespace

//==============================================================================
TEST_F (ValueEntry, AClickOpensTheBoxWithItsTextSelectedAndTheSameTextChangesNothing)
{
    ASSERT_TRUE (window.getPeer()->isFocused()) << "the test window needs the keyboard focus";
    click();
    auto& box = entry->getTextEditor();
    ASSERT_TRUE (entry->isEditing());
    EXPECT_TRUE (box.isVisible());
    EXPECT_TRUE (box.hasKeyboardFocus (false));
    EXPECT_EQ (box.getText(), "5.00");
    // "5.00" has four characters, all of them selected.
    EXPECT_EQ (box.getHighlightedRegion(), juce::Range<int> (0, 4));

    press (box, juce::KeyPress::returnKey);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_FALSE (box.isVisible());
    EXPECT_TRUE (log.lines().empty()) << "the host heard of a change";
    EXPECT_TRUE (undoAll().empty());

    // Shown text that rounds the value is not a new value either.
    setTen (3.14f);
    // The value 3.14 is shown as "3.1". If Return applied the untouched text, the parameter would
    // drop to 3.10 although the user changed nothing.
    entry->setConverters ([] (float v) { return juce::String (v, 1); }, nullptr);
    click();
    ASSERT_EQ (box.getText(), "3.1");
    press (box, juce::KeyPress::returnKey);
    EXPECT_NEAR (value(), 3.14f, 1e-5f);
    EXPECT_TRUE (log.lines().empty());
    entry->setConverters (nullptr, nullptr);

    // Return on the entry itself opens it too; Escape closes it unapplied.
    press (*entry, juce::KeyPress::returnKey);
    ASSERT_TRUE (entry->isEditing());
    // This would be accepted on Return, so the unchanged value below is due to Escape.
    type ("5");
    press (box, juce::KeyPress::escapeKey);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_NEAR (value(), 3.14f, 1e-5f);
}

TEST_F (ValueEntry, RefusedTextShowsTheRangeUntilItIsEdited)
{
    // 10.01 is one step above the range and -0.5 lies below it; both are refused and not clamped
    // to the nearest end.
    for (const char* text : {"abc", "1e40", "inf", "10.01", "-0.5", "2.5 kHz"})
    {
        SCOPED_TRACE (text);
        click();
        type (text);
        auto& box = entry->getTextEditor();
        press (box, juce::KeyPress::returnKey);

        EXPECT_TRUE (entry->isEditing()) << "the box stays open with the typed text";
        EXPECT_TRUE (entry->isShowingError());
        EXPECT_EQ (box.getText(), text);
        EXPECT_EQ (box.getTooltip(), rangeMessage);
        EXPECT_EQ (entry->getDescription(), rangeMessage);
        // Rendered while the error is showing; the square holds 784 pixels, and more than 4 must
        // be light.
        EXPECT_GT (markPixels(), 4) << "the \"!\" beside the caption";

        type ("0");
        EXPECT_FALSE (entry->isShowingError());
        // The mark is gone completely after a single edit, which also shows that the square holds
        // no other light pixels to confuse the count.
        EXPECT_EQ (markPixels(), 0);
        EXPECT_EQ (box.getTooltip(), "Exactly ten");
        EXPECT_EQ (entry->getDescription(), "");

        press (box, juce::KeyPress::escapeKey);
    }

    EXPECT_EQ (value(), 5.0f);
    EXPECT_TRUE (log.lines().empty());
}

TEST_F (ValueEntry, ATypedValueIsOneUndoStepAndBothRangeEndsAreAccepted)
{
    // The upper and lower ends are valid. 3.14159 snaps to 3.14 on the 0.01 step, and " +1e0 " is
    // read as 1 despite its spaces, sign and exponent.
    for (const auto& [text, expected] :
         std::vector<std::pair<const char*, float>>{{"10", 10.0f}, {"0", 0.0f}, {"3.14159", 3.14f}, {" +1e0 ", 1.0f}})
    {
        SCOPED_TRACE (text);
        click();
        type (text);
        press (entry->getTextEditor(), juce::KeyPress::returnKey);
        EXPECT_FALSE (entry->isEditing());
        EXPECT_NEAR (value(), expected, 1e-5f);
        EXPECT_NEAR (entry->getCurrentValue(), expected, 1e-5f);
        // Keeps the four commits apart in the history, which the count of four undo steps relies
        // on.
        waitForTheTree();
    }

    EXPECT_EQ (log.lines(), (Log{"begin ten", "value ten 10.00", "end ten", "begin ten", "value ten 0.00", "end ten",
                                 "begin ten", "value ten 3.14", "end ten", "begin ten", "value ten 1.00", "end ten"}));
    EXPECT_EQ (undoAll().size(), 4u);
    // Undoing all four steps leads back to the default the test started from.
    EXPECT_EQ (value(), 5.0f);

    // The owner's converters: a unit of its own.
    entry->setConverters ([] (float v) { return juce::String (v, 2) + " dB"; },
                          [] (const juce::String& t) { return tovik2::ui::parseValueWithUnit (t, "dB"); });
    click();
    EXPECT_EQ (entry->getTextEditor().getText(), "5.00 dB");
    // Parsed with the owner's unit, whose case does not have to match.
    type ("6 DB");
    press (entry->getTextEditor(), juce::KeyPress::returnKey);
    EXPECT_NEAR (value(), 6.0f, 1e-5f);
}

TEST_F (ValueEntry, TheResetClickIsOneUndoStepToTheParametersDefault)
{
    FeelSpec feel;
    feel.resetValue = 9.0; // not what a reset-click uses
    entry->setFeel (feel);
    setTen (8.0f);

    click (mods::right | mods::ctrl);
    EXPECT_EQ (value(), 8.0f) << "a right-click is the owner's menu";

    click (mods::left | mods::ctrl);
    EXPECT_FALSE (entry->isEditing());
    // The result is the parameter's default of 5, not the 9 in the feel.
    EXPECT_EQ (value(), 5.0f);
    EXPECT_EQ (log.lines(), (Log{"begin ten", "value ten 5.00", "end ten"}));

    click (mods::left | mods::ctrl);
    // A reset that changes nothing opens no gesture either, so the three lines of the first reset
    // remain alone.
    EXPECT_EQ (log.lines().size(), 3u) << "already at the default: nothing to send";
    EXPECT_EQ (undoAll().size(), 1u);
    // The history was cleared at 8, so undoing the single reset step returns there.
    EXPECT_EQ (value(), 8.0f);
}

TEST_F (ValueEntry, AWheelBurstIsOneGestureAndOneUndoStepEndedByThePointerLeaving)
{
    FeelSpec feel;
    feel.mode = FeelSpec::fixed;
    feel.step = 0.5;
    feel.fineStep = 0.1;
    entry->setFeel (feel);
    int hooks = 0;
    entry->onBeginEdit = [&hooks] { ++hooks; };

    // Three fixed steps of 0.5 from 5 give 5.5, 6.0 and 6.5 inside one gesture.
    wheel (3);
    EXPECT_TRUE (entry->coalescer.isGestureOpen());
    // The position is outside the 160 wide entry. The exit ends the gesture immediately.
    entry->mouseExit (mouse->at ({200.0f, 8.0f}, mods::none));
    EXPECT_FALSE (entry->coalescer.isGestureOpen());
    EXPECT_EQ (log.lines(), (Log{"begin ten", "value ten 5.50", "value ten 6.00", "value ten 6.50", "end ten"}));
    EXPECT_EQ (hooks, 3);
    // The wheel burst has to be recorded before the arrow keys start the second undo step.
    waitForTheTree();

    // Arrows step the same way, Shift for the fine step; other modifiers are not ours.
    log.clear();
    press (*entry, juce::KeyPress::downKey);
    // From 6.5 the down arrow gives 6.0, and Shift with the left arrow takes off the fine step of
    // 0.1, giving 5.9.
    entry->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    // Ends the key gesture at once, as no mouse exit will do it.
    entry->coalescer.flush();
    EXPECT_EQ (log.lines(), (Log{"begin ten", "value ten 6.00", "value ten 5.90", "end ten"}));

    // Five changes make two steps, one for the wheel burst and one for the two arrows.
    EXPECT_EQ (undoAll(), (std::vector<std::string>{"Adjust value", "Adjust value"}));
    EXPECT_EQ (value(), 5.0f);

    // While the box is open, and while vetoed, the wheel does nothing.
    log.clear();
    click();
    wheel (1);
    // With the box closed again, the veto is the only thing left to stop the next notch.
    entry->cancelEdit();
    entry->allowEdit = [] { return false; };
    wheel (1);
    EXPECT_TRUE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "a vetoed arrow is still ours";
    EXPECT_TRUE (log.lines().empty());
}

TEST_F (ValueEntry, LosingFocusAppliesValidTextAndDiscardsInvalidText)
{
    click();
    type ("7.5");
    elsewhere.grabKeyboardFocus();
    // The entry reacts to the lost focus before this returns, so the checks can follow directly.
    pendrel::test::pumpPostedMessages();
    EXPECT_FALSE (entry->isEditing());
    EXPECT_EQ (value(), 7.5f);

    click();
    type ("abc");
    elsewhere.grabKeyboardFocus();
    pendrel::test::pumpPostedMessages();
    EXPECT_FALSE (entry->isEditing());
    // Text refused because the focus moved away leaves no error behind, unlike text refused on
    // Return.
    EXPECT_FALSE (entry->isShowingError());
    EXPECT_FALSE (entry->getTextEditor().isVisible());
    EXPECT_EQ (value(), 7.5f);

    // A veto keeps the typed text in the open box.
    click();
    type ("3");
    // Installed after typing, so it affects the commit and not the opening of the box.
    entry->allowEdit = [] { return false; };
    elsewhere.grabKeyboardFocus();
    pendrel::test::pumpPostedMessages();
    EXPECT_TRUE (entry->isEditing());
    EXPECT_EQ (entry->getTextEditor().getText(), "3");
    EXPECT_EQ (value(), 7.5f);

    // Disabling closes it.
    entry->setEnabled (false);
    // Disabling closes the box even under the veto, and the typed 3 is lost.
    EXPECT_FALSE (entry->isEditing());
    EXPECT_EQ (value(), 7.5f);
}

TEST_F (ValueEntry, ClosingTheEntryWhileTypingAppliesNothing)
{
    click();
    type ("9");
    // A valid 9 is pending here, so a commit during destruction would change the value and fill
    // the log.
    entry.reset();
    pendrel::test::pumpPostedMessages();
    EXPECT_EQ (value(), 5.0f);
    EXPECT_TRUE (log.lines().empty());
}

TEST_F (ValueEntry, AListenerThatDestroysTheEntryDuringACommitLeavesNoGestureOpen)
{
    click();
    type ("9");
    // Runs once, at the gesture start that the commit below causes, so the entry is deleted in the
    // middle of its own commit.
    log.reactOnce (GestureLog::Kind::begin, [this] { entry.reset(); });
    entry->getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pendrel::test::pumpPostedMessages();

    EXPECT_EQ (entry, nullptr);
    // The end follows the begin although the entry no longer exists, and the value is not sent in
    // between.
    EXPECT_EQ (log.lines(), (Log{"begin ten", "end ten"}));
}
