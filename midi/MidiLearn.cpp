#include "midi/MidiLearn.h"

namespace ostrel::midi
{
MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& stateIn, juce::CriticalSection& lockIn, int,
                      juce::String scopeIn)
    : state (stateIn), processorLock (lockIn), scope (std::move (scopeIn)), pump (std::make_unique<Pump> (*this))
{
}

MidiLearn::~MidiLearn()
{
    shutdown();
}

void MidiLearn::attachGestures()
{
    gesturesAttached = true;
}

void MidiLearn::stateReplaced()
{
    const juce::ScopedLock held (processorLock);
}

void MidiLearn::shutdown()
{
    if (isShutDown)
        return;

    isShutDown = true;

    if (pump != nullptr)
        pump->stopTimer();
}
} // namespace ostrel::midi
