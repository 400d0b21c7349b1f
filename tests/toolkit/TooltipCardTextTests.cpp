/*
 * Checks the path from a tip's string to the laid-out card. A plain tip is split by parseTipText
 * into title, body and detail; encodeCard packs such parts, plus a note, into one string, and
 * parseCard reads both the packed and the plain form. applyTypography then puts in invisible
 * characters that hold words together, and layoutCard produces the lines and glyph runs. tipKey
 * takes either form too and reduces it to a component and a title.
 */
#include "tests/toolkit/TooltipTestSupport.h"

#include <gtest/gtest.h>

using namespace tovik2::ui::detail;
using pendrel::test::utf8;

namespace
{
// Looks like a space but forbids a line break at that point.
const juce::String nbsp = juce::String::charToString (0x00a0);
// Has no width and forbids a line break, which keeps a hyphenated word whole.
const juce::String joiner = juce::String::charToString (0x2060);
// Opens an encoded card; the separator below then divides title, body, detail and note, in that
// order.
const juce::String us = juce::String::charToString (cardStart);
const juce::String rs = juce::String::charToString (cardFieldSeparator);

juce::String repeated (char c, int count)
{
    return juce::String::repeatedString (juce::String::charToString (c), count);
}

/** Makes invisible characters visible in failure messages. */
std::string shown (const juce::String& text)
{
    return text.replace (nbsp, "<nbsp>")
        .replace (joiner, "<wj>")
        .replace (us, "<US>")
        .replace (rs, "<RS>")
        .toStdString();
}
} // namespace

TEST (TooltipTipText, SplitsTitleBodyAndDetail)
{
    // The separators are tried before the first-sentence rule, and the full stop inside 0.1 does
    // not split off a detail. When the body has several lines, only its first is split: "First
    // part. second part" gives up its second sentence, and "more lines" stays in the body.
    const struct
    {
        juce::String tip, title, body, detail;
    } cases[] = {
        {utf8 (
             "Engine A \xe2\x80\x94 click to edit A; its lamp turns it on or off (its repeats fade over about 0.1 s)"),
         "Engine A", "Click to edit A; its lamp turns it on or off (its repeats fade over about 0.1 s)", ""},
        // The em-dash separator counts only within the first 47 characters.
        {repeated ('T', 47) + utf8 (" \xe2\x80\x94 rest"), repeated ('T', 47), "Rest", ""},
        {repeated ('T', 48) + utf8 (" \xe2\x80\x94 rest"), "", repeated ('T', 48) + utf8 (" \xe2\x80\x94 rest"), ""},
        // ... and only on the first line.
        {repeated ('l', 41) + utf8 ("\nsecond \xe2\x80\x94 part"), "",
         repeated ('l', 41) + utf8 ("\nsecond \xe2\x80\x94 part"), ""},
        // A hyphen separates only after an all-capitals word with a letter.
        {"MIX - blends the echoes", "MIX", "Blends the echoes", ""},
        {"Mix - blends the echoes", "", "Mix - blends the echoes", ""},
        {"12 - 3", "", "12 - 3", ""},
        // A short first line is a title; 41 characters are not.
        {repeated ('l', 40) + "\nthe body", repeated ('l', 40), "The body", ""},
        {repeated ('l', 41) + "\nthe body", "", repeated ('l', 41) + "\nthe body", ""},
        {"Only one line\n   ", "", "Only one line", ""},
        // The first sentence is the body; the body keeps its case without a title.
        {"Freeze holds the echoes. Click again to release.", "", "Freeze holds the echoes.", "Click again to release."},
        {"freeze holds. click again", "", "freeze holds.", "Click again"},
        {"Ends with a stop. ", "", "Ends with a stop.", ""},
        {"Title\nFirst part. second part\nmore lines", "Title", "First part.\nmore lines", "Second part"},
        // Case rules hold outside ASCII.
        {utf8 ("\xc3\x89"
               "CHO \xe2\x80\x94 \xc3\xa9"
               "coute"),
         utf8 ("\xc3\x89"
               "CHO"),
         utf8 ("\xc3\x89"
               "coute"),
         ""},
        {utf8 ("\xc3\xa9"
               "CHO - x"),
         "",
         utf8 ("\xc3\xa9"
               "CHO - x"),
         ""},
        // The card encoding's characters never come through from a tip.
        {"Eng" + us + "ine A " + utf8 ("\xe2\x80\x94") + " x" + rs + "y", "Engine A", "Xy", ""},
        {"", "", "", ""},
    };

    for (const auto& c : cases)
    {
        const auto parts = parseTipText (c.tip);
        EXPECT_EQ (parts.title, c.title) << shown (c.tip);
        EXPECT_EQ (parts.body, c.body) << shown (c.tip);
        EXPECT_EQ (parts.detail, c.detail) << shown (c.tip);
        // A plain tip has no place for a note; one can arrive only through an encoded card.
        EXPECT_TRUE (parts.note.isEmpty());
    }
}

TEST (TooltipTipText, TypographyKeepsNumbersUnitsAndLastWordsTogether)
{
    // Units are matched by case and as whole words, so "10 db" and "10 dBx" stay as they are. Once
    // its units are joined, "from 20 Hz and 2 kHz" has four pieces and its last two are glued; "20
    // Hz to 2 kHz" has three and is left alone. Each line of a text is handled by itself.
    const struct
    {
        juce::String in, out;
    } cases[] = {
        {"Feedback 60 %", "Feedback 60" + nbsp + "%"},
        {"10 dBx", "10 dBx"},
        {"cut 3 dB, then", "cut 3" + nbsp + "dB, then"},
        {"(by 3 dB)", "(by 3" + nbsp + "dB)"},
        {"fade over 0.1 s)", "fade over 0.1" + nbsp + "s)"},
        {"from 20 Hz and 2 kHz", "from 20" + nbsp + "Hz and" + nbsp + "2" + nbsp + "kHz"},
        {"20 Hz to 2 kHz", "20" + nbsp + "Hz to 2" + nbsp + "kHz"},
        {"10 db", "10 db"},
        {"a = b", "a" + nbsp + "=" + nbsp + "b"},
        {"ping-pong", "ping-" + joiner + "pong"},
        {utf8 ("caf\xc3\xa9-cr\xc3\xa8me"), utf8 ("caf\xc3\xa9-") + joiner + utf8 ("cr\xc3\xa8me")},
        {"A - B", "A - B"},
        {"-3", "-3"},
        {"x-3", "x-3"},
        {"Turn the knob to set it", "Turn the knob to set" + nbsp + "it"},
        {"Turn it on", "Turn it on"},
        {"Turn the knob to set it\nTurn it on", "Turn the knob to set" + nbsp + "it\nTurn it on"},
        {"", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (shown (applyTypography (c.in)), shown (c.out)) << shown (c.in);
}

TEST (TooltipTipText, CardEncodingRoundTripsAndStripsItsSeparators)
{
    // Fields missing at the end are read as empty, so a card need not carry all its separators.
    const auto two = parseCard (us + "A" + rs + "B");
    EXPECT_EQ (two.title, "A");
    EXPECT_EQ (two.body, "B");
    EXPECT_TRUE (two.detail.isEmpty() && two.note.isEmpty());

    const auto none = parseCard (us);
    EXPECT_TRUE (none.title.isEmpty() && none.body.isEmpty() && none.detail.isEmpty() && none.note.isEmpty());

    // Without the opening character the string is treated as a plain tip and split by those rules.
    const auto plain = parseCard ("MIX - blends");
    EXPECT_EQ (plain.title, "MIX");

    // A preset name read from a file may hold anything.
    const TipParts hostile{"Pre" + rs + "set", "Bo" + us + "dy", "de" + rs + rs + "tail", "no" + us + "te"};
    // Encoding has to drop the separators inside the fields. Left in, the one in "Pre" + rs +
    // "set" would end the title at "Pre" and push every later field along by one.
    const auto back = parseCard (encodeCard (hostile));
    EXPECT_EQ (back.title, "Preset");
    EXPECT_EQ (back.body, "Body");
    EXPECT_EQ (back.detail, "detail");
    EXPECT_EQ (back.note, "note");
}

TEST (TooltipTipText, KeysNameTheComponentAndTheTitle)
{
    juce::Component a, b;

    // An empty tip gives an empty key, without even the component's part.
    EXPECT_TRUE (tipKey (a, {}).isEmpty());

    // "Mix" is not all capitals, so this tip has no title and its text takes the title's place in
    // the key.
    const auto key = tipKey (a, "Mix - blends");
    EXPECT_TRUE (key.endsWith ("|Mix - blends"));
    // The first part is the component's address in hex, so a key identifies a component only while
    // that component lives.
    EXPECT_EQ (key.upToFirstOccurrenceOf ("|", false, false),
               juce::String::toHexString (reinterpret_cast<juce::pointer_sized_uint> (&a)));
    EXPECT_NE (key, tipKey (b, "Mix - blends"));

    // A card and its plain tip share the title, so they share the key.
    EXPECT_EQ (tipKey (a, "MIX - blends the echoes"), tipKey (a, "MIX - pulls the echoes"));
    // The encoded and the plain form give the same key although their bodies differ.
    EXPECT_EQ (tipKey (a, us + "MIX" + rs + "body"), tipKey (a, "MIX - other"));
}

TEST (TooltipTipText, CapitalisesOnlyALowerCaseFirstLetter)
{
    EXPECT_EQ (capitaliseFirst ("click"), "Click");
    EXPECT_EQ (capitaliseFirst ("Click"), "Click");
    // Only the first character is looked at; the search does not go on to the first letter.
    EXPECT_EQ (capitaliseFirst ("3 dB"), "3 dB");
    EXPECT_EQ (capitaliseFirst ({}), juce::String());
    // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
    // of "cho" is one.
    EXPECT_EQ (capitaliseFirst (utf8 ("\xc3\xa9"
                                      "cho")),
               utf8 ("\xc3\x89"
                     "cho"));
    EXPECT_EQ (upperCase (utf8 ("\xc3\xa9"
                                "cho")),
               utf8 ("\xc3\x89"
                     "CHO"));
}

TEST (TooltipCardLayout, ParagraphsTakeOneLineEachAndUnitsNeverBreakOff)
{
    const auto style = pendrel::test::pinnedStyle();

    EXPECT_EQ (layoutCard (us + "TITLE" + rs + "Body" + rs + "Detail" + rs + "Note", 278.0f, style).getNumLines(), 4);
    // Empty fields leave no blank line behind, so the body stands alone.
    EXPECT_EQ (layoutCard (us + rs + "Body" + rs + rs, 278.0f, style).getNumLines(), 1);
    // A card without any text has no lines at all, so code that asks for a line must check the
    // count first.
    EXPECT_EQ (layoutCard (us, 278.0f, style).getNumLines(), 0);

    // However narrow the card, the percent sign stays with its number.
    for (float width = 20.0f; width < 200.0f; width += 3.0f)
    {
        const auto layout = layoutCard ("Feedback 60 %", width, style);
        const auto& last = layout.getLine (layout.getNumLines() - 1);
        // Summed over the runs, since one line may consist of several. A percent sign alone on the
        // last line would make this 1.
        int glyphs = 0;
        for (auto* run : last.runs)
            glyphs += run->glyphs.size();

        EXPECT_GT (glyphs, 1) << "at width " << width;
    }

    // The title is upper-cased, kerned and bold in its own colour.
    const auto withTitle = layoutCard (us +
                                           utf8 ("\xc3\xa9"
                                                 "cho") +
                                           rs + "x",
                                       278.0f, style);
    // Stops the test here if there is no line, because the next statement reads the first one.
    ASSERT_GE (withTitle.getNumLines(), 1);
    const auto* titleRun = withTitle.getLine (0).runs.getFirst();
    // getFirst() gives null for a line without runs, and the checks below dereference the pointer.
    ASSERT_NE (titleRun, nullptr);
    EXPECT_TRUE (titleRun->font.isBold());
    EXPECT_FLOAT_EQ (titleRun->font.getExtraKerningFactor(), 0.08f);
    EXPECT_EQ (titleRun->colour, style.titleColour);
}
