// Every tooltip of the face as the user meets it: the text the code wrote (no UTF-8 bytes read as
// characters of their own), a card with its title, and key names as the shortcut sheet writes
// them on this system.

#include "tests/editor/EditorFixture.h"

#include "editor/face/WordChoice.h"
#include "family/ShortcutText.h"
#include "toolkit/ui/TooltipCardText.h"

#include <typeinfo>
#include <vector>

namespace pendrel::test
{
namespace
{
struct Tip
{
    juce::String where, text;
};

juce::String nameOf (const juce::Component& c)
{
    return c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
}

/** Every tooltip under c, hidden controls and the per-word tips of word choices included. */
void collect (juce::Component& c, const juce::String& path, std::vector<Tip>& tips)
{
    const auto where = path + "/" + nameOf (c);

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        if (const auto tip = client->getTooltip(); tip.isNotEmpty())
            tips.push_back ({where, tip});

    if (auto* words = dynamic_cast<tvn::face::WordChoice*> (&c))
        for (int i = 0; i < words->itemTooltips.size(); ++i)
            if (words->itemTooltips[i].isNotEmpty())
                tips.push_back ({where + " word " + juce::String (i), words->itemTooltips[i]});

    for (auto* child : c.getChildren())
        collect (*child, where, tips);
}

/** What a UTF-8 text read byte by byte leaves behind: C1 controls, the replacement character,
    or a Latin-1 lead letter (U+00C2 to U+00F4) followed by a continuation byte's character. */
juce::String mojibakeIn (const juce::String& text)
{
    const auto isContinuation = [] (juce::juce_wchar c) { return c >= 0x80 && c <= 0xbf; };

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if ((c >= 0x80 && c <= 0x9f) || c == 0xfffd || (c >= 0xc2 && c <= 0xf4 && isContinuation (text[i + 1])))
            return "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4) + " at " +
                   juce::String (i);
    }
    return {};
}

/** A modifier or key word written otherwise than the shortcut sheet writes it ("Cmd" where the
    sheet says "Ctrl"); empty when every such word matches. */
juce::String misnamedKeyIn (const juce::String& text)
{
    static const juce::StringArray keyWords{"CMD", "CTRL", "COMMAND", "ALT", "OPTION", "SHIFT", "ESC"};

    juce::StringArray words;
    words.addTokens (text, " +/.,;:()=\n", "");

    for (const auto& word : words)
    {
        // A lower-case word is no key name ("shift inside the loop").
        const auto upper = word.toUpperCase();
        if (juce::CharacterFunctions::isUpperCase (word[0]) && keyWords.contains (upper) &&
            word != ostrel::family::shortcutText::displayName (upper))
            return word;
    }
    return {};
}
} // namespace

TEST_F (EditorFixture, EveryTooltipOfTheFaceReadsAsWrittenWithItsTitleAndTheSheetsKeyNames)
{
    editor->showShortcuts();
    editor->showControllerSheet();

    std::vector<Tip> tips;
    collect (*editor, {}, tips);
    ASSERT_GT (tips.size(), 50u) << "the walk found the face's controls";

    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    int routingWords = 0;

    for (const auto& tip : tips)
    {
        SCOPED_TRACE ((tip.where + ": " + tip.text).toStdString());
        EXPECT_EQ (mojibakeIn (tip.text), "");
        EXPECT_EQ (misnamedKeyIn (tip.text), "");

        // A card is written "TITLE — body" or "Title\nbody"; a plain sentence stays a plain tip.
        const auto parts = tovik2::ui::detail::parseTipText (tip.text);
        EXPECT_TRUE (parts.body.isNotEmpty());
        const auto firstLine = tip.text.upToFirstOccurrenceOf ("\n", false, false);
        if (firstLine.contains (dash))
            EXPECT_EQ (parts.title, firstLine.upToFirstOccurrenceOf (dash, false, false).trim());
        else if (tip.text.containsChar ('\n'))
            EXPECT_EQ (parts.title, firstLine.trim());

        for (const auto* word : {"Dual", "Ping-pong", "Serial", "Mid/Side"})
            if (tip.where.contains (" word ") && parts.title == word)
                ++routingWords;
    }

    EXPECT_EQ (routingWords, 4) << "each routing word's card is titled with its word";
}
} // namespace pendrel::test
