/*
 * Writes the whole processor state to the host's blob and reads it back. Saving takes one copy of
 * the live tree, adds the program, revision and shown-preset attributes to its root, and appends
 * both slots in wrapper children. Loading reverses this on local trees: it parses, takes the slots
 * out, drops unused content, replaces non-finite values and tests that the result could be saved
 * and loaded again. Processor members change only after those checks, so a refused blob leaves the
 * current state as it was. Both directions hold stateLock throughout and take slotLock inside it.
 */
#include "processor/PluginProcessor.h"

#include "processor/StateText.h"
#include "processor/dsp/SavedNames.h"

namespace
{
const juce::Identifier stateType{savednames::stateType};
const juce::Identifier slotAType{savednames::slotAType};
const juce::Identifier slotBType{savednames::slotBType};
const juce::Identifier slotIsBProperty{savednames::slotIsBProperty};
const juce::Identifier programProperty{savednames::programProperty};
const juce::Identifier dspRevisionProperty{savednames::dspRevisionProperty};

constexpr int newestDspRevision = 2;

/** A deep copy of the wrapper's first child (invalid when the wrapper is
    missing or empty); the wrapper is removed from the tree. */
juce::ValueTree takeSlotChild (juce::ValueTree& tree, const juce::Identifier& wrapperType)
{
    auto wrapper = tree.getChildWithName (wrapperType);

    if (!wrapper.isValid())
        return {};

    auto slot = wrapper.getNumChildren() > 0 ? wrapper.getChild (0).createCopy() : juce::ValueTree();
    // With the wrappers gone, the root holds only live content when it later becomes the parameter
    // tree.
    tree.removeChild (wrapper, nullptr);
    return slot;
}

/** Appends a wrapper holding a deep copy of the slot tree, when it is valid. */
void addSlotChild (juce::ValueTree& tree, const juce::Identifier& wrapperType, const juce::ValueTree& slot)
{
    if (!slot.isValid())
        return;

    juce::ValueTree wrapper (wrapperType);
    // A ValueTree node can have only one parent, so the wrapper gets a copy and the caller's tree
    // stays free for other use.
    wrapper.appendChild (slot.createCopy(), nullptr);
    tree.appendChild (wrapper, nullptr);
}
} // namespace

void TolvaneDelayAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock held (stateLock);

    auto saved = parameters.copyState();
    sanitiseParamValues (saved);
    // Copied before the root attributes are set, so the slot written from it does not carry the
    // ones added below.
    const auto live = saved.createCopy();

    bool liveIsB = false;
    int program = 0;
    juce::ValueTree other;

    {
        const juce::ScopedLock slots (slotLock);
        liveIsB = slotIsB.load();
        program = currentProgram.load();
        // Only the idle slot is read. The stored tree of the live slot dates from the last switch
        // or load, while its current values are in the parameter tree.
        other = (liveIsB ? slotA : slotB).createCopy();
    }

    sanitiseParamValues (other);

    saved.setProperty (slotIsBProperty, liveIsB, nullptr);
    saved.setProperty (programProperty, program, nullptr);
    saved.setProperty (dspRevisionProperty, dspRevision.load(), nullptr);

    // One snapshot serves the attributes and their check, so the two always agree.
    namespace shown = ostrel::presets::ShownPresetAttributes;
    const auto snapshot = shownPreset.snapshot();

    // The copied tree may still hold an older attribute, so an unset value is removed, not just
    // left unwritten.
    if (snapshot.index < 0)
        saved.removeProperty (shown::index, nullptr);
    else
        saved.setProperty (shown::index, snapshot.index, nullptr);

    if (snapshot.userPresetName.isEmpty())
        saved.removeProperty (shown::userPreset, nullptr);
    else
        saved.setProperty (shown::userPreset, snapshot.userPresetName, nullptr);

    if (snapshot.index < 0 && snapshot.userPresetName.isEmpty())
        saved.removeProperty (shown::check, nullptr);
    else
        saved.setProperty (shown::check, ostrel::presets::stateFingerprint (saved), nullptr);

    // With B live, wrapper A gets the idle tree and wrapper B the live values; with A live it is
    // the other way round.
    addSlotChild (saved, slotAType, liveIsB ? other : live);
    addSlotChild (saved, slotBType, liveIsB ? live : other);

    if (auto xml = saved.createXml())
        copyXmlToBinary (*xml, destData);
}

void TolvaneDelayAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock held (stateLock);

    // Project files are outside input: anything that is not plainly our blob
    // is ignored before the parser sees it, and the current state stays.
    const auto xml = pendrel::parseStateText (pendrel::stateTextFromBlob (data, sizeInBytes));

    if (xml == nullptr)
        return;

    auto loaded = juce::ValueTree::fromXml (*xml);

    if (!loaded.isValid() || !loaded.hasType (stateType))
        return;

    auto loadedA = takeSlotChild (loaded, slotAType);
    auto loadedB = takeSlotChild (loaded, slotBType);

    namespace shown = ostrel::presets::ShownPresetAttributes;
    const auto isParameter = [this] (const juce::String& id) { return parameters.getParameter (id) != nullptr; };
    const juce::Array<juce::Identifier> rootAttributes{slotIsBProperty, programProperty,   dspRevisionProperty,
                                                       shown::index,    shown::userPreset, shown::check};

    for (auto* tree : {&loaded, &loadedA, &loadedB})
        if (tree->isValid())
            pendrel::dropUnusedStateContent (*tree, isParameter, rootAttributes);

    // This runs before replaceState, so a NaN or infinity in the blob does not reach the
    // parameters.
    sanitiseParamValues (loaded);

    if (loadedA.isValid())
        sanitiseParamValues (loadedA);

    if (loadedB.isValid())
        sanitiseParamValues (loadedB);

    const bool loadedIsB = (bool) loaded.getProperty (slotIsBProperty, false);

    // A state is taken only when the blob this product would save from it
    // can be loaded again; otherwise the project would lose it on reopening.
    {
        auto probe = loaded.createCopy();
        // The probe is laid out as getStateInformation would write it: the live slot repeats the
        // root values, and an idle slot missing from the blob does too. With B live and A present,
        // A is loadedA and B is loaded.
        addSlotChild (probe, slotAType, loadedIsB && loadedA.isValid() ? loadedA : loaded);
        addSlotChild (probe, slotBType, !loadedIsB && loadedB.isValid() ? loadedB : loaded);

        if (!pendrel::savedStateWouldLoad (probe, getParameters().size()))
            return;
    }
    const int program = juce::jlimit (0, programCount() - 1, (int) loaded.getProperty (programProperty, 0));

    // A blob without this property counts as revision 0, which turns off both revision flags in
    // readGlobalSettings; a new instance starts at 2.
    dspRevision = juce::jlimit (0, newestDspRevision, (int) loaded.getProperty (dspRevisionProperty, 0));
    loaded.removeProperty (dspRevisionProperty, nullptr);

    int shownIndex = -1;
    juce::String shownName;

    // The shown preset is kept only while the values still match the fingerprint saved with them.
    // On a mismatch the index stays -1 and the name empty.
    if (ostrel::presets::stateFingerprint (loaded) == loaded.getProperty (shown::check, juce::String()).toString())
    {
        // Display text only: the name is never turned into a path.
        shownIndex = loaded.hasProperty (shown::index)
                         ? juce::jlimit (-1, programCount() - 1, (int) loaded.getProperty (shown::index))
                         : -1;
        shownName = loaded.getProperty (shown::userPreset, juce::String()).toString();
    }

    ostrel::presets::clearShownPreset (loaded);

    parameters.replaceState (loaded);
    midiLearn.stateReplaced();
    undoGuard.bits = 0;
    snapBooleanParameters();

    // Taken after the snap, so a slot filled from it holds exact switch values, and before
    // slotLock, to keep the lock order.
    const auto live = parameters.copyState();

    const juce::ScopedLock slots (slotLock);
    slotIsB = loadedIsB;
    currentProgram = program;
    // A slot missing from the blob starts as the loaded live state. Each fallback is its own copy,
    // so the two slots do not share a node.
    slotA = loadedA.isValid() ? loadedA : live.createCopy();
    slotB = loadedB.isValid() ? loadedB : live.createCopy();
    ostrel::presets::clearShownPreset (slotA);
    ostrel::presets::clearShownPreset (slotB);
    shownPreset.store (shownIndex, shownName);
    ++stateLoadedCount;
}
