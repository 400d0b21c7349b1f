#pragma once

#include <cstdint>
#include <vector>

/** One allpass delay stage of a diffuser. */
struct AllpassStage
{
    std::vector<float> buffer;
    int32_t length = 0;
    int32_t index = 0;
    int32_t nominal = 0; ///< the stage's delay with the coefficient at 0
    bool modulated = false;
};

/** A chain of allpass stages that smears echoes without colouring them. The
    loop diffusers sway their last two stages against each other with a slow
    LFO; the output diffusers are static. With the coefficient at 0 the chain is
    a plain delay of its total nominal length, which the engine compensates. */
struct AllpassDiffuser
{
    static constexpr int maxStages = 4;

    AllpassStage stages[maxStages];
    int numStages = 0;
    double sampleRate = 48000.0;
    double totalLatency = 0.0;
    double coefficientCurrent = 0.0;
    double coefficientTarget = 0.0;
    double smoothing = 0.0;
    double lfoSin = 0.0;
    double lfoCos = 1.0;
    double rotationCos = 1.0;
    double rotationSin = 0.0;
    int32_t renormaliseCounter = 0;
    bool modulation = false;

    /** Sizes the stages from their lengths in milliseconds (at least 32 samples
        each). With modulation on, stages 3 and 4 sway. May throw std::bad_alloc. */
    void prepare (double sampleRate, const double* stageMs, int count, bool modulationOn);

    /** Zeroes the buffers, places the coefficient at its target and restarts the LFO. */
    void reset() noexcept;

    void setTarget (double coefficient) noexcept { coefficientTarget = coefficient; }
    void snap() noexcept { coefficientCurrent = coefficientTarget; }

    float process (float x) noexcept;
};

/** A 5 Hz high-pass that keeps offsets out of the feedback loop. */
struct DcBlocker
{
    double pole = 0.0;
    double gain = 1.0;
    double x1 = 0.0;
    double y1 = 0.0;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept { x1 = y1 = 0.0; }

    double process (double x) noexcept
    {
        y1 = pole * y1 + (x - x1);
        x1 = x;
        return y1 * gain;
    }
};

/** Attack and release coefficients of an envelope follower. */
struct EnvelopeCoefficients
{
    double sampleRate = 48000.0;
    float attack = 0.0f;
    float release = 0.0f;
};

/** Sets the coefficients from times in milliseconds; attacks below 0.05 ms
    count as 0.05 ms and releases below 5 ms as 5 ms. */
void setEnvelopeTimes (EnvelopeCoefficients& envelope, double attackMs, double releaseMs) noexcept;
