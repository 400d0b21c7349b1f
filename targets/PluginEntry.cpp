#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The processor holds fields aligned to a cache line (the MIDI ring's
// indices). C++17's aligned operator new honours that alignment, and the
// framework's delete through the AudioProcessor base reaches the matching
// aligned delete through the virtual destructor.
static_assert (alignof (TolvaneDelayAudioProcessor) >= 64, "the processor must be cache-line aligned");

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TolvaneDelayAudioProcessor::setEditorFactory (&makeTolvaneDelayEditor);
    return new (std::nothrow) TolvaneDelayAudioProcessor();
}
