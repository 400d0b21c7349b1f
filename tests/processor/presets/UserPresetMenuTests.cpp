// The user preset menu's cores, without dialogs: save, rename and delete as
// the dialogs run them, in a temporary preset folder.

#include "tests/processor/presets/PresetUiFixture.h"

#include <fstream>

using namespace ostrel::presets;
using pendrel::test::PresetTestFolder;
using pendrel::test::PresetUiFixture;

namespace
{
// Gives what follows the first "name " up to the end of that line, or an empty string when there
// is none. For "name Lead\n" the match is at 0 and the line break at 9, so 9 - 0 - 5 = 4
// characters are taken: "Lead".
std::string nameLineOf (const std::string& path)
{
    const auto text = PresetTestFolder::contents (path);
    const auto start = text.find ("name ");
    return start == std::string::npos ? std::string() : text.substr (start + 5, text.find ('\n', start) - start - 5);
}

using MenuCores = PresetUiFixture;
} // namespace

TEST_F (MenuCores, RefusedSavesGiveTheirSentenceAndWriteNothing)
{
    // An ordinary file stands where the last case names its folder, so that save cannot write
    // there.
    const auto regularFile = disk.home.home().getChildFile ("not-a-folder").getFullPathName().toStdString();
    std::ofstream (regularFile) << "x";
    // The test itself has just added a file outside the preset folder, so the snapshot is taken
    // again; the fixture's destructor would otherwise report that file as a change.
    before = pendrel::test::treeBelow (disk.home.home(), juce::File (disk.folder));

    struct Case
    {
        const char* what;
        std::vector<std::string> folders;
        std::string productName;
        juce::String name;
        int code;
        std::string message;
    };

    // The codes tell the reasons apart: 1 for a name that cannot be used, 2 for no folder, 3 for a
    // failed write. The long name is one character past the limit of 64.
    const Case cases[] = {
        {"only spaces", {disk.folder}, "Pendrel Delay", "   ", 1, "A preset needs a name."},
        {"a tab", {disk.folder}, "Pendrel Delay", "a\tb", 1, "Preset names cannot contain control characters."},
        {"65 characters",
         {disk.folder},
         "Pendrel Delay",
         juce::String::repeatedString ("x", 65),
         1,
         "Preset names can be up to 64 characters."},
        {"no folder", {}, "", "Lead", 2, "Could not find a place to keep presets."},
        {"folder is a file",
         {regularFile},
         "Pendrel Delay",
         "Lead",
         3,
         "Could not write the preset. Check the presets folder and free space."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one menu, so both fields are set anew for each; the folderless case
        // empties them together.
        menu->adapter.folderOverride = c.folders;
        menu->adapter.productName = c.productName;
        const auto r = menu->save (c.name, false);
        EXPECT_EQ (r.code, c.code);
        EXPECT_EQ (r.message, c.message);
        EXPECT_TRUE (menu->currentName.isEmpty());
    }

    // No refused save may leave a file in the preset folder or call onPresetsChanged.
    EXPECT_TRUE (disk.files().empty());
    EXPECT_EQ (presetsChanged, 0);
}

TEST_F (MenuCores, SavingAnExistingNameAsksAndOverwritingReplaces)
{
    // The values 10 and 70 make the two saved files differ, which lets the comparisons of contents
    // below tell a refused save from a replacing one.
    setPlain ("a_feedback", 10.0f);
    // Outer spaces are dropped before the name is used: "  Lead " gives the file Lead.ospreset and
    // the current name "Lead".
    ASSERT_TRUE (menu->save ("  Lead ", false).ok());
    EXPECT_EQ (menu->currentName, "Lead");
    EXPECT_TRUE (shownName().isEmpty()) << "saving does not claim the settings came from the file";
    const auto first = PresetTestFolder::contents (disk.path ("Lead.ospreset"));

    setPlain ("a_feedback", 70.0f);
    auto r = menu->save ("Lead", false);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"Lead\" already exists.");
    EXPECT_EQ (PresetTestFolder::contents (disk.path ("Lead.ospreset")), first);

    r = menu->save ("Lead", true);
    EXPECT_TRUE (r.ok());
    EXPECT_TRUE (r.message.empty());
    EXPECT_NE (PresetTestFolder::contents (disk.path ("Lead.ospreset")), first);
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Lead.ospreset"}));
    // The first save and the overwrite count, 1 + 1 = 2; the refused save between them does not.
    EXPECT_EQ (presetsChanged, 2);
}

TEST_F (MenuCores, NamesSharingAFileNameCollide)
{
    // "?" and ":" both become "_" in a file name; letter case does not count.
    disk.writePreset ("Tape_ Slow.ospreset", "Tape: Slow");
    disk.writePreset ("lead.ospreset", "lead");

    // Both names give the file name "Tape_ Slow", so they collide although they differ. The
    // message quotes the preset already there, not the name typed.
    auto r = menu->save ("Tape? Slow", false);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"Tape: Slow\" already exists.");

    r = menu->save ("Lead", false);
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"lead\" already exists.");

    // Replacing writes into the file found, so one preset does not become two.
    ASSERT_TRUE (menu->save ("Lead", true).ok());
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Tape_ Slow.ospreset", "lead.ospreset"}));
    // The file keeps its old spelling while the name inside it takes the new one.
    EXPECT_EQ (nameLineOf (disk.path ("lead.ospreset")), "Lead");
}

TEST_F (MenuCores, ANameThatLooksLikeAPathStaysInTheFolder)
{
    ASSERT_TRUE (menu->save ("../../x", false).ok());
    // The first dot and both slashes turn into underscores, so "../../x" becomes "_._.._x", a
    // plain file name with no folder steps left. The current name stays as typed.
    EXPECT_EQ (disk.files(), (std::set<std::string>{"_._.._x.ospreset"}));
    EXPECT_EQ (menu->currentName, "../../x");
}

TEST_F (MenuCores, RenamingKeepsEveryOtherPresetIntact)
{
    disk.writePreset ("lead.ospreset", "lead");
    // A preset does not collide with itself when only letter case changes: it moves to the new
    // file name and leaves no second file.
    ASSERT_TRUE (menu->renamePreset (entryNamed ("lead"), "Lead").ok());
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Lead.ospreset"}));
    EXPECT_EQ (nameLineOf (disk.path ("Lead.ospreset")), "Lead");

    // Onto another preset's name: refused, both files as they were.
    disk.writePreset ("Pad.ospreset", "Pad");
    const auto lead = PresetTestFolder::contents (disk.path ("Lead.ospreset"));
    const auto pad = PresetTestFolder::contents (disk.path ("Pad.ospreset"));
    auto r = menu->renamePreset (entryNamed ("Lead"), "pad");
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (r.message, "A preset called \"Pad\" already exists.");
    EXPECT_EQ (PresetTestFolder::contents (disk.path ("Lead.ospreset")), lead);
    EXPECT_EQ (PresetTestFolder::contents (disk.path ("Pad.ospreset")), pad);

    // A case variant the listing hides (its name folds onto "Lead") is a
    // different preset, never replaced.
    const auto hidden = disk.writePreset ("LEAD.ospreset", "Lead");
    const auto hiddenBytes = PresetTestFolder::contents (hidden);
    // The entry is built by hand so that its path is Lead.ospreset, whichever of the two files the
    // listing shows. This case needs a file system that tells LEAD.ospreset from Lead.ospreset.
    r = menu->renamePreset ({"Lead", disk.path ("Lead.ospreset")}, "LEAD");
    EXPECT_EQ (r.code, 11);
    EXPECT_EQ (PresetTestFolder::contents (hidden), hiddenBytes);
    EXPECT_EQ (PresetTestFolder::contents (disk.path ("Lead.ospreset")), lead);
    // Only the first rename went through; files put there by writePreset bypass the menu and are
    // not counted.
    EXPECT_EQ (presetsChanged, 1);
}

TEST_F (MenuCores, RenamingFollowsTheCurrentAndTheShownName)
{
    disk.writePreset ("One.ospreset", "One");
    disk.writePreset ("Two.ospreset", "Two");

    // Two records hold a name, the menu's current one and the processor's shown one. Both are set
    // by hand, since no preset is loaded here.
    menu->currentName = "One";
    processor.shownPreset.setUserPresetName ("One");
    ASSERT_TRUE (menu->renamePreset (entryNamed ("Two"), "Second").ok());
    EXPECT_EQ (menu->currentName, "One");
    EXPECT_EQ (shownName(), "One");

    ASSERT_TRUE (menu->renamePreset (entryNamed ("One"), " First ").ok());
    EXPECT_EQ (menu->currentName, "First");
    EXPECT_EQ (shownName(), "First");

    // The shown name alone (a restored state, before the menu refreshed).
    menu->currentName.clear();
    // Each record is matched on its own: the empty current name stays empty while the shown one
    // goes from "First" to "Primero".
    ASSERT_TRUE (menu->renamePreset (entryNamed ("First"), "Primero").ok());
    EXPECT_TRUE (menu->currentName.isEmpty());
    EXPECT_EQ (shownName(), "Primero");
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Primero.ospreset", "Second.ospreset"}));
}

TEST_F (MenuCores, DeletingForgetsTheCurrentPresetAndRefusesStrangers)
{
    disk.writePreset ("One.ospreset", "One");
    disk.writePreset ("Two.ospreset", "Two");
    menu->currentName = "One";
    processor.shownPreset.setUserPresetName ("One");

    ASSERT_TRUE (menu->deletePreset (entryNamed ("Two")).ok());
    EXPECT_EQ (menu->currentName, "One");
    EXPECT_EQ (shownName(), "One");

    // Kept in a variable because the deletion takes the entry out of the listing, and it is needed
    // once more afterwards.
    const auto one = entryNamed ("One");
    ASSERT_TRUE (menu->deletePreset (one).ok());
    EXPECT_TRUE (menu->currentName.isEmpty());
    EXPECT_TRUE (shownName().isEmpty());
    EXPECT_TRUE (disk.files().empty());
    EXPECT_EQ (presetsChanged, 2);

    // A stale entry: the file went after the listing. Checked again on disk,
    // it is no longer one of the presets.
    auto r = menu->deletePreset (one);
    EXPECT_EQ (r.code, 6);
    EXPECT_EQ (r.message, "That is not one of this plugin's presets.");

    // This file exists and holds preset text, so its refusal below cannot be put down to a missing
    // file.
    const auto outside = disk.home.home().getChildFile ("x.ospreset").getFullPathName().toStdString();
    std::ofstream (outside) << PresetTestFolder::presetText ("x");
    // Taken again with the new file in it: should a refused call delete or rename that file, the
    // fixture's destructor sees the difference.
    before = pendrel::test::treeBelow (disk.home.home(), juce::File (disk.folder));
    EXPECT_EQ (menu->deletePreset ({"x", outside}).code, 6);
    EXPECT_EQ (menu->renamePreset ({"x", outside}, "y").code, 6);
    EXPECT_EQ (menu->deletePreset ({"One", disk.folder + "/../Pendrel Delay/One.ospreset"}).code, 6);
    EXPECT_EQ (presetsChanged, 2);
}

TEST_F (MenuCores, CurrentNameFollowsTheShownRecord)
{
    processor.shownPreset.setUserPresetName ("Restored");
    menu->refreshCurrentName();
    EXPECT_EQ (menu->currentName, "Restored");
    EXPECT_TRUE (menu->isCurrent ({"Restored", "p"}));
    // Letter case counts here, unlike in the check for names already taken.
    EXPECT_FALSE (menu->isCurrent ({"restored", "p"}));

    menu->clearCurrentName();
    EXPECT_TRUE (menu->currentName.isEmpty());
    EXPECT_TRUE (shownName().isEmpty());
    // With no current preset nothing is current, not even an entry whose own name is empty.
    EXPECT_FALSE (menu->isCurrent ({"", "p"}));

    // With no shown record to read, refreshing empties the name instead of leaving the old one.
    menu->adapter.shownPreset = nullptr;
    menu->currentName = "Stale";
    menu->refreshCurrentName();
    EXPECT_TRUE (menu->currentName.isEmpty());
}
