#pragma once

#include "presets/PresetResult.h"

#include <string>
#include <string_view>

namespace ostrel::presets
{
/** The most characters (code points) a preset name may have. */
inline constexpr std::size_t maxPresetNameCharacters = 64;

/** The longest file name stem presetFileName returns, in bytes. */
inline constexpr std::size_t maxPresetStemBytes = 96;

/** Checks a typed preset name. On success `trimmed` holds it without leading
    and trailing spaces; on failure the code is 1 with the sentence of the
    first rule broken (text, empty, control characters, length, only dots)
    and `trimmed` is empty. */
Result validatePresetName (std::string_view name, std::string& trimmed);

/** The file name stem for a name (without ".ospreset"): never empty, at most
    96 bytes, and legal on Windows file systems as well (no reserved device
    names, no separators or wildcards, no leading dot, no trailing dot or
    space), so that it can never point outside the preset folder. */
std::string presetFileName (std::string_view name);
} // namespace ostrel::presets
