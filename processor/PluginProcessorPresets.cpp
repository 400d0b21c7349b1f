#include "processor/PluginProcessor.h"

#include "presets/PresetAdapter.h"

namespace
{
constexpr const char* presetProductCode = "Tvd1";
constexpr const char* presetProductName = "Pendrel Delay";
constexpr float switchOnThreshold = 0.5f;
} // namespace

ostrel::presets::Adapter TolvaneDelayAudioProcessor::makeUserPresetAdapter()
{
    ostrel::presets::Adapter adapter;
    adapter.processor = this;
    adapter.productCode = presetProductCode;
    adapter.productName = presetProductName;
    adapter.excludedParameterIds = {ParameterIds::bypass.toStdString(), ParameterIds::mixLock.toStdString(),
                                    ParameterIds::killDry.toStdString()};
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
