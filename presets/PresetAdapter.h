#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetData.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetResult.h"
#include "presets/ShownPreset.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrel::presets
{
/** The parameters a preset carries, in the processor's order, and how many
    were left out because their id cannot be written to a preset file. */
struct ParameterSelection
{
    std::vector<juce::AudioProcessorParameterWithID*> parameters;
    int skipped = 0;
};

/** Everything the preset code needs from a plug-in, so that it never reaches
    into the processor itself. Built by the processor; holds pointers into it
    and must not outlive it. */
struct Adapter
{
    /** Whose parameters are captured and applied; not owned. */
    juce::AudioProcessor* processor = nullptr;

    /** Written to every preset's product line; a file must carry it to load. */
    std::string productCode;

    /** The preset folder's name below the maker's preset folder. */
    std::string productName;

    /** Ids never written to or applied from a preset. */
    std::vector<std::string> excludedParameterIds;

    /** Called just before a preset's values are applied, and just after its
        values and extras are. */
    std::function<void()> beforeLoad, afterLoad;

    /** True for an id that applying a preset must leave alone. */
    std::function<bool (const std::string& id)> isParameterLocked;

    /** Adds extras to freshly captured preset data. */
    std::function<void (PresetData&)> addExtras;

    /** Receives a loaded preset after its values are applied. */
    std::function<void (const PresetData&)> applyExtras;

    /** Runs a whole preset load from the selector (its values and the name
        shown for them) under the preset's name, so that the plug-in can keep
        it as one undo step; returns what the load returned. Empty: the load
        simply runs. */
    std::function<bool (const std::string& name, const std::function<bool()>& load)> loadStep;

    /** Where the loaded user preset's name is published; may be null; not owned. */
    ShownPreset* shownPreset = nullptr;

    /** When not empty, the folders used instead of the user preset folder. */
    std::vector<std::string> folderOverride;

    Adapter() = default;
    Adapter (const Adapter&) = default;
    Adapter& operator= (const Adapter&) = default;
    Adapter (Adapter&& other) noexcept;
    Adapter& operator= (Adapter&& other) noexcept;

    /** The processor's parameters that presets carry: not the bypass
        parameter, not an excluded id, not an id that is not a valid token. */
    ParameterSelection parametersToSave() const;

    /** The current state as preset data under the name (not validated here). */
    PresetData capture (std::string name) const;

    /** The library for this plug-in's folders, resolved anew on every call. */
    PresetLibrary presetLibrary() const;

private:
    void takeFrom (Adapter& other) noexcept;
};

/** Applies loaded preset data to the processor: every carried parameter takes
    the preset's value (clamped, and nudged so that it stores exactly) or its
    default when the preset does not mention it; locked ids are left alone.
    Anywhere but the message thread
    it refuses with code 13 and changes nothing. */
Result applyPreset (Adapter& adapter, const PresetData& data);

/** The normalised value the parameter would hold after snapping the value to
    a legal one: unchanged for a continuous parameter (within rounding), the
    nearest step's position for a stepped or choice parameter. */
float snapNormalised (juce::RangedAudioParameter& parameter, float value);
} // namespace ostrel::presets
