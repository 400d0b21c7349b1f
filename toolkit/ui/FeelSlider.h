#pragma once

#include "toolkit/ui/FeelSettings.h"
#include "toolkit/ui/SafeDragNotification.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovik2::ui
{
/**
    The framework's slider with the toolkit's feel: fine dragging with the
    host's fine modifier, drag snapping to a grid and a default detent, reset
    by modifier-click, double-click or context menu, "Learn controller" in the
    context menu, and wheel notches and arrow keys that move the value by whole
    steps of the FeelSpec inside one drag gesture, which ends after 400 ms
    without a step.

    Owners customise it through onDragStart, allowStep and feel. Any of them,
    and every listener, may destroy the slider: the slider checks after each
    such call and touches nothing once it has gone.

    Message thread only.
*/
class FeelSlider : public juce::Slider, public juce::Timer
{
public:
    using juce::Slider::Slider;

    /** Ends an open step gesture first. */
    ~FeelSlider() override;

    /** Called before every change the user starts: a press, a double-click, a
        reset, the first step of a wheel or arrow burst, the start of a drag.
        (It hides the framework's member of the same name, which stays empty:
        set this one through a FeelSlider reference.) */
    std::function<void()> onDragStart;

    /** Asked after onDragStart; returning false cancels the change. Empty
        means allowed. */
    std::function<bool()> allowStep;

    /** The feel: steps, fine drag factor, snapping grid and detent, reset. */
    FeelSpec feel;

    /** The wheel's carry-over between events. */
    WheelAccumulator wheel;

    /** A burst of steps ends after this long without a step. */
    int stepIdleMs = 400;

    /** How often an open burst checks whether it is over. */
    static constexpr int stepTimerIntervalMs = 60;

    /** The millisecond clock of step bursts; the framework's counter when
        empty. Tests move time by hand and call timerCallback() themselves. */
    std::function<juce::uint32()> clock;

    /** Runs the hooks before a change and tells whether it may go ahead (not
        while a hook runs, nor when the slider went, is disabled or the veto
        says no). With endExisting an open step gesture ends first. */
    bool beginStepGesture (bool endExisting);

    /** Moves the value by whole steps (signed) of the feel, the fine step when
        fine, inside the step gesture, which opens on the first step. */
    void stepBy (int steps, bool fine);

    /** Ends an open step gesture now (the framework's drag-end notification). */
    void endStepGesture();

    /** Whether a wheel or arrow burst holds a drag gesture open. */
    bool isStepGestureOpen() const noexcept { return stepGesture != nullptr; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void startedDragging() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;
    void timerCallback() override;

protected:
    /** Shows the right-click menu; asynchronously, next to the slider. */
    virtual void showContextMenu (juce::PopupMenu menu);

private:
    /** Marks the slider as changing its own value for the guard's life, so
        the framework's drag-start notification is not taken for a user drag. */
    class SteppingGuard;

    /** The "Reset to default" menu action. */
    void resetToDefault();

    /** Sets the double-click return value inside a drag notification. */
    void resetInsideDragNotification();

    juce::uint32 now() const;

    /** Whether the framework drags by velocity for a drag with these modifiers. */
    bool dragsByVelocity (const juce::ModifierKeys& mods);

    juce::Point<float> dragPosition, lastMousePosition;
    bool fineActive = false;
    std::unique_ptr<SafeDragNotification> stepGesture;
    bool openingStepGesture = false;
    bool hookRunning = false;
    bool stepping = false;
    juce::uint32 lastStepTime = 0;
    juce::int64 lastWheelEventTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};
} // namespace tovik2::ui
