#pragma once

#include <cstdint>

/** Weights of the four filter outputs, in the order input, low-pass,
    high-pass, band-pass. */
using FilterWeights = double[4];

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
    double morphPosition = 1.0;
    double morphStep = 0.0;
    bool initialised = false;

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
    }

    /** Advances the filter by one sample and returns all its outputs. */
    Outputs tick (double x) noexcept;

    float process (float x) noexcept;
};
