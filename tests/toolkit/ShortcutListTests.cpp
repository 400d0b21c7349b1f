// The shortcut list's key text and its built-in "CONTROLS" rows.

#include "toolkit/ui/ShortcutList.h"

#include <gtest/gtest.h>

using tovik2::ui::ShortcutList;

namespace
{
// One row holds a key press and the exact text expected for it; the name becomes the end of the
// generated test name.
struct KeyCase
{
    const char* name;
    juce::KeyPress key;
    const char* expected;
};

class KeyText : public testing::TestWithParam<KeyCase>
{
};

// All three modifiers are set at once so that one case can fix their order in the text, which must
// be CTRL, ALT, SHIFT whatever the order of the flags.
const auto ctrlAltShift = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier |
                                              juce::ModifierKeys::shiftModifier);
} // namespace

TEST_P (KeyText, IsBuiltFromTheKeyPress)
{
    EXPECT_EQ (tovik2::ui::keyTextFor (GetParam().key), GetParam().expected);
}

// The text is made of the modifiers, then the key's name in capitals. A letter gives the same
// result with or without a text character: 'z' reads as "Z" both ways. Backspace and Delete share
// the text "DELETE", so the text cannot be used to tell which key was meant.
INSTANTIATE_TEST_SUITE_P (
    Keys, KeyText,
    testing::Values (KeyCase{"AllModifiersInOrder", juce::KeyPress (juce::KeyPress::leftKey, ctrlAltShift, 0),
                             "CTRL ALT SHIFT LEFT"},
                     KeyCase{"CtrlShiftZ",
                             juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier,
                                             'Z'),
                             "CTRL SHIFT Z"},
                     KeyCase{"LowerCaseTextCharacter", juce::KeyPress ('z', {}, 'z'), "Z"},
                     KeyCase{"KeyCodeWithoutText", juce::KeyPress ('z'), "Z"},
                     KeyCase{"Bracket", juce::KeyPress ('[', {}, '['), "["},
                     KeyCase{"FunctionKey", juce::KeyPress (juce::KeyPress::F5Key), "F5"},
                     // The framework's description names the modifiers too: they must not appear twice.
                     KeyCase{"FunctionKeyWithCtrl",
                             juce::KeyPress (juce::KeyPress::F5Key, juce::ModifierKeys::ctrlModifier, 0), "CTRL F5"},
                     KeyCase{"Home", juce::KeyPress (juce::KeyPress::homeKey), "HOME"},
                     KeyCase{"Delete", juce::KeyPress (juce::KeyPress::deleteKey), "DELETE"},
                     KeyCase{"Backspace", juce::KeyPress (juce::KeyPress::backspaceKey), "DELETE"},
                     KeyCase{"Space", juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), "SPACE"},
                     KeyCase{"Return", juce::KeyPress (juce::KeyPress::returnKey), "ENTER"},
                     KeyCase{"Tab", juce::KeyPress (juce::KeyPress::tabKey), "TAB"},
                     KeyCase{"Escape", juce::KeyPress (juce::KeyPress::escapeKey), "ESC"},
                     KeyCase{"Arrows", juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                             "SHIFT DOWN"}),
    [] (const testing::TestParamInfo<KeyCase>& info) { return std::string (info.param.name); });

TEST (ShortcutList, EntriesKeepTheirSectionKeysAndAction)
{
    ShortcutList list;
    int runs = 0;
    // The section is a state of the list: each new entry takes the value it has at that moment, so
    // it must be set before the entries that belong to it.
    list.section = "PENDREL DELAY";
    // add() builds the text from the key press. The framework's command modifier is the Ctrl key
    // except on Apple systems, which is why "CTRL Z" is expected below.
    list.add (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), "Undo", [&runs] { ++runs; });
    // append() takes the text as given. One row can therefore stand for several key presses, and
    // its "CMD" is kept where add() would have written "CTRL".
    list.append ({juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
                  juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)},
                 "CMD SHIFT Z", "Redo", {});
    list.section = "OTHER";
    // An entry may have text alone, with no key press and no action.
    list.append ({}, "?", "Open this shortcut sheet", {});

    ASSERT_EQ (list.entries.size(), 3u);
    EXPECT_EQ (list.entries[0].keysText, "CTRL Z");
    // Changing the section to "OTHER" later must not reach back into entries that were already
    // added.
    EXPECT_EQ (list.entries[0].section, "PENDREL DELAY");
    ASSERT_EQ (list.entries[0].keyPresses.size(), 1);
    EXPECT_EQ (list.entries[0].keyPresses[0], juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    list.entries[0].action();
    EXPECT_EQ (runs, 1);

    EXPECT_EQ (list.entries[1].keysText, "CMD SHIFT Z");
    EXPECT_EQ (list.entries[1].keyPresses.size(), 2);
    EXPECT_EQ (list.entries[1].section, "PENDREL DELAY");
    EXPECT_EQ (list.entries[2].section, "OTHER");
    // An empty action converts to false, so code that runs entries has to test it before the call.
    EXPECT_FALSE (list.entries[2].action);
}

TEST (ShortcutList, ControlsRowsFollowTheHostsModifiers)
{
    // The order of these rows matters, since the loop below replaces the key text of rows 1 and 5
    // by position.
    const std::vector<std::pair<const char*, const char*>> elsewhere{
        {"Drag", "Adjust"},
        {"SHIFT + drag", "Fine adjust, 10x finer"},
        {"Wheel", "Step on the parameter grid"},
        {"SHIFT + wheel", "Fine steps"},
        {"Double-click", "Reset to default; value box: type an exact value"},
        {"CMD + click", "Reset to default"},
        {"ARROWS", "Nudge one grid step; SHIFT = fine"}};

    for (const bool proTools : {false, true})
    {
        SCOPED_TRACE (proTools ? "Pro Tools" : "other hosts");
        const auto rows = tovik2::ui::controlsSectionFor (proTools);
        // The sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ (rows.size(), elsewhere.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Only the key text of two rows depends on the flag: row 1 changes from "SHIFT + drag"
            // to "CMD + drag" and row 5 from "CMD + click" to "ALT + click". The descriptions stay
            // the same for both hosts.
            juce::String keys = elsewhere[i].first;
            if (proTools && i == 1)
                keys = "CMD + drag";
            if (proTools && i == 5)
                keys = "ALT + click";

            EXPECT_EQ (rows[i].keysText, keys) << i;
            EXPECT_EQ (rows[i].description, elsewhere[i].second) << i;
        }
    }

    // This process is no Pro Tools: the list takes the ordinary rows, without keys or actions.
    ShortcutList list;
    // A section set beforehand shows that addControlsSection() sets its own. It does not restore
    // the old one, so a caller that adds more rows must set the section again.
    list.section = "EARLIER";
    list.addControlsSection();
    ASSERT_EQ (list.entries.size(), elsewhere.size());
    EXPECT_EQ (list.section, "CONTROLS");
    for (const auto& e : list.entries)
    {
        EXPECT_EQ (e.section, "CONTROLS");
        EXPECT_TRUE (e.keyPresses.isEmpty());
        EXPECT_FALSE (e.action);
    }
    // Row 5 is one of the two rows that differ between hosts, so its text shows which set was
    // taken.
    EXPECT_EQ (list.entries[5].keysText, "CMD + click");
}
