/*
 * Sends mouse, wheel and key events straight to a slider in a small editor and checks its value,
 * the gestures the host would hear, and the hooks and listeners that run. Bursts of wheel or key
 * steps end by the fixture's fake clock, which runTimer advances while it calls the timer
 * callback. Tests that need the host's view call attach first, which binds a parameter and logs
 * its begin, value and end. The parameterised test at the end destroys the slider from inside its
 * own callbacks, so the fixture's slider pointer may become null.
 */
#include "toolkit/ui/FeelSlider.h"

#include "toolkit/ui/ControllerHooks.h"

#include "tests/support/GestureLog.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using pendrel::test::GestureLog;
using pendrel::test::MouseEvents;
using tovik2::ui::FeelSlider;
using tovik2::ui::FeelSpec;
namespace mods = pendrel::test::mods;

namespace
{
/** A feel slider whose right-click menu is kept for the test to look at. */
struct MenuKeepingSlider : FeelSlider
{
    MenuKeepingSlider()
        : FeelSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
    {
    }

    void showContextMenu (juce::PopupMenu menu) override
    {
        ++menusShown;
        // The copy is made before the menu is moved on, so a test can read its items and call
        // their actions with no menu on screen.
        lastMenu = menu;

        if (showForReal)
            FeelSlider::showContextMenu (std::move (menu));
    }

    int menusShown = 0;
    juce::PopupMenu lastMenu;
    // Off by default, which keeps menus from opening a window in the tests that only look at their
    // items.
    bool showForReal = false;
};

/** Stands in for the editor around the controls. */
struct Editor : juce::Component, tovik2::ui::ControllerContext
{
    void learnController (const juce::String& id) override { learned.add (id); }
    // The ids in the order they were asked for, so a test can also see that nothing else was
    // learned.
    juce::StringArray learned;
};

struct DragCounter : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++started; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }
    int started = 0, ended = 0;
};

// Searches the top level only and returns null if no item has this text. The pointer leads into
// the given menu, so it must not outlive that menu.
juce::PopupMenu::Item* findItem (juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();

    return nullptr;
}

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);

    return texts;
}

/** The fixture: a 220 x 24 feel slider from 0 to 10 on a fake clock, inside
    an editor that learns controllers. */
class Feel : public ::testing::Test
{
protected:
    Feel()
    {
        editor.setBounds (0, 0, 300, 100);
        editor.addAndMakeVisible (*slider);
        slider->setBounds (0, 0, 220, 24);
        slider->setRange (0.0, 10.0);
        // Set without a notification, so that the starting value reaches no listener.
        slider->setValue (5.0, juce::dontSendNotification);
        // Replaces the slider's time source with the fixture's counter, which has to outlive the
        // slider; as a member of the same fixture it does.
        slider->clock = [this] { return clockMs; };
        // Steps are fractions of the travel: on a range of 0 to 10 a step is 0.5 and a fine step
        // 0.1.
        slider->feel.step = 0.05;
        slider->feel.fineStep = 0.01;
    }

    /** Binds the slider to the test processor's 0..10 parameter, as the
        editor's attachments do, and watches what the host hears. */
    void attach()
    {
        // The attachment comes before the log, so whatever it sends while it connects is not
        // recorded. It also gives the slider the parameter's range and value.
        attachment = std::make_unique<juce::SliderParameterAttachment> (processor.parameter ("ten"), *slider);
        log = std::make_unique<GestureLog> (
            std::initializer_list<juce::AudioProcessorParameter*>{&processor.parameter ("ten")},
            [this] { return clockMs; });
    }

    // Asking the slider for the pixel keeps the tests free of assumptions about how far its track
    // is inset from its edges.
    float x (double value) const { return slider->getPositionOfValue (value); }

    /** Moves the fake clock on in timer ticks, as the slider's timer would. */
    void runTimer (juce::uint32 ms)
    {
        // Rounds up to whole ticks, so the clock can move a little further than asked. The pointer
        // is checked on every pass because a callback may destroy the slider.
        for (juce::uint32 t = 0; t < ms && slider != nullptr; t += FeelSlider::stepTimerIntervalMs)
        {
            // The clock moves before the callback, so the callback sees the time at which the tick
            // is due.
            clockMs += FeelSlider::stepTimerIntervalMs;
            slider->timerCallback();
        }
    }

    juce::uint32 clockMs = 50000;
    pendrel::test::TestProcessor processor;
    Editor editor;
    std::unique_ptr<MenuKeepingSlider> slider = std::make_unique<MenuKeepingSlider>();
    // Declared after the slider and so destroyed before it: the attachment still has to unregister
    // from a living slider.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<GestureLog> log;
    // The centre of the 220 x 24 slider, which on the range of 0 to 10 is the value 5.
    const juce::Point<float> middle{110.0f, 12.0f};
};

// The modifier masks for this process. A test program does not count as Pro Tools, so fine is
// Shift and reset is Ctrl.
const int fine = tovik2::ui::gestureModifiers().first;
const int reset = tovik2::ui::gestureModifiers().second;
} // namespace

//==============================================================================
TEST_F (Feel, AFineDragMovesATenthAndNeverSnaps)
{
    // Where a plain 10-pixel drag ends a quarter step short of the grid point 6.
    const double perPixel = 1.0 / (x (1.0) - x (0.0));
    // Worked back from 5.75: a press here and a plain drag of 10 pixels to the right ends at 5.75,
    // which is 0.25 below 6 and so within the tolerance of 0.3 set further down.
    const float from = x (5.75 - 10.0 * perPixel);

    // A plain 10-pixel drag on a twin without a grid is the reference.
    MenuKeepingSlider twin;
    // The same bounds and range give the twin the same pixels per unit, so its result can be
    // compared directly.
    twin.setBounds (slider->getBounds());
    twin.setRange (0.0, 10.0);
    MouseEvents (twin).drag ({from, 12.0f}, {{from + 10.0f, 12.0f}}, mods::left);
    const double tenPixels = twin.getValue();
    ASSERT_GT (std::abs (tenPixels - std::round (tenPixels)), 0.2) << "a grid point is within reach, not on it";

    // With a coarse grid, the same plain drag snaps...
    slider->feel.gridStep = 1.0;
    slider->feel.gridTolerance = 0.3;
    MouseEvents mouse (*slider);
    mouse.drag ({from, 12.0f}, {{from + 10.0f, 12.0f}}, mods::left);
    // The unsnapped end of this drag is the twin's value, so rounding that gives the grid point
    // the slider must reach.
    EXPECT_DOUBLE_EQ (slider->getValue(), std::round (tenPixels));

    // ...while a fine drag ten times as long lands where the plain one did, unsnapped.
    mouse.drag ({from, 12.0f}, {{from + 40.0f, 12.0f}, {from + 100.0f, 12.0f}}, mods::left | fine);
    EXPECT_NEAR (slider->getValue(), tenPixels, 1e-9);

    // Letting go of the modifier mid-drag takes effect at once.
    slider->mouseDown (mouse.press ({from, 12.0f}, mods::left | fine));
    slider->mouseDrag (mouse.at ({from + 50.0f, 12.0f}, mods::left | fine));
    slider->mouseDrag (mouse.at ({from + 55.0f, 12.0f}, mods::left));
    slider->mouseUp (mouse.at ({from + 55.0f, 12.0f}, mods::none));
    EXPECT_NEAR (slider->getValue(), std::round (twin.getValue()), 1e-9) << "5 + 5 pixels, snapped again";
}

TEST_F (Feel, DragsSnapToTheGridAndTheDetentOnlyWithAGrid)
{
    struct Case
    {
        const char* name;
        double gridStep, gridTolerance, defaultValue, defaultTolerance;
        double dragTo, expected;
    };

    // With tolerance 0.15, 2.1 is close enough to 2 but 2.4 is not. 0.51 is within 0.03 of the
    // default 0.5, yet without a grid it stays. With a grid 0.52 goes to 0.5, while 0.9 is outside
    // that pull and goes to 1.
    const Case cases[] = {
        {"near a grid point", 1.0, 0.15, 0.0, 0.0, 2.1, 2.0},
        {"between grid points", 1.0, 0.15, 0.0, 0.0, 2.4, 2.4},
        {"detent without a grid", 0.0, 0.15, 0.5, 0.03, 0.51, 0.51},
        {"detent with a grid", 1.0, 0.15, 0.5, 0.03, 0.52, 0.5},
        {"grid point beside the detent", 1.0, 0.15, 0.5, 0.03, 0.9, 1.0},
    };

    for (const auto& c : cases)
    {
        slider->feel.gridStep = c.gridStep;
        slider->feel.gridTolerance = c.gridTolerance;
        slider->feel.defaultValue = c.defaultValue;
        slider->feel.defaultTolerance = c.defaultTolerance;
        // Every drag starts from 8, away from all the targets, so a result cannot be left over
        // from the case before.
        slider->setValue (8.0, juce::dontSendNotification);

        MouseEvents (*slider).drag ({x (8.0), 12.0f}, {{x (c.dragTo), 12.0f}}, mods::left);
        EXPECT_NEAR (slider->getValue(), c.expected, 1e-6) << c.name;
    }

    slider->setValue (2.1); // values set by code are never snapped
    EXPECT_DOUBLE_EQ (slider->getValue(), 2.1);
}

TEST_F (Feel, TheResetModifierClickResetsAsOneGesture)
{
    attach();
    // The double-click return value is also the value that a reset goes to.
    slider->setDoubleClickReturnValue (true, 2.0);
    slider->setValue (7.0);
    // Setting 7 above reached the parameter too; clearing the log leaves only the click's own
    // gesture.
    log->clear();

    MouseEvents mouse (*slider);
    // The button is part of the press but not of the release, while the modifier stays held
    // through both.
    slider->mouseDown (mouse.press (middle, mods::left | reset));
    slider->mouseUp (mouse.at (middle, reset));
    EXPECT_DOUBLE_EQ (slider->getValue(), 2.0);
    // The whole log is compared, so a second value or a second begin would fail as well.
    EXPECT_EQ (log->lines(), (std::vector<std::string>{"begin ten", "value ten 2.00", "end ten"}));

    // With another modifier as well, the press is an ordinary one.
    slider->setValue (7.0);
    // An ordinary press moves the slider to the pointer, so pressing where 7 lies keeps 7. A reset
    // would give 2. The tolerance of 0.01 allows for the pixel position.
    slider->mouseDown (mouse.press ({x (7.0), 12.0f}, mods::left | reset | fine));
    slider->mouseUp (mouse.at ({x (7.0), 12.0f}, reset | fine));
    EXPECT_NEAR (slider->getValue(), 7.0, 0.01);

    // Without a double-click return there is nothing to reset to.
    slider->setDoubleClickReturnValue (false, 2.0);
    slider->mouseDown (mouse.press ({x (7.0), 12.0f}, mods::left | reset));
    slider->mouseUp (mouse.at ({x (7.0), 12.0f}, reset));
    EXPECT_NEAR (slider->getValue(), 7.0, 0.01);
}

TEST_F (Feel, ARightClickOffersLearningOnlyOnAMarkedSlider)
{
    DragCounter drags;
    slider->addListener (&drags);
    MouseEvents mouse (*slider);

    // Unmarked: no menu of ours; the framework takes the press (here, as a drag).
    slider->mouseDown (mouse.press ({x (3.0), 12.0f}, mods::right));
    slider->mouseUp (mouse.at ({x (3.0), 12.0f}, mods::none));
    EXPECT_EQ (slider->menusShown, 0);
    EXPECT_EQ (drags.started, 1) << "fell through to the framework";

    // Marks the slider with the id that the menu's learn item later passes to the editor.
    tovik2::ui::setControllerParameter (*slider, "ten");
    slider->setDoubleClickReturnValue (true, 4.0);
    // A value away from 4, so that the reset below is visible.
    slider->setValue (9.0);
    slider->mouseDown (mouse.press (middle, mods::right));
    ASSERT_EQ (slider->menusShown, 1);
    EXPECT_EQ (itemTexts (slider->lastMenu), juce::StringArray ({"Learn controller", "Reset to default"}));
    EXPECT_EQ (drags.started, 1) << "the press went to the menu only";

    // The action is called directly, as a choice in an open menu would do. It has to reach the
    // editor around the slider with the marked id.
    findItem (slider->lastMenu, "Learn controller")->action();
    EXPECT_EQ (editor.learned, juce::StringArray ("ten"));
    findItem (slider->lastMenu, "Reset to default")->action();
    EXPECT_DOUBLE_EQ (slider->getValue(), 4.0);

    // No reset item when the feel has no reset, or the reset value is out of range.
    slider->feel.resetEnabled = false;
    slider->mouseDown (mouse.press (middle, mods::right));
    EXPECT_EQ (itemTexts (slider->lastMenu), juce::StringArray ("Learn controller"));
    slider->feel.resetEnabled = true;
    // 11 lies above the range's end of 10, so there is no valid value to offer.
    slider->setDoubleClickReturnValue (true, 11.0);
    slider->mouseDown (mouse.press (middle, mods::right));
    EXPECT_EQ (itemTexts (slider->lastMenu), juce::StringArray ("Learn controller"));

    // The counter is local and the slider belongs to the fixture, so the slider would otherwise
    // keep a pointer to a listener that is gone.
    slider->removeListener (&drags);
}

TEST_F (Feel, TheContextMenuComesUpOnScreenInTheSlidersLook)
{
    // The menu takes the look the slider inherits, not the framework's default.
    juce::LookAndFeel_V4 editorLook;
    editor.setLookAndFeel (&editorLook);
    // Takes the look off the editor when the test ends, even through a failed ASSERT. It is
    // declared after editorLook and so runs first; JUCE requires that a look is not destroyed
    // while a component still uses it.
    const struct Unset
    {
        juce::Component& c;
        ~Unset() { c.setLookAndFeel (nullptr); }
    } unset{editor};
    editor.addToDesktop (0);
    editor.setVisible (true);
    // A popup closes itself while no window of the program has the keyboard
    // focus, and a bare X server gives none by itself: take it and wait for it,
    // or a busy machine closes the menu before the test looks.
    editor.setWantsKeyboardFocus (true);
    ASSERT_TRUE (pendrel::test::focusOnDesktop (editor));
    tovik2::ui::setControllerParameter (*slider, "ten");
    // Set before the press, because this test needs the real menu window and not just the kept
    // copy.
    slider->showForReal = true;

    MouseEvents mouse (*slider);
    slider->mouseDown (mouse.press (middle, mods::right));
    const auto* window = pendrel::test::waitForMenuWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), &editorLook);
    pendrel::test::closeMenus();
    editor.removeFromDesktop();
}

//==============================================================================
TEST_F (Feel, WheelNotchesAreOneGestureEndingAfterFourHundredQuietMilliseconds)
{
    attach();
    MouseEvents mouse (*slider);
    const auto start = juce::Time::getCurrentTime();
    juce::uint32 lastNotch = 0;

    for (int notch = 0; notch < 3; ++notch)
    {
        // The events get different times, 50 ms apart, because a second event with the same time
        // counts as a repeat and is ignored.
        const auto event = mouse.at (middle, mods::none, start + juce::RelativeTime::milliseconds (50 * notch));
        slider->mouseWheelMove (event, pendrel::test::wheelNotch (+1));
        // Taken before the clock moves on, so the quiet time is measured from the notch itself.
        lastNotch = clockMs;
        runTimer (60);
    }

    // Only about 60 ms have passed since the last notch, so the burst must still be open. The 600
    // ms that follow are more than enough to close it.
    EXPECT_TRUE (slider->isStepGestureOpen());
    runTimer (600);
    EXPECT_FALSE (slider->isStepGestureOpen());

    EXPECT_EQ (log->count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (log->count (GestureLog::Kind::value), 3);
    ASSERT_EQ (log->count (GestureLog::Kind::end), 1);
    // The end is noticed on a timer tick, so it may come a little later than 400 ms but not
    // earlier. The upper bound leaves 60 ms for that.
    const auto quiet = log->last (GestureLog::Kind::end)->timeMs - lastNotch;
    EXPECT_GE (quiet, 400u);
    EXPECT_LE (quiet, 460u);
    // Three steps of 0.5 from 5 give 6.5, read from the parameter and so through the attachment.
    EXPECT_NEAR (processor.valueOf ("ten"), 6.5f, 1e-4f) << "three steps of 5 % of the travel";
}

TEST_F (Feel, ASlowSmoothScrollKeepsItsGestureOpen)
{
    attach();
    MouseEvents mouse (*slider);
    const auto start = juce::Time::getCurrentTime();

    // One step, a motion too small for a step 300 ms later, and the step it
    // completes 300 ms after that: 600 ms after the first step, but never
    // 400 ms without wheel motion.
    for (const auto& [ms, delta] : {std::pair<int, float>{0, 0.07f}, {300, 0.04f}, {600, 0.04f}})
    {
        // At about 0.06 a step, 0.07 gives one step and leaves 0.01. The next 0.04 makes 0.05,
        // which is no step, and the last makes 0.09, which is the second. The 300 ms gaps are
        // short enough to keep the remainder.
        slider->mouseWheelMove (mouse.at (middle, mods::none, start + juce::RelativeTime::milliseconds (ms)),
                                pendrel::test::smoothWheel (delta));
        runTimer (300);
    }

    runTimer (600);
    EXPECT_EQ (log->count (GestureLog::Kind::begin), 1);
    // Two values in one gesture show that the small motion in the middle kept the burst open
    // without changing the value.
    EXPECT_EQ (log->count (GestureLog::Kind::value), 2);
    EXPECT_EQ (log->count (GestureLog::Kind::end), 1);
}

TEST_F (Feel, ARepeatedWheelEventMovesOnce)
{
    MouseEvents mouse (*slider);
    const auto when = juce::Time::getCurrentTime();
    slider->mouseWheelMove (mouse.at (middle, mods::none, when), pendrel::test::wheelNotch (-1));
    // The same event time again, so this one is dropped: one step down from 5 gives 4.5, where two
    // would give 4.
    slider->mouseWheelMove (mouse.at (middle, mods::none, when), pendrel::test::wheelNotch (-1));
    EXPECT_NEAR (slider->getValue(), 4.5, 1e-9);

    // Nor does the wheel move the slider while a button is held.
    slider->mouseWheelMove (mouse.at (middle, mods::left, when + juce::RelativeTime::milliseconds (10)),
                            pendrel::test::wheelNotch (-1));
    EXPECT_NEAR (slider->getValue(), 4.5, 1e-9);
}

TEST_F (Feel, ArrowKeysStepAndTheFineModifierShrinksTheStep)
{
    struct Case
    {
        int key, modifiers;
        // What keyPressed returns. False leaves the key to whatever else may want it, which is
        // expected for Ctrl, Alt and Home here.
        bool handled;
        double expected;
    };

    // A plain arrow moves by 5 % of the range of 10, from 5 to 5.5 or 4.5. Shift makes it 1 %,
    // from 5 to 4.9. An unhandled key must also leave the value at 5.
    const Case cases[] = {
        {juce::KeyPress::rightKey, 0, true, 5.5},
        {juce::KeyPress::upKey, 0, true, 5.5},
        {juce::KeyPress::downKey, 0, true, 4.5},
        {juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, true, 4.9},
        {juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, false, 5.0},
        {juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, false, 5.0},
        {juce::KeyPress::homeKey, 0, false, 5.0},
    };

    for (const auto& c : cases)
    {
        // Closes the burst of the previous case before the value is put back, so each case begins
        // a burst of its own.
        slider->endStepGesture();
        slider->setValue (5.0);
        EXPECT_EQ (slider->keyPressed (juce::KeyPress (c.key, c.modifiers, 0)), c.handled) << c.key;
        EXPECT_NEAR (slider->getValue(), c.expected, 1e-9) << c.key << " with modifiers " << c.modifiers;
    }

    slider->setEnabled (false);
    EXPECT_FALSE (slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
}

TEST_F (Feel, TheHooksRunBeforeEveryChangeAndCanVetoIt)
{
    int hooks = 0;
    bool allow = false;
    slider->onDragStart = [&] { ++hooks; };
    slider->allowStep = [&] { return allow; };

    // The hook runs before the veto is asked, so it counts even though the step is then refused.
    // The refused step opens no burst, as the next key press runs the hook again.
    slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (hooks, 1);
    EXPECT_DOUBLE_EQ (slider->getValue(), 5.0) << "vetoed";

    allow = true;
    slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    // No timer runs between the two presses, so both belong to one burst: two steps of 0.5 and one
    // hook.
    slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (hooks, 2) << "once per burst";
    EXPECT_NEAR (slider->getValue(), 6.0, 1e-9);

    MouseEvents (*slider).drag (middle, {{middle.x + 5.0f, 12.0f}}, mods::left);
    EXPECT_EQ (hooks, 3) << "a press ends the burst and runs the hook once, not again for the framework's drag";
    EXPECT_FALSE (slider->isStepGestureOpen());
}

//==============================================================================
namespace
{
/** Where the slider gets destroyed. */
enum class Killer
{
    dragStartHook,
    vetoHook,
    dragStartedListener,
    valueListener,
    dragEndedListener
};

// What the test does to the slider to make it run its callbacks.
enum class Action
{
    press,
    doubleClick,
    resetClick,
    menuReset,
    wheel,
    key
};

struct KillCase
{
    const char* name;
    Action action;
    Killer killer;
};

// Feel is already a gtest fixture, so only the parameter interface is added; TestWithParam would
// bring in a second test base.
class SliderDeletion : public Feel, public ::testing::WithParamInterface<KillCase>
{
};

struct KillingListener : juce::Slider::Listener
{
    KillingListener (Killer k, std::function<void()> f)
        : killer (k)
        , kill (std::move (f))
    {
    }

    void sliderValueChanged (juce::Slider*) override { fire (Killer::valueListener); }
    void sliderDragStarted (juce::Slider*) override { fire (Killer::dragStartedListener); }
    void sliderDragEnded (juce::Slider*) override { fire (Killer::dragEndedListener); }

    // Acts only on the chosen notification, and once: the function is taken out before it runs.
    // The listener belongs to the test, so it survives the slider it destroys.
    void fire (Killer k)
    {
        if (k == killer && kill != nullptr)
            std::exchange (kill, nullptr)();
    }

    Killer killer;
    std::function<void()> kill;
};
} // namespace

TEST_P (SliderDeletion, TheSliderTouchesNothingAfterItWasDestroyed)
{
    const auto& c = GetParam();
    // Resets the fixture's pointer from inside the slider's own call, so any hook or listener that
    // runs it leaves the slider destroyed beneath the code that called it.
    auto destroy = [this] { slider.reset(); };
    KillingListener listener (c.killer, destroy);
    slider->addListener (&listener);

    if (c.killer == Killer::dragStartHook)
        slider->onDragStart = destroy;

    if (c.killer == Killer::vetoHook)
        slider->allowStep = [destroy]
        {
            // This destroys the very function object that is running, so nothing captured may be
            // used afterwards; the return value is a constant. It allows the step, so the veto
            // itself does not end the action.
            destroy();
            return true;
        };

    tovik2::ui::setControllerParameter (*slider, "ten");
    // Different from the starting value of 5, so a reset really changes the value and the value
    // listener is called.
    slider->setDoubleClickReturnValue (true, 1.0);
    MouseEvents mouse (*slider);

    switch (c.action)
    {
        case Action::press:
            slider->mouseDown (mouse.press ({x (8.0), 12.0f}, mods::left));
            break;
        case Action::doubleClick:
            slider->mouseDoubleClick (mouse.press (middle, mods::left, 2));
            break;
        case Action::resetClick:
            slider->mouseDown (mouse.press (middle, mods::left | reset));
            break;
        case Action::menuReset:
        {
            slider->mouseDown (mouse.press (middle, mods::right));
            // The action must come from a copy: lastMenu is part of the slider and would be
            // destroyed together with the action while it runs.
            auto menu = slider->lastMenu;
            findItem (menu, "Reset to default")->action();
            break;
        }
        case Action::wheel:
            slider->mouseWheelMove (mouse.at (middle, mods::none), pendrel::test::wheelNotch (+1));
            break;
        case Action::key:
            slider->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
            break;
    }

    // A burst still open ends with its drag notification.
    if (slider != nullptr && slider->isStepGestureOpen())
        runTimer (600);

    // Also guards the table: a killer that its action never reaches would otherwise pass without
    // testing anything.
    EXPECT_EQ (slider, nullptr) << "the case destroys the slider";

    // Reached only when the case has failed. The slider then outlives the local listener and must
    // let go of it.
    if (slider != nullptr)
        slider->removeListener (&listener);
}

// Pairs each action with callbacks it leads to. In wheelBurstEnd the wheel call itself leaves the
// slider alive: the drag end comes after the quiet time, so the slider dies inside a timer
// callback.
INSTANTIATE_TEST_SUITE_P (
    Table, SliderDeletion,
    ::testing::Values (KillCase{"pressHook", Action::press, Killer::dragStartHook},
                       KillCase{"doubleClickHook", Action::doubleClick, Killer::dragStartHook},
                       KillCase{"resetClickHook", Action::resetClick, Killer::dragStartHook},
                       KillCase{"resetClickDragStart", Action::resetClick, Killer::dragStartedListener},
                       KillCase{"resetClickValue", Action::resetClick, Killer::valueListener},
                       KillCase{"resetClickDragEnd", Action::resetClick, Killer::dragEndedListener},
                       KillCase{"menuResetHook", Action::menuReset, Killer::dragStartHook},
                       KillCase{"menuResetDragStart", Action::menuReset, Killer::dragStartedListener},
                       KillCase{"menuResetValue", Action::menuReset, Killer::valueListener},
                       KillCase{"wheelHook", Action::wheel, Killer::dragStartHook},
                       KillCase{"wheelVeto", Action::wheel, Killer::vetoHook},
                       KillCase{"wheelDragStart", Action::wheel, Killer::dragStartedListener},
                       KillCase{"wheelValue", Action::wheel, Killer::valueListener},
                       KillCase{"wheelBurstEnd", Action::wheel, Killer::dragEndedListener},
                       KillCase{"keyHook", Action::key, Killer::dragStartHook},
                       KillCase{"keyValue", Action::key, Killer::valueListener}),
    [] (const auto& info) { return std::string (info.param.name); });
