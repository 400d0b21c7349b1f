#pragma once

#include "presets/PresetData.h"
#include "presets/PresetResult.h"
#include "presets/PresetText.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::presets
{
/** One listed user preset: its display name (the file's name line, not its
    file name) and the file's full path in UTF-8. The user preset menu knows
    it as UserPresetMenu::Entry. */
struct PresetEntry
{
    std::string name;
    std::string path;

    bool operator== (const PresetEntry& other) const { return name == other.name && path == other.path; }
};

/** The maker's and the product's folder names below the application-data folder. */
inline constexpr std::string_view makerFolderName = "Ostrel Audio";
inline constexpr std::string_view presetsFolderName = "Presets";

/** Listing bounds: preset files found per folder (other files do not
    count), presets returned, bytes read per file. */
inline constexpr std::size_t maxPresetFilesPerFolder = 2000;
inline constexpr std::size_t maxListedPresets = 1000;
inline constexpr std::size_t presetHeadBytes = 4096;

/** The user presets of one plug-in, in its folders (at most one for this
    plug-in). Keeps no cache: every call looks at the disk again, because
    other instances and the standalone program share the folder. Message
    thread only. Damaged, foreign or hostile files never crash, hang or get
    overwritten, and a preset name never reaches a path outside the folders. */
struct PresetLibrary
{
    std::string productCode;
    std::vector<std::string> folders;

    /** The plug-in's presets, sorted with comparePresetEntries. Files that are
        unreadable, foreign, damaged in the header, symbolic links or repeats of
        a name (ignoring ASCII case) are skipped without a word. */
    std::vector<PresetEntry> list() const;

    /** Whether a file exists for the name, in any folder. File names are
        compared without ASCII case, as on the file systems the format was made
        for, so "Lead" finds "lead.ospreset" on Linux too. The entry gets the
        file's path and its name line (the trimmed name when that cannot be read). */
    bool findPresetByName (std::string_view name, PresetEntry& entry) const;

    /** True for a regular file (not a link) with the preset suffix directly in
        one of the folders, the path naming the folder exactly (letter case
        included) and holding no "..". */
    bool isOwnPresetPath (std::string_view path, NativePath& nativePath) const;

    /** Reads and checks one preset file of this plug-in. */
    Result loadPresetFile (std::string_view path, PresetData& data) const;

    /** Saves captured preset data under its (trimmed) name. Without
        `overwrite`, an existing file of that name gives code 11 naming the
        preset found, decided atomically at the moment of writing, so another
        program saving the same name meanwhile is never overwritten. With it,
        an existing file of that name (in any letter case) is replaced.
        `savedName` receives the trimmed name on success. */
    Result savePreset (PresetData data, bool overwrite, std::string& savedName) const;

    /** Gives a listed preset a new name: the file is rewritten with the new
        name line under the new file name and the old file removed. A
        different preset already holding the new file name (in any letter
        case) gives code 11 and nothing changes. `newTrimmedName` receives the
        trimmed new name on success. */
    Result renamePreset (const PresetEntry& entry, std::string_view newName, std::string& newTrimmedName) const;

    /** Deletes a listed preset's file (a symbolic link would lose only itself). */
    Result deletePreset (const PresetEntry& entry) const;
};

/** An environment variable as UTF-8; empty when unset, empty or not valid UTF-8. */
std::string readEnvironmentUtf8 (const char* variableName);

/** The folder candidates for a product in the user's application-data folder:
    "<application data>/Ostrel Audio/Presets/<product name>". */
std::vector<std::string> userPresetFolder (std::string_view productName);

/** Zero or one folder: none when the product name is not a safe single folder
    name (1 to 120 bytes, not "." or "..", no trailing dot or space, no
    control characters or " * / : < > ? \ |) or the base folder is empty. */
std::vector<std::string> presetPathCandidates (std::string_view productName, std::string_view applicationDataFolder);

/** Up to the first 4096 bytes of a regular file (never through a link, never
    blocking); false when nothing could be read. */
bool readPresetHead (const NativePath& path, std::string& bytes);

/** Sort order of listed presets: by name ignoring ASCII case, then by bytes. */
bool comparePresetEntries (const PresetEntry& a, const PresetEntry& b);
} // namespace ostrel::presets
