/*
 * Turns a processor's parameters into preset data and writes preset data back to them. Capture and
 * load both take their parameters from the same selection, so what is left out of a save is also
 * left alone by a load. Values travel in normalised form, 0 to 1, and are adjusted for snapping
 * just before they go to the host. The adapter's optional callbacks run around these steps, and
 * moving an adapter empties its source.
 */
#include "presets/PresetAdapter.h"

#include "presets/PresetText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel::presets
{
namespace
{
// Each round tries one neighbour above and one below, so at most eight candidates are tested.
constexpr int maxNeighbourRounds = 4;

/** The value to send so that the parameter ends up holding `clamped`: the
    value itself when it survives snapping, else a neighbour a few float steps
    away that snaps onto it, else the value itself after all. */
float valueToSend (juce::RangedAudioParameter& parameter, float clamped)
{
    if (snapNormalised (parameter, clamped) == clamped)
        return clamped;

    // On a 0 to 1 range with step 1, 0.7 and its neighbours all snap to 1, so the search fails and
    // 0.7 itself is sent.
    float up = clamped, down = clamped;

    for (int round = 0; round < maxNeighbourRounds; ++round)
    {
        // Stepping towards 1 and 0 keeps candidates in range: at 1.0, `up` simply stays there.
        up = std::nextafter (up, 1.0f);
        down = std::nextafter (down, 0.0f);

        if (snapNormalised (parameter, up) == clamped)
            return up;

        if (snapNormalised (parameter, down) == clamped)
            return down;
    }

    return clamped;
}

} // namespace

Adapter::Adapter (Adapter&& other) noexcept
{
    takeFrom (other);
}

Adapter& Adapter::operator= (Adapter&& other) noexcept
{
    if (this != &other)
        takeFrom (other);

    return *this;
}

// A field added to the adapter needs a line here too, or a move silently loses it.
void Adapter::takeFrom (Adapter& other) noexcept
{
    // Every field is moved and the source left empty, pointers included, so a
    // moved-from adapter can never reach the processor.
    processor = std::exchange (other.processor, nullptr);
    shownPreset = std::exchange (other.shownPreset, nullptr);
    productCode = std::exchange (other.productCode, {});
    productName = std::exchange (other.productName, {});
    excludedParameterIds = std::exchange (other.excludedParameterIds, {});
    beforeLoad = std::exchange (other.beforeLoad, nullptr);
    afterLoad = std::exchange (other.afterLoad, nullptr);
    isParameterLocked = std::exchange (other.isParameterLocked, nullptr);
    addExtras = std::exchange (other.addExtras, nullptr);
    applyExtras = std::exchange (other.applyExtras, nullptr);
    loadStep = std::exchange (other.loadStep, nullptr);
    folderOverride = std::exchange (other.folderOverride, {});
}

ParameterSelection Adapter::parametersToSave() const
{
    ParameterSelection selection;

    if (processor == nullptr)
        return selection;

    // May be null; the cast check below has already dropped null entries by then.
    const auto* bypass = processor->getBypassParameter();

    for (auto* p : processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);

        if (withId == nullptr || p == bypass)
            continue;

        const auto id = withId->paramID.toStdString();

        if (std::find (excludedParameterIds.begin(), excludedParameterIds.end(), id) != excludedParameterIds.end())
            continue;

        // Tested after the exclusions, so a deliberately excluded parameter does not count as
        // skipped.
        if (!isParameterIdToken (id))
        {
            ++selection.skipped;
            continue;
        }

        selection.parameters.push_back (withId);
    }

    return selection;
}

PresetData Adapter::capture (std::string name) const
{
    PresetData data;
    data.productCode = productCode;
    data.name = std::move (name);

    for (auto* p : parametersToSave().parameters)
        data.parameters.push_back ({p->paramID.toStdString(), p->getValue()});

    // Runs last, so the callback sees the name and parameters already filled in.
    if (addExtras)
        addExtras (data);

    return data;
}

PresetLibrary Adapter::presetLibrary() const
{
    return {productCode, folderOverride.empty() ? userPresetFolder (productName) : folderOverride};
}

Result applyPreset (Adapter& adapter, const PresetData& data)
{
    // Checked before the first callback, so a refused load changes nothing.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return Result::failure (ResultCode::wrongThread, Sentence::wrongThread);

    if (adapter.beforeLoad)
        adapter.beforeLoad();

    for (auto* parameter : adapter.parametersToSave().parameters)
    {
        const auto id = parameter->paramID.toStdString();

        if (adapter.isParameterLocked && adapter.isParameterLocked (id))
            continue;

        float value = parameter->getDefaultValue();
        // A parameter the preset lacks goes to its default; if an id occurs twice, the first entry
        // wins.
        const auto stored = std::find_if (data.parameters.begin(), data.parameters.end(),
                                          [&id] (const PresetData::Parameter& p) { return p.id == id; });

        if (stored != data.parameters.end())
            value = stored->value;

        // The reader refuses infinities and NaN; the test keeps data built in
        // memory from sending one to the host.
        value = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : parameter->getDefaultValue();

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            value = valueToSend (*ranged, value);

        parameter->setValueNotifyingHost (value);
    }

    if (adapter.applyExtras)
        adapter.applyExtras (data);

    if (adapter.afterLoad)
        adapter.afterLoad();

    return Result::success();
}

float snapNormalised (juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    auto plain = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value));
    plain = range.snapToLegalValue (plain);
    plain = range.snapToLegalValue (plain);
    return range.convertTo0to1 (plain);
}
} // namespace ostrel::presets
