#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tovik2::ui
{
/**
    An editor's keyboard shortcuts and mouse gestures, by section. The same
    list drives the editor's key handling (which runs the action of the entry
    whose key matches) and the shortcut sheet, which shows every entry.

    Set `section` before adding that section's entries: every entry records
    the section current when it was added. Message thread only.
*/
class ShortcutList
{
public:
    struct Entry
    {
        /** The key or gesture as shown, e.g. CTRL SHIFT Z or "SHIFT + wheel". */
        juce::String keysText;
        juce::String description;
        /** The section title at the time the entry was added. */
        juce::String section;
        /** The keys that trigger it; empty for a gesture that is only described. */
        juce::Array<juce::KeyPress> keyPresses;
        /** Run by the owner's key handling; empty for a described gesture. */
        std::function<void()> action;
    };

    /** Appends an entry for one key, its key text built from the key press (keyTextFor). */
    void add (const juce::KeyPress& key, juce::String description, std::function<void()> action);

    /** Appends an entry with these values in the current section. */
    void append (juce::Array<juce::KeyPress> keys, juce::String keysText, juce::String description,
                 std::function<void()> action);

    /** Starts the section "CONTROLS" and appends the toolkit's own slider and
        value-box gestures, worded for the host this process runs in. */
    void addControlsSection();

    juce::String section;
    std::vector<Entry> entries;
};

/** The text a key press shows as: the modifier words "CTRL", "ALT", "SHIFT"
    (in that order, for those held), then the key's word, joined by single
    spaces (Ctrl+Shift+Z gives "CTRL SHIFT Z"). */
juce::String keyTextFor (const juce::KeyPress& key);

/** One described gesture of the "CONTROLS" section. */
struct ControlsRow
{
    juce::String keysText;
    juce::String description;
};

/** The seven "CONTROLS" rows for a host: Pro Tools moves fine adjust and the
    reset click to other modifiers (modifiersFor), and two rows say so. */
std::vector<ControlsRow> controlsSectionFor (bool proTools);
} // namespace tovik2::ui
