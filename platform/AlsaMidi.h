#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace ostrel::platform
{
/** One MIDI input port of the ALSA sequencer. */
struct MidiInputPort
{
    /** Survives reboots and re-plugging: built from the client and port names. */
    juce::String stableId;
    /** The port name, for display. */
    juce::String name;
    /** The current "client-port" numbers, which JUCE's MIDI input opens. */
    juce::String systemId;
};

/** Whether the sequencer device can be opened at all. Without it every
    listing fails, and the sound library prints an error each time. */
bool midiSequencerAvailable();

/** The ports that can be read from (subscribed to), in client and port
    order; empty when there is no sequencer. */
std::vector<MidiInputPort> listMidiInputPorts();

/** Stable identifiers for (client name, port name) pairs in list order:
    "alsa:" + client + ":" + port, with "#2", "#3", ... appended to the
    second and later ports of equal names. ALSA's client and port numbers are
    handed out at plug time, so they cannot identify a device across
    sessions; the names can. */
juce::StringArray makeStableMidiIds (const std::vector<std::pair<juce::String, juce::String>>& clientAndPortNames);
} // namespace ostrel::platform
