/*
 * Builds a small parameter tree and reads values back from it. The default constructor passes the
 * four-parameter layout to the other constructor, which ties the undo manager, the lock and the
 * tree together. Looking up a value goes through looking up its parameter, so both need an id that
 * is in the tree.
 */
#include "tests/support/TestProcessor.h"

namespace pendrel::test
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"lin", 1}, "Linear",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"fixed", 1}, "Fixed",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f), 12.3f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{"ten", 1}, "Ten", juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f), 5.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"choice", 1}, "Choice",
                                                              juce::StringArray{"One", "Two", "Three"}, 0));
    return layout;
}
} // namespace

TestProcessor::TestProcessor() : TestProcessor (makeLayout()) {}

// undo and stateLock are declared before undoGuard and state, so the pointers passed on here refer
// to members already built. The tree is also destroyed before the undo manager it holds.
TestProcessor::TestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : undoGuard{&undo, &stateLock}
    , state (*this, &undo, "STATE", std::move (layout))
{
    undo.clearUndoHistory();
}

juce::RangedAudioParameter& TestProcessor::parameter (const juce::String& id)
{
    auto* p = state.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

float TestProcessor::valueOf (const juce::String& id)
{
    auto& p = parameter (id);
    // getValue is normalised to 0..1: "fixed" at 12.3 of 100 is held as 0.123 and comes back as
    // about 12.3.
    return p.convertFrom0to1 (p.getValue());
}
} // namespace pendrel::test
