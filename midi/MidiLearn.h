#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "midi/MidiBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ostrel::midi
{
/** MIDI learn: drives the processor's parameters from the controller
    messages of one MIDI input device that it opens itself.

    The bindings and the chosen device live in the "Controller" child of the
    parameter state, so they travel with the plug-in state. The device thread
    only queues messages into a lock-free ring; a 10 ms timer on the message
    thread (the pump) applies them as host change gestures, backing off while
    the user handles the same parameter.

    Every operation except stateReplaced and shutdown runs on the message
    thread. The object must be 64-byte aligned. */
class MidiLearn
{
public:
    /** One binding of a controller to a parameter, as stored in the state. */
    struct Mapping
    {
        juce::String parameter;
        /** Controller number 0..119; the MSB controller of a 14-bit binding. */
        juce::int32 cc = -1;
        /** MIDI channel 1..16, or 0 for any channel. */
        juce::int32 channel = 0;
        /** Normalised values for the controller's lowest and highest position;
            min above max inverts the direction. */
        float min = 0.0f;
        float max = 1.0f;
        /** 14-bit: MSB on cc, LSB on cc + 32. */
        bool highResolution = false;
        /** Each press flips a boolean parameter. */
        bool toggle = false;

        /** The rules a stored binding must meet, whatever the parameter. */
        bool isWellFormed() const noexcept;

        bool operator== (const Mapping& other) const noexcept;
        bool operator!= (const Mapping& other) const noexcept { return !operator== (other); }
    };

    /** One queued controller message. */
    struct CcEvent
    {
        juce::int32 stamp = 0;
        juce::uint8 channel = 1;
        juce::uint8 controller = 0;
        juce::uint8 value = 0;
        juce::int32 gestureCount = 0;
    };

    class Gesture;

    /** The runtime form of a usable binding, with its per-channel latches. */
    struct LiveMapping : Mapping
    {
        juce::RangedAudioParameter* param = nullptr;
        juce::uint8 msb[16]{};
        juce::uint8 lsb[16]{};
        /** Bit 0: MSB seen; bit 1: LSB seen. */
        juce::uint8 have[16]{};
        bool toggleHigh[16]{};
        /** The parameter's gesture count these latches belong to. */
        juce::int32 gestureStamp = 0;
        bool pending = false;
        float pendingValue = 0.0f;
        CcEvent pendingEvent;

        /** Forgets the 14-bit halves seen so far and any value not yet applied. */
        void resetHalfValues() noexcept;
    };

    /** The engine's 10 ms timer on the message thread. */
    class Pump : public juce::Timer
    {
    public:
        ~Pump() override;
        void timerCallback() override;

    private:
        friend class MidiLearn;
        explicit Pump (MidiLearn& ownerIn)
            : owner (&ownerIn)
        {
        }

        /** Starts device-list notifications once. */
        void watchDevices();

        std::unique_ptr<detail::MidiBackend::Watch> deviceListConnection;
        bool watching = false;
        std::atomic<bool> deviceListChanged{false};
        std::mutex mutex;
        MidiLearn* owner;
    };

    /** The callback of the open device: filters and queues on its thread. */
    class DeviceInput : public juce::MidiInputCallback
    {
    public:
        ~DeviceInput() override = default;
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
        void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}

    private:
        friend class MidiLearn;
        explicit DeviceInput (MidiLearn& ownerIn)
            : owner (&ownerIn)
        {
        }

        MidiLearn* owner;
        std::unique_ptr<detail::MidiBackend::Input> input;
        Pump* pump = nullptr;
    };

    /** Marks a parameter as held while the user (anyone but the engine
        itself) runs a change gesture on it. */
    class Gesture : public juce::AudioProcessorParameter::Listener
    {
    public:
        ~Gesture() override;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    private:
        friend class MidiLearn;
        Gesture (MidiLearn& ownerIn, juce::RangedAudioParameter& paramIn);

        MidiLearn* owner;
        juce::RangedAudioParameter* param;
        std::atomic<bool> held{false};
        std::atomic<juce::int32> lastGesture{0};
        std::atomic<juce::Thread::ThreadID> applyingThread{nullptr};
    };

    //==============================================================================
    /** Builds the engine of one processor: its parameter state, its state lock
        (taken for every operation on the "Controller" child) and the scope that
        names the product in the default-mapping key. */
    MidiLearn (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& processorLock, juce::String scope);

    /** The same; the integer is not read. */
    MidiLearn (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& processorLock, int unused,
               juce::String scope);

    ~MidiLearn();

    /** Attaches one gesture listener to every ranged parameter, once. */
    void attachGestures();

    /** Called after a loaded state replaced the parameter tree (any thread):
        drops everything queued and makes the next tick rebuild from the new
        "Controller" child, cancelling learning. */
    void stateReplaced();

    /** Detaches the pump, closes the device and removes the gesture listeners.
        Called first by the processor's destructor; a second call does nothing. */
    void shutdown();

    /** The pump timer, which the processor starts; null after shutdown. */
    juce::Timer* pumpTimer() const noexcept { return deviceInput.pump; }

    //==============================================================================
    /** Begins learning a controller for that parameter (automatable ones only). */
    void startListening (const juce::String& parameterId);

    /** Ends learning. */
    void stopListening();

    /** The usable mappings of the state, in stored order. */
    std::vector<Mapping> getMappings();

    /** Like getMappings, but only when the state lock is free at once. */
    bool tryGetMappings (std::vector<Mapping>& mappings);

    /** Adds or replaces the mapping of mapping.parameter; false when it is not
        usable or 512 mappings of other parameters exist. */
    bool setMapping (const Mapping& mapping);

    /** Drops the mapping of that parameter. */
    void removeMapping (const juce::String& parameterId);

    /** The parameter being learned; empty when not learning. */
    juce::String getLearnTarget() const { return learnTarget; }

    /** The one-line status for the controller sheet. */
    juce::String getStatus() const { return status; }

    /** The MIDI inputs found by the last listing. */
    juce::Array<juce::MidiDeviceInfo> getDevices() const { return devices; }

    /** Lists the inputs again and reopens the chosen one when needed. */
    void rescanDevices();

    /** Stores the device in the state and opens it; empty means no device. */
    void chooseDevice (const juce::String& identifier);

    /** The device stored in the state; empty when none. */
    juce::String getChosenDevice();

    /** Like getChosenDevice, but only when the state lock is free at once. */
    bool tryGetDevice (juce::String& identifier);

    /** Whether a default mapping for new instances is stored. */
    bool hasDefault();

    /** Stores the current mappings as the default for new instances. */
    bool saveDefault();

    /** Removes the stored default. */
    bool clearDefault();

    //==============================================================================
    /** The mappings of a "Controller" tree that are well formed, first per
        parameter, at most 512; empty for anything that is not such a tree. */
    static std::vector<Mapping> readMappings (const juce::ValueTree& tree);

    /** A new "Controller" tree holding these mappings and no device. */
    static juce::ValueTree writeMappings (const std::vector<Mapping>& mappings);

    /** Type "Controller" and "version" 1. */
    static bool isControllerTree (const juce::ValueTree& tree);

    /** The "device" of a valid Controller tree, else empty. */
    static juce::String readDevice (const juce::ValueTree& tree);

    /** Controllers that never bind: data entry, RPN/NRPN selectors and the
        channel-mode messages. */
    static bool isReservedController (int controller) noexcept;

    /** Most mappings one state holds. */
    static constexpr int maxMappings = 512;

    /** Entries of the controller ring. */
    static constexpr juce::uint32 ringSize = 1024;

    /** Access for the tests, which drive the ring and the pump directly. */
    struct TestAccess;

private:
    bool isUsable (const Mapping& mapping) const;
    void replaceControllerTree (juce::ValueTree newTree, bool keepDevice);
    void syncFromState();
    void bumpStamp (bool accepting);
    bool isAccepting() const noexcept { return !live.empty() || learnTarget.isNotEmpty(); }
    juce::ValueTree controllerChild() const;
    Gesture* gestureFor (const juce::RangedAudioParameter* param) const noexcept;
    static bool isOlder (const CcEvent& event, const Gesture& gesture) noexcept;

    void tick (Pump& pump);
    void drain();
    void processEvent (const CcEvent& event);
    bool applyValue (juce::RangedAudioParameter* param, float value, const CcEvent& event);
    void applyPending();
    void learnStep (const CcEvent& event);

    void openMidiDevice (const juce::String& identifier);
    void closeDevice();
    bool isDeviceListed (const juce::String& identifier) const;
    void loadDefaultIfEmpty();
    juce::String defaultMappingKey() const;

    juce::AudioProcessorValueTreeState& state;
    juce::CriticalSection& processorLock;
    juce::String scope;

    // The device thread writes the ring and writeIndex, the pump reads the
    // ring and writes readIndex: each on a cache line of its own.
    alignas (64) CcEvent ring[ringSize];
    alignas (64) std::atomic<juce::uint32> writeIndex{0};
    alignas (64) std::atomic<juce::uint32> readIndex{0};
    alignas (64) std::atomic<juce::int32> stamp{0};
    std::atomic<juce::int32> gestureCounter{0};

    juce::int32 generation = 0;
    juce::int64 loadEpoch = 0;
    juce::int64 seenEpoch = 0;
    bool defaultSettled = false;
    juce::ValueTree cachedTree;
    std::vector<LiveMapping> live;
    std::vector<Gesture*> gestures;

    // Message thread only.
    juce::String learnTarget;
    juce::String status;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::String requestedDevice;
    juce::String openedDevice;

    detail::MidiBackend& backend;
    std::atomic<bool> shutDown{false};
    DeviceInput deviceInput;

    JUCE_DECLARE_NON_COPYABLE (MidiLearn)
};
} // namespace ostrel::midi
