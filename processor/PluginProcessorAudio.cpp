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
    EngineSettings s;

    for (size_t k = 0; k < params::engineRows.size(); ++k)
        params::store (s, params::engineRows[k], params::engineFields[k], readParamSafe (engineRaw (engine, (int) k)));

    return s;
}

GlobalSettings TolvaneDelayAudioProcessor::readGlobalSettings() noexcept
{
    // "mixLock" has no field and never reaches the audio path.
    GlobalSettings g;

    for (size_t k = 0; k < params::globalRows.size(); ++k)
        if (params::globalRows[k].unit != params::Unit::none)
            params::store (g, params::globalRows[k], params::globalFields[k], readParamSafe (globalRaw ((int) k)));

    const int revision = dspRevision.load (std::memory_order_relaxed);
    g.revisionAtLeast1 = revision >= 1;
    g.revisionAtLeast2 = revision >= 2;
    g.monoInput = getTotalNumInputChannels() < 2;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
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

    const int preparedSize = juce::jmax (samplesPerBlock, minimumBlockSize);

    try
    {
        if (!router.prepare (sampleRate, preparedSize))
            return;

        if (monoScratch.getNumChannels() != 1 || monoScratch.getNumSamples() != preparedSize)
            monoScratch.setSize (1, preparedSize);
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
