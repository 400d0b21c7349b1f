#pragma once

#include "toolkit/ui/GuardedUndo.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pendrel::test
{
/**
    A processor as small as a plug-in's can be, for toolkit tests: a parameter
    tree with an undo manager, a lock and the guarded undo record the editor's
    widgets find through GuardedUndoOwner. Parameters (ids):
      "lin"    float 0..1, default 0.5
      "fixed"  float 0..100, default 12.3
      "ten"    float 0..10 in steps of 0.01, default 5
      "choice" choice of "One", "Two", "Three", default "One"
    Parameter gestures need a processor behind the parameter, so tests that
    watch what a host hears build one of these.
*/
class TestProcessor : public juce::AudioProcessor, public ostrel::GuardedUndoOwner
{
public:
    TestProcessor();

    /** The same processor with a parameter tree of the test's own. */
    explicit TestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    /** A parameter by id (asserts that it exists). */
    juce::RangedAudioParameter& parameter (const juce::String& id);

    /** A parameter's value in its own units. */
    float valueOf (const juce::String& id);

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    ostrel::GuardedUndo* guardedUndo() override { return &undoGuard; }

    juce::UndoManager undo;
    juce::CriticalSection stateLock;
    ostrel::GuardedUndo undoGuard;
    juce::AudioProcessorValueTreeState state;
};
} // namespace pendrel::test
