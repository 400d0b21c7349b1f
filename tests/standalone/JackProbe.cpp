/*
 * Plays a single-sample impulse into another JACK client and captures the stereo reply. Control
 * passes between the test's thread and JACK's process thread through the atomic phase:
 * recordImpulse() prepares the shared buffer and arms, process() fires, records and marks the end,
 * and recordImpulse() then copies the result out. A probe comes from open() already active, and
 * connect() has to wire it to the program before a recording can hold any reply.
 */
#include "tests/standalone/JackProbe.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace pendrel::test
{
namespace
{
constexpr const char* clientName = "pendrel-probe";
constexpr const char* portNames[2][2] = {{"out_L", "out_R"}, {"in_L", "in_R"}};
constexpr int pollMs = 10;
/** Far longer than one cycle of any server the tests start. */
constexpr int callbackEndMs = 200;
} // namespace

// Each early return destroys the half-built probe, whose destructor closes whatever client was
// opened. JackNoStartServer makes a missing server an error instead of launching one, so a caller
// can simply retry.
std::unique_ptr<JackProbe> JackProbe::open (const std::string& serverName, std::string& error)
{
    std::unique_ptr<JackProbe> probe (new JackProbe());
    jack_status_t status{};
    probe->client = jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                      serverName.c_str());

    if (probe->client == nullptr)
    {
        error = "no client on the server (status " + std::to_string ((int) status) + ")";
        return nullptr;
    }

    for (int i = 0; i < 2; ++i)
    {
        probe->outs[(size_t) i] =
            jack_port_register (probe->client, portNames[0][i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe->ins[(size_t) i] =
            jack_port_register (probe->client, portNames[1][i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

        if (probe->outs[(size_t) i] == nullptr || probe->ins[(size_t) i] == nullptr)
        {
            error = "the probe's ports could not be registered";
            return nullptr;
        }
    }

    // The callback has to be set before activation, because JACK may call it as soon as the client
    // is active. The raw pointer stays valid when the unique_ptr is returned, since only ownership
    // moves.
    if (jack_set_process_callback (probe->client, processCallback, probe.get()) != 0 ||
        jack_activate (probe->client) != 0)
    {
        error = "the probe could not be activated";
        return nullptr;
    }

    return probe;
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

int JackProbe::sampleRate() const
{
    return (int) jack_get_sample_rate (client);
}

int JackProbe::blockSize() const
{
    return (int) jack_get_buffer_size (client);
}

std::vector<std::string> JackProbe::portsMatching (const std::string& pattern) const
{
    std::vector<std::string> names;

    // JACK returns null when nothing matches, which gives an empty list here. Flags of 0 admit
    // inputs and outputs alike.
    if (const char** ports = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, 0))
    {
        for (auto p = ports; *p != nullptr; ++p)
            names.emplace_back (*p);

        jack_free (ports);
    }

    return names;
}

bool JackProbe::connect (const std::array<std::string, 2>& inputs, const std::array<std::string, 2>& outputs)
{
    // jack_connect takes the source port first and the destination second. A failure leaves the
    // connections already made in place, and an existing connection also counts as failure.
    for (size_t i = 0; i < 2; ++i)
    {
        if (jack_connect (client, jack_port_name (outs[i]), inputs[i].c_str()) != 0)
            return false;

        if (jack_connect (client, outputs[i].c_str(), jack_port_name (ins[i])) != 0)
            return false;
    }

    return true;
}

bool JackProbe::recordImpulse (float amplitude, std::size_t samples, int limitMs, Recording& into)
{
    // Sized here, before the callback may touch it.
    buffer.left.assign (samples, 0.0f);
    buffer.right.assign (samples, 0.0f);
    recorded = 0;
    impulse = amplitude;
    // The release store publishes the sized buffer, the counter and the amplitude to the callback,
    // so it must come after them.
    phase.store (armed, std::memory_order_release);

    for (int waited = 0; phase.load (std::memory_order_acquire) != done; waited += pollMs)
    {
        if (waited >= limitMs)
        {
            // Stopped before the buffer is handed out; the callback only
            // writes while recording.
            phase.store (idle, std::memory_order_release);
            std::this_thread::sleep_for (std::chrono::milliseconds (callbackEndMs));
            return false;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    into = buffer;
    phase.store (idle, std::memory_order_release);
    return true;
}

int JackProbe::processCallback (jack_nframes_t frames, void* probe)
{
    static_cast<JackProbe*> (probe)->process (frames);
    return 0;
}

void JackProbe::process (jack_nframes_t frames)
{
    std::array<float*, 2> out{}, in{};

    for (size_t i = 0; i < 2; ++i)
    {
        out[i] = static_cast<float*> (jack_port_get_buffer (outs[i], frames));
        in[i] = static_cast<float*> (jack_port_get_buffer (ins[i], frames));
        // JACK does not clear output buffers, so without this the impulse could sound again in
        // later cycles.
        std::fill (out[i], out[i] + frames, 0.0f);
    }

    auto now = phase.load (std::memory_order_acquire);

    if (now == armed)
    {
        // Recording starts in this same cycle, so index 0 is the frame the impulse left in and the
        // loop's latency is part of the recording.
        out[0][0] = out[1][0] = impulse;
        now = recording;
        phase.store (recording, std::memory_order_relaxed);
    }

    if (now != recording)
        return;

    // The last block is cut to the space left: for 1000 samples in blocks of 512, the second cycle
    // copies 488.
    const auto count = std::min ((std::size_t) frames, buffer.left.size() - recorded);
    std::copy (in[0], in[0] + count, buffer.left.begin() + (std::ptrdiff_t) recorded);
    std::copy (in[1], in[1] + count, buffer.right.begin() + (std::ptrdiff_t) recorded);
    recorded += count;

    if (recorded == buffer.left.size())
        phase.store (done, std::memory_order_release);
}
} // namespace pendrel::test
