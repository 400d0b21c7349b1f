#pragma once

#include "toolkit/ui/FeelSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tvnui
{
/** The face's rotary control for one continuous parameter. A stand-in with the members the
    editor and the columns use: the slider is attached to its parameter and placed like the real
    knob; it paints a marked placeholder. */
class PrecisionKnob : public juce::Component
{
public:
    enum Layout
    {
        side = 0,
        stacked = 1,
        compact = 2
    };

    PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& name,
                   double resetValue, tovik2::ui::FeelSpec feel, Layout layout);
    ~PrecisionKnob() override;

    /** Lays the knob out around `centre` (parent coordinates) for its art size and texts. */
    void place (juce::Point<float> centre, int artSize, float scale, float textTop, float textBottom, float textWidth);
    void setGlowColour (juce::Colour c);
    void closeEntry();
    void prepareKnob();
    /** Shows the slider's value through its current text function. */
    void refreshValueText();

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onInteraction;
    tovik2::ui::FeelSlider slider;
    Layout layout;
    juce::String name;
    juce::String valueText;
    juce::Colour colour{0xffffa94d};
    bool placed = false;
    bool ringBipolar = false;
    int artSize = 56;
    int ringIndex = -1;
    float scale = 1.0f;
    float textTop = -58.0f, textBottom = 58.0f, textWidth = 76.0f;
    juce::Point<float> centre;
    juce::Component* ringHost = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    /** The frame size of the knob art for an art size. */
    static float frameSize (int artSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionKnob)
};
} // namespace tvnui
