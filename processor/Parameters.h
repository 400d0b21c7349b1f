#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/NoteDivisions.h"

#include <array>

/** Index meanings shared by the engines, the router, the editor and the presets.
    The values are the parameters' choice indices and are stored in projects. */
enum class RoutingMode : int
{
    dual = 0,
    pingPong = 1,
    serial = 2,
    midSide = 3
};

enum class CharacterMode : int
{
    studio = 0,
    tape = 1,
    bucket = 2,
    ghost = 3
};

enum class FilterType : int
{
    off = 0,
    lowPass = 1,
    highPass = 2,
    bandPass = 3
};

enum class TimeChangeMode : int
{
    repitch = 0,
    fade = 1
};

enum class PitchMode : int
{
    quartz = 0,
    slide = 1
};

constexpr int numEngineParameters = 21;
constexpr int numGlobalParameters = 13;
constexpr int numParameters = 2 * numEngineParameters + numGlobalParameters;

/** Per-engine parameter suffixes in declaration order; the engine settings
    record and the editor follow the same order. */
extern const std::array<const char*, numEngineParameters> engineParameterSuffixes;

/** Position of each suffix in engineParameterSuffixes. */
namespace EngineParam
{
enum Index : int
{
    on = 0,
    sync,
    time,
    division,
    timeMode,
    feedback,
    character,
    age,
    noise,
    filterType,
    filterFreq,
    filterRes,
    drive,
    diffuse,
    pitch,
    pitchMode,
    depth,
    pan,
    width,
    level,
    reverse
};
} // namespace EngineParam

/** Position of each global parameter in globalParameterIds(). */
namespace GlobalParam
{
enum Index : int
{
    routing = 0,
    swing,
    nudge,
    duckAmount,
    duckAttack,
    duckRelease,
    freeze,
    mix,
    mixLock,
    killDry,
    outTrim,
    globalWidth,
    bypass
};
} // namespace GlobalParam

/** The global parameter identifiers, in declaration order. */
namespace ParameterIds
{
inline const juce::String routing { "routing" };
inline const juce::String swing { "swing" };
inline const juce::String nudge { "nudge" };
inline const juce::String duckAmount { "duckAmount" };
inline const juce::String duckAttack { "duckAttack" };
inline const juce::String duckRelease { "duckRelease" };
inline const juce::String freeze { "freeze" };
inline const juce::String mix { "mix" };
inline const juce::String mixLock { "mixLock" };
inline const juce::String killDry { "killDry" };
inline const juce::String outTrim { "outTrim" };
inline const juce::String globalWidth { "globalWidth" };
inline const juce::String bypass { "bypass" };
} // namespace ParameterIds

/** The global identifiers in declaration order. */
const std::array<juce::String, numGlobalParameters>& globalParameterIds();

/** "a_" + suffix for engine 0, "b_" + suffix for engine 1, version hint 1. */
juce::ParameterID engineParameterId (int engine, const juce::String& suffix);

/** "A " + name or "B " + name. */
juce::String engineParameterName (int engine, const juce::String& name);

/** The 55 parameters: engine A's 21, engine B's 21, then the 13 globals. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
