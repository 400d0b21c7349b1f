/*
 * Drives a value entry bound to a gain parameter through clicks, typed text, keys, wheel notches
 * and focus changes in a real desktop window. The fixture listens to the parameter and logs
 * gesture starts, values and gesture ends, so a test can compare the exact sequence the host
 * receives. Undo steps are the second witness: the parameter tree picks up changes on a timer, so
 * the history is read or cleared after waiting for it. Input helpers pump the message loop so that
 * posted work has run before the checks.
 */
#include "toolkit/ui/ParameterValueEntry.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tovik2::ui::FeelSpec;
using tovik2::ui::ParameterValueEntry;

namespace
{
/** A processor with one gain parameter (-24 to 24 in steps of 0.1, default 0),
    an undo manager and the guarded undo record, as the plug-in has them. */
class EntryProcessor : public juce::AudioProcessor
{
public:
    // The state receives the undo manager's address in the initialiser list, and the guard is
    // filled in the body, before the fixture hands it to the entry. Clearing the history last
    // makes the undo counts in the tests start from zero.
    EntryProcessor()
        : state (*this, &undoManager, "STATE", makeLayout())
    {
        guard.manager = &undoManager;
        guard.lock = &stateLock;
        undoManager.clearUndoHistory();
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The 0.1 step matters to the tests: a typed 3.14 lands on 3.1, and 24.1 is one step
        // beyond the upper end.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f));
        return layout;
    }

    const juce::String getName() const override { return "Entry"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Declared before the state, which holds a pointer to it, so it is constructed earlier and
    // destroyed later.
    juce::UndoManager undoManager;
    juce::CriticalSection stateLock;
    ostrel::GuardedUndo guard;
    juce::AudioProcessorValueTreeState state;
};

// The event is a single click without a drag at (8, 8), inside the 160 by 44 entry. The wheel test
// passes its own times; other callers take the current one.
juce::MouseEvent mouseEventFor (juce::Component& c, juce::ModifierKeys mods,
                                juce::Time time = juce::Time::getCurrentTime())
{
    const juce::Point<float> at (8.0f, 8.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, time, at, time, 1, false);
}

/** One notch of an X11 wheel, upwards. */
juce::MouseWheelDetails notch()
{
    juce::MouseWheelDetails wheel{};
    // This is 0.1953125. In the wheel test one such notch counts as one full step of 0.5, however
    // small the delta is.
    wheel.deltaY = 50.0f / 256.0f;
    return wheel;
}

/** The entry in a window of its own beside a button that can take the focus
    away, with a record of what the host hears of the gain parameter. */
class ValueEntry : public ::testing::Test, private juce::AudioProcessorParameter::Listener
{
protected:
    // The window needs a native peer before it can take the keyboard focus, so it goes on the
    // desktop first, then is shown, then raised. Showing and focusing finish asynchronously, hence
    // the two waits of up to five seconds. Their results are dropped here; the first test asserts
    // the focus.
    ValueEntry()
    {
        gain.addListener (this);
        entry = std::make_unique<ParameterValueEntry> (gain, "Gain", "Output gain", &processor.guard);
        entry->setBounds (10, 10, 160, 44);
        elsewhere.setBounds (10, 70, 80, 24);
        elsewhere.setWantsKeyboardFocus (true);
        window.setSize (200, 110);
        window.addAndMakeVisible (*entry);
        window.addAndMakeVisible (elsewhere);
        window.addToDesktop (0);
        window.setVisible (true);
        pendrel::test::pumpUntil ([this] { return window.isShowing(); }, 5000);
        window.toFront (true);
        pendrel::test::pumpUntil ([this] { return window.getPeer()->isFocused(); }, 5000);
    }

    ~ValueEntry() override
    {
        // Goes first, while the window and the parameter it works on still exist. In the test that
        // destroys the entry early the pointer is already null and the reset does nothing.
        entry.reset();
        window.removeFromDesktop();
        // Comes after the entry is gone, so gesture messages sent during its destruction would
        // still reach the log, and before the processor with the parameter is destroyed.
        gain.removeListener (this);
    }

    void parameterValueChanged (int, float value) override
    {
        // The host value is normalised, so it is converted back and rounded to one decimal: 0.75
        // becomes -24 + 0.75 * 48 = 12 and is logged as "value 12.0".
        log.push_back ("value " + juce::String (gain.convertFrom0to1 (value), 1).toStdString());
    }

    void parameterGestureChanged (int, bool starting) override
    {
        // Logged before the entry may be destroyed, so the log holds the "begin" in that case too.
        log.push_back (starting ? "begin" : "end");

        // Deletes the entry inside the callback its own commit has caused, while that commit is
        // still on the call stack.
        if (starting && destroyOnGestureBegin)
            entry.reset();
    }

    /** What the user types, replacing the selection. */
    void type (const juce::String& text)
    {
        // A click selects the whole text, so typing straight after it replaces the old value.
        entry->getTextEditor().insertTextAtCaret (text);
        pendrel::test::pumpMessages (20);
    }

    void press (juce::Component& c, int keyCode)
    {
        // Calls the handler directly, so the component gets the key whether or not it has the
        // focus.
        c.keyPressed (juce::KeyPress (keyCode));
        pendrel::test::pumpMessages (20);
    }

    void click (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // A mouse-down is enough to open the box or to reset; no mouse-up is sent.
        entry->mouseDown (mouseEventFor (*entry, mods));
        pendrel::test::pumpMessages (20);
    }

    void setGain (float value)
    {
        // Changes the parameter from outside the entry. The wait must come before the history is
        // cleared, or the tree's timer could record this change afterwards and add a step to the
        // test's count.
        gain.setValueNotifyingHost (gain.convertTo0to1 (value));
        waitForTheTree();
        processor.undoManager.clearUndoHistory();
        log.clear();
    }

    /** The parameter tree records changes for undo on its own timer. */
    void waitForTheTree()
    {
        // A ValueTree is a handle on shared data, so this copy sees the value the timer writes
        // later.
        const auto tree = processor.state.state.getChildWithProperty ("id", "gain");
        // The tolerance is far below the 0.1 step, so a neighbouring value cannot pass as the
        // current one.
        ASSERT_TRUE (pendrel::test::pumpUntil (
            [&] { return std::abs ((float) tree.getProperty ("value") - value()) < 1e-4f; }, 3000));
    }

    float value() const { return gain.convertFrom0to1 (gain.getValue()); }

    /** The undo steps recorded, by name, newest first, undoing them all. */
    std::vector<std::string> undoAll()
    {
        // Without the wait, a change the tree has not yet taken up would be missing from the list.
        waitForTheTree();
        std::vector<std::string> names;

        while (processor.undoManager.canUndo())
        {
            // The name is read before the undo, because it describes the step that is next to be
            // undone.
            names.push_back (processor.undoManager.getUndoDescription().toStdString());
            processor.undoManager.undo();
        }

        return names;
    }

    // Declared first, so it outlives the other members; the reference below points into it.
    EntryProcessor processor;
    juce::RangedAudioParameter& gain = *processor.state.getParameter ("gain");
    juce::Component window;
    juce::TextButton elsewhere{"elsewhere"};
    std::unique_ptr<ParameterValueEntry> entry;
    std::vector<std::string> log;
    // Set by a test just before its commit, so that building, clicking and typing happen with an
    // ordinary listener.
    bool destroyOnGestureBegin = false;
};

using Log = std::vector<std::string>;
// The tests expect this exact text in both the box's tooltip and the entry's description.
constexpr const char* rangeMessage = "Invalid value. Enter -24.0 to 24.0";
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
    EXPECT_EQ (box.getText(), "0.0");
    // "0.0" has three characters, so the selection runs from 0 to 3.
    EXPECT_EQ (box.getHighlightedRegion(), juce::Range<int> (0, 3));

    press (box, juce::KeyPress::returnKey);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_FALSE (box.isVisible());
    EXPECT_TRUE (log.empty()) << "the host heard of a change";
    EXPECT_TRUE (undoAll().empty());

    // Shown text that rounds the value is not a new value either.
    setGain (3.1f);
    // The value 3.1 is shown as "3". Applying that text would move the parameter to 3.0, so
    // unchanged text has to be recognised as such and not parsed into a new value.
    entry->setConverters ([] (float v) { return juce::String (juce::roundToInt (v)); }, nullptr);
    click();
    ASSERT_EQ (box.getText(), "3");
    press (box, juce::KeyPress::returnKey);
    EXPECT_NEAR (value(), 3.1f, 1e-5f);
    EXPECT_TRUE (log.empty());
    entry->setConverters (nullptr, nullptr);

    // Return on the entry itself opens it too; Escape closes it unapplied.
    press (*entry, juce::KeyPress::returnKey);
    ASSERT_TRUE (entry->isEditing());
    // A valid value within the range, so it is Escape and not a refusal that keeps it from being
    // applied.
    type ("5");
    press (box, juce::KeyPress::escapeKey);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_NEAR (value(), 3.1f, 1e-5f);
}

TEST_F (ValueEntry, RefusedTextShowsTheRangeUntilItIsEdited)
{
    // The texts fail in different ways: no number, a number beyond what a float holds, not finite,
    // one step above the range, and a number with a unit the entry does not know.
    for (const char* text : {"abc", "1e40", "inf", "24.1", "2.5 kHz"})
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

        // The edit itself clears the error; no second Return is needed.
        type ("0");
        EXPECT_FALSE (entry->isShowingError());
        EXPECT_EQ (box.getTooltip(), "Output gain");
        EXPECT_EQ (entry->getDescription(), "");

        // Closes the box, so the next click opens it afresh with everything selected.
        press (box, juce::KeyPress::escapeKey);
    }

    // An exact comparison holds here because nothing was ever sent to the parameter.
    EXPECT_EQ (value(), 0.0f);
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueEntry, ATypedValueIsOneUndoStepAndBothRangeEndsAreAccepted)
{
    // Both ends count as inside the range. The last text shows that surrounding spaces, a plus
    // sign and an exponent are accepted: 1e1 is 10.
    for (const auto& [text, expected] :
         std::vector<std::pair<const char*, float>>{{"24", 24.0f}, {"-24", -24.0f}, {"3.14", 3.1f}, {" +1e1 ", 10.0f}})
    {
        SCOPED_TRACE (text);
        click();
        type (text);
        press (entry->getTextEditor(), juce::KeyPress::returnKey);
        EXPECT_FALSE (entry->isEditing());
        EXPECT_NEAR (value(), expected, 1e-5f);
        EXPECT_NEAR (entry->getCurrentValue(), expected, 1e-5f);
        // The tree sees the latest value when its timer fires, so without this wait two commits
        // could fall into one undo step.
        waitForTheTree();
    }

    EXPECT_EQ (log, (Log{"begin", "value 24.0", "end", "begin", "value -24.0", "end", "begin", "value 3.1", "end",
                         "begin", "value 10.0", "end"}));
    EXPECT_EQ (undoAll().size(), 4u);
    EXPECT_EQ (value(), 0.0f);

    // The owner's converters: a unit of its own.
    entry->setConverters ([] (float v) { return juce::String (v, 1) + " dB"; },
                          [] (const juce::String& t) { return tovik2::ui::parseValueWithUnit (t, "dB"); });
    // Opened after the converters are set, since the box takes its text from them.
    click();
    EXPECT_EQ (entry->getTextEditor().getText(), "0.0 dB");
    // The unit's case differs from the "dB" given to the parser and is still accepted.
    type ("-6 DB");
    press (entry->getTextEditor(), juce::KeyPress::returnKey);
    EXPECT_NEAR (value(), -6.0f, 1e-5f);
}

TEST_F (ValueEntry, TheResetClickIsOneUndoStepToTheParametersDefault)
{
    FeelSpec feel;
    feel.resetValue = 12.0; // not what a reset-click uses
    entry->setFeel (feel);
    setGain (6.0f);

    click (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (value(), 6.0f) << "a right-click is the owner's menu";

    click (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (entry->isEditing());
    // The parameter's own default wins over the feel's reset value of 12.
    EXPECT_EQ (value(), 0.0f);
    EXPECT_EQ (log, (Log{"begin", "value 0.0", "end"}));

    click (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (log.size(), 3u) << "already at the default: nothing to send";
    // The second reset sent nothing, so there is one step, and undoing it returns to the 6 that
    // was set before the history was cleared.
    EXPECT_EQ (undoAll().size(), 1u);
    EXPECT_EQ (value(), 6.0f);
}

TEST_F (ValueEntry, AWheelBurstIsOneGestureAndOneUndoStepEndedByThePointerLeaving)
{
    FeelSpec feel;
    // In fixed mode one notch moves the value by 0.5, so three notches from 0 give 0.5, 1.0 and
    // 1.5.
    feel.mode = FeelSpec::fixed;
    feel.step = 0.5;
    feel.fineStep = 0.1;
    entry->setFeel (feel);
    int hooks = 0;
    entry->onBeginEdit = [&hooks] { ++hooks; };

    auto time = juce::Time::getCurrentTime();

    for (int i = 0; i < 3; ++i)
    {
        // The events carry their own times, 40 ms apart, so the burst does not depend on how fast
        // the test runs.
        time += juce::RelativeTime::milliseconds (40);
        entry->mouseWheelMove (mouseEventFor (*entry, {}, time), notch());
    }

    EXPECT_TRUE (entry->coalescer.isGestureOpen());
    // Leaving closes the gesture at once, without waiting for a pause in the wheel.
    entry->mouseExit (mouseEventFor (*entry, {}));
    EXPECT_FALSE (entry->coalescer.isGestureOpen());
    EXPECT_EQ (log, (Log{"begin", "value 0.5", "value 1.0", "value 1.5", "end"}));
    // The hook runs for every notch, although the host hears one gesture start for all three.
    EXPECT_EQ (hooks, 3);
    // Lets the tree record the burst before the arrows move the value again, which keeps the two
    // as separate undo steps.
    waitForTheTree();

    // Arrows step the same way, Shift for the fine step; other modifiers are not ours.
    log.clear();
    press (*entry, juce::KeyPress::downKey);
    // Called directly because press() cannot pass modifiers. The value goes from 1.5 to 1.0 with
    // the plain arrow and then by the fine step to 0.9.
    entry->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    // No pointer leaves after key presses, so the gesture is ended by hand before the log is
    // compared.
    entry->coalescer.flush();
    EXPECT_EQ (log, (Log{"begin", "value 1.0", "value 0.9", "end"}));

    EXPECT_EQ (undoAll(), (std::vector<std::string>{"Adjust value", "Adjust value"}));
    EXPECT_EQ (value(), 0.0f);

    // While the box is open, and while vetoed, the wheel does nothing.
    log.clear();
    click();
    entry->mouseWheelMove (mouseEventFor (*entry, {}), notch());
    // Closes the box first, so that the next wheel event is stopped by the veto alone.
    entry->cancelEdit();
    entry->allowEdit = [] { return false; };
    entry->mouseWheelMove (mouseEventFor (*entry, {}), notch());
    // Returning true keeps the key from being passed on to a parent, even though nothing changes.
    EXPECT_TRUE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "a vetoed arrow is still ours";
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueEntry, LosingFocusAppliesValidTextAndDiscardsInvalidText)
{
    click();
    type ("7.5");
    elsewhere.grabKeyboardFocus();
    // Gives the focus change time to reach the entry before its state is checked.
    pendrel::test::pumpMessages (50);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_EQ (value(), 7.5f);

    click();
    type ("abc");
    elsewhere.grabKeyboardFocus();
    pendrel::test::pumpMessages (50);
    EXPECT_FALSE (entry->isEditing());
    // The discarded text takes its error with it, and the value applied earlier remains.
    EXPECT_FALSE (entry->isShowingError());
    EXPECT_FALSE (entry->getTextEditor().isVisible());
    EXPECT_EQ (value(), 7.5f);

    // A veto keeps the typed text in the open box.
    click();
    type ("3");
    // Set while the box is already open: the veto is asked again when the text is about to be
    // applied, not just on opening.
    entry->allowEdit = [] { return false; };
    elsewhere.grabKeyboardFocus();
    pendrel::test::pumpMessages (50);
    EXPECT_TRUE (entry->isEditing());
    EXPECT_EQ (entry->getTextEditor().getText(), "3");
    EXPECT_EQ (value(), 7.5f);

    // Disabling closes it.
    entry->setEnabled (false);
    EXPECT_FALSE (entry->isEditing());
    EXPECT_EQ (value(), 7.5f);
}

TEST_F (ValueEntry, ClosingTheEntryWhileTypingAppliesNothing)
{
    click();
    type ("12");
    // The text is valid, so an entry that committed while being destroyed would show up as a value
    // of 12. The pump afterwards runs callbacks still queued at that point.
    entry.reset();
    pendrel::test::pumpMessages (50);
    EXPECT_EQ (value(), 0.0f);
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueEntry, AListenerThatDestroysTheEntryDuringACommitLeavesNoGestureOpen)
{
    click();
    type ("12");
    destroyOnGestureBegin = true;
    // The entry disappears while this call is still running, so the commit must not touch its
    // members after the gesture start.
    entry->getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pendrel::test::pumpMessages (50);

    EXPECT_EQ (entry, nullptr);
    // No value is sent once the entry is gone, but the gesture is still closed; a host would
    // otherwise see the parameter as held.
    EXPECT_EQ (log, (Log{"begin", "end"}));
}
