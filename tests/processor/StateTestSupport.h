#pragma once

#include "processor/PluginProcessor.h"

namespace pendrel::test
{
/** The processor's state as a host saves it. */
inline juce::MemoryBlock saveState (TolvaneDelayAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Hands a blob to the processor as a host restoring a project does. */
inline void loadState (TolvaneDelayAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace pendrel::test
