/*
 * Turns a tip string into the laid-out paragraphs of a card. A card travels as one string:
 * encodeCard writes the four fields behind a start mark, and parseCard splits them again or hands
 * a plain tip to parseTipText. Both encodeCard and parseTipText strip the marks from what they are
 * given, so a tip's own characters cannot shift a field. layoutCard ties it together: it parses,
 * then sends each part through appendParagraph, which applies applyTypography before the text is
 * measured. The typographic steps work on arrays of whole characters, so their indices count
 * characters and not UTF-8 bytes.
 */
#include "toolkit/ui/TooltipCardText.h"

#include "toolkit/glass/GlassLookAndFeel.h"

#include <locale.h>
#include <wctype.h>

#include <set>

namespace tovik2::ui
{
juce::Font TooltipCardStyle::font (float height, bool bold) const
{
    if (fontProvider)
        return fontProvider (height, bold);

    return glass::glassFont (height, bold);
}
} // namespace tovik2::ui

namespace tovik2::ui::detail
{
namespace
{
/** Separators are searched for only this far into a tip. */
constexpr int maxTitleSeparatorIndex = 47;
/** A first line longer than this is not a title. */
constexpr int maxTitleLineLength = 40;

constexpr juce::juce_wchar noBreakSpace = 0x00a0;
constexpr juce::juce_wchar wordJoiner = 0x2060;

/** The plain "C" locale classifies only ASCII letters; tips are written in
    any language, so case questions go to the UTF-8 variant of it. */
locale_t utf8Locale()
{
    // Created on the first call and kept for the life of the process. newlocale returns null when
    // the system lacks this locale; the callers then fall back to JUCE's own character functions.
    static const locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (nullptr));
    return locale;
}

bool isLowerCase (juce::juce_wchar c)
{
    if (auto locale = utf8Locale())
        return iswlower_l (static_cast<wint_t> (c), locale) != 0;

    return juce::CharacterFunctions::isLowerCase (c);
}

juce::juce_wchar toUpper (juce::juce_wchar c)
{
    if (auto locale = utf8Locale())
        return static_cast<juce::juce_wchar> (towupper_l (static_cast<wint_t> (c), locale));

    return juce::CharacterFunctions::toUpperCase (c);
}

bool isLetter (juce::juce_wchar c)
{
    if (auto locale = utf8Locale())
        return iswalpha_l (static_cast<wint_t> (c), locale) != 0;

    return juce::CharacterFunctions::isLetter (c);
}

// Guards the all-capitals test, because text without letters also equals its upper-cased form: "12
// - 24" must not yield the title "12".
bool containsAsciiCapital (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p >= 'A' && *p <= 'Z')
            return true;

    return false;
}

const std::set<juce::String>& units()
{
    // The match is exact and case-sensitive, so "kHz" is joined to its number but "khz" is not.
    static const std::set<juce::String> list{"%",  "dB", "dBFS", "dBTP", "Hz", "kHz",
                                             "ms", "s",  "LU",   "LUFS", "x",  "st"};
    return list;
}

using Chars = juce::Array<juce::juce_wchar>;

Chars toChars (const juce::String& text)
{
    Chars chars;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        chars.add (*p);
    return chars;
}

// Takes the array by value because it appends the terminating zero that the UTF-32 pointer is read
// up to; the caller's array stays as it was.
juce::String fromChars (Chars chars)
{
    chars.add (0);
    return juce::String (
        juce::CharPointer_UTF32 (reinterpret_cast<juce::CharPointer_UTF32::CharType*> (chars.getRawDataPointer())));
}

/** A space after a digit joins the number to a following unit word. */
void joinUnits (Chars& chars)
{
    const Chars source = chars;

    for (int i = 1; i < source.size(); ++i)
    {
        if (source[i] != ' ' || !juce::CharacterFunctions::isDigit (source[i - 1]))
            continue;

        // The candidate runs to the next whitespace and then loses closing punctuation: in "(5
        // ms)." the word "ms)." is trimmed to "ms", which is a unit.
        int end = i + 1;
        while (end < source.size() && !juce::CharacterFunctions::isWhitespace (source[end]))
            ++end;

        juce::String word;
        for (int j = i + 1; j < end; ++j)
            word += juce::String::charToString (source[j]);

        word = word.trimCharactersAtEnd (".,;:)");

        if (units().count (word) != 0)
            chars.set (i, noBreakSpace);
    }
}

/** A word joiner after every hyphen between two letters. */
void joinHyphens (Chars& chars)
{
    // The size is read again on each pass because the array grows. After an insertion i stands on
    // the joiner, so the loop's own step moves on to the letter behind it. The bounds leave out a
    // hyphen at either end of the text, and "3-4" stays untouched because digits are not letters.
    for (int i = 1; i + 1 < chars.size(); ++i)
    {
        if (chars[i] == '-' && isLetter (chars[i - 1]) && isLetter (chars[i + 1]))
            chars.insert (++i, wordJoiner);
    }
}

/** No line ends on a lone word: the last space of a line with more than two
    spaces does not break. */
void joinLastWords (Chars& chars)
{
    int lineStart = 0;

    // Runs one step past the last character so that a final line without a line feed is handled
    // too.
    for (int i = 0; i <= chars.size(); ++i)
    {
        if (i < chars.size() && chars[i] != '\n')
            continue;

        int spaces = 0, lastSpace = -1;
        for (int j = lineStart; j < i; ++j)
        {
            if (chars[j] == ' ')
            {
                ++spaces;
                lastSpace = j - lineStart;
            }
        }

        // No-break spaces set earlier are not counted. In "Sets the gain to 3 dB" the space before
        // "dB" is already joined, so the last plain space is the one before "3", and "to 3 dB"
        // stays on one line.
        if (lastSpace >= 1 && spaces > 2)
            chars.set (lineStart + lastSpace, noBreakSpace);

        lineStart = i + 1;
    }
}

int indexOfAllCapsHyphenTitle (const juce::String& text)
{
    // Looks at the first " - " only. "LOW CUT - removes rumble" gives 7, while "Low cut - removes
    // rumble" gives -1 because its prefix changes when upper-cased.
    const int e = text.indexOf (" - ");

    if (e <= 0)
        return -1;

    const auto prefix = text.substring (0, e);

    if (prefix.isNotEmpty() && prefix == upperCase (prefix) && containsAsciiCapital (prefix))
        return e;

    return -1;
}
} // namespace

juce::String stripCardSeparators (const juce::String& text)
{
    if (!text.containsChar (cardStart) && !text.containsChar (cardFieldSeparator))
        return text;

    const juce::String unwanted =
        juce::String::charToString (cardStart) + juce::String::charToString (cardFieldSeparator);
    return text.removeCharacters (unwanted);
}

// Writes all three separators even when fields are empty, so each field keeps its position for
// parseCard.
juce::String encodeCard (const TipParts& parts)
{
    const auto separator = juce::String::charToString (cardFieldSeparator);
    return juce::String::charToString (cardStart) + stripCardSeparators (parts.title) + separator +
           stripCardSeparators (parts.body) + separator + stripCardSeparators (parts.detail) + separator +
           stripCardSeparators (parts.note);
}

TipParts parseTipText (const juce::String& tip)
{
    TipParts parts;
    auto text = stripCardSeparators (tip).trim();
    const int n = text.indexOfChar ('\n');

    // The hyphen form is tried only when the text has no spaced dash at all, even if that dash is
    // then rejected for its position.
    int d = text.indexOf (juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")));
    if (d < 0)
        d = indexOfAllCapsHyphenTitle (text);

    // Counted in characters: the dash takes three bytes in UTF-8 but is one character to
    // substring.
    constexpr int separatorLength = 3;

    if (d >= 1 && d <= maxTitleSeparatorIndex && (n < 0 || d < n))
    {
        parts.title = text.substring (0, d).trim();
        text = text.substring (d + separatorLength).trim();
    }
    else if (n > 0)
    {
        const auto firstLine = text.substring (0, n).trim();
        const auto remainder = text.substring (n + 1).trim();

        if (firstLine.length() <= maxTitleLineLength && remainder.isNotEmpty())
        {
            parts.title = firstLine;
            text = remainder;
        }
    }

    // Searched anew, because n refers to the text before a title was cut off.
    const int lineFeed = text.indexOfChar ('\n');
    const auto first = (lineFeed < 0 ? text : text.substring (0, lineFeed)).trim();
    const auto rest = lineFeed < 0 ? juce::String() : text.substring (lineFeed + 1).trim();

    // Needs a space after the stop, so "0.5 dB" is not split. "Sets the level. Double-click
    // resets." gives the body "Sets the level." and the detail "Double-click resets."
    const int s = first.indexOf (". ");
    const auto afterStop = s > 0 ? first.substring (s + 1).trim() : juce::String();

    if (s > 0 && afterStop.isNotEmpty())
    {
        parts.body = first.substring (0, s + 1);
        parts.detail = afterStop;
    }
    else
    {
        parts.body = first;
    }

    if (rest.isNotEmpty())
        parts.body << "\n" << rest;

    // Text after a title separator often starts in lower case: "Gain — sets the level" becomes
    // "Gain" and "Sets the level". Without a title the body keeps the tip's own first letter.
    if (parts.title.isNotEmpty())
        parts.body = capitaliseFirst (parts.body);

    parts.detail = capitaliseFirst (parts.detail);
    return parts;
}

TipParts parseCard (const juce::String& text)
{
    if (text[0] != cardStart)
        return parseTipText (text);

    juce::StringArray fields;
    fields.addTokens (text.substring (1), juce::String::charToString (cardFieldSeparator), "");

    // Pads missing trailing fields with empty ones; tokens past the fourth are ignored.
    while (fields.size() < 4)
        fields.add ({});

    return {fields[0], fields[1], fields[2], fields[3]};
}

juce::String capitaliseFirst (const juce::String& text)
{
    const auto first = text[0];

    if (first == 0 || !isLowerCase (first))
        return text;

    return juce::String::charToString (toUpper (first)) + text.substring (1);
}

// Maps one character to one character, so the length stays the same and a letter such as "ß" is
// not expanded to "SS".
juce::String upperCase (const juce::String& text)
{
    auto chars = toChars (text);
    for (auto& c : chars)
        c = toUpper (c);
    return fromChars (chars);
}

juce::String tipKey (const juce::Component& component, const juce::String& tip)
{
    if (tip.isEmpty())
        return {};

    // Keying on the title keeps the key stable while a value in the body changes: "Gain — 3 dB"
    // and "Gain — 4 dB" on one component share a key. The address keeps apart two controls with
    // the same title.
    const auto title = parseCard (tip).title;
    return juce::String::toHexString (reinterpret_cast<juce::pointer_sized_uint> (&component)) + "|" +
           (title.isNotEmpty() ? title : tip);
}

juce::String applyTypography (const juce::String& paragraph)
{
    // The order matters. joinLastWords comes last so that it counts just the spaces that can still
    // break; run earlier, it could replace a space inside " = ", and the replacement below would
    // no longer find it.
    auto chars = toChars (paragraph);
    joinUnits (chars);

    auto text = fromChars (chars);
    const auto nbsp = juce::String::charToString (noBreakSpace);
    text = text.replace (" = ", nbsp + "=" + nbsp);

    chars = toChars (text);
    joinHyphens (chars);
    joinLastWords (chars);
    return fromChars (chars);
}

void appendParagraph (juce::AttributedString& text, bool& started, const juce::String& paragraph,
                      const juce::Font& font, juce::Colour colour)
{
    if (paragraph.isEmpty())
        return;

    auto cleaned = applyTypography (paragraph);

    // The line feed goes before a paragraph and not after it, so skipped empty paragraphs leave no
    // blank lines.
    if (started)
        cleaned = "\n" + cleaned;

    text.append (cleaned, font, colour);
    started = true;
}

juce::TextLayout layoutCard (const juce::String& cardText, float maxWidth, const TooltipCardStyle& style)
{
    constexpr float lineSpacing = 2.0f;
    constexpr float unlimitedHeight = 1.0e7f;

    const auto parts = parseCard (cardText);

    juce::AttributedString text;
    text.setLineSpacing (lineSpacing);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);

    bool started = false;
    const auto detailFont = style.font (style.detailHeight, false);

    // Capitals are applied here, at layout, so the encoded card and the keys made from it keep the
    // title as written.
    appendParagraph (text, started, style.upperCaseTitle ? upperCase (parts.title) : parts.title,
                     style.font (style.titleHeight, style.boldTitle).withExtraKerningFactor (style.titleKerning),
                     style.titleColour);
    appendParagraph (text, started, parts.body, style.font (style.bodyHeight, false), style.bodyColour);
    appendParagraph (text, started, parts.detail, detailFont, style.detailColour);
    appendParagraph (text, started, parts.note, detailFont, style.detailColour);

    juce::TextLayout layout;
    layout.createLayout (text, maxWidth, unlimitedHeight);
    return layout;
}
} // namespace tovik2::ui::detail
