#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace tovik2::ui
{
/**
    How a control that changes a value by steps feels: how far a wheel notch,
    arrow key or keyboard step moves it, how much the fine modifier shrinks the
    step, and where a drag snaps. The editor builds one per control and copies
    it by value.
*/
struct FeelSpec
{
    /** Stepping modes. */
    enum Mode
    {
        linear = 0, ///< steps are fractions of the normalised travel
        fixed = 1,  ///< steps are value differences counted from `origin`
        ratio = 2   ///< steps multiply or divide the value on a lattice anchored at `origin`
    };

    /** Stepping mode: 0 linear, 1 fixed steps about an origin, 2 logarithmic (ratio) steps. */
    int mode = linear;

    /** One step: a fraction of the normalised travel (mode 0), a value
        difference (mode 1) or a ratio greater than 1 (mode 2). */
    double step = 0.05;

    /** The step while the fine modifier is held, in the units of `step`. */
    double fineStep = 0.01;

    /** Mode 1: the value steps are counted from. Mode 2: the reference value
        (a value not above 0 counts as 1). */
    double origin = 0.0;

    /** Factor applied to mouse movement during a fine drag. */
    double fineDragFactor = 0.1;

    /** Drag snapping grid in value units; 0 or less disables drag snapping,
        including the default detent. */
    double gridStep = 0.0;

    /** A dragged value within this distance of a grid point snaps to it. */
    double gridTolerance = 0.15;

    /** The value of the drag detent. */
    double defaultValue = 0.0;

    /** A dragged value within this distance of defaultValue snaps to it; 0 or
        less disables the detent. */
    double defaultTolerance = 0.0;

    /** Whether the control offers a reset to resetValue (double-click reset and
        the "Reset to default" menu item). */
    bool resetEnabled = true;

    /** The value a reset goes to. */
    double resetValue = 0.0;
};

/** Per-control state of wheelSteps(). */
struct WheelAccumulator
{
    /** The part of a smooth scroll not yet turned into a step. */
    float remainder = 0.0f;

    /** Time stamp of the last wheel event, in milliseconds. */
    juce::int64 lastTime = 0;
};

/** Modifier masks (first: fine adjust, second: reset click) for a host: Pro
    Tools reserves Shift for its own use, so there fine is Ctrl and reset is Alt;
    everywhere else fine is Shift and reset is Ctrl (the command key). */
std::pair<int, int> modifiersFor (bool proTools) noexcept;

/** The modifier masks (fine adjust, reset click) of the host this process
    runs in, decided once on first call and kept for the life of the process. */
std::pair<int, int> gestureModifiers();

/** The mask of every mouse-button flag, to strip buttons from a modifier set
    before comparing it with the masks of gestureModifiers(). */
constexpr int mouseButtonModifiers = juce::ModifierKeys::allMouseButtonModifiers;

/** The next whole step from a position measured in steps, in the direction
    (+1 or -1). A position within 0.001 of a whole step counts as lying on it,
    so from 2.9995 one step up is 4, and from 2.3 it is 3. */
double nextStepIndex (double position, int direction) noexcept;

/** The value one step away in modes 1 and 2 (the fine step when `fine`),
    clamped into the range between rangeA and rangeB. In mode 0, or with a step
    not valid for the mode, the value is only clamped. */
double snapToGrid (double value, int direction, const FeelSpec& spec, bool fine, double rangeA, double rangeB) noexcept;

/** One linear (mode 0) step in normalised space: the next multiple of
    `stepSize` from `position` in the direction, clamped into 0..1. With a step
    of 0 or less the position does not move. */
double nextLinearPosition (double position, int direction, double stepSize) noexcept;

/** The whole number of steps a wheel event stands for, signed (positive is up
    or increase). Smooth wheels accumulate small motions in the accumulator;
    the remainder is dropped after a 500 ms pause or a change of direction.
    A notched wheel gives at least one step per event. */
int wheelSteps (WheelAccumulator& accumulator, const juce::MouseWheelDetails& wheel, juce::int64 timeMs) noexcept;

/** The choice a wheel event moves to, for a control that shows `count`
    choices with `current` chosen: the whole steps of wheelSteps(), the wheel
    turned up going to the previous choice, stopping at the first and the last.
    With none chosen (current below 0) a step chooses from the first on. The
    result is `current` when the event makes no whole step. */
int wheelChoice (WheelAccumulator& accumulator, const juce::MouseWheelDetails& wheel, juce::int64 timeMs, int current,
                 int count) noexcept;
} // namespace tovik2::ui
