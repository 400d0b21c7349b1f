#pragma once

#include "processor/dsp/DelayLine.h"
#include "processor/dsp/QuadStages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** Everything of a shifter but its buffer: where its grains are and how they
    move. It never depends on the audio, so the engine can keep a copy and
    bring a shifter back to any sample it passed. */
struct GrainShifterMotion
{
    double sampleRate = 48000.0;
    int32_t mask = 0;
    int32_t writeIndex = 0;
    bool quartz = true;
    double grainLength = 0.0;
    double baseDelay = 0.0;
    double modePosition = 1.0;
    double modeStep = 0.0;
    double oldGrainLength = 0.0;
    double oldBaseDelay = 0.0;
    double oldPhaseA = 0.25;
    double oldPhaseB = 0.75;
    bool oldQuartz = true;
    double phaseA = 0.25;
    double phaseB = 0.75;
    double ratioCurrent = 1.0;
    double ratioTarget = 1.0;
    double ratioGlide = 0.0;
    double sinA = 0.0, cosA = 1.0, sinB = 0.0, cosB = 1.0, sinInc = 0.0, cosInc = 1.0;
    double lastIncrement = 1e9;
    int32_t oscillatorCounter = 0;
    uint32_t noiseState = 1;
};

/** A two-grain pitch shifter. Two sine-windowed grains half a cycle apart read
    a short buffer at a moving delay; "Quartz" jumps to a new ratio and jitters
    its grain restarts, "Slide" glides the ratio with shorter grains. Mode
    changes crossfade over 30 ms. Its average delay is 0.03 x rate + 4 samples
    in both modes. */
struct GrainShifter : GrainShifterMotion
{
    std::vector<float> buffer;

    /** Sizes the buffer (about 200 ms) and seeds the jitter from the engine
        seed and the channel. May throw std::bad_alloc. */
    void prepare (double sampleRate, int32_t engineSeed, int channel);

    /** Silences the buffer and restarts the grains at ratio 1. */
    void reset() noexcept;

    /** The average delay of the grains in samples: the latency to compensate. */
    double latency() const noexcept { return grainLength / 2.0 + baseDelay; }

    /** Switches between "Quartz" (true) and "Slide" with a crossfade. */
    void setQuartz (bool shouldBeQuartz) noexcept;

    /** Quartz takes a new ratio at once; Slide glides to it. */
    void setRatioTarget (double ratio) noexcept;

    void snapRatio() noexcept { ratioCurrent = ratioTarget; }

    /** Stores a sample without producing output, so that the buffer always
        holds recent audio while the shifter is idle. */
    void write (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** n write() calls, n at most the buffer's size. */
    void writeBlock (const float* x, int n) noexcept
    {
        writeIndex = writeWrapped (buffer.data(), mask, writeIndex, x, n);
    }

    float process (float x) noexcept;

    /** Over n samples in place: where the mix is above audible, the sample
        moves towards the shifted one by it (process()), else it is only
        written (write()). */
    void mixBlock (float* samples, const float* mix, float audible, int n) noexcept;

private:
    float processHere (float x) noexcept;
    void mixBlockHere (float* samples, const float* mix, float audible, int n) noexcept;
#if PENDREL_WIDE_BUILDS
    PENDREL_WIDE void mixBlockWide (float* samples, const float* mix, float audible, int n) noexcept;
#endif
    void restartGrains (double& a, double& b, bool jitter, bool& restarted) noexcept;
    double readBack (double delay) const noexcept;
};
