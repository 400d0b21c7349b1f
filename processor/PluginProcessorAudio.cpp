#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>

// The audio path of the processor: preparation, the block callback, and the
// once-per-block reads that turn the raw parameter values into the settings
// records the router and the engines work from.

namespace
{
/** The scratch buffers never shrink below this, so a host that asks for tiny
    blocks still gets a usable chunk length. */
constexpr int minimumBlockSize = 16;

constexpr double minimumTempoBpm = 20.0;
constexpr double maximumTempoBpm = 999.0;

/** Parameters store percent; the engines work in fractions. */
constexpr float percent = 0.01f;

constexpr float switchThreshold = 0.5f;

/** Halves away from zero, as the parameter layout expects (12.5 selects 13).
    juce::roundToInt rounds halves to even, which would select 12. */
int32_t roundIndex (float raw) noexcept
{
    const double rounded = std::round ((double) raw);

    // Raw values are finite by now; still keep the conversion defined.
    if (!(rounded >= (double) INT32_MIN))
        return INT32_MIN;
    if (!(rounded <= (double) INT32_MAX))
        return INT32_MAX;
    return (int32_t) rounded;
}

bool isOn (float raw) noexcept
{
    return raw > switchThreshold;
}
} // namespace

//==============================================================================
float TolvaneDelayAudioProcessor::readParamSafe (const std::atomic<float>* location) const noexcept
{
    if (location == nullptr)
        return 0.0f;

    const float raw = location->load (std::memory_order_relaxed);

    if (std::isfinite (raw))
        return raw;

    for (const auto& entry : defaultsTable)
        if (entry.value == location)
            return entry.defaultValue;

    return 0.0f;
}

EngineSettings TolvaneDelayAudioProcessor::readEngineSettings (int engine) const noexcept
{
    namespace P = EngineParam;
    const auto read = [this, engine] (int k) { return readParamSafe (engineRaw (engine, k)); };

    EngineSettings s;
    s.on = isOn (read (P::on));
    s.sync = isOn (read (P::sync));
    s.timeMs = read (P::time);
    s.division = roundIndex (read (P::division));
    s.timeMode = roundIndex (read (P::timeMode));
    s.feedback = read (P::feedback) * percent;
    s.character = roundIndex (read (P::character));
    s.age = read (P::age) * percent;
    s.noise = isOn (read (P::noise));
    s.filterType = roundIndex (read (P::filterType));
    s.filterFreqHz = read (P::filterFreq);
    s.resonance = read (P::filterRes) * percent;
    s.drive = read (P::drive) * percent;
    s.diffuse = read (P::diffuse) * percent;
    s.pitchSemitones = read (P::pitch);
    s.pitchMode = roundIndex (read (P::pitchMode));
    s.depth = read (P::depth) * percent;
    s.pan = read (P::pan) * percent;
    s.width = read (P::width) * percent;
    s.levelDb = read (P::level);
    s.reverse = isOn (read (P::reverse));
    return s;
}

GlobalSettings TolvaneDelayAudioProcessor::readGlobalSettings() noexcept
{
    // Positions in globalParameterIds(); "mixLock" (8) never reaches the audio path.
    using namespace GlobalParam;
    const auto read = [this] (int k) { return readParamSafe (globalRaw (k)); };

    GlobalSettings g;
    g.routing = roundIndex (read (routing));
    g.swing = read (swing);
    g.nudgeMs = read (nudge);
    g.duckAmount = read (duckAmount) * percent;
    g.duckAttackMs = read (duckAttack);
    g.duckReleaseMs = read (duckRelease);
    g.freeze = isOn (read (freeze));
    g.mix = read (mix) * percent;
    g.killDry = isOn (read (killDry));
    g.outTrimDb = read (outTrim);
    g.width = read (globalWidth) * percent;
    g.bypass = isOn (read (bypass));

    const int revision = dspRevision.load (std::memory_order_relaxed);
    g.revisionAtLeast1 = revision >= 1;
    g.revisionAtLeast2 = revision >= 2;
    g.monoInput = getTotalNumInputChannels() < 2;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            // A NaN tempo would pass a plain clamp and poison every delay time,
            // so a non-finite tempo counts as no tempo and the last one stays.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                lastTempo = juce::jlimit (minimumTempoBpm, maximumTempoBpm, *bpm);

            g.playing = position->getIsPlaying();
        }
    }

    g.tempoBpm = lastTempo;
    return g;
}

std::atomic<float>* TolvaneDelayAudioProcessor::engineParam (int engine, const juce::String& suffix) const
{
    if (engine != 0 && engine != 1)
        return nullptr;

    return parameters.getRawParameterValue (engineParameterId (engine, suffix).getParamID());
}

void TolvaneDelayAudioProcessor::sanitiseParamValues (juce::ValueTree& state) const
{
    static const juce::Identifier paramType{"PARAM"};
    static const juce::Identifier idProperty{"id"};
    static const juce::Identifier valueProperty{"value"};

    for (auto child : state)
    {
        if (!child.hasType (paramType) || !child.hasProperty (valueProperty))
            continue;

        const auto value = (float) (double) child.getProperty (valueProperty);

        if (std::isfinite (value))
            continue;

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (
            parameters.getParameter (child.getProperty (idProperty).toString()));

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const float fallback =
            range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue())));
        child.setProperty (valueProperty, fallback, nullptr);
    }
}

//==============================================================================
void TolvaneDelayAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    audioPrepared.store (false);

    const int blockSize = juce::jmax (samplesPerBlock, minimumBlockSize);

    try
    {
        if (!router.prepare (sampleRate, blockSize))
            return;

        if (monoScratch.getNumChannels() != 1 || monoScratch.getNumSamples() != blockSize)
            monoScratch.setSize (1, blockSize);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: stay unprepared, and blocks pass through untouched,
        // rather than letting the exception reach the host.
        return;
    }

    audioPrepared.store (true);
}

void TolvaneDelayAudioProcessor::releaseResources()
{
    // Memory stays allocated until the processor goes, so a host that releases
    // and prepares again at the same size costs nothing.
}

void TolvaneDelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (!buffer.hasBeenCleared())
    {
        // A mono input feeds both sides of the stereo path.
        if (getTotalNumInputChannels() == 1 && numChannels >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

        for (int ch = 2; ch < numChannels; ++ch)
            buffer.clear (ch, 0, numSamples);
    }

    if (!audioPrepared.load (std::memory_order_relaxed))
        return;

    const GlobalSettings global = readGlobalSettings();
    const EngineSettings engineB = readEngineSettings (1);
    const EngineSettings engineA = readEngineSettings (0);

    router.update (engineA, engineB, global);

    if (numChannels >= 2)
    {
        router.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        return;
    }

    // Mono in and mono out: run the stereo path on a copy and keep the average.
    float* mono = buffer.getWritePointer (0);
    float* scratch = monoScratch.getWritePointer (0);
    const int chunkLength = monoScratch.getNumSamples();

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - start);
        float* left = mono + start;

        juce::FloatVectorOperations::copy (scratch, left, n);
        router.process (left, scratch, n);
        juce::FloatVectorOperations::add (left, scratch, n);
        juce::FloatVectorOperations::multiply (left, 0.5f, n);
    }
}
