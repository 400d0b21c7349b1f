/*
 * A button that leaves its look to others: it paints nothing but a focus mark and reports state
 * changes through a hook. Right-button presses go to a context callback and never reach the base
 * class, so they cannot click. Clicks by mouse or by posted command run with userActionDepth
 * raised, which lets code called from them tell a user's action from a programmatic change. The
 * accessibility handler's press takes the posted command route too.
 */
#include "family/Cap.h"

#include "family/DeckParts.h"

namespace ostrel::family::detail
{

namespace
{
juce::AccessibilityRole roleOf (const Cap& cap)
{
    // The group is tested first because a cap in a radio group may be toggleable as well.
    if (cap.getRadioGroupId() != 0)
        return juce::AccessibilityRole::radioButton;
    return cap.isToggleable() ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
}
} // namespace

Cap::Cap (const juce::String& label)
    : juce::Button (label)
{
    setButtonText (label);
    setTitle (label);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Cap::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onContextClick)
            onContextClick (e);
        return;
    }
    juce::Button::mouseDown (e);
}

void Cap::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseDrag (e);
}

void Cap::mouseUp (const juce::MouseEvent& e)
{
    // The modifiers of a release still include the button that was let go, so this matches the
    // test made on the press.
    if (e.mods.isRightButtonDown())
        return;

    // The click may delete the cap (a handler that rebuilds its owner).
    const SafePointer<Cap> self (this);
    // A counter rather than a flag, so a click nested inside another does not end the outer one's
    // mark early.
    ++userActionDepth;
    juce::Button::mouseUp (e);
    if (self != nullptr)
        --userActionDepth;
}

void Cap::handleCommandMessage (int commandId)
{
    // The framework's click message id is private: the base checks it (and enablement), flashes
    // the cap and clicks it with the current modifiers.
    const SafePointer<Cap> self (this);
    ++userActionDepth;
    juce::Button::handleCommandMessage (commandId);
    if (self != nullptr)
        --userActionDepth;
}

void Cap::focusGained (FocusChangeType)
{
    // Focus decides whether the mark is painted, and it is not part of the button state, so both
    // the repaint and the hook are triggered here.
    repaint();
    notifyState();
}

void Cap::focusLost (FocusChangeType)
{
    repaint();
    notifyState();
}

void Cap::buttonStateChanged()
{
    // The framework calls this when the hover, press or toggle state changes.
    notifyState();
}

void Cap::notifyState()
{
    if (stateHook)
        stateHook();
}

void Cap::paintButton (juce::Graphics& g, bool, bool)
{
    if (focusPainter && showsFocus (*this))
        focusPainter (g);
}

std::unique_ptr<juce::AccessibilityHandler> Cap::createAccessibilityHandler()
{
    return std::make_unique<CapAccessibility> (*this);
}

// The press action only posts a click, which arrives later in handleCommandMessage. Capturing the
// cap by reference works because the component owns its handler.
CapAccessibility::CapAccessibility (Cap& capToWrap)
    : juce::AccessibilityHandler (capToWrap, roleOf (capToWrap),
                                  juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                          [&capToWrap] { capToWrap.triggerClick(); }))
    , cap (capToWrap)
{
}

juce::String CapAccessibility::getTitle() const
{
    const auto title = juce::AccessibilityHandler::getTitle();
    // Falls back to the visible text, so a cap whose title was cleared still has a name to be read
    // out.
    return title.isNotEmpty() ? title : cap.getButtonText();
}

juce::String CapAccessibility::getHelp() const
{
    return cap.getTooltip();
}

juce::AccessibleState CapAccessibility::getCurrentState() const
{
    auto state = juce::AccessibilityHandler::getCurrentState();
    if (cap.isToggleable())
    {
        // A toggle that is off must still be reported as checkable; otherwise it would read like a
        // plain button.
        state = state.withCheckable();
        if (cap.getToggleState())
            state = state.withChecked();
    }
    return state;
}

} // namespace ostrel::family::detail
