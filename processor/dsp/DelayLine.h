#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

/** Copies n samples into a ring of mask + 1 samples from index on; returns the index after them. */
inline int32_t writeWrapped (float* ring, int32_t mask, int32_t index, const float* x, int n) noexcept
{
    const int first = std::min (n, mask + 1 - index);
    std::memcpy (ring + index, x, sizeof (float) * (size_t) first);
    std::memcpy (ring, x + first, sizeof (float) * (size_t) (n - first));
    return (index + n) & mask;
}

/** One channel's delay memory. The sample written k samples ago sits at
    (writeIndex - k) & mask; the write index advances after each write, and the
    engine reads before it writes. */
struct DelayLine
{
    std::vector<float> samples;
    int32_t size = 0; ///< a power of two
    int32_t mask = 0;
    int32_t writeIndex = 0;

    /** Sizes the line and writes every sample, so that no page is first touched
        on the audio thread. May throw std::bad_alloc. */
    void allocate (int32_t newSize);

    /** Silences the line; the write index is kept. */
    void clear() noexcept;

    void write (float x) noexcept
    {
        samples[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** n write() calls, n at most the size. */
    void writeBlock (const float* x, int n) noexcept
    {
        writeIndex = writeWrapped (samples.data(), mask, writeIndex, x, n);
    }
};

/** One read position of the "Fade" time-change mode, crossfading in or out. */
struct ReadVoice
{
    double delay = 0.0;
    double swing = 0.5;
    double fade = 0.0; ///< 0..1
    double step = 0.0; ///< per sample
};

/** A channel's read positions: the echo period being played, the swing and
    offset taps, the latency compensation and its crossfade, the time-change
    voices and the reverse playback. */
struct TapState
{
    static constexpr int maxVoices = 4;

    double sampleRate = 48000.0;
    double maxRead = 0.0;
    double voiceFadeLength = 0.0;
    double offsetCoefficient = 0.0;
    double swingCoefficient = 0.0;
    int32_t timeMode = 0; ///< TimeChangeMode
    double targetDelay = 0.0;
    double currentDelay = 0.0;
    double swingTarget = 0.5;
    double swingCurrent = 0.5;
    double offsetTarget = 0.0;
    double offsetCurrent = 0.0;
    double loopLatencyCurrent = 0.0;
    double outputLatencyCurrent = 0.0;
    double loopLatencyPrevious = 0.0;
    double latencyPosition = 1.0;
    double latencyStep = 0.0;
    double pendingLoopLatency = -1.0;
    double outputLatencyPrevious = 0.0;
    double pendingOutputLatency = -1.0;
    double glideRise = 0.0;
    double glideFall = 0.0;
    ReadVoice voices[maxVoices];
    int32_t voiceCount = 0;
    double pendingVoiceDelay = -1.0;
    double pendingVoiceSwing = 0.5;
    double reverseTarget = 0.0;
    double reverseAmount = 0.0;
    double reverseStep = 0.0;
    double reversePhase = 0.0;
    double reverseWeightsAmount = -1.0; ///< the reverse amount the two weights below belong to
    double reverseGrainWeight = 0.0;
    double reverseTapWeight = 1.0;

    /** Rate-dependent setup for a line of the given size. */
    void prepare (double sampleRate, int32_t lineSize) noexcept;

    const ReadVoice& newestVoice() const noexcept { return voices[voiceCount - 1]; }
};

/** Reads the line at a fractional delay with 4-point Lagrange interpolation.
    The delay is limited to 3 .. size - 6, so the slot about to be written is
    never read. */
float readCubic (const DelayLine& line, double delay) noexcept;

/** Adds the channel's loop read, swing tap and full tap, each weighted by gain,
    to the accumulators. The loop read is advanced by the loop latency so that a
    whole pass of the loop takes exactly the loop length; the taps are advanced
    by both latencies and then shifted by the tap's offset. */
void readVoices (const TapState& tap, const DelayLine& line, double loopLatency, double outputLatency,
                 double modulation, double gain, float& loopRead, float& swingTap, float& fullTap) noexcept;

/** Starts a new voice fading in over the voice fade length while every other
    voice fades out. With four voices the weakest of the three oldest goes. */
void pushVoice (TapState& tap, double delay, double swing) noexcept;

/** Moves every voice's fade one sample along, within 0..1. */
void advanceVoiceFades (TapState& tap) noexcept;

/** Drops voices that have faded out; the newest voice always stays. */
void removeFinishedVoices (TapState& tap) noexcept;
