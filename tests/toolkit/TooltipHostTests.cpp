/*
 * Checks a TooltipHost without a display: the tests read its popup menu back as plain items, call
 * their actions directly, and look for the effect in the card windows and in the settings file.
 * File contents are read through a newly built SharedSettingsFile, so a check sees what was really
 * written and not what the host's own object holds. Notes are counted by imitating the card
 * window's steps, and one test starts this same executable again to share the count across
 * processes.
 */
#include "toolkit/ui/TooltipHost.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tovik2::ui::TooltipHost;
using tovik2::ui::detail::SharedSettingsFile;
using Keys = SharedSettingsFile::Keys;

namespace
{
/** Set for a child copy of this program: the settings file it works on. */
constexpr const char* childFileVariable = "PENDREL_TOOLTIP_HOST_CHILD";

// With failSaves the object gets doNotSave, so a change reaches the editors of this process while
// the file keeps its old value.
std::shared_ptr<SharedSettingsFile> settingsOn (const juce::File& file, bool failSaves = false)
{
    auto options = SharedSettingsFile::defaultOptions();
    options.doNotSave = failSaves;
    return std::make_shared<SharedSettingsFile> (options, file);
}

/** What the card window does when a new card is built: give it the note while
    the host's budget and the shared count allow. True when it got the note. */
bool buildNewCard (TooltipHost& host)
{
    auto& w = host.getWindow();

    // The window's own budget is asked first, then the count shared through the file; an empty
    // hintAvailable means no shared limit.
    if (w.hintBudget <= 0 || (w.hintAvailable && !w.hintAvailable()))
        return false;

    // The budget drops before the callback, which is called unchecked, so the host must have set
    // it.
    --w.hintBudget;
    w.onHintShown();
    return true;
}

// Ten tries are more than the largest budget of three, so the result is everything this host could
// still get.
int notesFromManyCards (TooltipHost& host)
{
    int notes = 0;
    for (int i = 0; i < 10; ++i)
        notes += buildNewCard (host) ? 1 : 0;
    return notes;
}

struct Item
{
    juce::String text;
    bool ticked = false, header = false;
    std::function<void()> action;
};

// Copies the items, since the iterator's reference is only good until its next step. Submenus are
// not entered, and a separator would count as an item in the size checks.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({item.text, item.isTicked, item.isSectionHeader, item.action});
    }
    return items;
}

// The result points into items, so a temporary list may only be used within the same statement.
const Item& find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return item;

    // Static, so the reference stays valid after a miss; its action is empty and calling it would
    // throw.
    static const Item none;
    ADD_FAILURE() << "no item " << text;
    return none;
}

class TooltipHostTest : public ::testing::Test
{
protected:
    // Must stay first: file is built from home and settings from file, in declaration order.
    pendrel::test::TempHome home;
    juce::File file = home.home().getChildFile ("Ostrel Audio/OstrelUI.settings");
    std::shared_ptr<SharedSettingsFile> settings = settingsOn (file);

    /** Another process's view of the same file. */
    juce::String stored (const char* key) { return settingsOn (file)->getString (key, "<none>"); }
    // A failed assertion here only leaves this helper; the calling test carries on, marked as
    // failed.
    void store (const char* key, const juce::var& value) { ASSERT_TRUE (settingsOn (file)->setValue (key, value)); }
};
} // namespace

/** The other process of the hint-budget test; skipped in a normal run. */
TEST (TooltipHostChild, Run)
{
    const char* path = std::getenv (childFileVariable);

    if (path == nullptr)
        GTEST_SKIP() << "runs only as a child process of the tooltip host tests";

    juce::Component editor;
    TooltipHost host (editor, 850, settingsOn (juce::File (juce::String (path))));
    std::printf ("notes=%d\n", notesFromManyCards (host));
}

TEST_F (TooltipHostTest, TheStoredSwitchDecidesHowANewEditorStarts)
{
    // The settings object already exists at this point, so the host has to pick up a value written
    // after that object was made.
    store (Keys::showTooltips, false);

    juce::Component editor;
    TooltipHost host (editor, 850, settings);
    EXPECT_FALSE (host.getWindow().areCardsEnabled());

    juce::PopupMenu menu;
    host.addOptionsSection (menu, true);
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "OPTIONS");
    EXPECT_EQ (items[1].text, "Show tooltips");
    EXPECT_FALSE (items[1].ticked);
    EXPECT_EQ (items[2].text, "Check for updates");

    juce::PopupMenu withoutUpdates;
    host.addOptionsSection (withoutUpdates, false);
    EXPECT_EQ (itemsOf (withoutUpdates).size(), 2u);
}

TEST_F (TooltipHostTest, ASwitchInOneEditorReachesEveryEditorOfTheProcess)
{
    for (const bool failSaves : {false, true})
    {
        SCOPED_TRACE (failSaves ? "the write fails" : "the write succeeds");
        // In the failing round this is the value the first round left behind when it switched the
        // cards back on.
        const auto before = stored (Keys::showTooltips);
        auto shared = settingsOn (file, failSaves);
        juce::Component first, second;
        TooltipHost one (first, 850, shared), two (second, 850, shared);

        juce::PopupMenu menu;
        one.addOptionsSection (menu, true);
        ASSERT_TRUE (find (itemsOf (menu), "Show tooltips").ticked);
        find (itemsOf (menu), "Show tooltips").action();

        EXPECT_FALSE (one.getWindow().areCardsEnabled());
        EXPECT_FALSE (two.getWindow().areCardsEnabled());
        EXPECT_EQ (stored (Keys::showTooltips), failSaves ? before : juce::String ("0"));

        // An editor opened later reads the file (still on when the write failed).
        juce::Component third;
        TooltipHost three (third, 850, shared);
        // After a failed write the editors differ: one and two are off, three starts on.
        EXPECT_EQ (three.getWindow().areCardsEnabled(), failSaves);

        // And back on.
        juce::PopupMenu again;
        two.addOptionsSection (again, true);
        // In the failing round two is off although the file says on, and three is on already. The
        // test passes only if the action follows two's own state and sends every window the new
        // value, not a flip.
        find (itemsOf (again), "Show tooltips").action();
        EXPECT_TRUE (one.getWindow().areCardsEnabled());
        EXPECT_TRUE (two.getWindow().areCardsEnabled());
        EXPECT_TRUE (three.getWindow().areCardsEnabled());
    }
}

TEST_F (TooltipHostTest, AtMostThreeNotesPerUserAcrossEditorsAndProcesses)
{
    // Two editors opened together in this process.
    juce::Component first, second;
    TooltipHost one (first, 850, settings), two (second, 850, settings);
    // Nothing is stored yet, so each window starts with three, six together; only the shared count
    // can hold the total at three.
    EXPECT_EQ (one.getWindow().hintBudget, 3);
    EXPECT_EQ (two.getWindow().hintBudget, 3);

    int notes = buildNewCard (one) ? 1 : 0;

    // Another process on the same file takes what is left.
    juce::ChildProcess child;
    ::setenv (childFileVariable, file.getFullPathName().toRawUTF8(), 1);
    // The child inherits the variable at start. The filter limits it to the one test, so it does
    // not run this test and start further children.
    ASSERT_TRUE (child.start (
        juce::StringArray{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                          "--gtest_filter=TooltipHostChild.Run"}));
    ::unsetenv (childFileVariable);
    // Read before waiting, because a child blocked on a full pipe would never finish.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    // Missing text would parse as 0 and look like a child that got no notes.
    ASSERT_TRUE (output.contains ("notes=")) << output;
    notes += output.fromFirstOccurrenceOf ("notes=", false, false).getIntValue();

    // One note here and two in the child use up the three. Both windows still have budget of their
    // own, so it is hintAvailable that must refuse.
    notes += notesFromManyCards (two);
    notes += notesFromManyCards (one);
    EXPECT_EQ (notes, 3);
    EXPECT_EQ (stored (Keys::tooltipsOffHintShown), "3");
}

TEST_F (TooltipHostTest, TheStoredCountSetsTheBudget)
{
    const struct
    {
        // The budget is three minus the stored count, kept within 0 to 3: 1 leaves 2, 7 leaves 0,
        // and -4 counts as 0 and leaves 3.
        int stored, notes;
    } cases[] = {{3, 0}, {7, 0}, {1, 2}, {0, 3}, {-4, 3}};

    for (const auto& c : cases)
    {
        store (Keys::tooltipsOffHintShown, c.stored);
        juce::Component editor;
        TooltipHost host (editor, 850, settingsOn (file));
        EXPECT_EQ (notesFromManyCards (host), c.notes) << "stored " << c.stored;
    }
}

TEST_F (TooltipHostTest, TicksShowTheFileAndActionsWriteTheOpposite)
{
    juce::Component editor;
    TooltipHost host (editor, 850, settings);

    // Written by another process after this editor opened.
    store (Keys::checkForUpdates, false);
    store (Keys::reduceVisualEffects, true);

    std::vector<bool> reactions;
    int shortcutsOpened = 0;
    juce::PopupMenu menu;
    host.addOptionsSection (menu, true);
    host.addReduceEffectsOption (menu, [&] (bool reduced) { reactions.push_back (reduced); });
    host.addShortcutsItem (menu, [&] { ++shortcutsOpened; });

    const auto items = itemsOf (menu);
    // Header, tooltip switch, updates, effects and shortcuts, in the order they were added.
    ASSERT_EQ (items.size(), 5u);
    const auto& updates = find (items, "Check for updates");
    const auto& effects = find (items, "Reduce visual effects");
    const auto& shortcuts = items.back();
    EXPECT_FALSE (updates.ticked);
    EXPECT_TRUE (effects.ticked);
    EXPECT_EQ (shortcuts.text, juce::String (juce::CharPointer_UTF8 ("Keyboard shortcuts\xe2\x80\xa6")));
    EXPECT_FALSE (shortcuts.ticked);

    updates.action();
    effects.action();
    shortcuts.action();
    EXPECT_EQ (stored (Keys::checkForUpdates), "1");
    EXPECT_EQ (stored (Keys::reduceVisualEffects), "0");
    // The effects were on, so the action stores off and hands the new state to the callback.
    EXPECT_EQ (reactions, std::vector<bool>{false});
    EXPECT_EQ (shortcutsOpened, 1);

    // Without functions the items still work.
    juce::PopupMenu bare;
    host.addReduceEffectsOption (bare, nullptr);
    host.addShortcutsItem (bare, nullptr);
    for (const auto& item : itemsOf (bare))
        item.action();
    // It was "0" after the first menu, so the toggle is stored even with no callback.
    EXPECT_EQ (stored (Keys::reduceVisualEffects), "1");
}

TEST_F (TooltipHostTest, ActionsOfAMenuThatOutlivedItsEditorDoNothing)
{
    struct Editor : juce::Component
    {
        explicit Editor (std::shared_ptr<SharedSettingsFile> s)
            : host (*this, 850, std::move (s))
        {
        }
        // A member, so it is destroyed before the Component base it refers to.
        TooltipHost host;
    };

    auto editor = std::make_unique<Editor> (settings);
    int calls = 0;
    juce::PopupMenu menu;
    editor->host.addOptionsSection (menu, true);
    editor->host.addReduceEffectsOption (menu, [&] (bool) { ++calls; });
    editor->host.addShortcutsItem (menu, [&] { ++calls; });

    // Destroys the host while the menu still holds its actions, which must notice that instead of
    // using it.
    editor.reset();

    // The section header may carry no action, and calling an empty function would throw.
    for (const auto& item : itemsOf (menu))
        if (item.action)
            item.action();

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (stored (Keys::showTooltips), "<none>");
    EXPECT_EQ (stored (Keys::checkForUpdates), "<none>");
    EXPECT_EQ (stored (Keys::reduceVisualEffects), "<none>");
}
