#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostrel::family::detail
{

/** An invisible, focusable button laid over art its owner paints. It takes mouse, keyboard and
    accessibility input, tells the owner when its look must change and paints nothing but an
    optional focus ring. A right-button press goes to `onContextClick` and never clicks.

    The framework calls `onClick` both for a user's click and for a toggle set from code with
    notification; `userActionDepth` tells them apart: it is above 0 exactly while the cap handles a
    mouse release or its click command (the route of keyboard and accessibility presses). */
class Cap : public juce::Button
{
public:
    explicit Cap (const juce::String& label);

    /** The owner repaints the cap's look in it (hover, press, focus and toggle changes). */
    std::function<void()> stateHook;
    /** Draws the focus ring; called only while the cap shows focus. */
    std::function<void (juce::Graphics&)> focusPainter;
    /** A right-button press. */
    std::function<void (const juce::MouseEvent&)> onContextClick;
    int userActionDepth = 0;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void handleCommandMessage (int commandId) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

private:
    void notifyState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cap)
};

/** What a screen reader is told of a cap: a radio button in a radio group, else a toggle button
    when it toggles, else a button; its title (or text), its tooltip as help, its checked state,
    and one action, press, which clicks it as a user would. */
class CapAccessibility : public juce::AccessibilityHandler
{
public:
    explicit CapAccessibility (Cap& cap);

    juce::String getTitle() const override;
    juce::String getHelp() const override;
    juce::AccessibleState getCurrentState() const override;

private:
    Cap& cap;
};

} // namespace ostrel::family::detail
