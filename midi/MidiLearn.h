#pragma once

// Stand-in for the MIDI-learn engine: the names and lifetime the processor
// relies on, without device input or mappings yet.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ostrel::midi
{
class MidiLearn
{
public:
    /** The engine's 10 ms timer on the message thread. */
    class Pump : public juce::Timer
    {
    public:
        explicit Pump (MidiLearn& ownerIn) : owner (ownerIn) {}
        void timerCallback() override {}

    private:
        MidiLearn& owner;
    };

    MidiLearn (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& processorLock, int unused,
               juce::String scope);
    ~MidiLearn();

    /** Attaches one gesture listener per ranged parameter, once. */
    void attachGestures();

    /** Called under the processor's state lock after a loaded state replaced the tree. */
    void stateReplaced();

    /** Stops the pump and releases the device; safe to call twice. */
    void shutdown();

    /** The pump timer, or null when there is none. */
    juce::Timer* pumpTimer() noexcept { return pump.get(); }

private:
    juce::AudioProcessorValueTreeState& state;
    juce::CriticalSection& processorLock;
    juce::String scope;
    std::unique_ptr<Pump> pump;
    bool gesturesAttached = false;
    bool isShutDown = false;

    // The device thread and the pump each own one end of the controller ring;
    // keeping the two indices on their own cache lines avoids false sharing.
    alignas (64) std::atomic<juce::uint32> ringWrite { 0 };
    alignas (64) std::atomic<juce::uint32> ringRead { 0 };
};
} // namespace ostrel::midi
