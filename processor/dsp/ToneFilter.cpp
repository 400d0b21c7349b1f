#include "processor/dsp/ToneFilter.h"

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double smoothingSeconds = 0.015;
constexpr double morphSeconds = 0.015;
constexpr double lowestCutoffHz = 20.0;
constexpr double highestCutoffHz = 20000.0;
constexpr double nyquistShare = 0.45;

enum Output
{
    input = 0,
    lowPass,
    highPass,
    bandPass
};

/** The output a filter type selects once no blend runs. */
int selectedOutput (int32_t type) noexcept
{
    return type <= 0 ? input : (type >= 3 ? bandPass : (int) type);
}
} // namespace

void setFilterType (FilterWeights& weights, int32_t type) noexcept
{
    const int selected = selectedOutput (type);
    for (int i = 0; i < 4; ++i)
        weights[i] = i == selected ? 1.0 : 0.0;
}

void ToneFilter::prepare (double sr) noexcept
{
    sampleRate = sr;
    smoothing = dspmath::onePoleForTime (smoothingSeconds, sr);
    morphStep = 1.0 / (morphSeconds * sr);
    reset();
}

void ToneFilter::reset() noexcept
{
    ic1 = ic2 = 0.0;
    morphPosition = 1.0;
    initialised = false;
}

void ToneFilter::setType (int32_t newType) noexcept
{
    if (!initialised)
    {
        setFilterType (oldWeights, newType);
        setFilterType (newWeights, newType);
        morphPosition = 1.0;
        type = newType;
        initialised = true;
        return;
    }

    if (newType == type)
        return;

    for (int i = 0; i < 4; ++i)
        oldWeights[i] += (newWeights[i] - oldWeights[i]) * morphPosition;

    setFilterType (newWeights, newType);
    morphPosition = 0.0;
    type = newType;
}

void ToneFilter::setTargets (double cutoffHz, double resonance) noexcept
{
    const double highest = std::min (highestCutoffHz, nyquistShare * sampleRate);
    const double fc = dspmath::clampSafe (cutoffHz, lowestCutoffHz, highest);
    gTarget = std::tan (dspmath::pi * fc / sampleRate);
    kTarget = 1.0 / (7.5 * dspmath::clampSafe (resonance, 0.0, 1.0) + 0.5);
}

ToneFilter::Outputs ToneFilter::tick (double x) noexcept
{
    g += (gTarget - g) * smoothing;
    k += (kTarget - k) * smoothing;

    // Once the smoothing has settled g and k stop changing, and so does h.
    if (g != hG || k != hK)
    {
        h = 1.0 / ((k + g) * g + 1.0);
        hG = g;
        hK = k;
    }

    const double band = (ic1 + g * (x - ic2)) * h;
    const double low = g * band + ic2;
    ic1 = 2.0 * band - ic1;
    ic2 = 2.0 * low - ic2;
    const double high = x - k * band - low;
    return {low, high, band};
}

float ToneFilter::process (float in) noexcept
{
    const double x = in;
    const Outputs o = tick (x);
    const double outputs[4] = {x, o.low, o.high, o.band};

    if (morphPosition < 1.0)
    {
        morphPosition = std::min (morphPosition + morphStep, 1.0);
        double sum = 0.0;
        for (int i = 0; i < 4; ++i)
            sum += (oldWeights[i] + (newWeights[i] - oldWeights[i]) * morphPosition) * outputs[i];
        return (float) sum;
    }

    return (float) outputs[selectedOutput (type)];
}
