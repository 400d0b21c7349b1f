#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/** Signal helpers for the DSP tests: generators and simple measurements. */
namespace dsptest
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine (double hz, double sampleRate, size_t length, double amplitude = 0.5)
{
    std::vector<float> out (length);
    for (size_t n = 0; n < length; ++n)
        out[n] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) n / sampleRate));
    return out;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t n = from; n < to; ++n)
        sum += (double) x[n] * x[n];
    return std::sqrt (sum / (double) (to - from));
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** Magnitude of the component at hz, as an amplitude, over x[from..to). */
inline double amplitudeAt (const std::vector<float>& x, size_t from, size_t to, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = from; n < to; ++n)
    {
        const double phase = 2.0 * pi * hz * (double) n / sampleRate;
        re += x[n] * std::cos (phase);
        im += x[n] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

/** The frequency of the strongest component between lo and hi: a 5 Hz grid,
    then a 0.25 Hz grid around the best point. */
inline double dominantFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate, double lo,
                                 double hi)
{
    const auto search = [&] (double start, double end, double step)
    {
        double best = start, bestAmplitude = -1.0;
        for (double hz = start; hz <= end; hz += step)
        {
            const double a = amplitudeAt (x, from, to, hz, sampleRate);
            if (a > bestAmplitude)
            {
                bestAmplitude = a;
                best = hz;
            }
        }
        return best;
    };

    const double coarse = search (lo, hi, 5.0);
    return search (coarse - 5.0, coarse + 5.0, 0.25);
}

/** Power-weighted mean frequency between lo and hi on a 0.5 Hz grid. Symmetric
    sidebands, such as those of windowed grains, leave it on the carrier. */
inline double spectralCentroid (const std::vector<float>& x, size_t from, size_t to, double sampleRate, double lo,
                                double hi)
{
    double weighted = 0.0, total = 0.0;
    for (double hz = lo; hz <= hi; hz += 0.5)
    {
        const double a = amplitudeAt (x, from, to, hz, sampleRate);
        weighted += a * a * hz;
        total += a * a;
    }
    return weighted / total;
}

inline size_t indexOfPeak (const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t n = from; n < to; ++n)
        if (std::abs (x[n]) > std::abs (x[best]))
            best = n;
    return best;
}
} // namespace dsptest
