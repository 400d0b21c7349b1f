#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pendrel::test
{
/** Two channels of audio as they came back from a JACK client. */
struct Recording
{
    std::vector<float> left, right;
};

/**
    A JACK client of the test's own ("pendrel-probe") with a stereo output,
    which plays into a program's inputs, and a stereo input, which records its
    outputs. Its process callback neither locks nor allocates: the recording
    is sized before it is asked for.
*/
class JackProbe
{
public:
    /** A client on the named server; null (with `error` saying why) when
        none can be opened there, for instance while the server is starting. */
    static std::unique_ptr<JackProbe> open (const std::string& serverName, std::string& error);

    ~JackProbe();

    JackProbe (const JackProbe&) = delete;
    JackProbe& operator= (const JackProbe&) = delete;

    int sampleRate() const;
    int blockSize() const;

    /** The names of the audio ports whose full names match the pattern (a
        regular expression, as JACK takes it). */
    std::vector<std::string> portsMatching (const std::string& pattern) const;

    /** The probe's outputs into `inputs`, `outputs` into the probe's inputs. */
    bool connect (const std::array<std::string, 2>& inputs, const std::array<std::string, 2>& outputs);

    /** Sends one sample of `amplitude` on both channels and records what comes
        back for `samples` samples, from the cycle the impulse left in. False
        when the recording was not complete within the limit. */
    bool recordImpulse (float amplitude, std::size_t samples, int limitMs, Recording& into);

private:
    JackProbe() = default;

    static int processCallback (jack_nframes_t frames, void* probe);
    void process (jack_nframes_t frames);

    enum Phase
    {
        idle,
        armed,
        recording,
        done
    };

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> outs{}, ins{};
    std::atomic<int> phase{idle};
    float impulse = 0.0f;
    std::size_t recorded = 0;
    Recording buffer;
};
} // namespace pendrel::test
