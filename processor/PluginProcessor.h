#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "midi/MidiLearn.h"
#include "toolkit/ui/GuardedUndo.h"
#include "processor/Parameters.h"
#include "presets/ShownPreset.h"
#include "processor/dsp/BlockSettings.h"
#include "processor/dsp/EngineRouter.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::presets
{
struct Adapter;
}

/** The processor the host or the standalone shell creates: parameter tree,
    undo, the two A/B slots, host programs, the shown preset, MIDI learn and
    the audio path behind the router.

    Locks, outermost first: stateLock (state, slots, undo, MIDI learn), the
    parameter tree's own lock (inside copyState/replaceState), slotLock (the
    slot trees, slotIsB, currentProgram), the shown preset's spin lock. The
    audio thread takes none of them. */
class TolvaneDelayAudioProcessor : public juce::AudioProcessor, public ostrel::GuardedUndoOwner
{
public:
    TolvaneDelayAudioProcessor();
    ~TolvaneDelayAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** Makes the editor for a processor. The editor's library sits above this
        one, so the deliverables' entry point installs the editor's factory
        before it makes the first processor; until then createEditor makes
        none. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (TolvaneDelayAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    ostrel::GuardedUndo* guardedUndo() override { return &undoGuard; }

    //==============================================================================
    /** Makes slot B (true) or slot A (false) the live slot. */
    void selectSlot (bool toB);

    /** Stores the live settings as the other slot. */
    void copyActiveSlotToOther();

    /** A fresh preset adapter for this processor: product code "Tvd1", the
        product's preset folder, "bypass", "mixLock" and "killDry" never stored,
        a preset load kept as one undo step of its own,
        "mix" locked while Mix Lock is on, and the shown-preset record. It holds
        pointers into the processor and must not outlive it. */
    ostrel::presets::Adapter makeUserPresetAdapter();

    /** Runs a preset load the editor makes as one undo step of its own, named `name`: edits
        still on their way to the undo record stay in the step they began, the load's own
        changes go into this one, and undoing or redoing it also brings back the program and
        the shown preset that go with those values. `load` answers whether it loaded; when it
        did not, no step is kept. Host program changes do not come through here. Message
        thread only. */
    bool loadAsUndoStep (const juce::String& name, const std::function<bool()>& load);

    /** True for "mix" while Mix Lock is on; a preset or program then keeps the
        current mix. Reads one atomic value, so any thread may ask. */
    bool isParameterLocked (const std::string& parameterId) const;

    /** Snaps every switch parameter to exactly 0 or 1 without notifying the host. */
    void snapBooleanParameters();

    /** The raw value of engine (0 = A, 1 = B) parameter k (EngineParam::Index). */
    std::atomic<float>* engineRaw (int engine, int k) const noexcept
    {
        return engineRawValues[(size_t) (engine * numEngineParameters + k)];
    }

    /** The raw value of global parameter k (in globalParameterIds() order). */
    std::atomic<float>* globalRaw (int k) const noexcept { return globalRawValues[(size_t) k]; }

    /** A default of the defaults table: a parameter's raw value location and
        its default in the parameter's own units. */
    struct DefaultEntry
    {
        std::atomic<float>* value;
        float defaultValue;
    };

    /** The number of host programs: "Default" and the factory bank. */
    static int programCount();

    //==============================================================================
    // Parameter values on their way to the audio path. The reads run on the
    // audio thread once per block: no lock, no allocation, no string work.

    /** The raw value at a location when it is finite; otherwise the default the
        defaults table records for that location, or 0 when it has none. */
    float readParamSafe (const std::atomic<float>* location) const noexcept;

    /** Engine 0 (A) or 1 (B) for this block, converted to the engine's units. */
    EngineSettings readEngineSettings (int engine) const noexcept;

    /** The global values for this block, with the host tempo (clamped; the last
        one kept while the host reports none), the transport, the DSP revision
        flags and whether the input is mono. Updates lastTempo. */
    GlobalSettings readGlobalSettings() noexcept;

    /** The raw value location of "a_" or "b_" + suffix, null when there is none. */
    std::atomic<float>* engineParam (int engine, const juce::String& suffix) const;

    /** Replaces every non-finite "value" of the tree's direct "PARAM" children
        by that parameter's default. Anything else is left alone. */
    void sanitiseParamValues (juce::ValueTree& state) const;

    //==============================================================================
    // Members that the editor, the presets and MIDI learn reach directly.
    // The order is the construction order.
    ostrel::presets::ShownPreset shownPreset;
    std::atomic<int> stateLoadedCount{0};
    std::atomic<int> programChangeCount{0};
    juce::UndoManager undoManager;
    ostrel::GuardedUndo undoGuard;
    juce::AudioProcessorValueTreeState parameters;
    EngineRouter router;
    std::vector<DefaultEntry> defaultsTable;
    std::array<std::atomic<float>*, 2 * numEngineParameters> engineRawValues{};
    std::array<std::atomic<float>*, numGlobalParameters> globalRawValues{};
    juce::AudioBuffer<float> monoScratch;
    double lastTempo = 120.0;
    /** Set by a successful prepareToPlay; until then blocks pass through untouched. */
    std::atomic<bool> audioPrepared{false};
    juce::CriticalSection stateLock;
    juce::CriticalSection slotLock;
    juce::ValueTree slotA;
    juce::ValueTree slotB;
    std::atomic<bool> slotIsB{false};
    std::atomic<int> currentProgram{0};
    std::atomic<int> dspRevision{2};

private:
    /** Reports this processor to the art store for its whole life. */
    struct ArtStoreRegistration
    {
        ArtStoreRegistration();
        ~ArtStoreRegistration();
    };

    ArtStoreRegistration artStoreRegistration;

public:
    ostrel::midi::MidiLearn midiLearn;

private:
    void applyStateKeepingController (juce::ValueTree incoming);

    /** True while "mixLock" is on: slot, program and preset loads keep the mix. */
    bool mixIsLocked() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneDelayAudioProcessor)
};
