#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TolvaneDelayAudioProcessor;

/** The plug-in's editor window: a 1240 x 840 design canvas. Until the product
    face is in place it shows the framework's generic parameter controls. */
class TolvaneDelayAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1240;
    static constexpr int designHeight = 840;

    explicit TolvaneDelayAudioProcessorEditor (TolvaneDelayAudioProcessor&);
    ~TolvaneDelayAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TolvaneDelayAudioProcessor& processor;
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneDelayAudioProcessorEditor)
};
