/*
 * Serves the host's program list and moves whole sets of values in and out of the live parameters.
 * Program 0 is the default state and program n is entry n - 1 of the factory bank; choosing one
 * writes through the parameters and notifies the host. The A/B slots work on whole state trees
 * instead: the live tree is copied out, tagged with its program number, and the other slot's copy
 * replaces it through applyStateKeepingController. Both routes leave the mix alone while Mix Lock
 * is on.
 */
#include "processor/PluginProcessor.h"

#include "presets/FactoryBank.h"
#include "processor/dsp/SavedNames.h"

namespace
{
const juce::Identifier programProperty{savednames::programProperty};
const juce::Identifier controllerType{savednames::controllerType};
const juce::Identifier stateType{savednames::stateType};

bool isExcludedFromPrograms (const juce::String& id)
{
    return id == ParameterIds::bypass || id == ParameterIds::mixLock || id == ParameterIds::killDry;
}

void setPlainNotifyingHost (juce::RangedAudioParameter& p, float plain)
{
    const auto& range = p.getNormalisableRange();
    // Values arrive in plain units; they are snapped to a legal step first, then normalised,
    // because the host call takes 0 to 1.
    p.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
}
} // namespace

int TolvaneDelayAudioProcessor::programCount()
{
    return 1 + (int) ostrel::presets::factoryPresetBank().size();
}

int TolvaneDelayAudioProcessor::getNumPrograms()
{
    return programCount();
}

int TolvaneDelayAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String TolvaneDelayAudioProcessor::getProgramName (int index)
{
    if (index <= 0)
        return "Default";

    const auto& bank = ostrel::presets::factoryPresetBank();
    // Index 1 is bank entry 0. An index past the end gives an empty name rather than reading
    // outside the bank.
    return index <= (int) bank.size() ? juce::String (bank[(size_t) index - 1].name) : juce::String();
}

void TolvaneDelayAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TolvaneDelayAudioProcessor::mixIsLocked() const
{
    return isParameterLocked (ParameterIds::mix.toStdString());
}

void TolvaneDelayAudioProcessor::setCurrentProgram (int index)
{
    // With a bank of 10 there are 11 programs, so index 12 becomes 10 and -1 becomes 0.
    const int program = juce::jlimit (0, programCount() - 1, index);
    currentProgram = program;
    shownPreset.store (program, {});
    ++programChangeCount;

    const bool mixLocked = mixIsLocked();

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        const auto& id = ranged->getParameterID();

        if (isExcludedFromPrograms (id) || (mixLocked && id == ParameterIds::mix))
            continue;

        // Every parameter not skipped above goes to its default first, so one that the bank entry
        // does not list cannot keep a value from the previous program.
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }

    if (program == 0)
        return;

    for (const auto& setting : ostrel::presets::factoryPresetBank()[(size_t) program - 1].values)
    {
        const juce::String id (setting.parameterId);

        if (id == ParameterIds::killDry || (mixLocked && id == ParameterIds::mix))
            continue;

        if (auto* ranged = parameters.getParameter (id))
            setPlainNotifyingHost (*ranged, setting.value);
    }
}

void TolvaneDelayAudioProcessor::selectSlot (bool toB)
{
    const juce::ScopedLock held (stateLock);
    // Copied before slotLock is taken, because the tree's own lock comes before slotLock in the
    // lock order.
    auto outgoing = parameters.copyState();
    juce::ValueTree incoming;

    {
        const juce::ScopedLock slots (slotLock);

        if (slotIsB.load() == toB)
            return;

        // The program number travels inside the slot tree, so switching back restores it along
        // with the values.
        outgoing.setProperty (programProperty, currentProgram.load(), nullptr);
        (slotIsB.load() ? slotB : slotA) = outgoing;
        slotIsB = toB;
        // The parameter tree adopts the tree it is given, so passing the stored node itself would
        // let later live edits change the slot.
        incoming = (toB ? slotB : slotA).createCopy();
        const int storedProgram = incoming.isValid() ? (int) incoming.getProperty (programProperty, 0) : 0;
        currentProgram = juce::jlimit (0, programCount() - 1, storedProgram);
    }

    if (incoming.isValid() && incoming.hasType (stateType))
        applyStateKeepingController (incoming);
}

void TolvaneDelayAudioProcessor::copyActiveSlotToOther()
{
    const juce::ScopedLock held (stateLock);
    auto live = parameters.copyState();

    const juce::ScopedLock slots (slotLock);
    live.setProperty (programProperty, currentProgram.load(), nullptr);
    (slotIsB.load() ? slotA : slotB) = live;
}

void TolvaneDelayAudioProcessor::applyStateKeepingController (juce::ValueTree incoming)
{
    if (!incoming.isValid() || !incoming.hasType (stateType))
        return;

    // The lock and the mix are both read before replaceState overwrites them; the setting in force
    // before the switch decides, not the one in the incoming slot.
    const bool keepMix = mixIsLocked();
    const float lockedMix = globalRaw (GlobalParam::mix)->load();

    if (auto stale = incoming.getChildWithName (controllerType); stale.isValid())
        incoming.removeChild (stale, nullptr);

    // Mappings and the chosen device belong to the instance, not to a slot.
    if (auto live = parameters.state.getChildWithName (controllerType); live.isValid())
        incoming.appendChild (live.createCopy(), nullptr);

    parameters.replaceState (incoming);
    snapBooleanParameters();

    // The mix is put back after the replacement, since doing it earlier would be undone by
    // replaceState.
    if (keepMix)
        if (auto* mix = parameters.getParameter (ParameterIds::mix))
            setPlainNotifyingHost (*mix, lockedMix);
}

void TolvaneDelayAudioProcessor::snapBooleanParameters()
{
    for (auto* p : getParameters())
    {
        if (!p->isBoolean())
            continue;

        // 0.5 and above go to 1, the rest to 0. NaN fails the comparison and so goes to 0.
        const float v = p->getValue();
        const float target = v >= 0.5f ? 1.0f : 0.0f;

        // A NaN compares unequal to everything, so it is snapped too.
        if (!(v == target))
            p->setValue (target);
    }
}
