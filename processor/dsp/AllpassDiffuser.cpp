#include "processor/dsp/AllpassDiffuser.h"

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t shortestStage = 32;
constexpr int32_t modulationHeadroom = 14; ///< room for the sway of a modulated stage
constexpr int firstModulatedStage = 2;
constexpr double lfoHz = 0.9;
constexpr double smoothingSeconds = 0.02;
constexpr int32_t renormaliseInterval = 4096;
constexpr double swaySamples = 12.0;
constexpr double swayPerCoefficient = 10.0; ///< the sway reaches its full depth at a coefficient of 0.1
constexpr double interpolationThreshold = 1e-9;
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

float AllpassDiffuser::process (float in) noexcept
{
    coefficientCurrent += (coefficientTarget - coefficientCurrent) * smoothing;

    // Only the swaying stages hear the LFO, so a static chain leaves it alone.
    if (modulation)
    {
        renormaliseCounter -= 1;
        const double s = lfoCos * rotationSin + lfoSin * rotationCos;
        lfoCos = lfoCos * rotationCos - lfoSin * rotationSin;
        lfoSin = s;

        if (renormaliseCounter < 1)
        {
            // Rounding slowly changes the oscillator's amplitude; pull it back to 1.
            const double norm = std::max (std::sqrt (lfoSin * lfoSin + lfoCos * lfoCos), 1e-12);
            lfoSin /= norm;
            lfoCos /= norm;
            renormaliseCounter = renormaliseInterval;
        }
    }

    const double c = coefficientCurrent;

    if (c == 0.0)
    {
        // At rest the chain is a plain delay: each stage passes on what it
        // stored its own length ago (the sway is zero, so the modulated stages
        // read at their nominal delay too).
        float passed = in;
        for (int k = 0; k < numStages; ++k)
        {
            AllpassStage& stage = stages[k];
            float* buffer = stage.buffer.data();
            int32_t readIndex = stage.index;
            if (stage.modulated)
            {
                readIndex = stage.index - stage.nominal;
                if (readIndex < 0)
                    readIndex += stage.length;
            }
            const float r = buffer[readIndex];
            buffer[stage.index] = passed;
            passed = r;

            if (++stage.index >= stage.length)
                stage.index = 0;
        }

        return passed;
    }

    double x = in;
    const double sway = std::min (swayPerCoefficient * c, 1.0) * swaySamples * lfoSin;

    for (int k = 0; k < numStages; ++k)
    {
        AllpassStage& stage = stages[k];
        float* buffer = stage.buffer.data();
        double r;

        if (!stage.modulated)
        {
            r = buffer[stage.index];
        }
        else
        {
            // The two modulated stages sway in opposite directions. The delay
            // stays within 1 .. length - 1, so one wrap suffices.
            const double delay = k == firstModulatedStage ? stage.nominal + sway : stage.nominal - sway;
            double position = stage.index - delay;
            if (position < 0.0)
                position += stage.length;

            auto i0 = (int32_t) position;
            if (i0 >= stage.length)
                i0 -= stage.length;
            const double fraction = position - (double) (int32_t) position;
            r = buffer[i0];

            if (fraction >= interpolationThreshold)
            {
                const int32_t i1 = i0 + 1 < stage.length ? i0 + 1 : 0;
                r += (buffer[i1] - r) * fraction;
            }
        }

        const auto v = (float) (x - c * r);
        buffer[stage.index] = v;
        x = c * v + r;

        if (++stage.index >= stage.length)
            stage.index = 0;
    }

    return (float) x;
}

void DcBlocker::prepare (double sr) noexcept
{
    pole = 1.0 - 2.0 * dspmath::pi * dcPoleHz / sr;
    gain = (pole + 1.0) / 2.0;
    reset();
}

void setEnvelopeTimes (EnvelopeCoefficients& envelope, double attackMs, double releaseMs) noexcept
{
    constexpr double shortestAttackMs = 0.05;
    constexpr double shortestReleaseMs = 5.0;
    const double sr = envelope.sampleRate;
    const auto atLeast = [] (double ms, double shortest) { return ms >= shortest ? ms : shortest; };

    envelope.attack = (float) (1.0 - std::exp (-1.0 / (atLeast (attackMs, shortestAttackMs) * 0.001 * sr)));
    envelope.release = (float) (1.0 - std::exp (-1.0 / (atLeast (releaseMs, shortestReleaseMs) * 0.001 * sr)));
}
