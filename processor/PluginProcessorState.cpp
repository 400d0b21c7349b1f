#include "processor/PluginProcessor.h"

void TolvaneDelayAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock held (stateLock);

    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TolvaneDelayAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock held (stateLock);
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    midiLearn.stateReplaced();
    undoGuard.bits = 0;
    ++stateLoadedCount;
}
