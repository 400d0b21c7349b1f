// The preset selector: its popup walked item by item, and its choices carried
// out as the popup's callback would.

#include "tests/processor/presets/PresetDialogSupport.h"
#include "tests/processor/presets/PresetUiFixture.h"

#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace ostrel::presets;
using pendrel::test::PresetTestFolder;

namespace
{
// A copy of the item fields the tests compare, which stays valid after the popup is gone; the
// popup is often a temporary.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, isHeader, hasSubMenu;
};

/** The top level of a popup in order, separators left out. */
std::vector<Item> topLevel (const juce::PopupMenu& popup)
{
    std::vector<Item> items;

    // Without a second argument the iterator stays on this level, so submenu entries are not
    // listed.
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
    {
        const auto& i = it.getItem();

        if (!i.isSeparator)
            items.push_back ({i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.subMenu != nullptr});
    }

    return items;
}

// Returns the first match in popup order, or null. The pointer goes into the vector passed in, so
// that vector must outlive it.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& i : items)
        if (i.text == text)
            return &i;

    return nullptr;
}

std::vector<int> tickedIds (const juce::PopupMenu& popup)
{
    std::vector<int> ids;

    // The second argument makes the iterator enter submenus, so a stray tick under Rename or
    // Delete would be reported too.
    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);

    return ids;
}

// The popup keeps ownership of what is returned and must outlive it. Null means that the text is
// missing or that its item has no submenu.
const juce::PopupMenu* subMenu (const juce::PopupMenu& popup, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();

    return nullptr;
}

struct Selector : pendrel::test::PresetUiFixture
{
    // A derived destructor runs before its base is torn down, so the dialogs close while the
    // fixture's members still exist.
    ~Selector() override { pendrel::test::closeAllDialogs(); }

    /** Lets any asynchronous change notification arrive. */
    void settle() { pendrel::test::pumpPostedMessages(); }

    /** Waits for the next change notification. */
    void awaitChange()
    {
        // Read before pumping: a notification delivered before this call does not count, so call
        // it straight after the choice that causes one.
        const int seen = changes;
        EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return changes > seen; })) << "no change arrived";
    }
};
} // namespace

TEST_F (Selector, WithoutPresetsTheUserSectionOnlyOffersToSave)
{
    const auto items = topLevel (box.buildPopup());
    const auto bank = factoryPresetBank();

    // "Default", six headings and the bank, then the user section.
    ASSERT_GE (items.size(), 1 + 6 + bank.size());
    EXPECT_EQ (items[0].text, "Default");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_TRUE (items[1].isHeader);
    EXPECT_EQ (items[1].text, bank.front().category);
    // "Default" has id 1, so the bank runs from 2 to 45. Those 44 presets and "Default" make the
    // 45 factory items counted below.
    EXPECT_EQ (find (items, "Tape Slap 120")->id, 2);
    EXPECT_EQ (find (items, "Static Between Stations")->id, 45);
    int headings = 0, factoryItems = 0;

    for (const auto& i : items)
    {
        // Stops here so that the user section's own heading and entries stay out of both totals.
        if (i.text == "User")
            break;

        headings += i.isHeader ? 1 : 0;
        factoryItems += i.isHeader ? 0 : 1;
    }

    EXPECT_EQ (headings, 6);
    EXPECT_EQ (factoryItems, 45);

    const auto* user = find (items, "User");
    ASSERT_NE (user, nullptr);
    EXPECT_TRUE (user->isHeader);

    const auto* none = find (items, "No saved presets yet");
    ASSERT_NE (none, nullptr);
    EXPECT_EQ (none->id, 10000);
    EXPECT_FALSE (none->enabled);

    EXPECT_EQ (find (items, "Save preset...")->id, 10001);
    EXPECT_TRUE (find (items, "Save preset...")->enabled);
    EXPECT_EQ (find (items, "Show preset folder")->id, 10002);

    // With nothing to rename or delete, both submenus stay in the popup but cannot be opened.
    for (const char* sub : {"Rename preset", "Delete preset"})
    {
        SCOPED_TRACE (sub);
        ASSERT_NE (find (items, sub), nullptr);
        EXPECT_TRUE (find (items, sub)->hasSubMenu);
        EXPECT_FALSE (find (items, sub)->enabled);
    }

    EXPECT_EQ (tickedIds (box.buildPopup()), std::vector<int>{1});
}

TEST_F (Selector, ListsTheFirst400PresetsAndLoadsByPosition)
{
    for (int i = 0; i < 500; ++i)
    {
        const auto name = juce::String ("Preset ") + juce::String (i).paddedLeft ('0', 3);
        // Padded numbers make alphabetical and numeric order agree, so a position in the listing
        // equals the number in the name. The stored value is i / 1000, which later shows which
        // file was loaded: 0.399 for "Preset 399".
        disk.write ((name + ".ospreset").toStdString(),
                    PresetTestFolder::presetText (name.toStdString(), "Tvd1", (float) i / 1000.0f));
    }

    // Kept in a variable because the submenus read below belong to it.
    const auto popup = box.buildPopup();
    const auto items = topLevel (popup);
    int listed = 0;

    for (const auto& i : items)
        if (i.id >= 10100 && i.id < 10500)
            ++listed;

    EXPECT_EQ (listed, 400);
    EXPECT_EQ (find (items, "Preset 000")->id, 10100);
    EXPECT_EQ (find (items, "Preset 399")->id, 10499);
    EXPECT_EQ (find (items, "Preset 400"), nullptr);
    EXPECT_TRUE (find (items, "Rename preset")->enabled);

    const auto renames = topLevel (*subMenu (popup, "Rename preset"));
    const auto deletes = topLevel (*subMenu (popup, "Delete preset"));
    ASSERT_EQ (renames.size(), 400u);
    ASSERT_EQ (deletes.size(), 400u);
    // Load ids start at 10100, rename ids at 10500 and delete ids at 10900, each plus the
    // position: 10500 + 399 = 10899 and 10900 + 399 = 11299. The limit of 400 keeps the blocks
    // apart, since position 400 would turn a load into 10500, the first rename.
    EXPECT_EQ (renames.back().id, 10899);
    EXPECT_EQ (deletes.back().id, 11299);
    EXPECT_EQ (deletes.back().text, "Preset 399");
    EXPECT_FALSE (renames.back().ticked);

    box.handleChoice (10499);
    EXPECT_EQ (menu->currentName, "Preset 399");
    EXPECT_EQ (shownName(), "Preset 399");
    EXPECT_NEAR (processor.parameters.getParameter ("a_time")->getValue(), 0.399f, 1.0e-6f);
}

TEST_F (Selector, DismissingOrARefusalDoesNothing)
{
    // With one preset only position 0 exists, so 10101, 10501 and 10901 each point one past the
    // end, for load, rename and delete. 10003 and 10099 lie in the gap between the commands and
    // the first load id.
    disk.writePreset ("Mine.ospreset", "Mine");
    // Building the popup refreshes the listing that choices are looked up in, so it has to follow
    // the writing of the files.
    box.buildPopup();
    const auto values = processor.parameters.copyState().toXmlString();

    // Dismissed, unused offsets and positions past the one listed preset.
    for (int id : {0, 10000, 10003, 10099, 10101, 10501, 10901})
        box.handleChoice (id);

    settle();
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (pendrel::test::openDialogs().size(), 0u);

    int asked = 0;
    box.canAct = [&asked]
    {
        ++asked;
        return false;
    };

    // These five would all act if allowed: load, save, show the folder, rename and delete. Each
    // must ask exactly once, and a refusal must come before any dialog or file change.
    for (int id : {10100, 10001, 10002, 10500, 10900})
        box.handleChoice (id);

    settle();
    EXPECT_EQ (asked, 5);
    EXPECT_TRUE (menu->currentName.isEmpty());
    EXPECT_EQ (pendrel::test::openDialogs().size(), 0u);
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), values);
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Mine.ospreset"}));
}

TEST_F (Selector, AFileGoneSinceTheListingIsReported)
{
    const auto path = disk.writePreset ("Mine.ospreset", "Mine");
    box.buildPopup();
    // Removed after the popup was built, so position 0 still leads to an entry whose file no
    // longer exists.
    std::remove (path.c_str());

    box.handleChoice (10100);
    const auto dialogs = pendrel::test::openDialogs();
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0]->getName(), "Could not load preset");
    EXPECT_EQ (pendrel::test::messageOf (*dialogs[0]), "That is not one of this plugin's presets.");
    EXPECT_EQ (pendrel::test::buttonsOf (*dialogs[0]), "OK");
    EXPECT_TRUE (menu->currentName.isEmpty());
}

TEST_F (Selector, ALoadedPresetIsShownTickedAndLeftForAnyFactoryPick)
{
    // Item ids start at 1 and program numbers at 0, hence the subtraction.
    processor.setCurrentProgram (factoryId ("Tape Slap 120") - 1);
    box.setSelectedId (factoryId ("Tape Slap 120"), juce::dontSendNotification);
    setPlain ("a_feedback", 12.0f);
    ASSERT_TRUE (menu->save ("Mine", false).ok());
    // Saving makes the new preset the current one. Clearing the name means that the checks below
    // see what the load itself sets.
    menu->clearCurrentName();
    box.buildPopup();

    box.handleChoice (10100);
    EXPECT_EQ (box.getText(), "Mine");
    // 0 means that no factory item is selected and the box shows bare text. A combo box ignores a
    // pick of the id it already holds, so this is what lets the earlier factory item be chosen
    // again.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (shownName(), "Mine");

    const auto popup = box.buildPopup();
    EXPECT_EQ (tickedIds (popup), std::vector<int>{10100}) << "the user item, and no factory item by its text";

    // The program that was current before the user preset: applied again.
    setPlain ("a_feedback", 12.0f);
    // The program number is the same before and after the pick, so only the count can show that it
    // was applied again.
    const auto programChanges = processor.programChangeCount.load();
    box.handleChoice (factoryId ("Tape Slap 120"));
    awaitChange();
    EXPECT_EQ (processor.programChangeCount.load(), programChanges + 1);
    EXPECT_NE (plain ("a_feedback"), 12.0f);
    EXPECT_TRUE (menu->currentName.isEmpty());
    EXPECT_TRUE (shownName().isEmpty());
    EXPECT_FALSE (box.userPresetWasShown) << "the editor's handler took the flag";
    EXPECT_EQ (tickedIds (box.buildPopup()), std::vector<int>{factoryId ("Tape Slap 120")});
}

TEST_F (Selector, AUserPresetNamedLikeAFactoryPresetGivesWayToIt)
{
    // The framework quietly selects the factory item whose text the box shows;
    // choosing that item must still apply it.
    setPlain ("a_feedback", 10.0f);
    ASSERT_TRUE (menu->save ("Pad Wash", false).ok());
    box.buildPopup();
    box.handleChoice (10100);
    ASSERT_EQ (box.getText(), "Pad Wash");
    // The user preset holds 10 and the factory preset of the same name gives 60, so the value
    // tells which of the two is in force.
    ASSERT_FLOAT_EQ (plain ("a_feedback"), 10.0f);

    box.handleChoice (factoryId ("Pad Wash"));
    awaitChange();
    EXPECT_FLOAT_EQ (plain ("a_feedback"), 60.0f);
    EXPECT_EQ (processor.getCurrentProgram(), factoryId ("Pad Wash") - 1);
    EXPECT_TRUE (menu->currentName.isEmpty());

    // "Default" is id 1 and so the usual selection.
    setPlain ("a_feedback", 10.0f);
    ASSERT_TRUE (menu->save ("Default", false).ok());
    // The processor already stands at program 0, so the pick below must apply it although the
    // number does not change.
    processor.setCurrentProgram (0);
    box.buildPopup();
    box.handleChoice (10100);
    ASSERT_FLOAT_EQ (plain ("a_feedback"), 10.0f);
    box.handleChoice (1);
    awaitChange();
    EXPECT_NE (plain ("a_feedback"), 10.0f);
}

TEST_F (Selector, AForeignPresetIsNotApplied)
{
    disk.write ("Other.ospreset", PresetTestFolder::presetText ("Other", "Zzz9"));
    box.buildPopup();
    EXPECT_TRUE (menu->entries.empty()) << "the listing skips other plug-ins' presets";

    const auto values = processor.parameters.copyState().toXmlString();
    // The listing hides this file, so no choice can reach it. Passing the entry directly checks
    // that loading refuses it as well, before any parameter moves.
    const auto r = box.loadPreset ({"Other", disk.path ("Other.ospreset")});
    EXPECT_EQ (r.code, 9);
    EXPECT_EQ (r.message, "This preset belongs to a different plugin.");
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), values);
}

TEST_F (Selector, ShowingTheFolderCreatesItAndRevealsItOnce)
{
    const auto bin = disk.home.home().getChildFile ("bin");
    bin.createDirectory();
    const auto log = disk.home.home().getChildFile ("reveal.log").getFullPathName().toStdString();
    const auto fake = bin.getChildFile ("xdg-open").getFullPathName().toStdString();
    // This script takes the place of the desktop's opener and logs each argument on its own line,
    // so a log of just the folder and a newline means one start with one argument. The temporary
    // stream closes at the end of the statement, so the script is complete before it runs.
    std::ofstream (fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log << "'\n";
    ::chmod (fake.c_str(), 0755);

    // Copied into a string, because the pointer from getenv may not survive setenv. PATH belongs
    // to the whole process and is put back at the end; the checks in this test are non-fatal, so
    // that line is reached.
    const juce::String savedPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);

    // The folder comes from the environment; no character of it may run.
    juce::File (disk.folder).deleteRecursively();
    const auto pwned = disk.home.home().getChildFile ("PWNED").getFullPathName().toStdString();
    // A shell that expanded this text would run touch and create the marker file. The marker path
    // contains slashes, so the name also spans several nested directories, all of which have to be
    // created.
    const auto folder = disk.folder + "/x\"$(touch " + pwned + ")\"`touch " + pwned + "`/Presets";
    menu->adapter.folderOverride = {folder};

    box.handleChoice (10002);
    std::string logged;

    // The opener runs as a process of its own, which a busy machine starts late.
    for (int waitedMs = 0; waitedMs < pendrel::test::eventLimitMs && logged.empty(); waitedMs += 10)
    {
        // Polling ends with the first output. If the opener never starts, the log stays empty and
        // the comparison below fails.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        logged = PresetTestFolder::contents (log);
    }

    EXPECT_TRUE (juce::File (folder).isDirectory());
    EXPECT_EQ (logged, folder + "\n");
    EXPECT_FALSE (juce::File (pwned).exists());

    // No place for presets at all: nothing is created or started.
    menu->adapter.folderOverride.clear();
    menu->adapter.productName.clear();
    box.handleChoice (10002);
    // Something that should not happen gives no event to wait for, so a fixed pause gives a wrong
    // start time to show up in the log.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (PresetTestFolder::contents (log), folder + "\n");

    ::setenv ("PATH", savedPath.toRawUTF8(), 1);
    juce::File (disk.folder).createDirectory();
    // Taken again so that it includes the script and the log this test added under the home.
    before = pendrel::test::treeBelow (disk.home.home(), juce::File (disk.folder));
}

TEST (PlainSelector, WithoutAMenuThePopupHoldsOnlyItsOwnItems)
{
    // No menu is attached, so there is no user section and no need for the processor or a preset
    // folder.
    PresetComboBox box;
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.setSelectedId (2, juce::dontSendNotification);

    const auto items = topLevel (box.buildPopup());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].ticked);
    EXPECT_TRUE (items[1].ticked);
}
