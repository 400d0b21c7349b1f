#include "processor/PluginProcessor.h"

#include "presets/PresetAdapter.h"

namespace
{
constexpr const char* presetProductCode = "Tvd1";
constexpr const char* presetProductName = "Pendrel Delay";
constexpr float switchOnThreshold = 0.5f;
constexpr const char* presetLoadUndoName = "Load preset";
} // namespace

ostrel::presets::Adapter TolvaneDelayAudioProcessor::makeUserPresetAdapter()
{
    ostrel::presets::Adapter adapter;
    adapter.processor = this;
    adapter.productCode = presetProductCode;
    adapter.productName = presetProductName;
    adapter.excludedParameterIds = {ParameterIds::bypass.toStdString(), ParameterIds::mixLock.toStdString(),
                                    ParameterIds::killDry.toStdString()};
    // A preset load is one undo step of its own: the tree records parameter
    // changes only when it is flushed (on a timer), so pending edits are
    // flushed into the user's transaction first, and the load's changes into
    // its own before the next edit can begin one.
    adapter.beforeLoad = [this]
    {
        parameters.copyState();
        undoGuard.beginNewTransaction (presetLoadUndoName);
    };
    adapter.afterLoad = [this]
    {
        parameters.copyState();
        undoGuard.beginNewTransaction ({});
    };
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
