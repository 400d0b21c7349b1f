/*
 * Tests the preset library on real folders: where presets live, which files are listed, how a name
 * finds its file, and how loading, saving, renaming and deleting treat odd or foreign files. Files
 * are put in place directly through PresetTestFolder, then the library is called, and the result
 * is compared with its code, its message and the files on disk. Two ideas run through the tests.
 * Names that differ only in ASCII letter case mean the same preset, and paths that are not regular
 * preset files directly in the folder are refused. The files on disk are the shared state, so
 * later calls in a test see what earlier ones left.
 */
#include "PresetTestFolder.h"

#include "presets/PresetNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel::presets;
using pendrel::test::PresetTestFolder;

namespace
{
// Keeps the order of the entries, as several tests compare the sorting as well as the content.
std::vector<std::string> names (const std::vector<PresetEntry>& entries)
{
    std::vector<std::string> out;

    for (const auto& e : entries)
        out.push_back (e.name);

    return out;
}

/** Every file below a folder, with its full path. */
std::set<std::string> everyFileBelow (const juce::File& root)
{
    std::set<std::string> out;

    // Folders are included in the search, so a folder made by mistake is noticed as well.
    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        out.insert (f.getFullPathName().toStdString());

    return out;
}
} // namespace

TEST (PresetFolders, CandidatesNeedASafeProductName)
{
    // Names may hold spaces and UTF-8 letters and be up to 120 bytes long; 121 is refused below.
    for (const std::string& good : std::vector<std::string>{"Pendrel Delay", "D\xC3\xA9lai", std::string (120, 'p')})
    {
        const auto c = presetPathCandidates (good, "/base");
        ASSERT_EQ (c.size(), 1u) << good;
        EXPECT_EQ (c[0], "/base/Ostrel Audio/Presets/" + good);
    }

    // These names could lead out of the folder or are not valid as folder names on other systems:
    // dots alone, a trailing dot or space, a colon, either slash, and control characters including
    // DEL.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "Delay.", "Delay ", "A:B", "a/b", "a\\b",
                                                          "a\x7f", "a\tb", std::string (121, 'p')})
        EXPECT_TRUE (presetPathCandidates (bad, "/base").empty()) << bad;

    // Without a base folder there is no path to offer, so the result is empty and not a path that
    // starts at the root.
    EXPECT_TRUE (presetPathCandidates ("Pendrel Delay", "").empty());
}

TEST (PresetFolders, UserFolderIsBelowTheApplicationDataFolder)
{
    // The temporary home has to exist before the lookup, so that the expected path lies in it and
    // not in the real user's folder.
    pendrel::test::TempHome home;
    const auto folders = userPresetFolder ("Pendrel Delay");
    ASSERT_EQ (folders.size(), 1u);
    EXPECT_EQ (folders[0], home.configFolder().getFullPathName().toStdString() + "/Ostrel Audio/Presets/Pendrel Delay");
}

TEST (PresetFolders, EnvironmentIsReadAsUtf8OrNotAtAll)
{
    // Unset, empty and invalid UTF-8 all give the same empty string, so a caller needs a single
    // check. The variable is unset again at the end because the environment is shared by the whole
    // process.
    const char* name = "PENDREL_PRESET_TEST_VARIABLE";
    ::unsetenv (name);
    EXPECT_EQ (readEnvironmentUtf8 (name), "");
    ::setenv (name, "", 1);
    EXPECT_EQ (readEnvironmentUtf8 (name), "");
    ::setenv (name, "/home/caf\xC3\xA9", 1);
    EXPECT_EQ (readEnvironmentUtf8 (name), "/home/caf\xC3\xA9");
    ::setenv (name, "/home/\xFF", 1);
    EXPECT_EQ (readEnvironmentUtf8 (name), "");
    ::unsetenv (name);
}

TEST (PresetListing, ShowsOnlyLoadableFilesOfThisPlugin)
{
    PresetTestFolder t;
    t.writePreset ("good.ospreset", "good");
    t.writePreset ("Lead.OSPRESET", "Lead");
    t.write ("other.ospreset", PresetTestFolder::presetText ("Other", "Xyz9"));
    // The tab at the start of the name makes the header itself invalid, so this file cannot be
    // listed.
    t.write ("badhead.ospreset", "OSTREL-PRESET 1\nproduct Tvd1\nname \tx\n");
    auto body = PresetTestFolder::presetText ("broken body");
    // The last byte is the line feed and the two before it are hash digits. The header stays
    // intact, which is why the file is still listed and fails only when it is loaded.
    body[body.size() - 3] ^= 1; // the hash no longer matches
    t.write ("broken.ospreset", body);
    // The suffix has to be at the very end of the file name, with something in front of it. These
    // three files fail that, although their content is good.
    t.writePreset ("x.OSPRESET.bak", "bak");
    t.writePreset (".ospreset", "bare suffix");
    t.writePreset ("tmp.ospreset.tmp-1-2", "leftover");
    juce::File (t.path ("sub")).createDirectory();
    t.writePreset ("sub/inner.ospreset", "inner");
    juce::File (t.path ("dir.ospreset")).createDirectory();
    // Opening a pipe for reading waits until somebody writes to it, so the type has to be known
    // before the file is opened.
    ASSERT_EQ (::mkfifo (t.path ("f.ospreset").c_str(), 0644), 0); // opening it to read would block
    t.writePreset ("\xFF.ospreset", "not utf8");
    // A link is left out even when it points to a good preset in the same folder. The second one
    // leads to a device that can be read without end.
    ASSERT_EQ (::symlink (t.path ("good.ospreset").c_str(), t.path ("link.ospreset").c_str()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", t.path ("z.ospreset").c_str()), 0);

    // A huge sparse file with a good header is listed; loading it refuses by size.
    t.write ("huge.ospreset", PresetTestFolder::presetText ("huge"));
    // Extends the file to 10 GiB without using that much disk space. Listing it must not read all
    // of it.
    ASSERT_EQ (::truncate (t.path ("huge.ospreset").c_str(), 10ll << 30), 0);

    const auto listed = t.library.list();
    // The names come from the headers, not from the file names, and are sorted without regard to
    // letter case, so "Lead" comes after "huge". "Lead.OSPRESET" is in the list because the suffix
    // matches in any case.
    EXPECT_EQ (names (listed), (std::vector<std::string>{"broken body", "good", "huge", "Lead"}));
    EXPECT_EQ (listed[1].path, t.path ("good.ospreset"));

    PresetData data;
    // The listing reads no further than needed for the name, so broken and oversized files are
    // found out here.
    EXPECT_EQ (t.library.loadPresetFile (listed[0].path, data).message, "The preset file is damaged.");
    EXPECT_EQ (t.library.loadPresetFile (listed[2].path, data).message, "That file is too large to be a preset.");
}

TEST (PresetListing, CaseRepeatsListOnceAndTheOrderIsTheFileNames)
{
    PresetTestFolder t;
    t.writePreset ("b.ospreset", "lead");
    t.writePreset ("a.ospreset", "LEAD");
    t.writePreset ("c.ospreset", "Lead");

    const auto listed = t.library.list();
    // All three headers hold the same name apart from letter case. The first by file name wins,
    // and that is a.ospreset with "LEAD", not the file that was written first.
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "LEAD");
    EXPECT_EQ (listed[0].path, t.path ("a.ospreset"));
}

TEST (PresetListing, IsBounded)
{
    PresetTestFolder t;

    // The numbers start at 10000 so that all have five digits and sort alike as text and as
    // numbers.
    for (int i = 0; i < 1200; ++i)
        t.writePreset ("p" + std::to_string (10000 + i) + ".ospreset", "Preset " + std::to_string (10000 + i));

    // The list stops at 1000 entries although 1200 valid presets exist.
    EXPECT_EQ (t.library.list().size(), 1000u);
}

TEST (PresetListing, ClutterNeitherHidesNorDuplicatesPresets)
{
    PresetTestFolder t;

    // Sorted before and after the presets, more than any per-folder bound.
    for (int i = 0; i < 2500; ++i)
    {
        t.write ("Junk" + std::to_string (10000 + i), "");
        t.write ("zjunk" + std::to_string (10000 + i) + ".txt", "");
    }

    t.writePreset ("a.ospreset", "first");
    t.writePreset ("Mellow.ospreset", "Mellow");
    t.writePreset ("zz.ospreset", "last");

    EXPECT_EQ (names (t.library.list()), (std::vector<std::string>{"first", "last", "Mellow"}));

    PresetEntry entry;
    // The lookup ignores letter case and returns the file's real spelling.
    ASSERT_TRUE (t.library.findPresetByName ("mellow", entry));
    EXPECT_EQ (entry.path, t.path ("Mellow.ospreset"));

    // The same-name check sees it too: saving another letter case asks, and
    // replacing writes into the one file.
    std::string saved;
    EXPECT_EQ (t.library.savePreset ({"Tvd1", "MELLOW", {{"a_time", 0.9f}}, {}}, false, saved).code, 11);
    ASSERT_TRUE (t.library.savePreset ({"Tvd1", "MELLOW", {{"a_time", 0.9f}}, {}}, true, saved).ok());
    // The replaced preset keeps its file name Mellow.ospreset, while the name inside it becomes
    // "MELLOW".
    EXPECT_EQ (t.files().count ("MELLOW.ospreset"), 0u);
    EXPECT_EQ (names (t.library.list()), (std::vector<std::string>{"first", "last", "MELLOW"}));
}

TEST (PresetListing, NoFolderMeansNoEntries)
{
    const pendrel::test::TempHome home;
    PresetLibrary library{"Tvd1", {home.home().getChildFile ("missing/folder").getFullPathName().toStdString()}};
    EXPECT_TRUE (library.list().empty());
    // A library without any folder is allowed and acts like an empty one.
    EXPECT_TRUE ((PresetLibrary{"Tvd1", {}}.list().empty()));
}

TEST (PresetListing, SortOrder)
{
    const auto sorted = [] (std::vector<std::string> in)
    {
        std::vector<PresetEntry> entries;

        // Paths are left empty, so the names alone decide the order.
        for (auto& n : in)
            entries.push_back ({n, ""});

        std::sort (entries.begin(), entries.end(), comparePresetEntries);
        return names (entries);
    };

    EXPECT_EQ (sorted ({"cherry", "Banana", "apple"}), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    // When two names are equal apart from letter case, the exact bytes decide: "A" is 0x41 and
    // comes before "a" at 0x61. This keeps the order the same from run to run.
    EXPECT_EQ (sorted ({"alpha", "Alpha"}), (std::vector<std::string>{"Alpha", "alpha"}));
    EXPECT_EQ (sorted ({"ab", "a"}), (std::vector<std::string>{"a", "ab"}));
    // Letters beyond ASCII are compared as bytes and not by language rules. The first byte of "é"
    // is 0xC3, which is above "z" at 0x7A.
    EXPECT_EQ (sorted ({"\xC3\xA9", "z"}), (std::vector<std::string>{"z", "\xC3\xA9"}));
}

TEST (PresetLookup, FindsTheFileANameMapsTo)
{
    PresetTestFolder t;
    PresetEntry entry;

    // A tab is a control character, so this is not a valid name and no file can belong to it.
    EXPECT_FALSE (t.library.findPresetByName ("\t", entry));
    EXPECT_FALSE (t.library.findPresetByName ("Missing", entry));

    juce::File (t.path ("Folder.ospreset")).createDirectory();
    // A folder with a matching name is not a preset.
    EXPECT_FALSE (t.library.findPresetByName ("Folder", entry));

    t.write ("Damaged.ospreset", "garbage");
    // The file is found by its name even though its content cannot be read. As there is no header
    // to take a name from, the entry gets the requested one, trimmed.
    ASSERT_TRUE (t.library.findPresetByName ("  Damaged ", entry));
    EXPECT_EQ (entry.name, "Damaged");
    EXPECT_EQ (entry.path, t.path ("Damaged.ospreset"));

    // The header's name wins; "Tape? Slow" and "Tape: Slow" share one file name.
    t.writePreset ("Tape_ Slow.ospreset", "Tape: Slow");
    // Both "?" and ":" turn into "_" in file names. The entry shows the stored name, so a caller
    // can tell which preset really is in the way.
    ASSERT_TRUE (t.library.findPresetByName ("Tape? Slow", entry));
    EXPECT_EQ (entry.name, "Tape: Slow");

    // File names match without ASCII case, as on the systems the presets came from.
    t.writePreset ("lead.ospreset", "lead");
    ASSERT_TRUE (t.library.findPresetByName ("LEAD", entry));
    EXPECT_EQ (entry.path, t.path ("lead.ospreset"));
    EXPECT_EQ (entry.name, "lead");
}

TEST (PresetLookup, OwnPresetPaths)
{
    PresetTestFolder t;
    const auto& F = t.folder;
    t.writePreset ("x.ospreset", "x");
    t.write ("x.txt", "");
    t.write (".ospreset", "");
    juce::File (t.path ("sub")).createDirectory();
    t.writePreset ("sub/x.ospreset", "x");
    juce::File (t.path ("d.ospreset")).createDirectory();
    ::symlink (t.path ("x.ospreset").c_str(), t.path ("l.ospreset").c_str());
    const auto parent = juce::File (F).getParentDirectory().getFullPathName().toStdString();

    // A path counts as the library's own when it names a regular file with the preset suffix
    // directly in the folder. Single dots and doubled slashes do no harm, but ".." is refused even
    // where it leads back to the same folder. The folder's name has to match in letter case,
    // relative paths are refused, and a link fails although its target is a valid preset.
    const std::vector<std::pair<std::string, bool>> cases{
        {F + "/x.ospreset", true},
        {F + "/./x.ospreset", true},
        {F + "//x.ospreset", true},
        {F + "/../Pendrel Delay/x.ospreset", false},
        {F + "/sub/x.ospreset", false},
        {parent + "/pendrel delay/x.ospreset", false},
        {F + "/x.txt", false},
        {F + "/.ospreset", false},
        {F + "/l.ospreset", false},
        {F + "/d.ospreset", false},
        {F + "/missing.ospreset", false},
        {F + "/x.ospreset/..", false},
        {F + "/a\\..\\x.ospreset", false},
        {"x.ospreset", false},
        {F + "/\xFF.ospreset", false},
    };

    for (const auto& [path, expected] : cases)
    {
        NativePath native;
        EXPECT_EQ (t.library.isOwnPresetPath (path, native), expected) << path;

        // The path is handed back as it was given, without tidying "/./" or "//".
        if (expected)
            EXPECT_EQ (native, path);
    }
}

TEST (PresetLoading, ResultsForEachKindOfFile)
{
    PresetTestFolder t;
    const auto good = t.writePreset ("good.ospreset", "Good");
    const auto other = t.write ("other.ospreset", PresetTestFolder::presetText ("Other", "Xyz9"));
    auto damagedText = PresetTestFolder::presetText ("Damaged");
    // Byte 20 lies behind the first line, which is 16 bytes long. The text is therefore still
    // known as a preset and reported as damaged.
    damagedText[20] ^= 1;
    const auto damaged = t.write ("damaged.ospreset", damagedText);
    auto bigText = PresetTestFolder::presetText ("Big");
    // 2 MiB is well over the limit, and the valid start of the file must not matter.
    bigText.resize (2 << 20, 'x');
    const auto big = t.write ("big.ospreset", bigText);
    // The path is noted while the file exists and the file is removed afterwards, as happens when
    // another program deletes a preset that is still shown in a list.
    const auto gone = t.writePreset ("gone.ospreset", "Gone");
    ::unlink (gone.c_str());

    PresetData data;
    EXPECT_EQ (t.library.loadPresetFile (good, data).code, 0);
    EXPECT_EQ (data.name, "Good");
    EXPECT_EQ (data.parameters.size(), 2u);

    // A missing file and a file outside the folder give the same answer, code 6. The other codes
    // need a file that belongs to the library.
    const std::vector<std::tuple<std::string, int, std::string>> failures{
        {gone, 6, "That is not one of this plugin's presets."},
        {big, 7, "That file is too large to be a preset."},
        {other, 9, "This preset belongs to a different plugin."},
        {damaged, 8, "The preset file is damaged."},
        {"/etc/passwd", 6, "That is not one of this plugin's presets."},
    };

    for (const auto& [path, code, message] : failures)
    {
        // Reset for each case, so that data from an earlier load cannot hide a missing clear.
        data.name = "sentinel";
        const auto r = t.library.loadPresetFile (path, data);
        EXPECT_EQ (r.code, code) << path;
        EXPECT_EQ (r.message, message);
        EXPECT_TRUE (data.name.empty());
    }
}

//==============================================================================
TEST (PresetSaving, RefusesBadNamesAndMissingFolders)
{
    PresetTestFolder t;
    std::string saved;

    // Spaces alone are trimmed to nothing, which counts as having no name.
    auto r = t.library.savePreset ({"Tvd1", "   ", {}, {}}, false, saved);
    EXPECT_EQ (r.code, 1);
    EXPECT_EQ (r.message, "A preset needs a name.");

    // The data's product code has to match the library's, so that a plugin cannot store a preset
    // that it could not load.
    r = t.library.savePreset ({"Xyz9", "Name", {}, {}}, false, saved);
    EXPECT_EQ (r.code, 9);

    // No folder is known at all, which is code 2. A known folder that cannot be used gives code 3
    // below.
    r = PresetLibrary{"Tvd1", {}}.savePreset ({"Tvd1", "Name", {}, {}}, false, saved);
    EXPECT_EQ (r.code, 2);
    EXPECT_EQ (r.message, "Could not find a place to keep presets.");

    // The folder's place is taken by a regular file.
    const auto blocked = t.write ("blocked", "");
    r = PresetLibrary{"Tvd1", {blocked}}.savePreset ({"Tvd1", "Name", {}, {}}, false, saved);
    EXPECT_EQ (r.code, 3);
    EXPECT_EQ (r.message, "Could not write the preset. Check the presets folder and free space.");
    // The saved name is set on success alone, so it is still empty after all four failures.
    EXPECT_TRUE (saved.empty());
}

TEST (PresetSaving, ExistingNamesAskBeforeReplacing)
{
    PresetTestFolder t;
    std::string saved;

    ASSERT_TRUE (t.library.savePreset ({"Tvd1", "  Lead ", {{"a_time", 0.1f}}, {}}, false, saved).ok());
    // Reports the name as stored, without the spaces around it.
    EXPECT_EQ (saved, "Lead");
    const auto first = PresetTestFolder::contents (t.path ("Lead.ospreset"));
    // Searching backwards from position 0 can match only at the start, so this checks how the file
    // begins.
    EXPECT_EQ (first.rfind ("OSTREL-PRESET 1\nproduct Tvd1\nname Lead\n", 0), 0u);

    const PresetData changed{"Tvd1", "Lead", {{"a_time", 0.9f}}, {}};
    auto r = t.library.savePreset (changed, false, saved);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"Lead\" already exists.");
    // Being asked to confirm must not have touched the file.
    EXPECT_EQ (PresetTestFolder::contents (t.path ("Lead.ospreset")), first);

    // Another letter case is the same preset: the prompt names the stored one,
    // and replacing writes into the existing file instead of adding a second.
    r = t.library.savePreset ({"Tvd1", "LEAD", {{"a_time", 0.9f}}, {}}, false, saved);
    EXPECT_EQ (r.message, "A preset called \"Lead\" already exists.");
    ASSERT_TRUE (t.library.savePreset ({"Tvd1", "LEAD", {{"a_time", 0.9f}}, {}}, true, saved).ok());
    // One file is left under its first spelling, while the name stored in it is the new one.
    EXPECT_EQ (t.files(), (std::set<std::string>{"Lead.ospreset"}));
    PresetData back;
    ASSERT_TRUE (t.library.loadPresetFile (t.path ("Lead.ospreset"), back).ok());
    EXPECT_EQ (back.name, "LEAD");
    // Comparing floats with == is right here, because the file stores the exact bits.
    EXPECT_EQ (back.parameters[0].value, 0.9f);

    t.writePreset ("Tape_ Slow.ospreset", "Tape: Slow");
    r = t.library.savePreset ({"Tvd1", "Tape? Slow", {}, {}}, false, saved);
    // The two names differ, but both map to the file "Tape_ Slow.ospreset". The message gives the
    // stored name.
    EXPECT_EQ (r.message, "A preset called \"Tape: Slow\" already exists.");
}

TEST (PresetSaving, NamesNeverLeaveTheFolder)
{
    PresetTestFolder t;
    // Taken for the whole home folder and not just the preset folder, so a file that lands
    // elsewhere in it is found too.
    const auto before = everyFileBelow (t.home.home());
    std::string saved;

    // The names try to climb out, start at the root, use the Windows device name CON or start with
    // a dot. The last one holds an invisible character and is split in two because "\x8Bb" would
    // be read as one hex escape.
    for (const std::string& name : std::vector<std::string>{"../../evil", "..\\..\\evil2", "/etc/x", "CON", ".hidden",
                                                           "a\xE2\x80\x8B"
                                                           "b"})
        ASSERT_TRUE (t.library.savePreset ({"Tvd1", name, {}, {}}, false, saved).ok()) << name;

    auto after = everyFileBelow (t.home.home());

    for (const auto& f : before)
        after.erase (f);

    std::set<std::string> expected;

    // Slashes and a leading dot become "_": "../../evil" turns into "_._.._evil". CON gets "_" in
    // front, and the invisible character is kept as it is.
    for (const std::string& stem : std::vector<std::string>{"_._.._evil", "_._.._evil2", "_etc_x", "_CON", "_hidden",
                                                           "a\xE2\x80\x8B"
                                                           "b"})
        expected.insert (t.path (stem + ".ospreset"));

    // Equality in both directions shows that all six files exist and that nothing else appeared,
    // including temporary files.
    EXPECT_EQ (after, expected);
}

TEST (PresetSaving, TwoProcessesSavingOneNewNameNeverOverwriteEachOther)
{
    // Both check that the name is free, then publish; only one may win.
    for (int round = 0; round < 20; ++round)
    {
        // A fresh folder per round keeps the name free when the two children start.
        PresetTestFolder t;
        // The pipe works as a starting gate. Nothing is written to it; each read waits until all
        // write ends are closed and then returns. That is why a child closes its own write end
        // first, as it would otherwise wait for itself.
        int pipeFds[2];
        ASSERT_EQ (::pipe (pipeFds), 0);
        std::vector<pid_t> children;

        for (int c = 0; c < 2; ++c)
        {
            const pid_t pid = ::fork();

            if (pid == 0)
            {
                char go = 0;
                ::close (pipeFds[1]);
                (void) !::read (pipeFds[0], &go, 1);
                std::string saved;
                const PresetData data{"Tvd1", "Same", {{"a_time", c == 0 ? 0.25f : 0.75f}}, {}};
                // Replacing is not allowed, so the loser must notice at the moment of publishing
                // that the name has been taken. Its result code becomes the exit code.
                const auto r = t.library.savePreset (data, false, saved);
                ::_exit (r.code);
            }

            children.push_back (pid);
        }

        ::close (pipeFds[0]);
        ::close (pipeFds[1]); // both children start at once

        std::multiset<int> codes;

        for (auto pid : children)
        {
            int status = 0;
            ::waitpid (pid, &status, 0);
            ASSERT_TRUE (WIFEXITED (status));
            codes.insert (WEXITSTATUS (status));
        }

        // Which child wins is left open. One must succeed and the other must get the "already
        // exists" code.
        EXPECT_EQ (codes, (std::multiset<int>{0, 11})) << round;
        EXPECT_EQ (t.files(), (std::set<std::string>{"Same.ospreset"}));
    }
}

//==============================================================================
TEST (PresetRenaming, ChangesTheNameAndKeepsTheValues)
{
    PresetTestFolder t;
    std::string saved, renamed;
    ASSERT_TRUE (t.library.savePreset ({"Tvd1", "Old", {{"a_time", 0.3f}}, {{"k", "v\n"}}}, false, saved).ok());

    ASSERT_TRUE (t.library.renamePreset ({"Old", t.path ("Old.ospreset")}, " New ", renamed).ok());
    EXPECT_EQ (renamed, "New");
    // The old file is gone and the new one is there, with the spaces around the new name trimmed.
    EXPECT_EQ (t.files(), (std::set<std::string>{"New.ospreset"}));

    PresetData back;
    ASSERT_TRUE (t.library.loadPresetFile (t.path ("New.ospreset"), back).ok());
    // The name is stored inside the file, so renaming has to write it there as well and not just
    // move the file.
    EXPECT_EQ (back.name, "New");
    EXPECT_EQ (back.parameters[0].value, 0.3f);
    // The line feed shows that extras pass through reading and writing again without change.
    EXPECT_EQ (back.extras[0].value, "v\n");
}

TEST (PresetRenaming, ALetterCaseChangeKeepsOneFile)
{
    PresetTestFolder t;
    t.writePreset ("lead.ospreset", "lead");
    std::string renamed;

    ASSERT_TRUE (t.library.renamePreset ({"lead", t.path ("lead.ospreset")}, "Lead", renamed).ok());
    // Unlike saving over a preset, renaming takes the new spelling into the file name. The old
    // spelling must not stay behind as a second file.
    EXPECT_EQ (t.files(), (std::set<std::string>{"Lead.ospreset"}));
    EXPECT_EQ (names (t.library.list()), (std::vector<std::string>{"Lead"}));

    // The same name again rewrites the same file.
    ASSERT_TRUE (t.library.renamePreset ({"Lead", t.path ("Lead.ospreset")}, "Lead", renamed).ok());
    EXPECT_EQ (t.files(), (std::set<std::string>{"Lead.ospreset"}));
}

TEST (PresetRenaming, NeverReplacesAnotherPreset)
{
    PresetTestFolder t;
    const auto a = t.writePreset ("A.ospreset", "A");
    const auto b = t.writePreset ("B.ospreset", "B");
    // The file name and the name inside differ here. The file name still blocks a rename to
    // "LEAD", and the message shows the name inside.
    const auto hidden = t.write ("LEAD.ospreset", PresetTestFolder::presetText ("hidden", "Tvd1", 0.9f));
    const auto lead = t.writePreset ("Lead.ospreset", "Lead");
    const auto before = t.files();
    std::string renamed;

    // "b" is the same name as "B" apart from letter case, so the target counts as taken.
    auto r = t.library.renamePreset ({"A", a}, "b", renamed);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"B\" already exists.");

    // "LEAD.ospreset" holds a different preset that the listing hides behind "Lead".
    r = t.library.renamePreset ({"Lead", lead}, "LEAD", renamed);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"hidden\" already exists.");

    // Both the set of files and their bytes must be as before, since a refused rename may not
    // change either side.
    EXPECT_EQ (t.files(), before);
    EXPECT_EQ (PresetTestFolder::contents (a), PresetTestFolder::presetText ("A"));
    EXPECT_EQ (PresetTestFolder::contents (b), PresetTestFolder::presetText ("B"));
    EXPECT_EQ (PresetTestFolder::contents (hidden), PresetTestFolder::presetText ("hidden", "Tvd1", 0.9f));
    EXPECT_EQ (PresetTestFolder::contents (lead), PresetTestFolder::presetText ("Lead"));
}

TEST (PresetRenaming, StaleAndForeignEntries)
{
    PresetTestFolder t;
    std::string renamed;
    const auto gone = t.writePreset ("gone.ospreset", "gone");
    ::unlink (gone.c_str());

    // The entry was valid when it was made, but its file is gone. It gets the same code as a path
    // outside the folder.
    EXPECT_EQ (t.library.renamePreset ({"gone", gone}, "x", renamed).code, 6);
    EXPECT_EQ (t.library.renamePreset ({"passwd", "/etc/passwd"}, "x", renamed).code, 6);

    const auto good = t.writePreset ("good.ospreset", "good");
    // The new name is refused while the preset is still in place, so the old file stays.
    const auto r = t.library.renamePreset ({"good", good}, "a\tb", renamed);
    EXPECT_EQ (r.message, "Preset names cannot contain control characters.");
    EXPECT_EQ (t.files(), (std::set<std::string>{"good.ospreset"}));
}

TEST (PresetDeleting, RemovesOnlyOwnPresetFiles)
{
    PresetTestFolder t;
    const auto good = t.writePreset ("good.ospreset", "good");
    const auto outside = t.home.home().getChildFile ("outside.ospreset").getFullPathName().toStdString();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement.
    std::ofstream (outside) << PresetTestFolder::presetText ("outside");
    const auto link = t.path ("link.ospreset");
    ::symlink (outside.c_str(), link.c_str());

    EXPECT_TRUE (t.library.deletePreset ({"good", good}).ok());
    EXPECT_FALSE (juce::File (good).exists());

    auto r = t.library.deletePreset ({"good", good});
    EXPECT_EQ (r.code, 6); // no longer a regular file in the folder

    r = t.library.deletePreset ({"outside", outside});
    EXPECT_EQ (r.code, 6);
    EXPECT_EQ (r.message, "That is not one of this plugin's presets.");
    // The link lies in the folder and has the right suffix, but is not a regular file. Deleting
    // through it must not reach the file outside.
    EXPECT_EQ (t.library.deletePreset ({"link", link}).code, 6);
    EXPECT_EQ (t.library.deletePreset ({"up", t.folder + "/../Pendrel Delay/x.ospreset"}).code, 6);
    // Checked last, after the attempts by direct path and by link.
    EXPECT_TRUE (juce::File (outside).existsAsFile());
}

TEST (PresetFixtures, AStoredPresetKeepsLoading)
{
    // Made by an independent implementation of the format (tests/tools/ospreset_ref.py).
    const auto fixture =
        juce::File (PENDREL_TESTS_DIR).getChildFile ("presets/fixtures").getChildFile ("Slow Tape.ospreset");
    ASSERT_TRUE (fixture.existsAsFile());

    PresetTestFolder t;
    const auto stored = PresetTestFolder::contents (fixture.getFullPathName().toStdString());
    // The fixture is copied into the test folder because the library loads files from its own
    // folder only.
    const auto path = t.write ("Slow Tape.ospreset", stored);

    ASSERT_EQ (names (t.library.list()), (std::vector<std::string>{"Slow Tape"}));
    PresetData data;
    ASSERT_TRUE (t.library.loadPresetFile (path, data).ok());
    ASSERT_EQ (data.parameters.size(), 3u);
    EXPECT_EQ (data.parameters[0].value, 0.25f);
    EXPECT_EQ (data.parameters[1].value, 0.5f);
    EXPECT_EQ (data.parameters[2].id, "a_character");
    ASSERT_EQ (data.extras.size(), 1u);
    // The extra holds a line feed, a tab, a backslash and a UTF-8 letter, so the stored escapes
    // are decoded too.
    EXPECT_EQ (data.extras[0].value, "two\nlines\ttab \\ \xC3\xA9");

    std::string again;
    ASSERT_TRUE (writePresetText (data, again).ok());
    // Writing the loaded data must give the stored bytes again, so a change in the writer's
    // spelling or in the hash is caught here.
    EXPECT_EQ (again, stored);
}
