#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pendrel::test
{
/** Modifier flags of synthesized events; join them with |. */
namespace mods
{
constexpr int none = 0;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int middle = juce::ModifierKeys::middleButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
} // namespace mods

/**
    Builds mouse events for a component, as the framework would deliver them,
    from the desktop's main mouse source. The framework's mouse sources need a
    display, so only the GUI test programs (run under Xvfb) can use it.

        MouseEvents mouse (slider);
        slider.mouseDown (mouse.press ({10, 5}, mods::left));
        slider.mouseDrag (mouse.at ({110, 5}, mods::left | mods::shift));

    Each event is stamped a millisecond after the previous one unless a time
    is given, and carries the position and time of the last press as its
    mouse-down position and time.
*/
class MouseEvents
{
public:
    explicit MouseEvents (juce::Component& target);

    /** A press at a position (in the component): the origin of later drags. */
    juce::MouseEvent press (juce::Point<float> position, juce::ModifierKeys modifiers, int clicks = 1);

    /** A move, drag, release or wheel event at a position. */
    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys modifiers);

    /** The same, stamped at a given time. */
    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time);

    /** A press, then a drag to each point with the same modifiers and a
        release at the last point: the whole gesture delivered to the target. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> to, juce::ModifierKeys modifiers);

private:
    juce::MouseEvent make (juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time,
                           int clicks) const;

    juce::Component& target;
    juce::Time clock;
    juce::Point<float> downPosition;
    juce::Time downTime;
};

/** One notch of an X11 mouse wheel, up (+1) or down (-1). */
juce::MouseWheelDetails wheelNotch (int direction);

/** A smooth (high-resolution) wheel motion of the given delta. */
juce::MouseWheelDetails smoothWheel (float deltaY);
} // namespace pendrel::test
