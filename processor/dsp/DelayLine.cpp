/*
 * Keeps one channel's delay memory and the positions it is read at. A line must be allocated
 * before it is read, and a tap prepared with that line's size, since the read limits come from it.
 * In the fade mode a time change pushes a voice, the fades advance a sample at a time, and
 * faded-out voices are dropped, with the newest last in the array.
 */
#include "processor/dsp/DelayLine.h"

#include "processor/dsp/DelayLineReads.h"
#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Latency and reverse changes crossfade over 30 ms. */
constexpr double rampSeconds = 0.03;
constexpr double offsetSmoothingSeconds = 0.03;
constexpr double swingSmoothingSeconds = 0.06;
constexpr double voiceFadeSeconds = 0.08;
} // namespace

void DelayLine::allocate (int32_t newSize)
{
    samples.resize ((size_t) newSize);
    // An explicit fill writes every page now, even where the allocator handed
    // out zeroed pages lazily.
    std::fill (samples.begin(), samples.end(), 0.0f);
    size = newSize;
    // Wraps indices only for a power of two: with 1024 samples the mask is 1023, so index -1 lands
    // on 1023.
    mask = newSize - 1;
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
}

void TapState::prepare (double sr, int32_t lineSize) noexcept
{
    sampleRate = sr;
    maxRead = (double) (lineSize - linereads::readHeadroom);
    voiceFadeLength = voiceFadeSeconds * sr;
    latencyStep = 1.0 / (rampSeconds * sr);
    reverseStep = latencyStep;
    offsetCoefficient = dspmath::onePoleForTime (offsetSmoothingSeconds, sr);
    swingCoefficient = dspmath::onePoleForTime (swingSmoothingSeconds, sr);
}

float readCubic (const DelayLine& line, double delay) noexcept
{
    using namespace linereads;
    // A NaN delay lands on 3; a line of 1024 samples reads at 3 to 1018.
    return readCubicWithin (line, dspmath::clampSafe (delay, minimumReadDelay, (double) (line.size - readHeadroom)));
}

void readVoices (const TapState& tap, const DelayLine& line, double loopLatency, double outputLatency,
                 double modulation, double gain, float& loopRead, float& swingTap, float& fullTap) noexcept
{
    linereads::ReadHead head (line);
    linereads::readVoices (tap, head, loopLatency, outputLatency, modulation, gain, loopRead, swingTap, fullTap);
}

void pushVoice (TapState& tap, double delay, double swing) noexcept
{
    if (tap.voiceCount >= TapState::maxVoices)
    {
        // The search stops before the last voice, so fades 0.2, 0.1, 0.6, 1.0 lose the 0.1. On a
        // tie the older voice goes.
        int weakest = 0;
        for (int v = 1; v < TapState::maxVoices - 1; ++v)
            if (tap.voices[v].fade < tap.voices[weakest].fade)
                weakest = v;

        // Shifting keeps the voices in age order, which newestVoice() relies on.
        for (int v = weakest; v < tap.voiceCount - 1; ++v)
            tap.voices[v] = tap.voices[v + 1];

        tap.voiceCount = TapState::maxVoices - 1;
    }

    const double step = 1.0 / tap.voiceFadeLength;

    // A voice still fading in turns round where it is: from 0.4 it is silent after 0.4 of the fade
    // length.
    for (int v = 0; v < tap.voiceCount; ++v)
        tap.voices[v].step = -step;

    tap.voices[tap.voiceCount] = {delay, swing, 0.0, step};
    ++tap.voiceCount;
}

void advanceVoiceFades (TapState& tap) noexcept
{
    for (int v = 0; v < tap.voiceCount; ++v)
    {
        ReadVoice& voice = tap.voices[v];
        voice.fade = std::min (std::max (voice.fade + voice.step, 0.0), 1.0);
    }
}

void removeFinishedVoices (TapState& tap) noexcept
{
    int kept = 0;

    for (int v = 0; v < tap.voiceCount; ++v)
    {
        const ReadVoice& voice = tap.voices[v];
        const bool newest = v == tap.voiceCount - 1;
        const bool finished = voice.fade <= 0.0 && voice.step <= 0.0;

        if (newest || !finished)
            tap.voices[kept++] = voice;
    }

    tap.voiceCount = kept;
}
