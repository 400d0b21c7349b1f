#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ostrel::presets
{
/** The outcome of a preset operation a user started: a code that callers can
    branch on and the finished sentence the interface shows unchanged.
    Success is code 0 with an empty message; every failure has a sentence. */
struct Result
{
    std::int32_t code = 0;
    std::string message;

    /** True for code 0. */
    bool ok() const noexcept { return code == 0; }

    /** Code 0, empty message. */
    static Result success() { return {}; }

    /** A failure with its code and sentence. */
    static Result failure (std::int32_t failureCode, std::string sentence)
    {
        return Result{failureCode, std::move (sentence)};
    }
};

/** The codes of Result. 12 is not used. */
namespace ResultCode
{
constexpr std::int32_t ok = 0;
constexpr std::int32_t badName = 1;
constexpr std::int32_t noFolder = 2;
constexpr std::int32_t writeFailed = 3;
constexpr std::int32_t readFailed = 4;
constexpr std::int32_t missing = 5;
constexpr std::int32_t notOurPreset = 6;
constexpr std::int32_t tooLarge = 7;
constexpr std::int32_t damaged = 8;
constexpr std::int32_t otherPlugin = 9;
constexpr std::int32_t newerFormat = 10;
constexpr std::int32_t nameExists = 11;
constexpr std::int32_t wrongThread = 13;
} // namespace ResultCode

/** The sentences that go with the codes. They are shown to the user as they
    are, so they are kept here once, byte for byte. */
namespace Sentence
{
inline constexpr const char* nameNotText = "That name is not valid text.";
inline constexpr const char* nameEmpty = "A preset needs a name.";
inline constexpr const char* nameControl = "Preset names cannot contain control characters.";
inline constexpr const char* nameTooLong = "Preset names can be up to 64 characters.";
inline constexpr const char* nameOnlyDots = "Please use letters or numbers in the name.";
inline constexpr const char* nameNotTrimmed = "The name must be trimmed before saving.";
inline constexpr const char* nameNotFileName = "That name cannot be used as a file name.";
inline constexpr const char* noFolder = "Could not find a place to keep presets.";
inline constexpr const char* writeFailed = "Could not write the preset. Check the presets folder and free space.";
inline constexpr const char* renameFailed = "Could not rename the preset.";
inline constexpr const char* deleteFailed = "Could not delete the preset.";
inline constexpr const char* readFailed = "Could not read the preset.";
inline constexpr const char* missing = "The preset file is missing.";
inline constexpr const char* notOurPreset = "That is not one of this plugin's presets.";
inline constexpr const char* fileTooLarge = "That file is too large to be a preset.";
inline constexpr const char* presetTooLarge = "The preset is too large to save.";
inline constexpr const char* tooManySettings = "Too many settings to save.";
inline constexpr const char* extraNotSaved = "An extra could not be saved: "; // + key
inline constexpr const char* damaged = "The preset file is damaged.";
inline constexpr const char* notOstrel = "This is not a Ostrel preset.";
inline constexpr const char* badProductCode = "Bad product code.";
inline constexpr const char* parameterNotSaved = "A parameter could not be saved: "; // + id
inline constexpr const char* otherPlugin = "This preset belongs to a different plugin.";
inline constexpr const char* newerFormat = "This preset was saved by a newer version of the plugin.";
inline constexpr const char* wrongThread = "Presets must be loaded from the plugin window.";
} // namespace Sentence

/** Code 11 with "A preset called "<name>" already exists.". */
inline Result nameExistsResult (const std::string& name)
{
    return Result::failure (ResultCode::nameExists, "A preset called \"" + name + "\" already exists.");
}
} // namespace ostrel::presets
