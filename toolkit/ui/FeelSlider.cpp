/*
 * Turns presses, drags, wheel turns and arrow keys into changes of a slider's value. Left presses,
 * double-clicks, resets and the first step of a burst pass through beginStepGesture(), which runs
 * the owner's hooks and can refuse the change. Wheel and keys meet in stepBy(), which holds
 * stepGesture open across a burst until timerCallback() finds it idle. Drags reach the framework
 * at a position kept here, which fine dragging slows down. Hooks and listeners can delete the
 * slider, so a SafePointer is checked after such calls before members are used again.
 */
#include "toolkit/ui/FeelSlider.h"

#include "toolkit/ui/ControllerHooks.h"

#include <cmath>
#include <cstdlib>

namespace tovik2::ui
{
class FeelSlider::SteppingGuard
{
public:
    explicit SteppingGuard (FeelSlider& s)
        : slider (&s)
        , saved (s.stepping)
    {
        s.stepping = true;
    }

    ~SteppingGuard()
    {
        // The guarded change may have deleted the slider, in which case there is no flag left to
        // restore.
        if (auto* s = slider.getComponent())
            s->stepping = saved;
    }

private:
    juce::Component::SafePointer<FeelSlider> slider;
    // The earlier flag is put back instead of false, so a guard nested inside another does not end
    // the outer one's effect.
    const bool saved;

    JUCE_DECLARE_NON_COPYABLE (SteppingGuard)
};

namespace
{
/** A press with the left button and not the right one. */
bool isPlainLeft (const juce::ModifierKeys& mods) noexcept
{
    return mods.isLeftButtonDown() && !mods.isRightButtonDown();
}

/** The keyboard modifiers of an event, without its mouse buttons. */
int keyModifiersOf (const juce::ModifierKeys& mods) noexcept
{
    return mods.getRawFlags() & ~mouseButtonModifiers;
}
} // namespace

FeelSlider::~FeelSlider()
{
    // Ends the drag while the members are still alive, since the drag end can call back into the
    // slider.
    endStepGesture();
}

juce::uint32 FeelSlider::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

//==============================================================================
bool FeelSlider::beginStepGesture (bool endExisting)
{
    // Keeps a hook that causes another press or step from starting a second change inside the
    // first.
    if (hookRunning)
        return false;

    const juce::Component::SafePointer<FeelSlider> self (this);
    hookRunning = true;

    if (endExisting)
        endStepGesture();

    if (self != nullptr)
        if (const auto hook = onDragStart)
            hook();

    if (self == nullptr)
        return false;

    hookRunning = false;

    if (!isEnabled())
        return false;

    if (const auto veto = allowStep)
        return veto() && self != nullptr;

    return true;
}

void FeelSlider::endStepGesture()
{
    stopTimer();

    // Taken out first: the drag end may destroy this slider.
    auto ending = std::move (stepGesture);
    ending.reset();
}

void FeelSlider::stepBy (int steps, bool fine)
{
    if (hookRunning || !isEnabled())
        return;

    // Only the first step of a burst runs the hooks; later steps join the open gesture without
    // asking again.
    if (stepGesture == nullptr && !beginStepGesture (false))
        return;

    const juce::Component::SafePointer<FeelSlider> self (this);
    const SteppingGuard guard (*this);
    lastStepTime = now();

    if (stepGesture == nullptr)
    {
        openingStepGesture = true;
        // Built in a local first, because announcing the drag start can delete the slider and
        // stepGesture with it.
        auto opening = std::make_unique<SafeDragNotification> (*this);

        if (!opening->sliderExists())
            return;

        openingStepGesture = false;
        stepGesture = std::move (opening);
    }

    if (!isTimerRunning())
        startTimer (stepTimerIntervalMs);

    const int direction = steps > 0 ? 1 : -1;
    double v = getValue();

    // Widening before taking the absolute value keeps the lowest int from overflowing. Stepping
    // one at a time lands each step on the lattice: from proportion 0.52 with a step of 0.05,
    // three steps up give 0.55, 0.60 and 0.65.
    for (long long remaining = std::llabs ((long long) steps); remaining > 0; --remaining)
    {
        if (feel.mode == FeelSpec::fixed || feel.mode == FeelSpec::ratio)
        {
            v = snapToGrid (v, direction, feel, fine, getMinimum(), getMaximum());
            continue;
        }

        const double s = fine ? feel.fineStep : feel.step;

        if (!(s > 0.0))
            break;

        // Linear steps are taken along the slider's travel, so on a skewed range equal steps cover
        // equal lengths, not equal value differences.
        v = proportionOfLengthToValue (nextLinearPosition (valueToProportionOfLength (v), direction, s));
    }

    if (self != nullptr)
        setValue (v, juce::sendNotificationSync);
}

void FeelSlider::timerCallback()
{
    // The unsigned difference stays right when the counter wraps: a last step at 4294967290 and a
    // time of 5 give 11 ms.
    if (now() - lastStepTime >= (juce::uint32) stepIdleMs)
        endStepGesture();
}

//==============================================================================
void FeelSlider::resetInsideDragNotification()
{
    const SafeDragNotification drag (*this);

    if (drag.sliderExists())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void FeelSlider::resetToDefault()
{
    if (!beginStepGesture (true))
        return;

    const SteppingGuard guard (*this);
    resetInsideDragNotification();
}

void FeelSlider::showContextMenu (juce::PopupMenu menu)
{
    // Without a look of its own the menu would come up in the framework's default look.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void FeelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (hookRunning)
        return;

    if (isPlainLeft (e.mods))
    {
        if (!beginStepGesture (true))
            return;

        // beginStepGesture() has already run onDragStart for this press; the guard stops
        // startedDragging() from running it again.
        const SteppingGuard guard (*this);

        // The modifiers must match exactly, so the reset key held with another modifier starts an
        // ordinary drag.
        if (isDoubleClickReturnEnabled() && keyModifiersOf (e.mods) == gestureModifiers().second)
        {
            resetInsideDragNotification();
            return;
        }

        dragPosition = lastMousePosition = e.position;
        fineActive = e.mods.testFlags (gestureModifiers().first);
        Slider::mouseDown (e);
        return;
    }

    const juce::Component::SafePointer<FeelSlider> self (this);
    endStepGesture();

    if (self == nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;

        if (addControllerLearnItem (menu, *this))
        {
            const auto resetValue = getDoubleClickReturnValue();

            if (feel.resetEnabled && resetValue >= getMinimum() && resetValue <= getMaximum())
                menu.addItem ("Reset to default",
                              [self]
                              {
                                  // The menu is asynchronous, so the slider may be gone by the
                                  // time the item is chosen.
                                  if (auto* slider = self.getComponent())
                                      slider->resetToDefault();
                              });

            showContextMenu (std::move (menu));
            return;
        }
    }

    Slider::mouseDown (e);
}

void FeelSlider::mouseDrag (const juce::MouseEvent& e)
{
    fineActive = e.mods.testFlags (gestureModifiers().first);
    const double factor = fineActive ? feel.fineDragFactor : 1.0;

    // A velocity drag reads its speed from each move, and any move below the threshold counts as
    // the slowest: a shrunken move would travel as far as a whole one. So the move stays whole
    // (the speed curve is the one the owner set) and the travel shrinks instead, through the
    // sensitivity, for this event only.
    const bool velocity = dragsByVelocity (e.mods);
    // Movement is added up piece by piece, so pressing or releasing the fine modifier mid-drag
    // causes no jump. At a factor of 0.1, a 50 px move adds 5 px.
    dragPosition += (e.position - lastMousePosition) * (velocity ? 1.0f : (float) factor);
    lastMousePosition = e.position;

    if (!isEnabled())
        return;

    if (!velocity || factor == 1.0)
    {
        Slider::mouseDrag (e.withNewPosition (dragPosition));
        return;
    }

    const auto sensitivity = getVelocitySensitivity();
    const auto threshold = getVelocityThreshold();
    const auto offset = getVelocityOffset();
    const auto swappable = getVelocityModeIsSwappable();
    const juce::Component::SafePointer<FeelSlider> self (this);
    // The changed sensitivity must last for this one call only; left in place, it would be
    // multiplied by the factor again on the next move.
    setVelocityModeParameters (sensitivity * factor, threshold, offset, swappable);
    Slider::mouseDrag (e.withNewPosition (dragPosition));

    if (self != nullptr)
        setVelocityModeParameters (sensitivity, threshold, offset, swappable);
}

bool FeelSlider::dragsByVelocity (const juce::ModifierKeys& mods)
{
    // The framework's own choice, with the swap keys it has by default (the toolkit keeps them).
    if (getSliderStyle() == Rotary)
        return false;

    const bool swapped = getVelocityModeIsSwappable() && mods.testFlags (juce::ModifierKeys::ctrlAltCommandModifiers);

    // Equal flags mean an absolute drag: velocity mode with a swap key held, or normal mode
    // without one.
    if (getVelocityBasedMode() == swapped)
        return false;

    // A linear slider whose interval is coarser than a pixel drags absolutely.
    if (isHorizontal() || isVertical())
    {
        const auto track = getLookAndFeel().getSliderLayout (*this).sliderBounds;
        const int pixels = juce::jmax (1, isHorizontal() ? track.getWidth() : track.getHeight());
        // A range of 100 over 200 px is 0.5 per pixel: an interval of 1 drags absolutely, one of
        // 0.1 by velocity.
        return (getMaximum() - getMinimum()) / pixels >= getInterval();
    }

    return true;
}

void FeelSlider::mouseUp (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<FeelSlider> self (this);
    // The release carries the scaled position, so the framework sees no jump from the last drag
    // position to the real pointer.
    Slider::mouseUp (e.withNewPosition (dragPosition));

    if (self != nullptr)
        fineActive = false;
}

void FeelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hookRunning)
        return;

    if (isPlainLeft (e.mods))
    {
        if (!beginStepGesture (true))
            return;

        const SteppingGuard guard (*this);
        Slider::mouseDoubleClick (e);
        return;
    }

    if (isEnabled())
        Slider::mouseDoubleClick (e);
}

double FeelSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (dragMode == notDragging || fineActive || !(feel.gridStep > 0.0))
        return attemptedValue;

    // The detent is tested before the grid, so it wins where both are in reach.
    if (feel.defaultTolerance > 0.0 && std::abs (attemptedValue - feel.defaultValue) <= feel.defaultTolerance)
        return feel.defaultValue;

    const double g = std::round (attemptedValue / feel.gridStep) * feel.gridStep;
    // With a grid of 1 and a tolerance of 0.15, 3.1 becomes 3 while 3.3 stays as it is.
    return std::abs (attemptedValue - g) <= feel.gridTolerance ? g : attemptedValue;
}

void FeelSlider::startedDragging()
{
    // While a guard is alive the change has been announced already. Past this point the drag began
    // some other way, so an open burst is closed and the hook runs here; allowStep is not asked.
    if (stepping)
        return;

    const juce::Component::SafePointer<FeelSlider> self (this);

    if (!openingStepGesture)
        endStepGesture();

    if (self != nullptr)
        if (const auto hook = onDragStart)
            hook();
}

void FeelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (!isEnabled() || !isScrollWheelEnabled() || isTwoValue() || isThreeValue())
    {
        Component::mouseWheelMove (e, details);
        return;
    }

    // The framework may deliver one wheel event twice.
    const auto time = e.eventTime.toMilliseconds();

    if (time == lastWheelEventTime)
        return;

    lastWheelEventTime = time;

    if (e.mods.isAnyMouseButtonDown() || !(getMinimum() < getMaximum()))
        return;

    const int steps = wheelSteps (wheel, details, time);

    if (steps != 0)
    {
        const juce::Component::SafePointer<FeelSlider> self (this);
        // Closes an open text editor and keeps what was typed, so the step counts from that value.
        // This can notify listeners, hence the check that follows.
        hideTextBox (false);

        if (self != nullptr)
            stepBy (steps, e.mods.isShiftDown());
    }
    else if (stepGesture != nullptr)
    {
        // A slow scroll keeps its burst open.
        lastStepTime = now();
    }
}

bool FeelSlider::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;

    const auto mods = keyModifiersOf (key.getModifiers());

    // Keys with other modifiers are left unhandled, so they can serve as shortcuts elsewhere.
    // Shift means fine here and for the wheel in every host, whereas drags use gestureModifiers().
    if (mods != 0 && mods != juce::ModifierKeys::shiftModifier)
        return false;

    const bool fine = mods == juce::ModifierKeys::shiftModifier;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        stepBy (1, fine);
        // The key counts as used even when stepBy() refuses the step.
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        stepBy (-1, fine);
        return true;
    }

    return false;
}
} // namespace tovik2::ui
