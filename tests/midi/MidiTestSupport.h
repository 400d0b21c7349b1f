/*
 * Drives a MidiLearn engine in tests without hardware. MiniProcessor owns a parameter tree and an
 * engine bound to it; controller messages enter through TestAccess::deliver or a started
 * FakeMidiBackend input, and TestAccess::tick then runs the pump's callback by hand.
 * RecordingListener keeps the host notifications as text. The threads started here are joined
 * before the helper returns, so a test continues only once delivery is over. FakeMidiBackend
 * guards its lists and counters with one non-recursive mutex and holds it while it runs callbacks.
 */
#pragma once

#include "midi/MidiLearn.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

/** Reaches into the engine the way its device thread and its timer do. */
struct ostrel::midi::MidiLearn::TestAccess
{
    /** What the device's callback does; callable from any thread. */
    static void deliver (MidiLearn& engine, const juce::MidiMessage& message)
    {
        // The source pointer is null here and in FakeMidiBackend::send, so a handler under test
        // cannot tell devices apart by it.
        engine.deviceInput.handleIncomingMidiMessage (nullptr, message);
    }

    /** One pump tick, run on the calling (message) thread. */
    static void tick (MidiLearn& engine)
    {
        // Without a pump the tick does nothing.
        if (auto* pump = engine.deviceInput.pump)
            pump->timerCallback();
    }

    static juce::int32 stamp (const MidiLearn& engine) { return engine.stamp.load(); }
    // The two indices are loaded one after the other, so the count is exact only while no other
    // thread is delivering or draining.
    static juce::uint32 queued (const MidiLearn& engine) { return engine.writeIndex.load() - engine.readIndex.load(); }
    static juce::int32 generation (const MidiLearn& engine) { return engine.generation; }
    static void setGeneration (MidiLearn& engine, juce::int32 g) { engine.generation = g; }
    static void bump (MidiLearn& engine, bool accepting) { engine.bumpStamp (accepting); }
    // Unlike tick(), this needs a pump to exist. It only sets the flag; acting on it is left to
    // later code such as a tick.
    static void raiseDeviceListChanged (MidiLearn& engine) { engine.deviceInput.pump->deviceListChanged.store (true); }
};

namespace pendrel::test
{
using ostrel::midi::MidiLearn;
using Access = MidiLearn::TestAccess;

/** A small processor with the parameter kinds MIDI learn treats differently. */
class MiniProcessor : public juce::AudioProcessor
{
public:
    /** extraParameters adds float parameters "p0", "p1", ..., named "P0",
        "P1", ... or by extraNames where it has an entry. */
    explicit MiniProcessor (int extraParameters = 0, const juce::StringArray& extraNames = {})
        : juce::AudioProcessor (BusesProperties())
        , parameters (*this, nullptr, "PARAMETERS", makeLayout (extraParameters, extraNames))
        , learn (parameters, lock, "Test")
    {
        // The engine is fully built at this point, as are the parameters and the lock it refers
        // to.
        learn.attachGestures();
    }

    // Runs before any member is destroyed, so the engine shuts down while its parameters and lock
    // are still alive.
    ~MiniProcessor() override { learn.shutdown(); }

    // The id must be one that makeLayout() added, because getParameter() returns null for an
    // unknown one.
    juce::RangedAudioParameter& param (const juce::String& id) { return *parameters.getParameter (id); }
    // The value is normalised to 0..1, not in the parameter's own units: "steps" at 5 of 10 reads
    // 0.5.
    float value (const juce::String& id) { return param (id).getValue(); }

    /** A host's state save and restore, as the product's processor does it. */
    juce::MemoryBlock saveState()
    {
        // Held over both the copy and the XML conversion, the same lock that setStateInformation()
        // takes, so a save never sees a half-replaced state.
        const juce::ScopedLock held (lock);
        juce::MemoryBlock block;
        copyXmlToBinary (*parameters.copyState().createXml(), block);
        return block;
    }

    void setStateInformation (const void* data, int size) override
    {
        const juce::ScopedLock held (lock);

        // Data that does not parse gives null; the old state then stays and the engine is not
        // notified.
        if (auto xml = getXmlFromBinary (data, size))
        {
            // The tree is replaced first, so the engine finds the new state in it when
            // stateReplaced() runs. Both happen under one hold of the lock.
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
            learn.stateReplaced();
        }
    }

    void getStateInformation (juce::MemoryBlock& block) override { block = saveState(); }

    const juce::String getName() const override { return "Mini"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // Declaration order matters: the engine takes references to the lock and the parameters, so it
    // comes last, is built last and is destroyed first.
    juce::CriticalSection lock;
    juce::AudioProcessorValueTreeState parameters;
    MidiLearn learn;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (int extra, const juce::StringArray& names)
    {
        // The order of the add calls sets the host index: gain 0, time 1, steps 2, freeze 3, mode
        // 4, hidden 5, then "p0" at 6. RecordingListener's events carry these numbers.
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"gain", 1}, "Gain",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        juce::NormalisableRange<float> timeRange (1.0f, 4000.0f);
        // The skew puts 300 at normalised 0.5, where a linear range would have about 2000. The
        // default of 500 therefore sits near 0.57.
        timeRange.setSkewForCentre (300.0f);
        layout.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"time", 1}, "Time", timeRange, 500.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"steps", 1}, "Steps", 0, 10, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"freeze", 1}, "Freeze", false));
        // Four choices lie at normalised 0, 1/3, 2/3 and 1.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"mode", 1}, "Mode",
                                                                  juce::StringArray{"A", "B", "C", "D"}, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"hidden", 1}, "Hidden", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withAutomatable (false)));

        // Names may be fewer than parameters: with two extras and the names {"X"}, "p0" is called
        // "X" and "p1" falls back to "P1".
        for (int i = 0; i < extra; ++i)
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID{"p" + juce::String (i), 1}, i < names.size() ? names[i] : "P" + juce::String (i),
                juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        return layout;
    }
};

/** A controller message on channel 1..16. */
inline juce::MidiMessage cc (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

// The defaults give the full 0..1 range and channel 0, which lies outside the 1..16 that cc()
// takes.
inline MidiLearn::Mapping mapping (const juce::String& parameter, int controller, int channel = 0, float min = 0.0f,
                                   float max = 1.0f, bool highResolution = false, bool toggle = false)
{
    MidiLearn::Mapping m;
    m.parameter = parameter;
    m.cc = controller;
    m.channel = channel;
    m.min = min;
    m.max = max;
    m.highResolution = highResolution;
    m.toggle = toggle;
    return m;
}

/** Records the host's view of parameter changes, in order. */
class RecordingListener : public juce::AudioProcessorListener
{
public:
    explicit RecordingListener (juce::AudioProcessor& p)
        : processor (p)
    {
        // The processor is held by reference and used again in the destructor, so it must outlive
        // the listener.
        processor.addListener (this);
    }
    ~RecordingListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Five decimals make the text predictable: gain set to one half gives "set 0 0.50000",
        // between "begin 0" and "end 0" when it is part of a gesture.
        events.add ("set " + juce::String (index) + " " + juce::String (value, 5));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Has no lock of its own, so read it only when no other thread can be changing parameters.
    juce::StringArray events;

private:
    juce::AudioProcessor& processor;
};

/** Delivers messages from a thread of its own, as a device would. */
inline void deliverFromThread (MidiLearn& engine, const std::vector<juce::MidiMessage>& messages)
{
    std::thread producer (
        [&]
        {
            for (const auto& m : messages)
                Access::deliver (engine, m);
        });
    // Joining makes the captures by reference valid for the thread's whole life and means every
    // message has been delivered, in order, on return.
    producer.join();
}

/** A device backend without hardware: devices are plugged and unplugged by
    the test, and messages arrive on a separate "device" thread. */
class FakeMidiBackend : public ostrel::midi::detail::MidiBackend
{
public:
    // Installs itself for as long as it lives. Inputs and watches lock this object's mutex when
    // they are destroyed, so they must go before it does.
    FakeMidiBackend() { setForTesting (this); }
    ~FakeMidiBackend() override { setForTesting (nullptr); }

    juce::Array<juce::MidiDeviceInfo> listInputs() override
    {
        const std::lock_guard<std::mutex> g (mutex);
        ++listings;
        return devices;
    }

    std::unique_ptr<Input> open (const juce::String& id, juce::MidiInputCallback* callback) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        const bool listed = std::any_of (devices.begin(), devices.end(), [&] (auto& d) { return d.identifier == id; });

        // A device can be listed and still refuse to open; both cases return null and leave the
        // open count alone.
        if (!listed || failing.count (id) != 0)
            return nullptr;

        ++opens;
        // The mutex is still held here, which is why the FakeInput constructor changes the set
        // without locking. FakeWatch is made the same way.
        return std::make_unique<FakeInput> (*this, id, callback);
    }

    std::unique_ptr<Watch> watch (std::function<void()> onMayHaveChanged) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        ++watches;
        return std::make_unique<FakeWatch> (*this, std::move (onMayHaveChanged));
    }

    void plug (const juce::String& name, const juce::String& id)
    {
        {
            // The inner scope releases the mutex before notify() locks it again; without it the
            // thread would deadlock.
            const std::lock_guard<std::mutex> g (mutex);
            devices.add ({name, id});
        }
        notify();
    }

    void unplug (const juce::String& id)
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            // Only the listing goes. An input already open stays in the set, and send() still
            // reaches it, until its owner destroys it.
            devices.removeIf ([&] (auto& d) { return d.identifier == id; });
        }
        notify();
    }

    void failOpen (const juce::String& id)
    {
        const std::lock_guard<std::mutex> g (mutex);
        // The id is never taken out again, so each later open of it fails, even after a replug.
        failing.insert (id);
    }

    /** Sends a message to every started input of that device, from the device thread. */
    void send (const juce::String& id, const juce::MidiMessage& message)
    {
        std::thread device (
            [&]
            {
                // Holding the mutex during the callback keeps the input alive until the callback
                // returns. The callback must not call back into this backend or destroy an input,
                // as both need the same mutex.
                const std::lock_guard<std::mutex> g (mutex);

                for (auto* input : inputs)
                    if (input->id == id && input->started)
                        input->callback->handleIncomingMidiMessage (nullptr, message);
            });
        device.join();
    }

    int openCount()
    {
        const std::lock_guard<std::mutex> g (mutex);
        // Counts successes over the backend's life, not inputs open now. After an open, a close
        // and a reopen, openCount() is 2, closeCount() 1 and openInputs() 1.
        return opens;
    }

    int closeCount()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return closes;
    }

    int openInputs()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return (int) inputs.size();
    }

private:
    struct FakeInput : Input
    {
        FakeInput (FakeMidiBackend& b, juce::String i, juce::MidiInputCallback* cb)
            : backend (b)
            , id (std::move (i))
            , callback (cb)
        {
            backend.inputs.insert (this);
        }

        ~FakeInput() override
        {
            // Taking the lock waits for a callback in flight, as a real device does.
            const std::lock_guard<std::mutex> g (backend.mutex);
            backend.inputs.erase (this);
            ++backend.closes;
        }

        void start() override { started = true; }
        void stop() override { started = false; }

        FakeMidiBackend& backend;
        juce::String id;
        juce::MidiInputCallback* callback;
        // Atomic because start() and stop() write it without the mutex while the device thread
        // reads it. It begins false, so an opened input gets nothing until it is started.
        std::atomic<bool> started{false};
    };

    struct FakeWatch : Watch
    {
        FakeWatch (FakeMidiBackend& b, std::function<void()> cb)
            : backend (b)
            , callback (std::move (cb))
        {
            backend.watchers.insert (this);
        }

        ~FakeWatch() override
        {
            const std::lock_guard<std::mutex> g (backend.mutex);
            backend.watchers.erase (this);
        }

        FakeMidiBackend& backend;
        std::function<void()> callback;
    };

    void notify()
    {
        // The lock stops a watch from being destroyed while its callback runs. A callback may not
        // list or open devices directly, since that would lock the mutex twice on one thread.
        const std::lock_guard<std::mutex> g (mutex);

        for (auto* w : watchers)
            w->callback();
    }

    std::mutex mutex;
    juce::Array<juce::MidiDeviceInfo> devices;
    std::set<juce::String> failing;
    std::set<FakeInput*> inputs;
    std::set<FakeWatch*> watchers;
    int opens = 0, closes = 0, listings = 0, watches = 0;
};
} // namespace pendrel::test
