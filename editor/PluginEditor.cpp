#include "editor/PluginEditor.h"

#include "family/art/Store.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::Colour deckBackground { 0xff15171b };
}

TolvaneDelayAudioProcessorEditor::TolvaneDelayAudioProcessorEditor (TolvaneDelayAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), generic (p)
{
    ostrel::family::art::Store::holdersChanged (+1, 0);
    addAndMakeVisible (generic);
    setSize (designWidth, designHeight);
}

TolvaneDelayAudioProcessorEditor::~TolvaneDelayAudioProcessorEditor()
{
    ostrel::family::art::Store::holdersChanged (-1, 0);
}

void TolvaneDelayAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (deckBackground);
}

void TolvaneDelayAudioProcessorEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
