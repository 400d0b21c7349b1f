#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/dsp/Modes.h"
#include "processor/dsp/NoteDivisions.h"
#include "processor/dsp/ParameterTable.h"

#include <array>

namespace params
{
constexpr std::array<const char*, numEngineParameters> engineSuffixes()
{
    std::array<const char*, numEngineParameters> list{};
    for (size_t k = 0; k < list.size(); ++k)
        list[k] = engineRows[k].id;
    return list;
}
} // namespace params

/** Per-engine parameter suffixes in declaration order; the engine settings
    record and the editor follow the same order. */
inline constexpr std::array<const char*, numEngineParameters> engineParameterSuffixes = params::engineSuffixes();

/** The global parameter identifiers, in declaration order. */
namespace ParameterIds
{
inline const juce::String routing{GlobalParam::row (GlobalParam::routing).id};
inline const juce::String swing{GlobalParam::row (GlobalParam::swing).id};
inline const juce::String nudge{GlobalParam::row (GlobalParam::nudge).id};
inline const juce::String duckAmount{GlobalParam::row (GlobalParam::duckAmount).id};
inline const juce::String duckAttack{GlobalParam::row (GlobalParam::duckAttack).id};
inline const juce::String duckRelease{GlobalParam::row (GlobalParam::duckRelease).id};
inline const juce::String freeze{GlobalParam::row (GlobalParam::freeze).id};
inline const juce::String mix{GlobalParam::row (GlobalParam::mix).id};
inline const juce::String mixLock{GlobalParam::row (GlobalParam::mixLock).id};
inline const juce::String killDry{GlobalParam::row (GlobalParam::killDry).id};
inline const juce::String outTrim{GlobalParam::row (GlobalParam::outTrim).id};
inline const juce::String globalWidth{GlobalParam::row (GlobalParam::globalWidth).id};
inline const juce::String bypass{GlobalParam::row (GlobalParam::bypass).id};
} // namespace ParameterIds

/** The global identifiers in declaration order. */
const std::array<juce::String, numGlobalParameters>& globalParameterIds();

/** "a_" + suffix for engine 0, "b_" + suffix for engine 1, version hint 1. */
juce::ParameterID engineParameterId (int engine, const juce::String& suffix);

/** "A " + name or "B " + name. */
juce::String engineParameterName (int engine, const juce::String& name);

/** The 55 parameters: engine A's 21, engine B's 21, then the 13 globals. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
