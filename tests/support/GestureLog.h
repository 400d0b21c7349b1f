#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace pendrel::test
{
/**
    Records what a host hears from parameters: gesture begins, value changes
    and gesture ends, in order, each stamped with a clock (a fake one, or the
    framework's millisecond counter). An optional reaction runs once on the
    first event of a kind, for re-entrancy tests ("end the gesture from inside
    the begin notification").

    Message thread only, like the notifications it listens to.
*/
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        int parameterIndex;
        float normalisedValue; ///< for value events
        juce::uint32 timeMs;
    };

    /** Watches the parameters until the log goes. */
    explicit GestureLog (std::initializer_list<juce::AudioProcessorParameter*> parameters,
                         std::function<juce::uint32()> clock = {});
    ~GestureLog() override;

    const std::vector<Event>& events() const noexcept { return log; }
    void clear() { log.clear(); }

    /** How many events of a kind were recorded. */
    int count (Kind kind) const;

    /** The last event of a kind, or null. */
    const Event* last (Kind kind) const;

    /** The events as text, "begin <id>", "value <id> <value in units, 2 decimals>",
        "end <id>", for comparing whole sequences. */
    std::vector<std::string> lines() const;

    /** Runs once, on the next event of the kind, after it is recorded. */
    void reactOnce (Kind kind, std::function<void()> reaction);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void record (Kind kind, int index, float value);
    juce::AudioProcessorParameter* find (int index) const;

    std::vector<juce::AudioProcessorParameter*> watched;
    std::function<juce::uint32()> clock;
    std::vector<Event> log;
    Kind reactTo = Kind::begin;
    std::function<void()> reaction;
};
} // namespace pendrel::test
