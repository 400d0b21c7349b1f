/*
 * Handles the tone filter's set-up, type changes, coefficient targets and blended samples, while
 * the plain per-sample path stays inline in the header. A type is held as weights over the four
 * outputs, and morphPosition carries them from old to new. process() branches on selection alone,
 * so select() has to follow each change of type or a blend's start or end. prepare() comes before
 * setTargets(), whose results depend on the stored rate.
 */
#include "processor/dsp/ToneFilter.h"

#include "processor/dsp/DspMath.h"
#include "processor/dsp/ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double smoothingSeconds = 0.015;
constexpr double morphSeconds = 0.015;
constexpr double lowestCutoffHz = params::lowest (EngineParam::row (EngineParam::filterFreq));
constexpr double highestCutoffHz = params::highest (EngineParam::row (EngineParam::filterFreq));
constexpr double lowestResonance = params::lowest (EngineParam::row (EngineParam::filterRes));
constexpr double highestResonance = params::highest (EngineParam::row (EngineParam::filterRes));
// Keeps the tangent in setTargets() away from its pole at half the rate; at 44.1 kHz the cutoff
// stops at 19845 Hz.
constexpr double nyquistShare = 0.45;
} // namespace

void setFilterType (FilterWeights& weights, int32_t type) noexcept
{
    const int selected = filterOutputFor (type);
    for (int i = 0; i < 4; ++i)
        weights[i] = i == selected ? 1.0 : 0.0;
}

void ToneFilter::prepare (double sr) noexcept
{
    sampleRate = sr;
    smoothing = dspmath::onePoleForTime (smoothingSeconds, sr);
    // At 48 kHz a blend lasts 720 samples, each moving the position by 1/720.
    morphStep = 1.0 / (morphSeconds * sr);
    settled = false;
    reset();
}

void ToneFilter::reset() noexcept
{
    ic1 = ic2 = 0.0;
    morphPosition = 1.0;
    initialised = false;
    select();
}

void ToneFilter::setType (int32_t newType) noexcept
{
    if (!initialised)
    {
        setFilterType (oldWeights, newType);
        setFilterType (newWeights, newType);
        updateWeightSteps();
        morphPosition = 1.0;
        type = newType;
        initialised = true;
        select();
        return;
    }

    if (newType == type)
        return;

    // Folds the position reached into the old weights before the steps are overwritten, so an
    // interrupted blend goes on without a jump: halfway from off to low-pass, {1, 0, 0, 0} becomes
    // {0.5, 0.5, 0, 0}.
    for (int i = 0; i < 4; ++i)
        oldWeights[i] += weightSteps[i] * morphPosition;

    setFilterType (newWeights, newType);
    updateWeightSteps();
    morphPosition = 0.0;
    type = newType;
    select();
}

void ToneFilter::updateWeightSteps() noexcept
{
    for (int i = 0; i < 4; ++i)
        weightSteps[i] = newWeights[i] - oldWeights[i];
}

void ToneFilter::setTargets (double cutoffHz, double resonance) noexcept
{
    const double highest = std::min (highestCutoffHz, nyquistShare * sampleRate);
    const double fc = dspmath::clampSafe (cutoffHz, lowestCutoffHz, highest);
    const double gNew = std::tan (dspmath::pi * fc / sampleRate);
    // The damping is 1 / Q: resonance 0 gives 2, resonance 1 gives 0.125.
    const double kNew = 1.0 / (7.5 * dspmath::clampSafe (resonance, lowestResonance, highestResonance) + 0.5);

    // The engine sets the same targets every block; only a move wakes the smoothing.
    if (gNew != gTarget || kNew != kTarget)
        settled = false;

    gTarget = gNew;
    kTarget = kNew;
}

float ToneFilter::blend (double x, const Outputs& o) noexcept
{
    const double outputs[4] = {x, o.low, o.high, o.band};
    // Advancing first lets the last blended sample use position 1; select() then sends the next
    // one down the direct path.
    morphPosition = std::min (morphPosition + morphStep, 1.0);
    if (morphPosition >= 1.0)
        select();

    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += (oldWeights[i] + weightSteps[i] * morphPosition) * outputs[i];
    return (float) sum;
}
