#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tvn::face
{
/** A parameter's raw value in its own units, read without locks. The ids come from the
    processor's own layout, so a missing pointer is a programming error: it asserts in debug
    builds and reads as the parameter's default (0 when even the parameter is missing). */
float rawOrDefault (const std::atomic<float>* raw, juce::AudioProcessorValueTreeState& state,
                    const juce::String& parameterId);

/** The same for a parameter found by its id. */
float rawOrDefault (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
} // namespace tvn::face
