/*
 * Lists, finds, loads, saves, renames and deletes preset files in the library's folders. No
 * listing is kept between calls: each one works from the disk as it is then. A name becomes a file
 * through validatePresetName and presetFileNameFor, while a path handed in by a caller must pass
 * isOwnPresetPath before its file is loaded or removed. The content goes through writePresetText
 * and readPresetText. Names that differ only in ASCII letter case count as the same preset, and
 * earlier folders come before later ones.
 */
#include "presets/PresetLibrary.h"

#include "platform/AppData.h"
#include "platform/FileSystem.h"
#include "presets/AtomicWriter.h"
#include "presets/PresetNames.h"

#include <algorithm>
#include <cstdlib>

namespace ostrel::presets
{
namespace
{
/** Names collected from one folder before sorting (only the ones that can
    matter: preset file names, or names like the one looked up); bounds memory
    for a folder cluttered with such names while keeping the order
    independent of the file system's. */
constexpr std::size_t maxFolderNamesCollected = 100000;

/** Names read from one folder at most, whatever they are: keeps a scan of a
    folder of millions of entries finite. */
constexpr std::size_t maxFolderNamesRead = 1000000;
constexpr std::size_t maxProductNameBytes = 120;

// Lookup, save and rename all get their file name here, so that the same name leads them to the
// same file; the name must have passed validatePresetName.
std::string presetFileNameFor (const std::string& trimmedName)
{
    return presetFileName (trimmedName) + std::string (presetSuffix);
}

/** A folder path lexically normalised ("//" and "." pieces removed, ".."
    folded into its parent where one is written), ending in "/". */
std::string folderKey (std::string_view folder)
{
    const bool absolute = !folder.empty() && folder.front() == '/';
    std::vector<std::string_view> pieces;

    // The `<=` gives the last piece its turn, even an empty one; start then becomes size + 1 and
    // the loop ends.
    for (std::size_t start = 0; start <= folder.size();)
    {
        auto end = folder.find ('/', start);

        if (end == std::string_view::npos)
            end = folder.size();

        const auto piece = folder.substr (start, end - start);

        // Works on the text alone, without following links. "/a//b/./c/../" keeps a and b and
        // becomes "/a/b/"; "/.." becomes "/", as nothing lies above the root; a relative "../x"
        // keeps its first piece and becomes "../x/".
        if (piece == "..")
        {
            if (!pieces.empty() && pieces.back() != "..")
                pieces.pop_back();
            else if (!absolute)
                pieces.push_back (piece);
        }
        else if (!piece.empty() && piece != ".")
        {
            pieces.push_back (piece);
        }

        start = end + 1;
    }

    // The closing "/" makes equal folders compare equal whether or not they were written with one.
    std::string key = absolute ? "/" : "";

    for (const auto piece : pieces)
        key.append (piece).append ("/");

    return key;
}

/** The entries of the folder that a save of `fileName` would meet: the exact
    name first when present, then every other name equal to it without ASCII
    case (Linux file names are case-sensitive, the presets' are not). Folders
    are not counted. */
std::vector<NativePath> entriesNamedLike (const NativePath& folder, const std::string& fileName)
{
    std::vector<NativePath> found;
    NativePath exact;

    if (!appendFileName (folder, fileName, exact))
        return found;

    // Links and other special entries count too: they occupy the name even though list() does not
    // show them.
    const auto isFileLike = [] (const NativePath& p)
    {
        const auto type = platform::linkStatus (p).type;
        return type != platform::EntryType::missing && type != platform::EntryType::directory;
    };

    // Checked on its own, so the exact name stands first for callers that take front(), and is
    // still found when the folder cannot be listed.
    if (isFileLike (exact))
        found.push_back (exact);

    // Every name is compared, so no amount of clutter hides an existing preset.
    const auto folded = asciiLower (fileName);
    std::vector<std::string> names;

    // The filter leaves out the exact name, which would otherwise appear twice. With the file name
    // "Warm.ospreset" it collects "warm.ospreset" and "WARM.ospreset", but not "Warm 2.ospreset".
    if (!platform::listFolder (
            folder, names, maxFolderNamesCollected,
            [&] (const std::string& name) { return name != fileName && asciiLower (name) == folded; },
            maxFolderNamesRead))
        return found;

    for (const auto& name : names)
    {
        NativePath candidate;

        if (appendFileName (folder, name, candidate) && isFileLike (candidate))
            found.push_back (candidate);
    }

    return found;
}

/** The name line of a file, or the fallback when its head cannot be read. */
std::string displayNameOf (const NativePath& path, const std::string& fallback)
{
    // What to show is the name stored in the file, which can differ from the file name, for
    // example in letter case.
    std::string head, productCode, name;
    std::size_t position = 0;

    if (readPresetHead (path, head) && readPresetHeader (head, position, productCode, name).ok())
        return name;

    return fallback;
}

// The name becomes one piece of a path, so separators, "." and ".." are refused, along with the
// other characters Windows reserves. The length limit counts bytes, not characters.
bool isSafeFolderName (std::string_view name)
{
    constexpr std::string_view reserved = "\"*/:<>?\\|";
    constexpr unsigned char deleteByte = 0x7F, firstNonControl = 0x20;

    if (name.empty() || name.size() > maxProductNameBytes || name == "." || name == "..")
        return false;

    // Windows drops a trailing dot or space, so two different names could end up as one folder
    // there.
    if (name.back() == '.' || name.back() == ' ')
        return false;

    for (const char c : name)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and look like a
        // control character; as unsigned char it is 195 and passes.
        const auto b = static_cast<unsigned char> (c);

        if (b < firstNonControl || b == deleteByte || reserved.find (c) != std::string_view::npos)
            return false;
    }

    return true;
}
} // namespace

std::string readEnvironmentUtf8 (const char* variableName)
{
    // getenv must not be given null. Its result is copied below, because a later change to the
    // environment may overwrite it.
    const char* value = variableName != nullptr ? std::getenv (variableName) : nullptr;

    if (value == nullptr)
        return {};

    const std::string text (value);
    // Bytes that are not UTF-8 count as no value, so an empty result can mean unset, empty or not
    // valid text.
    return isValidUtf8 (text) ? text : std::string();
}

// Only builds the path, without touching the disk: "/data" and "Synth" give "/data/", the maker's
// folder, the presets folder and "Synth", with no closing slash. A library that gets the empty
// list as its folders lists nothing and answers a valid save with noFolder.
std::vector<std::string> presetPathCandidates (std::string_view productName, std::string_view applicationDataFolder)
{
    if (!isSafeFolderName (productName) || applicationDataFolder.empty())
        return {};

    std::string folder (applicationDataFolder);

    if (folder.back() != '/')
        folder += '/';

    folder.append (makerFolderName).append ("/").append (presetsFolderName).append ("/").append (productName);
    return {folder};
}

std::vector<std::string> userPresetFolder (std::string_view productName)
{
    return presetPathCandidates (productName, platform::userDataRoot().getFullPathName().toStdString());
}

// An empty file gives false, like one that cannot be read. Only the head is taken, so a long file
// costs a listing no more than a short one.
bool readPresetHead (const NativePath& path, std::string& bytes)
{
    return platform::readRegularFile (path, presetHeadBytes, false, bytes) == platform::ReadStatus::ok &&
           !bytes.empty();
}

// Without folding, "Zap" would come before "bass", since Z is 0x5A and b is 0x62. Names equal but
// for case are ordered by their bytes, "Lead" before "lead", so the order does not depend on how
// they were found.
bool comparePresetEntries (const PresetEntry& a, const PresetEntry& b)
{
    const auto foldedA = asciiLower (a.name), foldedB = asciiLower (b.name);

    if (foldedA != foldedB)
        return foldedA < foldedB; // std::string compares bytes as unsigned

    return a.name < b.name;
}

std::vector<PresetEntry> PresetLibrary::list() const
{
    // Filled from the head of each file alone, so a preset whose body is damaged is listed and
    // fails only when it is loaded.
    std::vector<PresetEntry> result;
    // Folded names already listed. The first file with a name wins, so a preset in an earlier
    // folder hides those of the same name in later ones.
    std::vector<std::string> seenKeys;

    for (const auto& folderUtf8 : folders)
    {
        NativePath folder;
        std::vector<std::string> names;

        // Only preset file names are collected and counted: other files in
        // the folder cannot push the presets out of the listing.
        const auto isPresetName = [] (const std::string& native)
        {
            const auto utf8 = pathToUtf8 (native);
            return !utf8.empty() && hasPresetSuffix (utf8);
        };

        // A folder whose path or listing fails is passed over without an error, so the others are
        // still listed.
        if (!utf8ToPath (folderUtf8, folder) ||
            !platform::listFolder (folder, names, maxFolderNamesCollected, isPresetName, maxFolderNamesRead))
            continue;

        std::size_t presetFiles = 0;

        for (std::size_t i = 0;
             i < names.size() && presetFiles < maxPresetFilesPerFolder && result.size() < maxListedPresets; ++i)
        {
            const auto nameUtf8 = pathToUtf8 (names[i]);
            NativePath path;

            if (!appendFileName (folder, nameUtf8, path))
                continue;

            // Links are skipped here because loading refuses them: a listed
            // preset must be one that can be loaded.
            if (platform::linkStatus (path).type != platform::EntryType::regular)
                continue;

            std::string head, code, name;
            std::size_t position = 0;

            if (!readPresetHead (path, head) || !readPresetHeader (head, position, code, name).ok())
                continue;

            // Counts files with a readable header, including those of other plug-ins and repeated
            // names; files that failed above do not use up the folder's limit.
            ++presetFiles;

            if (code != productCode)
                continue;

            auto key = asciiLower (name);

            if (std::find (seenKeys.begin(), seenKeys.end(), key) != seenKeys.end())
                continue;

            seenKeys.push_back (std::move (key));
            result.push_back ({std::move (name), pathToUtf8 (path)});
        }

        // The limit applies before the sort, so once it is reached, folder and listing order
        // decide which presets are shown, not the alphabet.
        if (result.size() >= maxListedPresets)
            break;
    }

    std::sort (result.begin(), result.end(), comparePresetEntries);
    return result;
}

// Goes by the file name that belongs to the name, not by the name inside the file: an entry counts
// even if it is a damaged preset or one of another plug-in. `entry` is left alone when nothing is
// found, and an invalid name is simply not found.
bool PresetLibrary::findPresetByName (std::string_view name, PresetEntry& entry) const
{
    std::string trimmed;

    if (!validatePresetName (name, trimmed).ok())
        return false;

    const auto fileName = presetFileNameFor (trimmed);

    for (const auto& folderUtf8 : folders)
    {
        NativePath folder;

        if (!utf8ToPath (folderUtf8, folder))
            continue;

        const auto found = entriesNamedLike (folder, fileName);

        if (!found.empty())
        {
            entry.path = pathToUtf8 (found.front());
            entry.name = displayNameOf (found.front(), trimmed);
            return true;
        }
    }

    return false;
}

// Decides whether load, rename and delete may touch a path: it must name a regular preset file
// directly inside one of the folders. Spelling may differ: with the folder "/p/Synth",
// "/p//Synth/Warm.ospreset" passes, while "/p/Synth/old/Warm.ospreset" has the parent key
// "/p/Synth/old/" and does not. `nativePath` is set only on true.
bool PresetLibrary::isOwnPresetPath (std::string_view path, NativePath& nativePath) const
{
    for (std::size_t start = 0; start <= path.size();)
    {
        auto end = path.find_first_of ("/\\", start);

        if (end == std::string_view::npos)
            end = path.size();

        // folderKey folds ".." as text, but the system follows links first, so
        // "/p/Synth/link/../x" could name a file elsewhere. Only whole pieces are refused: "a..b"
        // may stand.
        if (path.substr (start, end - start) == "..")
            return false;

        start = end + 1;
    }

    NativePath native;

    if (!utf8ToPath (path, native))
        return false;

    const auto fileName = platform::fileNameOf (native);

    if (fileName.empty() || fileName == "." || fileName == ".." || !hasPresetSuffix (fileName))
        return false;

    const auto slash = native.find_last_of ('/');
    const auto parentKey =
        folderKey (slash == std::string::npos ? std::string_view() : std::string_view (native).substr (0, slash + 1));
    bool inFolder = false;

    for (const auto& folderUtf8 : folders)
    {
        NativePath folder;

        if (utf8ToPath (folderUtf8, folder) && folderKey (folder) == parentKey)
            inFolder = true;
    }

    // The disk is asked only once the text has passed. A link, a folder or a file that has gone
    // gives false.
    if (!inFolder || platform::linkStatus (native).type != platform::EntryType::regular)
        return false;

    nativePath = std::move (native);
    return true;
}

Result PresetLibrary::loadPresetFile (std::string_view path, PresetData& data) const
{
    // Emptied first, so a failure cannot leave the caller with the values of an earlier preset.
    data = PresetData{};
    NativePath native;

    if (!isOwnPresetPath (path, native))
        return Result::failure (ResultCode::notOurPreset, Sentence::notOurPreset);

    std::string bytes;

    // The file was regular a moment ago but can change in between, so the read reports its own
    // status. Only ok goes on to the parsing below.
    switch (platform::readRegularFile (native, maxPresetFileBytes, true, bytes))
    {
        case platform::ReadStatus::ok:
            break;
        case platform::ReadStatus::notRegular:
            return Result::failure (ResultCode::missing, Sentence::missing);
        case platform::ReadStatus::tooLarge:
            return Result::failure (ResultCode::tooLarge, Sentence::fileTooLarge);
        case platform::ReadStatus::failed:
            return Result::failure (ResultCode::readFailed, Sentence::readFailed);
    }

    return readPresetText (bytes, productCode, data);
}

// `data` is a copy because the trimmed name is put into it. The whole text is built before a
// folder is looked at, so an invalid preset leaves the disk unchanged. `savedName` stays empty
// unless a file was written.
Result PresetLibrary::savePreset (PresetData data, bool overwrite, std::string& savedName) const
{
    savedName.clear();

    if (data.productCode != productCode)
        return Result::failure (ResultCode::otherPlugin, Sentence::otherPlugin);

    std::string trimmed;
    auto nameCheck = validatePresetName (data.name, trimmed);

    if (!nameCheck.ok())
        return nameCheck;

    data.name = trimmed;
    std::string text;
    auto written = writePresetText (data, text);

    if (!written.ok())
        return written;

    if (folders.empty())
        return Result::failure (ResultCode::noFolder, Sentence::noFolder);

    PresetEntry existing;

    // Searches all folders, not just the one that will be written to, so a preset in a later
    // folder also stops the save.
    if (!overwrite && findPresetByName (trimmed, existing))
        return nameExistsResult (existing.name);

    const auto fileName = presetFileNameFor (trimmed);

    // The first folder that takes the file ends the loop; one where writing fails passes the turn
    // to the next, and writeFailed is returned when none worked.
    for (const auto& folderUtf8 : folders)
    {
        NativePath folder, target;

        if (!utf8ToPath (folderUtf8, folder) || !appendFileName (folder, fileName, target))
            continue;

        if (!overwrite)
        {
            const auto outcome = writeNewFileAtomically (pathToUtf8 (target), text);

            // Another program created the file since the lookup above.
            if (outcome == AtomicWriteResult::targetExists)
                return nameExistsResult (displayNameOf (target, trimmed));

            // A name clash ends the save above, since going on could put a second preset of that
            // name into the next folder; a plain failure may go on.
            if (outcome == AtomicWriteResult::failed)
                continue;
        }
        else
        {
            // Replace the file the name already maps to, whatever its letter
            // case, so that one preset does not become two.
            const auto found = entriesNamedLike (folder, fileName);

            // When "Warm" is saved over an existing "warm.ospreset", that file name stays and the
            // name line inside becomes "Warm". If several spellings exist, the exact one is
            // preferred and the rest are left as they are.
            if (!writeFileAtomically (pathToUtf8 (found.empty() ? target : found.front()), text))
                continue;
        }

        savedName = trimmed;
        return Result::success();
    }

    return Result::failure (ResultCode::writeFailed, Sentence::writeFailed);
}

// Writes the preset anew and then removes the old file; moving the file would not do, as the name
// is also stored inside and covered by the hash. The preset stays in its folder, and only that
// folder is searched for a clash.
Result PresetLibrary::renamePreset (const PresetEntry& entry, std::string_view newName,
                                    std::string& newTrimmedName) const
{
    newTrimmedName.clear();
    PresetData data;
    // A full load, so a file that is damaged or belongs to another plug-in is refused before
    // anything is written.
    auto loaded = loadPresetFile (entry.path, data);

    if (!loaded.ok())
        return loaded;

    std::string trimmed;
    auto nameCheck = validatePresetName (newName, trimmed);

    if (!nameCheck.ok())
        return nameCheck;

    NativePath oldPath;

    // Asked again because loadPresetFile does not hand out the native path.
    if (!isOwnPresetPath (entry.path, oldPath))
        return Result::failure (ResultCode::notOurPreset, Sentence::notOurPreset);

    const auto folder = platform::parentFolder (oldPath);
    const auto fileName = presetFileNameFor (trimmed);
    NativePath newPath;

    if (!appendFileName (folder, fileName, newPath))
        return Result::failure (ResultCode::badName, Sentence::nameNotFileName);

    // The same file is the old file itself under any spelling; any other
    // entry the new file name meets is a different preset, never replaced.
    const auto oldIdentity = platform::linkStatus (oldPath).identity;

    // Renaming "warm" to "Warm" meets the old file itself, which has the same identity and is let
    // through; a "WARM" beside it is another file and stops the rename.
    for (const auto& other : entriesNamedLike (folder, fileName))
        if (platform::linkStatus (other).identity != oldIdentity)
            return nameExistsResult (displayNameOf (other, trimmed));

    data.name = trimmed;
    std::string text;
    auto written = writePresetText (data, text);

    if (!written.ok())
        return written;

    // A preset file already at newPath in the check above was the old one, as when the name is
    // unchanged, so it is replaced in place. Otherwise the file must be new, and one that another
    // program creates meanwhile is reported instead of overwritten.
    const bool newPathExists = platform::linkStatus (newPath).type != platform::EntryType::missing;

    if (newPathExists)
    {
        if (!writeFileAtomically (pathToUtf8 (newPath), text))
            return Result::failure (ResultCode::writeFailed, Sentence::renameFailed);
    }
    else
    {
        const auto outcome = writeNewFileAtomically (pathToUtf8 (newPath), text);

        if (outcome == AtomicWriteResult::targetExists)
            return nameExistsResult (displayNameOf (newPath, trimmed));

        if (outcome == AtomicWriteResult::failed)
            return Result::failure (ResultCode::writeFailed, Sentence::renameFailed);
    }

    // Remove the old name only when it is not the file just written (on a
    // case-insensitive mount both names lead to one file).
    const auto oldNow = platform::linkStatus (oldPath);

    // Both identities are read after the write, since replacing a file may give its path another
    // one than oldIdentity. The old file goes last, so failing to create the new one does not cost
    // the preset.
    if (oldNow.type != platform::EntryType::missing && oldNow.identity != platform::linkStatus (newPath).identity)
        platform::removeFile (oldPath);

    newTrimmedName = trimmed;
    return Result::success();
}

// The content is not looked at, so a damaged preset can be deleted too; the path check alone
// limits what is removed.
Result PresetLibrary::deletePreset (const PresetEntry& entry) const
{
    NativePath path;

    if (!isOwnPresetPath (entry.path, path))
        return Result::failure (ResultCode::notOurPreset, Sentence::notOurPreset);

    if (!platform::removeFile (path))
        return Result::failure (ResultCode::writeFailed, Sentence::deleteFailed);

    return Result::success();
}
} // namespace ostrel::presets
