/*
 * Turns key presses and mouse gestures into the rows of a shortcut list. add() derives a row's key
 * text through keyTextFor(), which writes the held modifiers and leaves the key itself to
 * keyWord(); append() then stores the row under the current section. addControlsSection() sends
 * the host-dependent gesture rows through the same append(), with no keys and no action.
 */
#include "toolkit/ui/ShortcutList.h"

#include "toolkit/ui/FeelSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovik2::ui
{
namespace
{
/** The word a modifier mask is written as in the gesture rows. The command
    key's word stays "CMD" on every system: it is the maker's wording. */
const char* modifierWord (int mask)
{
    // Masks are compared whole, so a combination such as shift plus alt reads "CMD".
    if (mask == juce::ModifierKeys::shiftModifier)
        return "SHIFT";
    if (mask == juce::ModifierKeys::altModifier)
        return "ALT";
    return "CMD";
}

/** The first printable character above the space. */
constexpr juce::juce_wchar firstPrintable = 33;
constexpr int lastPlainKeyCode = 126;

juce::String keyWord (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    struct Named
    {
        int code;
        const char* word;
    };

    // The framework's key codes differ by platform and are not compile-time constants, which rules
    // out a constexpr table. It is searched first: a space, character 32, would otherwise miss the
    // printable test below and get the framework's own wording.
    const Named named[] = {{juce::KeyPress::backspaceKey, "DELETE"}, {juce::KeyPress::deleteKey, "DELETE"},
                           {juce::KeyPress::tabKey, "TAB"},          {juce::KeyPress::returnKey, "ENTER"},
                           {juce::KeyPress::escapeKey, "ESC"},       {juce::KeyPress::spaceKey, "SPACE"},
                           {juce::KeyPress::leftKey, "LEFT"},        {juce::KeyPress::upKey, "UP"},
                           {juce::KeyPress::rightKey, "RIGHT"},      {juce::KeyPress::downKey, "DOWN"}};

    for (const auto& n : named)
        if (code == n.code)
            return n.word;

    const auto character = key.getTextCharacter();

    // The typed character wins over the key code: Shift+1 typed as '!' gives "!". With Ctrl held
    // there may be no printable character; Ctrl+Z then falls through to its code, 90 or 122, and
    // still gives "Z".
    if (character >= firstPrintable)
        return juce::String::charToString (juce::CharacterFunctions::toUpperCase (character));

    if (code <= (int) ' ' || code > lastPlainKeyCode)
    {
        // The framework's description names the held modifiers too; they are already written.
        return juce::KeyPress (code, juce::ModifierKeys(), character).getTextDescription().toUpperCase();
    }

    return juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));
}
} // namespace

juce::String keyTextFor (const juce::KeyPress& key)
{
    juce::StringArray words;
    const auto mods = key.getModifiers();

    if (mods.isCommandDown() || mods.isCtrlDown())
        words.add ("CTRL");
    if (mods.isAltDown())
        words.add ("ALT");
    if (mods.isShiftDown())
        words.add ("SHIFT");

    words.add (keyWord (key));
    return words.joinIntoString (" ");
}

std::vector<ControlsRow> controlsSectionFor (bool proTools)
{
    const auto [fineMask, resetMask] = modifiersFor (proTools);

    return {{"Drag", "Adjust"},
            {juce::String (modifierWord (fineMask)) + " + drag", "Fine adjust, 10x finer"},
            {"Wheel", "Step on the parameter grid"},
            {"SHIFT + wheel", "Fine steps"},
            {"Double-click", "Reset to default; value box: type an exact value"},
            {juce::String (modifierWord (resetMask)) + " + click", "Reset to default"},
            {"ARROWS", "Nudge one grid step; SHIFT = fine"}};
}

void ShortcutList::add (const juce::KeyPress& key, juce::String description, std::function<void()> action)
{
    append ({key}, keyTextFor (key), std::move (description), std::move (action));
}

void ShortcutList::append (juce::Array<juce::KeyPress> keys, juce::String keysText, juce::String description,
                           std::function<void()> action)
{
    // The braces fill Entry in declaration order; its first three members are all strings, so a
    // swap would compile unnoticed. The section is copied because later entries still need it.
    entries.push_back ({std::move (keysText), std::move (description), section, std::move (keys), std::move (action)});
}

void ShortcutList::addControlsSection()
{
    // Stays set afterwards, so later entries land here too until the caller changes it.
    section = "CONTROLS";

    for (const auto& row : controlsSectionFor (juce::PluginHostType().isProTools()))
        append ({}, row.keysText, row.description, {});
}
} // namespace tovik2::ui
