#include "processor/PluginProcessor.h"

#include "presets/PresetAdapter.h"
#include "processor/dsp/SavedNames.h"

namespace
{
constexpr float switchOnThreshold = 0.5f;

/** What a preset's values came with: the program and the shown-preset record. */
struct ShownWithValues
{
    int program = 0;
    ostrel::presets::ShownPreset::Snapshot record;
};

ShownWithValues shownNow (TolvaneDelayAudioProcessor& p)
{
    return {p.currentProgram.load(), p.shownPreset.snapshot()};
}

/** The part of a preset's undo step that the parameter tree does not hold. Its first perform
    finds everything in place already. */
class ShownPresetChange final : public juce::UndoableAction
{
public:
    ShownPresetChange (TolvaneDelayAudioProcessor& p, ShownWithValues before, ShownWithValues after)
        : processor (p)
        , was (std::move (before))
        , is (std::move (after))
    {
    }

    bool perform() override
    {
        restore (is);
        return true;
    }

    bool undo() override
    {
        restore (was);
        return true;
    }

private:
    void restore (const ShownWithValues& shown)
    {
        const juce::ScopedLock slots (processor.slotLock);
        processor.currentProgram = shown.program;
        processor.shownPreset.store (shown.record.index, shown.record.userPresetName);
    }

    TolvaneDelayAudioProcessor& processor;
    ShownWithValues was, is;
};
} // namespace

ostrel::presets::Adapter TolvaneDelayAudioProcessor::makeUserPresetAdapter()
{
    ostrel::presets::Adapter adapter;
    adapter.processor = this;
    adapter.productCode = savednames::productCode;
    adapter.productName = savednames::productName;
    adapter.excludedParameterIds = {ParameterIds::bypass.toStdString(), ParameterIds::mixLock.toStdString(),
                                    ParameterIds::killDry.toStdString()};
    adapter.loadStep = [this] (const std::string& name, const std::function<bool()>& load)
    { return loadAsUndoStep (juce::String::fromUTF8 (name.data(), (int) name.size()), load); };
    adapter.isParameterLocked = [this] (const std::string& id) { return isParameterLocked (id); };
    adapter.shownPreset = &shownPreset;
    return adapter;
}

bool TolvaneDelayAudioProcessor::isParameterLocked (const std::string& parameterId) const
{
    if (parameterId != ParameterIds::mix.toStdString())
        return false;

    const auto* lock = parameters.getRawParameterValue (ParameterIds::mixLock);
    return lock != nullptr && lock->load (std::memory_order_relaxed) > switchOnThreshold;
}

bool TolvaneDelayAudioProcessor::loadAsUndoStep (const juce::String& name, const std::function<bool()>& load)
{
    // Held throughout, so that a state save on the host's thread cannot flush the load's
    // changes into another step halfway.
    const juce::ScopedLock held (stateLock);

    // The tree records parameter changes only when it is flushed (on a timer): edits still
    // pending go into the step they began, and the load's own into this one.
    (void) parameters.copyState();
    const auto before = shownNow (*this);
    undoGuard.beginNewTransaction (name);
    const bool loaded = load();

    if (loaded)
    {
        (void) parameters.copyState();
        undoManager.perform (new ShownPresetChange (*this, before, shownNow (*this)));
    }

    // Whatever changes next, from the user or the host, begins a step of its own.
    undoGuard.beginNewTransaction ({});
    return loaded;
}
