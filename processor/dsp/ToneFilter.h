#pragma once

#include "processor/dsp/DspMath.h"
#include "processor/dsp/Modes.h"

#include <cstdint>

/** Weights of the four filter outputs, in the order input, low-pass,
    high-pass, band-pass. */
using FilterWeights = double[4];

/** The output a filter type selects once no blend runs, an index into input,
    low-pass, high-pass, band-pass. */
inline int filterOutputFor (int32_t type) noexcept
{
    constexpr int32_t off = modeIndex (FilterType::off);
    constexpr int32_t bandPass = modeIndex (FilterType::bandPass);
    return type <= off ? off : (type >= bandPass ? bandPass : (int) type);
}

/** The weights that select one filter type: 0 and below pass the input, 1 is
    the low-pass, 2 the high-pass, 3 and above the band-pass. */
void setFilterType (FilterWeights& weights, int32_t type) noexcept;

/** The loop's resonant tone filter: a topology-preserving state-variable
    filter in double precision whose type changes blend over 15 ms. */
struct ToneFilter
{
    /** The filter's simultaneous outputs for one sample. */
    struct Outputs
    {
        double low;
        double high;
        double band;
    };

    double sampleRate = 48000.0;
    double smoothing = 0.0;
    double g = 0.0;
    double k = 2.0;
    double gTarget = 0.0;
    double kTarget = 2.0;
    double h = 1.0;   ///< 1 / ((k + g) g + 1), recomputed only when g or k moved
    double hG = -1.0; ///< the g and k that h belongs to
    double hK = -1.0;
    double ic1 = 0.0;
    double ic2 = 0.0;
    int32_t type = 0; ///< FilterType
    double oldWeights[4] = {1.0, 0.0, 0.0, 0.0};
    double newWeights[4] = {1.0, 0.0, 0.0, 0.0};
    double weightSteps[4] = {0.0, 0.0, 0.0, 0.0}; ///< newWeights - oldWeights, worked out with them
    double morphPosition = 1.0;
    double morphStep = 0.0;
    bool initialised = false;
    /** What process() returns: an index into input, low-pass, high-pass,
        band-pass, or blending while a type change's blend runs. */
    int32_t selection = 0;
    /** True once a smoothing step has left g and k as they were: every later
        step would too, until a target or the coefficients move. */
    bool settled = false;

    static constexpr int32_t blending = 4;

    void prepare (double sampleRate) noexcept;

    /** Clears the integrators; the next type is set without a blend. */
    void reset() noexcept;

    /** The first call after a reset sets the type directly; later changes blend
        from the weights heard now. */
    void setType (int32_t newType) noexcept;

    /** Cutoff in hertz (limited to 20 .. min(20 kHz, 0.45 x rate)) and
        resonance 0..1 (Q 0.5 .. 8). */
    void setTargets (double cutoffHz, double resonance) noexcept;

    void snapCoefficients() noexcept
    {
        g = gTarget;
        k = kTarget;
        settled = false;
    }

    /** Advances the filter by one sample and returns all its outputs. */
    Outputs tick (double x) noexcept
    {
        const dspmath::SvfStep step = advance (x);
        return {step.low, highPass (x, step), step.band};
    }

    /** One sample through the filter, inline in the engine's loop; a type
        change's blend takes the slower path. Only the selected output is
        worked out. */
    float process (float in) noexcept
    {
        const double x = in;
        const dspmath::SvfStep step = advance (x);

        switch (selection)
        {
            case modeIndex (FilterType::off):
                return (float) x;
            case modeIndex (FilterType::lowPass):
                return (float) step.low;
            case modeIndex (FilterType::highPass):
                return (float) highPass (x, step);
            case modeIndex (FilterType::bandPass):
                return (float) step.band;
            default:
                return blend (x, {step.low, highPass (x, step), step.band});
        }
    }

private:
    dspmath::SvfStep advance (double x) noexcept
    {
        // A settled step would leave g, k and h exactly as they are.
        if (!settled)
            smoothCoefficients();

        return dspmath::svfTick (ic1, ic2, g, h, x);
    }

    double highPass (double x, const dspmath::SvfStep& step) const noexcept { return x - k * step.band - step.low; }

    void smoothCoefficients() noexcept
    {
        const double gBefore = g, kBefore = k;
        g += (gTarget - g) * smoothing;
        k += (kTarget - k) * smoothing;

        // Once the smoothing has settled g and k stop changing, and so does h.
        if (g != hG || k != hK)
        {
            h = dspmath::svfGain (g, k);
            hG = g;
            hK = k;
        }

        // g and k are positive and finite (a NaN would never count as settled),
        // so equal values are equal bits.
        settled = g == gBefore && k == kBefore;
    }

    /** The selection for the current type and blend position. */
    void select() noexcept { selection = morphPosition < 1.0 ? blending : filterOutputFor (type); }

    void updateWeightSteps() noexcept;
    float blend (double x, const Outputs& o) noexcept;
};
