#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace ostrel::midi::detail
{
/** Where MIDI learn gets its input devices from: listing, opening and
    watching for changes. The default talks to the system's MIDI inputs;
    tests install a backend of their own so that no hardware is needed.

    listInputs, open and watch are called on the message thread. */
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;

    /** The inputs that can be opened now, each with a name to show and the
        identifier that open() accepts and the state stores. */
    virtual juce::Array<juce::MidiDeviceInfo> listInputs() = 0;

    /** An opened input. Once its destructor has returned, its callback is
        not running and is never called again. */
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    /** Opens the input with that identifier for the callback; null when it
        is not there or cannot be opened. */
    virtual std::unique_ptr<Input> open (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;

    /** A subscription to device-list changes; destroying it ends them. */
    class Watch
    {
    public:
        virtual ~Watch() = default;
    };

    /** Calls onMayHaveChanged (from any thread) whenever the list of inputs
        may have changed, for as long as the returned object lives. */
    virtual std::unique_ptr<Watch> watch (std::function<void()> onMayHaveChanged) = 0;

    /** The backend that engines constructed from now on use: the system's
        unless a test installed another one. */
    static MidiBackend& current();

    /** Installs a backend for engines constructed afterwards; null restores
        the system's. The caller keeps ownership and keeps it alive while
        such engines exist. */
    static void setForTesting (MidiBackend* backend);
};
} // namespace ostrel::midi::detail
