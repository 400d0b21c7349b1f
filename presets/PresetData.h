#pragma once

#include "presets/PresetResult.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::presets
{
/** One user preset in memory: the plug-in it belongs to, its name, the
    parameter values (normalised, in file order) and free-form extras. */
struct PresetData
{
    struct Parameter
    {
        std::string id;
        float value = 0.0f;
    };

    struct Extra
    {
        std::string key;
        std::string value;
    };

    std::string productCode;
    std::string name;
    std::vector<Parameter> parameters;
    std::vector<Extra> extras;
};

/** The format version this program writes; files of a higher version are refused. */
inline constexpr int presetFormatVersion = 1;

/** The largest preset file, in bytes. */
inline constexpr std::size_t maxPresetFileBytes = 0x100000;

/** The most parameters and extras one preset may hold. */
inline constexpr std::size_t maxPresetParameters = 4096;
inline constexpr std::size_t maxPresetExtras = 16;

/** Builds the complete ".ospreset" text. On any failure `text` is empty and
    the Result says why: a bad product code or parameter (8), an unusable or
    untrimmed name (1), too many settings, a bad extra or too large a file (7). */
Result writePresetText (const PresetData& data, std::string& text);

/** Reads the format, product and name lines from `position`, leaving it just
    past the name line. Checks the product code's form only; a higher format
    version gives code 10, anything not in the format code 8. Works on a
    prefix of a file (the listing reads only the first 4096 bytes). */
Result readPresetHeader (std::string_view text, std::size_t& position, std::string& productCode, std::string& name);

/** Reads a whole preset file strictly: exactly what writePresetText makes is
    accepted, with a matching check hash and the expected product code.
    `out` is written only on success and left empty otherwise. */
Result readPresetText (std::string_view text, const std::string& expectedProductCode, PresetData& out);
} // namespace ostrel::presets
