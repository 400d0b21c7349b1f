#pragma once

// Every name that a stored file depends on: the host's copy of the state, the
// user's preset files and the shared settings file. These never change. A name
// that has ever shipped is written byte for byte as it stands here, or old
// projects, presets and settings stop loading; a new name may only be added.
// Plain C strings, so that every layer (the engine's included) can read them.

namespace savednames
{
/** The product as preset files and the update service name it. */
inline constexpr const char* productCode = "Tvd1";
inline constexpr const char* productName = "Pendrel Delay";

/** The state: the parameter tree's type, its attributes and the A/B slot children. */
inline constexpr const char* stateType = "PARAMETERS";
inline constexpr const char* parameterType = "PARAM";
inline constexpr const char* parameterIdProperty = "id";
inline constexpr const char* slotIsBProperty = "slotIsB";
inline constexpr const char* programProperty = "program";
inline constexpr const char* dspRevisionProperty = "tvnDspRev";
inline constexpr const char* slotAType = "tvnSlotA";
inline constexpr const char* slotBType = "tvnSlotB";
inline constexpr const char* shownPresetProperty = "ostlShownPreset";
inline constexpr const char* shownUserPresetProperty = "ostlShownUserPreset";
inline constexpr const char* shownPresetCheckProperty = "ostlShownPresetCheck";

/** The controller map: the state's "Controller" child and its mappings. */
inline constexpr const char* controllerType = "Controller";
inline constexpr const char* mappingType = "Mapping";
inline constexpr const char* mapVersionProperty = "version";
inline constexpr const char* mapDeviceProperty = "device";
inline constexpr const char* mapParameterProperty = "parameter";
inline constexpr const char* mapCcProperty = "cc";
inline constexpr const char* mapChannelProperty = "channel";
inline constexpr const char* mapMinProperty = "min";
inline constexpr const char* mapMaxProperty = "max";
inline constexpr const char* mapHighResolutionProperty = "highResolution";
inline constexpr const char* mapToggleProperty = "toggle";

/** Keys in the shared settings file: the MIDI-learn scope ("controller.<scope>.default")
    and the editor's size key ("editor.<key>.width" and ".height"). */
inline constexpr const char* midiLearnScope = "TolvaneDelay";
inline constexpr const char* editorSizeKey = "TolvaneDelay";
} // namespace savednames
