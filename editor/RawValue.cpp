/*
 * Loads a parameter's atomic value, with a fallback for a null pointer; the id overload looks the
 * pointer up and then takes the same path.
 */
#include "editor/RawValue.h"

namespace tvn::face
{
float rawOrDefault (const std::atomic<float>* raw, juce::AudioProcessorValueTreeState& state,
                    const juce::String& parameterId)
{
    if (raw != nullptr)
        return raw->load (std::memory_order_relaxed);
    jassertfalse;
    // The default is stored normalised, so it is converted to match the raw value's units.
    if (auto* parameter = state.getParameter (parameterId))
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    return 0.0f;
}

float rawOrDefault (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    return rawOrDefault (state.getRawParameterValue (parameterId), state, parameterId);
}
} // namespace tvn::face
