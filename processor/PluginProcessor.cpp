/*
 * Builds the processor around its parameter tree and answers the host's fixed questions about
 * name, tail, MIDI, bypass, editor and bus layouts. The constructor caches raw value pointers and
 * defaults, so the once-per-block reads need no lookup by string; it then fills both comparison
 * slots, and only after that attaches MIDI learn and starts its pump. The editor comes from a
 * factory kept in one process-wide atomic, so createEditor returns null until setEditorFactory has
 * run.
 */
#include "processor/PluginProcessor.h"

#include "family/art/StoreHolders.h"
#include "processor/dsp/SavedNames.h"

#include <atomic>

namespace
{
const juce::Identifier stateType{savednames::stateType};
const juce::String productName{savednames::productName};
const juce::String midiLearnScope{savednames::midiLearnScope};

constexpr double tailSeconds = 10.0;
constexpr int midiPumpIntervalMs = 10;

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

TolvaneDelayAudioProcessor::ArtStoreRegistration::ArtStoreRegistration()
{
    ostrel::family::art::storeHoldersChanged (0, +1);
}

TolvaneDelayAudioProcessor::ArtStoreRegistration::~ArtStoreRegistration()
{
    ostrel::family::art::storeHoldersChanged (0, -1);
}

TolvaneDelayAudioProcessor::TolvaneDelayAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , undoGuard{&undoManager, &stateLock, {}}
    , parameters (*this, &undoManager, stateType, buildParameterLayout())
    , midiLearn (parameters, stateLock, 0, midiLearnScope)
{
    // Engine 0 fills the first numEngineParameters entries and engine 1 the next block, the layout
    // engineRaw indexes: engineRaw (1, 3) reads entry numEngineParameters + 3.
    for (int engine = 0; engine < 2; ++engine)
        for (int k = 0; k < numEngineParameters; ++k)
            engineRawValues[(size_t) (engine * numEngineParameters + k)] = parameters.getRawParameterValue (
                engineParameterId (engine, engineParameterSuffixes[(size_t) k]).getParamID());

    for (size_t k = 0; k < globalRawValues.size(); ++k)
        globalRawValues[k] = parameters.getRawParameterValue (globalParameterIds()[k]);

    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            // getDefaultValue is normalised, but the raw values are in plain units, so the default
            // is converted first. On a linear range of 0 to 200, a default of 0.5 is stored as
            // 100.
            const float normalised = juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue());
            const auto& range = ranged->getNormalisableRange();
            const float plain = range.snapToLegalValue (range.convertFrom0to1 (normalised));
            defaultsTable.push_back ({parameters.getRawParameterValue (ranged->getParameterID()), plain});
        }
    }

    // Both comparison slots start as the default state.
    slotA = parameters.copyState();
    // Copying a ValueTree handle shares its node, so without createCopy an edit to one slot would
    // change both.
    slotB = slotA.createCopy();

    midiLearn.attachGestures();

    // A JUCE timer needs a message manager, so the pump is not started here when none exists.
    if (auto* pump = midiLearn.pumpTimer();
        pump != nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        pump->startTimer (midiPumpIntervalMs);
}

TolvaneDelayAudioProcessor::~TolvaneDelayAudioProcessor()
{
    // MIDI learn holds listeners on the parameters and a device thread that
    // reaches them, so it stops before any member goes.
    midiLearn.shutdown();
}

const juce::String TolvaneDelayAudioProcessor::getName() const
{
    return productName;
}

double TolvaneDelayAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool TolvaneDelayAudioProcessor::acceptsMidi() const
{
    return false;
}

bool TolvaneDelayAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* TolvaneDelayAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParameterIds::bypass);
}

namespace
{
std::atomic<TolvaneDelayAudioProcessor::EditorFactory> editorFactory{nullptr};
}

void TolvaneDelayAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* TolvaneDelayAudioProcessor::createEditor()
{
    // Loaded once, so the null test and the call use the same pointer even if the factory is
    // replaced in between.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

bool TolvaneDelayAudioProcessor::hasEditor() const
{
    return true;
}

bool TolvaneDelayAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output are tested separately, so mono in with stereo out passes; processBlock then
    // copies the single input to the right channel. A disabled main bus matches neither set and is
    // refused.
    return isMonoOrStereo (layouts.getMainInputChannelSet()) && isMonoOrStereo (layouts.getMainOutputChannelSet());
}
