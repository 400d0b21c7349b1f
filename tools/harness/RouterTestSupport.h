#pragma once

#include "processor/dsp/EngineRouter.h"

#include "processor/dsp/DenormalGuard.h"
#include "tools/harness/WhiteNoise.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pendrel::test
{
/** Two channels of samples. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t length = 0)
        : left (length, 0.0f)
        , right (length, 0.0f)
    {
    }
    size_t size() const noexcept { return left.size(); }
};

/** Everything the router takes once per block. */
struct Scene
{
    EngineSettings a, b;
    GlobalSettings global;
};

/** An engine with nothing that colours, modulates or adds noise: a plain
    free-running delay of the given time, so echoes land on exact samples. */
inline EngineSettings cleanEngine (float timeMs, float feedback = 0.5f)
{
    EngineSettings s;
    s.sync = false;
    s.timeMs = timeMs;
    s.timeMode = 0;
    s.feedback = feedback;
    s.character = 0;
    s.age = 0.0f;
    s.noise = false;
    s.filterType = 0;
    s.drive = 0.0f;
    s.diffuse = 0.0f;
    s.pitchSemitones = 0.0f;
    s.depth = 0.0f;
    s.pan = 0.0f;
    s.width = 1.0f;
    s.levelDb = 0.0f;
    s.reverse = false;
    return s;
}

/** Engine A clean at 100 ms, engine B off, only the wet signal heard. */
inline Scene cleanScene()
{
    Scene scene;
    scene.a = cleanEngine (100.0f);
    scene.b = cleanEngine (150.0f);
    scene.b.on = false;
    scene.global.mix = 1.0f;
    scene.global.outTrimDb = 0.0f;
    scene.global.width = 1.0f;
    scene.global.duckAmount = 0.0f;
    scene.global.revisionAtLeast1 = true;
    scene.global.revisionAtLeast2 = true;
    return scene;
}

/** A fresh router on the heap (the engines' delay lines are large). */
inline std::unique_ptr<EngineRouter> makeRouter (double sampleRate = 48000.0, int blockSize = 512)
{
    auto router = std::make_unique<EngineRouter>();
    router->prepare (sampleRate, blockSize);
    return router;
}

/** Runs the input through the router in calls of callSize samples, updating
    it before every call. change, when given, may edit the scene before the
    call that starts at the given sample. */
inline Stereo render (EngineRouter& router, Scene scene, const Stereo& input, int callSize,
                      const std::function<void (int start, Scene&)>& change = {})
{
    dspmath::DenormalGuard noDenormals;
    Stereo out = input;
    const int length = (int) input.size();

    for (int start = 0; start < length; start += callSize)
    {
        if (change)
            change (start, scene);

        const int n = std::min (callSize, length - start);
        router.update (scene.a, scene.b, scene.global);
        router.process (out.left.data() + start, out.right.data() + start, n);
    }

    return out;
}

/** The largest absolute difference between two equally long channels. */
inline float maxDifference (const std::vector<float>& x, const std::vector<float>& y)
{
    float worst = 0.0f;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - y[i]));
    return worst;
}

inline bool allFinite (const Stereo& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (!std::isfinite (s.left[i]) || !std::isfinite (s.right[i]))
            return false;
    return true;
}
} // namespace pendrel::test
