#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tvn::face
{
/** A choice parameter shown as a row of words. A stand-in with the members the editor uses: it
    paints the words as a marked placeholder and takes no input. */
class WordChoice : public juce::Component, public juce::SettableTooltipClient
{
public:
    WordChoice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::StringArray words,
                float wordGap, juce::StringArray itemTooltips);

    /** The row's width in design units at scale 1. */
    float naturalWidth() const;

    void paint (juce::Graphics& g) override;

    juce::String parameterId;
    juce::StringArray words, itemTooltips;
    float wordGap = 22.0f;
    float scale = 1.0f;
    juce::Colour accent{0xff6fd8ff};
    /** Asked before a choice is applied; false stops it. */
    std::function<bool()> beforeChange;
};

/** Opens a control's context menu at a screen position, or targeted at the control when the
    position's x is negative. Returns whether a menu was shown. */
bool showControlMenu (juce::Component& control, juce::Point<int> screenPosition);
} // namespace tvn::face
