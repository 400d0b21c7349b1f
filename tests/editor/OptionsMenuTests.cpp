// The options menu: its items as built, what they do, where it opens, and that it outlives the
// editor harmlessly.

#include "tests/editor/EditorFixture.h"

#include "toolkit/ui/SharedSettingsFile.h"
#include "toolkit/ui/ShortcutSheet.h"

#include <vector>

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;
using Settings = tovik2::ui::detail::SharedSettingsFile;
using pendrel::test::EditorFixture;

// The tests build the options menu as the editor does, flatten it into these plain copies and then
// compare their texts and ticks or call their actions directly, without a click. The shared
// settings file is the state that ties it together: the ticks come from it, and choosing a toggle
// writes it and passes the change on to the editor and its stage. Because an item holds its own
// copy of the action, it can still be called after the menu, and even the editor, has gone. Tests
// that need the real popup put the editor on the desktop first.
struct Item
{
    juce::String text;
    bool header, separator, enabled, ticked;
    std::function<void()> action;
};

// Lists the top level in menu order, section headers and separators included, so the header takes
// index 0 and the first real entry is 1. The items are copied because callers pass a temporary
// menu that dies at the end of the call.
std::vector<Item> walk (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back (
            {item.text, item.isSectionHeader, item.isSeparator, item.isEnabled, item.isTicked, item.action});
    }
    return items;
}

// juce::String takes a plain char literal as ASCII, so text with other characters has to come in
// through CharPointer_UTF8.
const juce::String shortcutsText = juce::String (juce::CharPointer_UTF8 ("Keyboard shortcuts\xe2\x80\xa6"));

/** Runs the action of the item with this text. */
void choose (Editor& editor, const juce::String& text)
{
    // The menu is built anew on each call, so the action belongs to the editor's present state.
    for (const auto& item : walk (editor.buildOptionsMenu()))
        if (item.text == text)
        {
            // A failed ASSERT returns from this helper only; the calling test runs on.
            ASSERT_TRUE (item.action) << text;
            item.action();
            return;
        }
    ADD_FAILURE() << "no item " << text;
}

TEST (OptionsMenu, SixEntriesInOrderTickedFromTheSettingsFile)
{
    struct Case
    {
        bool tooltips, updates, reduce;
    };
    // The two rows are opposites, so a tick that ignores the file fails in one of them.
    for (const auto& c : {Case{true, true, false}, Case{false, false, true}})
    {
        // Comes before getShared() so that the settings are looked up in the temporary home, and
        // is new for each row.
        pendrel::test::TempHome home;
        auto settings = Settings::getShared();
        juce::NamedValueSet values;
        values.set (Settings::Keys::showTooltips, c.tooltips);
        values.set (Settings::Keys::checkForUpdates, c.updates);
        values.set (Settings::Keys::reduceVisualEffects, c.reduce);
        ASSERT_TRUE (settings->setValues (values));

        TolvaneDelayAudioProcessor processor;
        Editor editor (processor);
        const auto items = walk (editor.buildOptionsMenu());
        // Fatal, because the loop below indexes two arrays of six.
        ASSERT_EQ (items.size(), 6u);
        const juce::String texts[] = {"OPTIONS",     "Show tooltips", "Check for updates", "Reduce visual effects",
                                      shortcutsText, "Controller..."};
        const bool ticks[] = {false, c.tooltips, c.updates, c.reduce, false, false};
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, texts[i]);
            EXPECT_EQ (items[i].header, i == 0) << i;
            EXPECT_TRUE (items[i].enabled) << i;
            EXPECT_EQ (items[i].ticked, ticks[i]) << i;
            EXPECT_EQ ((bool) items[i].action, i != 0) << i;
        }
    }
}

TEST (OptionsMenu, UnreadableSettingsReadAsTheDefaults)
{
    pendrel::test::TempHome home;
    const auto file = Settings::defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<not xml"));

    TolvaneDelayAudioProcessor processor;
    Editor editor (processor);
    const auto items = walk (editor.buildOptionsMenu());
    ASSERT_EQ (items.size(), 6u);
    // With nothing readable in the file, the update check is on and reduced effects are off.
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[3].ticked);
}

TEST_F (EditorFixture, ReduceVisualEffectsSlowsTheClockAndRestartsTheStageOncePerChange)
{
    auto settings = Settings::getShared();
    // The stage settles while nothing moves; a change of the flag starts it over (and repaints it).
    auto settleStage = [this]
    {
        // The bound of 400 ticks makes a stage that never settles fail the check below instead of
        // hanging the test.
        for (int i = 0; i < 400 && editor->stage.getSettledFrames() == 0; ++i)
            editor->stage.tick (16.0f);
        ASSERT_GT (editor->stage.getSettledFrames(), 0);
    };

    settleStage();
    choose (*editor, "Reduce visual effects");
    EXPECT_EQ (editor->frameInterval, 0.03);
    EXPECT_TRUE (editor->stage.reduceVisualEffects);
    EXPECT_EQ (editor->stage.getSettledFrames(), 0);
    // The fallback is the opposite of what is expected, here and after the second toggle, so a key
    // missing from the file cannot pass.
    EXPECT_TRUE (settings->getBool (Settings::Keys::reduceVisualEffects, false));
    EXPECT_TRUE (walk (editor->buildOptionsMenu())[3].ticked);

    settleStage();
    choose (*editor, "Reduce visual effects");
    EXPECT_EQ (editor->frameInterval, 0.0125);
    EXPECT_FALSE (editor->stage.reduceVisualEffects);
    EXPECT_EQ (editor->stage.getSettledFrames(), 0);
    EXPECT_FALSE (settings->getBool (Settings::Keys::reduceVisualEffects, true));

    // The same value again is no change for the stage.
    settleStage();
    const int settled = editor->stage.getSettledFrames();
    // Calls the handler directly with the value already in force; the settled count must not go
    // back to 0.
    editor->onReduceEffectsChanged (false);
    EXPECT_EQ (editor->stage.getSettledFrames(), settled);
}

TEST_F (EditorFixture, CommandItemsOpenTheShortcutAndControllerSheets)
{
    choose (*editor, shortcutsText);
    ASSERT_NE (editor->shortcutSheet, nullptr);
    EXPECT_TRUE (editor->shortcutSheet->isVisible());

    choose (*editor, "Controller...");
    ASSERT_NE (editor->controllerSheet, nullptr);
    EXPECT_TRUE (editor->controllerSheet->isVisible());
    // Opening one sheet hides the other.
    EXPECT_FALSE (editor->shortcutSheet->isVisible());
}

TEST_F (EditorFixture, MenuOpensOnTheOptionsCapAtLeastTwoHundredScaledWide)
{
    struct Case
    {
        int width, minimum;
    };
    // The minimum is 200 times the scale, width / 1240, but not below 200: 1860 gives 1.5 and so
    // 300, while 1000 would give about 161 and is held at 200.
    for (const auto& c : {Case{1000, 200}, Case{1240, 200}, Case{1860, 300}})
    {
        editor->setSize (c.width, c.width * 840 / 1240);
        const auto options = editor->optionsMenuPlacement();
        EXPECT_EQ (options.getMinimumWidth(), c.minimum) << c.width;
        EXPECT_EQ (options.getTargetComponent(), editor->header->optionsCap.get());
    }
}

TEST_F (EditorFixture, TheOptionsCapOpensTheMenu)
{
    showOnDesktop();
    // A popup closes itself while no window of the program has the keyboard focus.
    ASSERT_TRUE (pendrel::test::focusOnDesktop (*editor));
    editor->header->onOptions();
    // The menu may come up only once messages run, so the test pumps until something is modal.
    EXPECT_TRUE (pendrel::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissed menu finish closing before the fixture takes the editor down.
    pendrel::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
}

TEST_F (EditorFixture, ItemsChosenAfterTheEditorWentDoNothing)
{
    auto settings = Settings::getShared();
    const auto items = walk (editor->buildOptionsMenu());
    // The toggles write this file, so its text shows whether an action still did something.
    const auto before = Settings::defaultFile().loadFileAsString();
    editor.reset();

    for (const auto& item : items)
        if (item.action)
            item.action();
    EXPECT_EQ (Settings::defaultFile().loadFileAsString(), before);
}
} // namespace
