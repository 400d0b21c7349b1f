#include "processor/PluginProcessor.h"

int TolvaneDelayAudioProcessor::programCount()
{
    return 1;
}

int TolvaneDelayAudioProcessor::getNumPrograms()
{
    return programCount();
}

int TolvaneDelayAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void TolvaneDelayAudioProcessor::setCurrentProgram (int) {}

const juce::String TolvaneDelayAudioProcessor::getProgramName (int)
{
    return "Default";
}

void TolvaneDelayAudioProcessor::changeProgramName (int, const juce::String&) {}

void TolvaneDelayAudioProcessor::selectSlot (bool) {}

void TolvaneDelayAudioProcessor::copyActiveSlotToOther() {}

void TolvaneDelayAudioProcessor::snapBooleanParameters() {}

void TolvaneDelayAudioProcessor::applyStateKeepingController (juce::ValueTree) {}
