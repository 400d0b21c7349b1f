/*
 * Lists the readable MIDI ports of the ALSA sequencer and gives each an identifier made from
 * names, not from numbers. The listing walks the clients and their ports, collects the names
 * beside the ports and hands them to makeStableMidiIds at the end. On platforms other than Linux
 * and BSD the listing is empty.
 */
#include "platform/AlsaMidi.h"

#if JUCE_LINUX || JUCE_BSD
#include <alsa/asoundlib.h>
#include <unistd.h>
#endif

#include <map>

namespace ostrel::platform
{
namespace
{
const char* const sequencerDevice = "/dev/snd/seq";
const char* const stableIdPrefix = "alsa:";
} // namespace

juce::StringArray makeStableMidiIds (const std::vector<std::pair<juce::String, juce::String>>& clientAndPortNames)
{
    juce::StringArray ids;
    std::map<juce::String, int> seen;

    for (const auto& [client, port] : clientAndPortNames)
    {
        const juce::String base = stableIdPrefix + client + ":" + port;
        // Two ports "In" of clients named "Synth" give "alsa:Synth:In" and "alsa:Synth:In#2", so
        // which one gets the suffix depends on the list order.
        const int count = ++seen[base];
        ids.add (count == 1 ? base : base + "#" + juce::String (count));
    }

    return ids;
}

#if JUCE_LINUX || JUCE_BSD

bool midiSequencerAvailable()
{
    // Both rights are needed because the sequencer is opened for duplex use.
    return ::access (sequencerDevice, R_OK | W_OK) == 0;
}

std::vector<MidiInputPort> listMidiInputPorts()
{
    std::vector<MidiInputPort> ports;

    if (!midiSequencerAvailable())
        return ports;

    snd_seq_t* handle = nullptr;

    if (snd_seq_open (&handle, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) != 0 || handle == nullptr)
        return ports;

    std::vector<std::pair<juce::String, juce::String>> names;

    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    // Stack memory, released when the function returns; one pair is reused for the whole walk.
    snd_seq_client_info_alloca (&clientInfo);
    snd_seq_port_info_alloca (&portInfo);

    // The same ports JUCE's MIDI input lists: every port that others may
    // subscribe to for reading.
    snd_seq_client_info_set_client (clientInfo, -1);

    while (snd_seq_query_next_client (handle, clientInfo) == 0)
    {
        const int client = snd_seq_client_info_get_client (clientInfo);
        const juce::String clientName = juce::String::fromUTF8 (snd_seq_client_info_get_name (clientInfo));

        snd_seq_port_info_set_client (portInfo, client);
        // Starting from -1 makes the next query return the client's first port.
        snd_seq_port_info_set_port (portInfo, -1);

        while (snd_seq_query_next_port (handle, portInfo) == 0)
        {
            if ((snd_seq_port_info_get_capability (portInfo) & SND_SEQ_PORT_CAP_SUBS_READ) == 0)
                continue;

            MidiInputPort port;
            port.name = juce::String::fromUTF8 (snd_seq_port_info_get_name (portInfo));
            port.systemId = juce::String (client) + "-" + juce::String (snd_seq_port_info_get_port (portInfo));
            ports.push_back (port);
            // Pushed together with the port, so ids match ports by index below.
            names.emplace_back (clientName, port.name);
        }
    }

    snd_seq_close (handle);

    const auto ids = makeStableMidiIds (names);

    for (size_t i = 0; i < ports.size(); ++i)
        ports[i].stableId = ids[(int) i];

    return ports;
}

#else

bool midiSequencerAvailable()
{
    return false;
}

std::vector<MidiInputPort> listMidiInputPorts()
{
    return {};
}

#endif
} // namespace ostrel::platform
