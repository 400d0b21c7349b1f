#pragma once

#include "processor/dsp/DelayEngine.h"

#include "tools/harness/RouterTestSupport.h"

#include "processor/dsp/DenormalGuard.h"

#include <vector>

/** Drives one engine block by block, as the router does. */
namespace dsptest
{
using pendrel::test::cleanEngine;

inline GlobalSettings currentRevision()
{
    GlobalSettings g;
    g.revisionAtLeast1 = true;
    g.revisionAtLeast2 = true;
    return g;
}

struct EngineRender
{
    std::vector<float> left, right;
};

/** Renders the inputs with one update per block of the given length. */
inline EngineRender renderEngine (DelayEngine& engine, const EngineSettings& settings, const GlobalSettings& globals,
                                  const std::vector<float>& inL, const std::vector<float>& inR, int block = 512,
                                  bool pingPong = false)
{
    const dspmath::DenormalGuard noDenormals;
    EngineRender out{std::vector<float> (inL.size()), std::vector<float> (inL.size())};
    for (size_t start = 0; start < inL.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, inL.size() - start);
        engine.updateBlock (settings, globals);
        engine.process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n,
                        pingPong);
    }
    return out;
}

inline std::vector<float> impulse (size_t length, size_t at = 0, float amplitude = 0.5f)
{
    std::vector<float> x (length, 0.0f);
    x[at] = amplitude;
    return x;
}

/** Centre of mass of x around a peak: the fractional position of an echo (the
    interpolation weights sum to 1 and have their first moment at the fraction). */
inline double firstMoment (const std::vector<float>& x, size_t centre, size_t halfWidth = 3)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t n = centre - halfWidth; n <= centre + halfWidth; ++n)
    {
        sum += x[n];
        weighted += x[n] * (double) n;
    }
    return weighted / sum;
}
} // namespace dsptest
