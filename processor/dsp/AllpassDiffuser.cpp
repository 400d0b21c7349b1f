/*
 * Sizes the allpass chains and derives the coefficients that the inline processing in the header
 * runs on. Preparing a chain allocates its buffers and zeroes its coefficient target, so a target
 * must be set afterwards, while a reset keeps both target and sizes. Envelope times rely on the
 * sample rate already stored in their struct.
 */
#include "processor/dsp/AllpassDiffuser.h"

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t shortestStage = 32;
constexpr int32_t modulationHeadroom = 14; ///< room for the sway of a modulated stage
constexpr double lfoHz = 0.9;
constexpr double smoothingSeconds = 0.02;
constexpr double dcPoleHz = 5.0;
} // namespace

void AllpassDiffuser::prepare (double sr, const double* stageMs, int count, bool modulationOn)
{
    sampleRate = sr;
    modulation = modulationOn;
    numStages = std::min (count, maxStages);
    totalLatency = 0.0;

    for (int k = 0; k < numStages; ++k)
    {
        AllpassStage& stage = stages[k];
        stage.length = std::max (shortestStage, (int32_t) std::lround (stageMs[k] * 0.001 * sr));
        stage.buffer.resize ((size_t) stage.length);
        std::fill (stage.buffer.begin(), stage.buffer.end(), 0.0f);
        stage.index = 0;
        stage.modulated = modulation && k >= firstModulatedStage;
        // The sway moves the read by up to 12 samples either way: a 240-sample stage gets a
        // nominal delay of 226 and reads 214 to 238 back, inside the 1 to 239 that swayRead() can
        // wrap.
        stage.nominal = stage.modulated ? stage.length - modulationHeadroom : stage.length;
        totalLatency += stage.nominal;
    }

    rotationCos = std::cos (dspmath::twoPi * lfoHz / sr);
    rotationSin = std::sin (dspmath::twoPi * lfoHz / sr);
    coefficientCurrent = coefficientTarget = 0.0;
    smoothing = dspmath::onePoleForTime (smoothingSeconds, sr);
    reset();
}

void AllpassDiffuser::reset() noexcept
{
    for (int k = 0; k < numStages; ++k)
    {
        std::fill (stages[k].buffer.begin(), stages[k].buffer.end(), 0.0f);
        stages[k].index = 0;
    }

    coefficientCurrent = coefficientTarget;
    lfoSin = 0.0;
    lfoCos = 1.0;
    renormaliseCounter = renormaliseInterval;
}

void DcBlocker::prepare (double sr) noexcept
{
    pole = 1.0 - 2.0 * dspmath::pi * dcPoleHz / sr;
    // Brings the gain at half the sample rate to 1, where the bare recursion gives 2 / (1 + pole).
    gain = (pole + 1.0) / 2.0;
    reset();
}

void setEnvelopeTimes (EnvelopeCoefficients& envelope, double attackMs, double releaseMs) noexcept
{
    constexpr double shortestAttackMs = 0.05;
    constexpr double shortestReleaseMs = 5.0;
    const double sr = envelope.sampleRate;
    // A NaN time fails this comparison and becomes the shortest; std::max (ms, shortest) would
    // pass it on.
    const auto atLeast = [] (double ms, double shortest) { return ms >= shortest ? ms : shortest; };

    envelope.attack = (float) (1.0 - std::exp (-1.0 / (atLeast (attackMs, shortestAttackMs) * 0.001 * sr)));
    envelope.release = (float) (1.0 - std::exp (-1.0 / (atLeast (releaseMs, shortestReleaseMs) * 0.001 * sr)));
}
