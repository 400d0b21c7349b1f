#include "tools/harness/RouterConfigs.h"

#include "tools/harness/RouterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pendrel::configs
{
namespace
{
constexpr double automationTimeChangeSeconds = 0.041;
constexpr double automationToggleSeconds = 0.031;
constexpr double automationFilterSeconds = 0.016;
constexpr double automationPitchSwitchSeconds = 0.060;
constexpr float automationTimesMs[] = {180.0f, 260.0f, 340.0f, 420.0f};

/** A default as the host parameter holds it: normalised and mapped back to
    its range in single precision, as the framework's parameters do, so a few
    defaults land one step off their written value (30 reads 30.000002). */
float storedDefault (const params::Row& row, float value)
{
    const auto clamp01 = [] (float x) { return std::min (std::max (x, 0.0f), 1.0f); };
    const float span = row.end - row.start;
    float proportion = clamp01 ((value - row.start) / span);

    if (row.skew != 1.0f)
        proportion = clamp01 (std::pow (proportion, row.skew));
    if (row.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / row.skew);

    return row.start + span * proportion;
}

int64_t periodIndex (int64_t sampleClock, double seconds, double sampleRate)
{
    return sampleClock / std::max<int64_t> (1, (int64_t) std::llround (seconds * sampleRate));
}
} // namespace

Config factoryDefaults()
{
    // The parameter table's defaults as a fresh processor's block reads see
    // them, so the configurations follow the layout rather than a copy of it.
    Config c;
    for (int engine = 0; engine < 2; ++engine)
    {
        auto& s = engine == 0 ? c.a : c.b;
        for (size_t k = 0; k < params::engineRows.size(); ++k)
        {
            const auto& row = params::engineRows[k];
            params::store (s, row, params::engineFields[k],
                           storedDefault (row, engine == 0 ? row.defaultA : row.defaultB));
        }
    }
    for (size_t k = 0; k < params::globalRows.size(); ++k)
    {
        const auto& row = params::globalRows[k];
        params::store (c.global, row, params::globalFields[k], storedDefault (row, row.defaultA));
    }
    // A fresh processor holds the newest state revision.
    c.global.revisionAtLeast1 = true;
    c.global.revisionAtLeast2 = true;
    return c;
}

Config cleanBoth (float timeMs)
{
    Config c = factoryDefaults();
    // The router tests' clean engine, so both speak of the same configuration.
    c.a = pendrel::test::cleanEngine (timeMs);
    c.b = pendrel::test::cleanEngine (timeMs * 0.75f);
    c.global.mix = 0.5f;
    return c;
}

Config sustainedWorst()
{
    Config c = factoryDefaults();

    c.a.character = 2;
    c.a.age = 1.0f;
    c.a.reverse = true;
    c.a.pitchSemitones = 7.0f;
    c.a.pitchMode = 0;
    c.a.filterType = 3;
    c.a.filterFreqHz = 1000.0f;
    c.a.resonance = 1.0f;
    c.a.drive = 1.0f;
    c.a.diffuse = 1.0f;
    c.a.feedback = 1.2f;
    c.a.depth = 1.0f;

    c.b.character = 3;
    c.b.age = 1.0f;
    c.b.pitchSemitones = -5.0f;
    c.b.pitchMode = 1;
    c.b.depth = -1.0f;

    c.global.routing = 3;
    return c;
}

Config makeConfig (ConfigId id)
{
    switch (id)
    {
        case ConfigId::clean:
            return cleanBoth();
        case ConfigId::sustainedWorst:
            return sustainedWorst();
        case ConfigId::cleanShort:
            return cleanBoth (10.0f);
        case ConfigId::cleanLong:
        {
            auto c = cleanBoth (8000.0f);
            c.b.timeMs = 8000.0f;
            return c;
        }
        case ConfigId::transientWorst:
        {
            auto c = factoryDefaults();
            c.a.timeMode = c.b.timeMode = 1;
            c.a.sync = c.b.sync = false;
            return c;
        }
        case ConfigId::factorySilent:
        case ConfigId::factoryNoise:
            break;
    }
    return factoryDefaults();
}

void applyTransientScript (Config& config, int64_t sampleClock, double sampleRate)
{
    const auto timeStep = periodIndex (sampleClock, automationTimeChangeSeconds, sampleRate);
    const auto toggle = periodIndex (sampleClock, automationToggleSeconds, sampleRate);
    const auto filterStep = periodIndex (sampleClock, automationFilterSeconds, sampleRate);
    const auto pitchSwitch = periodIndex (sampleClock, automationPitchSwitchSeconds, sampleRate);
    const double seconds = (double) sampleClock / sampleRate;

    int index = 0;
    for (auto* engine : {&config.a, &config.b})
    {
        engine->timeMs = automationTimesMs[(timeStep + index) % 4];
        engine->character = (int32_t) ((toggle + index) % 4);
        engine->filterType = (int32_t) ((filterStep + index) % 4);
        engine->pitchMode = (int32_t) ((toggle + index) % 2);
        engine->reverse = (toggle + index) % 2 == 0;

        // Slide moves every block; pitch drops out and back in for the latency crossfade.
        const bool pitchOn = (pitchSwitch + index) % 2 == 0;
        engine->pitchSemitones = pitchOn ? (float) (5.0 * std::sin (seconds * 3.0 + index)) + 0.5f : 0.0f;
        ++index;
    }
}

} // namespace pendrel::configs
