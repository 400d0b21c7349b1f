#include "editor/face/PrecisionKnob.h"

#include "editor/face/ProductArt.h"
#include "editor/face/StandInPaint.h"
#include "toolkit/ui/ControllerHooks.h"

namespace tvnui
{
PrecisionKnob::PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                              const juce::String& displayName, double resetValue, tovik2::ui::FeelSpec feel, Layout l)
    : slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
    , layout (l)
    , name (displayName)
{
    setName (parameterId);
    feel.resetValue = resetValue;
    slider.feel = feel;
    slider.setName (displayName);
    slider.getProperties().set ("pendrelPrecision", true);
    tovik2::ui::setControllerParameter (slider, parameterId);
    if (auto* parameter = state.getParameter (parameterId))
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);
    slider.onValueChange = [this] { refreshValueText(); };
    addAndMakeVisible (slider);
    refreshValueText();
}

PrecisionKnob::~PrecisionKnob() = default;

float PrecisionKnob::frameSize (int size)
{
    if (const auto* set = tvn::face::deckStore().knobSet (tvn::face::productSet, size))
        if (const auto found = set->knobs.find (size); found != set->knobs.end() && found->second.frame > 0.0f)
            return found->second.frame;
    return (float) size * 1.5f;
}

void PrecisionKnob::place (juce::Point<float> c, int size, float s, float top, float bottom, float width)
{
    centre = c;
    artSize = size;
    scale = s;
    textTop = top;
    textBottom = bottom;
    textWidth = width;
    if (!placed)
    {
        placed = true;
        setInterceptsMouseClicks (false, true);
    }
    const float h = frameSize (size) / 2.0f;
    const float t = std::min (top - 12.0f, -h);
    const float b = std::max (bottom + 14.0f, h);
    const float half = std::max (width / 2.0f + 2.0f, h + 1.0f);
    const auto bounds = juce::Rectangle<float> (c.x - half * s, c.y + t * s, 2.0f * half * s, (b - t) * s)
                            .getSmallestIntegerContainer();
    if (bounds == getBounds())
        resized();
    else
        setBounds (bounds);
}

void PrecisionKnob::setGlowColour (juce::Colour c)
{
    colour = c;
    repaint();
}

void PrecisionKnob::closeEntry() {}

void PrecisionKnob::prepareKnob() {}

void PrecisionKnob::refreshValueText()
{
    valueText = slider.getTextFromValue (slider.getValue());
    repaint();
}

void PrecisionKnob::resized()
{
    const auto c = centre - getPosition().toFloat();
    const float m = ((float) artSize / 2.0f + 4.0f) * scale;
    slider.setBounds (juce::Rectangle<float> (c.x - m, c.y - m, 2.0f * m, 2.0f * m).toNearestInt());
}

void PrecisionKnob::paint (juce::Graphics& g)
{
    tvn::face::paintStandIn (g, getLocalBounds(), name, juce::Justification::centredTop);
}
} // namespace tvnui
