// The plug-in's entry point, as the framework's wrappers call it.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST (Processor, CreatedThroughThePluginFunctionOnACacheLine)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p.get()) % 64, 0u);
    EXPECT_NE (dynamic_cast<TolvaneDelayAudioProcessor*> (p.get()), nullptr);
}

// The processor's library sits below the editor's: the entry point is what
// teaches it to make the product's editor.
TEST (PluginEntry, AProcessorFromTheEntryPointMakesTheProductsEditor)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    // Goes before the processor, as a host closes it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<TolvaneDelayAudioProcessorEditor*> (editor.get()), nullptr);
}
