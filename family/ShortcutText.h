#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::family::shortcutText
{
/** A heading without lower-case letters becomes "First rest lower" ("ECHO
    STAGE" reads "Echo stage"); one in mixed case is used as written. */
juce::String headingCase (const juce::String& heading);

/** The family's name for a key word written in capitals ("CMD" and "CTRL"
    read "Ctrl", "ESC" reads "Esc"...), or empty when the word has none. */
juce::String displayName (const juce::String& word);

/** A description with every whole capitalised word that names a key written
    by its display name, except right after ": " ("Press ESC: ESC" reads
    "Press Esc: ESC"). */
juce::String description (const juce::String& text);

/** A key text as the family shows it: key words by their display names,
    joined by "+" ("CMD SHIFT Z" reads "Ctrl+Shift+Z"), other capitalised
    words in lower case, words already in mixed case as written. */
juce::String keys (const juce::String& keysText);
} // namespace ostrel::family::shortcutText
