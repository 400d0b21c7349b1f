/*
 * Turns key texts and descriptions written with capitalised key words into the spelling that users
 * read. displayName is the shared table: description uses it to replace known words inside running
 * prose, while keys splits a shortcut at spaces, judges each token as key or plain word and picks
 * the joiner from that token and the one before it. The case tests look at plain ASCII letters,
 * and an empty result from displayName means that the word has no name.
 */
#include "family/ShortcutText.h"

namespace ostrel::family::shortcutText
{
namespace
{
bool isUpper (juce::juce_wchar c)
{
    return c >= 'A' && c <= 'Z';
}

bool hasLowerCase (const juce::String& text)
{
    return text.containsAnyOf ("abcdefghijklmnopqrstuvwxyz");
}

// Works on the spelling before displayName replaces it, so keys must compare raw tokens: "CTRL"
// counts here, "Ctrl" does not.
bool isModifier (const juce::String& word)
{
    return word == "CMD" || word == "CTRL" || word == "ALT" || word == "SHIFT";
}

/** "F" and one or two digits. */
bool isFunctionKey (const juce::String& word)
{
    return word.length() >= 2 && word.length() <= 3 && word[0] == 'F' && word.substring (1).containsOnly ("0123456789");
}

/** The token without the trailing "," and ";" that are set aside while it is judged. */
juce::String core (const juce::String& token)
{
    return token.trimCharactersAtEnd (",;");
}
} // namespace

juce::String headingCase (const juce::String& heading)
{
    if (heading.isEmpty() || hasLowerCase (heading))
        return heading;

    return heading.substring (0, 1).toUpperCase() + heading.substring (1).toLowerCase();
}

juce::String displayName (const juce::String& word)
{
    struct Name
    {
        const char* word;
        const char* shown;
    };

    static const Name names[] = {{"CMD", "Ctrl"},
                                 {"CTRL", "Ctrl"},
                                 {"ALT", "Alt"},
                                 {"SHIFT", "Shift"},
                                 {"ESC", "Esc"},
                                 {"ENTER", "Enter"},
                                 {"RETURN", "Return"},
                                 {"TAB", "Tab"},
                                 {"SPACE", "Space"},
                                 {"DELETE", "Delete"},
                                 {"BACKSPACE", "Backspace"},
                                 {"ARROWS", "Arrows"},
                                 {"LEFT", "Left"},
                                 {"RIGHT", "Right"},
                                 {"UP", "Up"},
                                 {"DOWN", "Down"}};

    for (const auto& n : names)
        if (word == n.word)
            return n.shown;

    return {};
}

juce::String description (const juce::String& text)
{
    juce::String result;
    const int length = text.length();
    int i = 0;

    while (i < length)
    {
        // A capital in the middle of a word must not begin a key: in "xALT" the "A" follows a
        // letter, so it is copied as it stands.
        const bool startsWord = i == 0 || !juce::CharacterFunctions::isLetterOrDigit (text[i - 1]);

        if (!isUpper (text[i]) || !startsWord)
        {
            result += text[i++];
            continue;
        }

        int end = i;
        while (end < length && isUpper (text[end]))
            ++end;

        const auto word = text.substring (i, end);
        // The run of capitals must also end the word. "F5" gives the run "F" followed by a digit
        // and stays as written, while "ESC." passes and becomes "Esc.".
        const bool wholeWord = end >= length || !juce::CharacterFunctions::isLetterOrDigit (text[end]);
        const bool afterColon = i >= 2 && text[i - 2] == ':' && text[i - 1] == ' ';
        const auto shown = wholeWord && !afterColon ? displayName (word) : juce::String();

        result += shown.isNotEmpty() ? shown : word;
        i = end;
    }

    return result;
}

juce::String keys (const juce::String& keysText)
{
    juce::StringArray tokens;
    tokens.addTokens (keysText, " ", "");
    tokens.removeEmptyStrings();

    juce::String result;
    bool previousWasKey = false, previousGlues = false;

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        const auto word = core (token);
        // core trims at the end only, so word is a prefix of the token and the rest is exactly the
        // punctuation: "Z," splits into "Z" and ",".
        const auto suffix = token.substring (word.length());
        // Decides whether a single character is a key: "CTRL Z" reads "Ctrl+Z", but in "DRAG A"
        // the letter has no modifier beside it and the text reads "Drag a".
        const bool nextToModifier = (i > 0 && isModifier (core (tokens[i - 1]))) ||
                                    (i + 1 < tokens.size() && isModifier (core (tokens[i + 1])));

        juce::String shown;
        bool isKey = false;

        if (word.isEmpty() || hasLowerCase (word) || word == "/" || word.endsWithChar (':'))
        {
            shown = word;
        }
        else if (const auto name = displayName (word); name.isNotEmpty())
        {
            shown = name;
            isKey = true;
        }
        else if (isFunctionKey (word) || (word.length() == 1 && (tokens.size() == 1 || nextToModifier)))
        {
            shown = word;
            isKey = true;
        }
        else
        {
            shown = i == 0 ? headingCase (word) : word.toLowerCase();
        }

        // A lone "+" joins its neighbours as the key joiner does: "CMD + click" reads "Ctrl+click".
        const bool glues = word == "+";

        // The "+" is inserted only between two keys; "CTRL DRAG" is a key and a plain word, so it
        // reads "Ctrl drag".
        if (i > 0)
            result += (previousGlues || glues) ? "" : (previousWasKey && isKey ? "+" : " ");

        result += shown + suffix;
        // Punctuation set aside ends a chain of keys: "CTRL Z, CTRL Y" reads "Ctrl+Z, Ctrl+Y".
        previousWasKey = isKey && suffix.isEmpty();
        previousGlues = glues && suffix.isEmpty();
    }

    return result;
}
} // namespace ostrel::family::shortcutText
