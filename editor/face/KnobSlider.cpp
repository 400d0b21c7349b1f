// The precision knob's slider: every gesture passes the knob's gate first.

#include "editor/face/PrecisionKnob.h"

namespace tvnui
{
namespace
{
using Self = juce::Component::SafePointer<PrecisionKnob::Slider>;

/** Only no modifier or Shift alone reach the slider's keys; the rest belong to the parent. */
bool isStepKey (const juce::KeyPress& key) noexcept
{
    const int mods = key.getModifiers().getRawFlags() & ~tovik2::ui::mouseButtonModifiers;
    return mods == 0 || mods == juce::ModifierKeys::shiftModifier;
}
} // namespace

PrecisionKnob::Slider::Slider()
    : tovik2::ui::FeelSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
}

bool PrecisionKnob::Slider::mayInteract()
{
    if (!isEnabled())
        return false;
    const auto gate = interactionGate; // the gate may replace itself or destroy us
    const Self self (this);
    if (gate != nullptr && !gate())
        return false;
    return self != nullptr && isEnabled();
}

void PrecisionKnob::Slider::finishDrag()
{
    if (!dragging || !lastEvent.has_value())
        return;
    dragging = false;
    const auto last = *lastEvent;
    lastEvent.reset();
    tovik2::ui::FeelSlider::mouseUp (last);
}

bool PrecisionKnob::Slider::takeOver()
{
    const Self self (this);
    if (!mayInteract())
        return false;
    endStepGesture();
    if (self == nullptr)
        return false;
    finishDrag();
    return self != nullptr;
}

void PrecisionKnob::Slider::mouseDown (const juce::MouseEvent& e)
{
    const bool right = e.mods.isRightButtonDown();
    if (!right && !e.mods.isLeftButtonDown())
        return; // the middle button does nothing here

    if (!takeOver() || !isEnabled())
        return;

    if (!right)
    {
        lastEvent.reset();
        lastEvent.emplace (e);
        dragging = true;
    }
    tovik2::ui::FeelSlider::mouseDown (e);
}

void PrecisionKnob::Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    lastEvent.reset();
    lastEvent.emplace (e);
    tovik2::ui::FeelSlider::mouseDrag (e);
}

void PrecisionKnob::Slider::mouseUp (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    dragging = false;
    lastEvent.reset();
    tovik2::ui::FeelSlider::mouseUp (e);
}

void PrecisionKnob::Slider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;
    // The toolkit's double click asks beginStepGesture itself and keeps its own drag-start
    // handling out of the way: the value returns inside one host gesture.
    if (takeOver() && isEnabled())
        tovik2::ui::FeelSlider::mouseDoubleClick (e);
}

void PrecisionKnob::Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (e.mods.isAnyMouseButtonDown())
        return;
    const Self self (this);
    if (!mayInteract())
        return;
    // A drag ends, but a wheel burst's own gesture stays open across its notches.
    finishDrag();
    if (self != nullptr && isEnabled())
        tovik2::ui::FeelSlider::mouseWheelMove (e, details);
}

bool PrecisionKnob::Slider::keyPressed (const juce::KeyPress& key)
{
    if (!isStepKey (key))
        return false;
    const Self self (this);
    if (!mayInteract())
        return false;
    finishDrag();
    if (self == nullptr || !isEnabled())
        return false;
    return tovik2::ui::FeelSlider::keyPressed (key);
}

void PrecisionKnob::Slider::paint (juce::Graphics& g)
{
    if (selfPaint)
        tovik2::ui::FeelSlider::paint (g);
}
} // namespace tvnui
