#pragma once

#include "family/KeyBay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ostrel::family
{

/** Ties a key bay to a choice parameter: the lit key follows the parameter (key i is value i), and
    a key the user chooses sets the parameter as one undoable gesture. The binding and the bay may
    be destroyed in either order. */
class ChoiceBinding
{
public:
    /** The last argument has no effect. */
    ChoiceBinding (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, KeyBay& bay, int);
    ~ChoiceBinding();

    /** The parameter value of key 0. */
    int offset = 0;
    std::function<void (int)> apply;
    std::function<void()> cleanup;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE (ChoiceBinding)
};

} // namespace ostrel::family
