/*
 * Builds mouse events for one component and can pass them straight to its handlers, with no real
 * pointer involved. press() stores its position and time, and later events carry them as their
 * mouse-down data, so it has to come before the at() calls of the same gesture; drag() runs the
 * whole sequence. Time comes from a private clock that advances 1 ms per event, so events are
 * ordered without waiting.
 */
#include "tests/support/MouseEvents.h"

namespace pendrel::test
{
MouseEvents::MouseEvents (juce::Component& c)
    : target (c)
    , clock (juce::Time::getCurrentTime())
    , downTime (clock)
{
}

juce::MouseEvent MouseEvents::press (juce::Point<float> position, juce::ModifierKeys modifiers, int clicks)
{
    clock += juce::RelativeTime::milliseconds (1);
    downPosition = position;
    downTime = clock;
    return make (position, modifiers, clock, clicks);
}

juce::MouseEvent MouseEvents::at (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    clock += juce::RelativeTime::milliseconds (1);
    return at (position, modifiers, clock);
}

juce::MouseEvent MouseEvents::at (juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time)
{
    // A time given by the caller does not move `clock`; the next event without one continues from
    // the old value.
    return make (position, modifiers, time, 1);
}

juce::MouseEvent MouseEvents::make (juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time,
                                    int clicks) const
{
    // The last argument marks the event as dragged as soon as it lies anywhere but the press
    // position, with no minimum distance.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, time, downPosition, downTime,
                             clicks, position != downPosition);
}

void MouseEvents::drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> to,
                        juce::ModifierKeys modifiers)
{
    // A handler may delete the component, which leaves `target` dangling, so this pointer is
    // checked before each further call.
    const juce::Component::SafePointer<juce::Component> alive (&target);
    // Modifiers without a button, such as Shift alone, get the left one added.
    const auto buttons = modifiers.isAnyMouseButtonDown() ? modifiers : modifiers.withFlags (mods::left);

    target.mouseDown (press (from, buttons));
    auto last = from;

    for (auto p : to)
    {
        if (alive == nullptr)
            return;

        target.mouseDrag (at (p, buttons));
        last = p;
    }

    // The release is at the last point reached, or at `from` when `to` is empty.
    if (alive != nullptr)
        target.mouseUp (at (last, buttons.withoutMouseButtons()));
}

juce::MouseWheelDetails wheelNotch (int direction)
{
    // Value-initialised, so deltaX stays 0. A direction of 1 gives a deltaY of about 0.195, and -1
    // the same downwards.
    juce::MouseWheelDetails wheel{};
    // X11 reports every notch as this fixed delta.
    wheel.deltaY = (float) direction * 50.0f / 256.0f;
    wheel.isSmooth = false;
    wheel.isReversed = false;
    wheel.isInertial = false;
    return wheel;
}

juce::MouseWheelDetails smoothWheel (float deltaY)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = deltaY;
    wheel.isSmooth = true;
    return wheel;
}
} // namespace pendrel::test
