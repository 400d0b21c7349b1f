#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovik2::ui
{
/**
    How a tooltip card looks: colours, corner, the fonts of its paragraphs and
    the inset of the area it may be placed in. The card look holds one as
    TooltipCardLookAndFeel::Style; the defaults are the card window's values.
    Copied by value (the copy shares nothing but the provider's callable).
*/
struct TooltipCardStyle
{
    juce::Colour background{0xff0f1115};
    juce::Colour border{0xff2e343d};
    /** The one-pixel rim around the card. */
    juce::Colour shadow{0x8c000000};
    juce::Colour titleColour{0xffeef1f4};
    juce::Colour bodyColour{0xffc5cbd3};
    /** Detail and note text. */
    juce::Colour detailColour{0xff9aa1ab};

    float cornerRadius = 4.0f;
    bool upperCaseTitle = true;
    bool boldTitle = true;
    float titleKerning = 0.08f;
    float titleHeight = 10.5f;
    float bodyHeight = 12.5f;
    /** Detail and note. */
    float detailHeight = 11.5f;
    /** Inset of the placement area. */
    float margin = 6.0f;
    /** Tint background and border from the editor's mean colour. */
    bool tintFromParent = true;

    /** Where the fonts come from; empty means the glass fonts. */
    std::function<juce::Font (float height, bool bold)> fontProvider;

    /** The provider's font, or the glass font of that height and weight. */
    juce::Font font (float height, bool bold) const;
};
} // namespace tovik2::ui

namespace tovik2::ui::detail
{
/** The four paragraphs of a card; any may be empty. */
struct TipParts
{
    juce::String title, body, detail, note;
};

/** Marks the start of an encoded card; the fields follow. */
constexpr juce::juce_wchar cardStart = 0x1f;
/** Separates the fields of an encoded card. */
constexpr juce::juce_wchar cardFieldSeparator = 0x1e;

/** The text without the two characters of the card encoding, so that text
    from outside (a preset name from a file) can never split a card. */
juce::String stripCardSeparators (const juce::String& text);

/** U+001F title U+001E body U+001E detail U+001E note; each field has the
    encoding's characters removed. */
juce::String encodeCard (const TipParts& parts);

/** Splits a plain tip into title, body and detail (the note stays empty):
    a title before " — " (or " - " after an all-capitals word) within the
    first 47 characters, else a short first line; the first sentence of the
    first line is the body, the rest of that line the detail, further lines
    join the body. */
TipParts parseTipText (const juce::String& text);

/** The parts of an encoded card, or parseTipText of a plain tip. */
TipParts parseCard (const juce::String& text);

/** The text with its first character upper-cased when it is a lower-case
    letter (any script, not only ASCII). */
juce::String capitaliseFirst (const juce::String& text);

/** The text upper-cased in any script. */
juce::String upperCase (const juce::String& text);

/** The key a tip is remembered under: the component's address in hex, "|",
    then the card's title or the whole tip. Empty for an empty tip. */
juce::String tipKey (const juce::Component& component, const juce::String& tip);

/** The typographic clean-up of one paragraph: a no-break space between a
    number and its unit, around " = ", a word joiner after a hyphen inside a
    word, and a no-break space before the last word of a line of four or more
    words. */
juce::String applyTypography (const juce::String& paragraph);

/** Appends a paragraph after the typography, on a new line when `started`;
    nothing for empty text. */
void appendParagraph (juce::AttributedString& text, bool& started, const juce::String& paragraph,
                      const juce::Font& font, juce::Colour colour);

/** Lays a card (encoded or plain) out at most maxWidth wide. */
juce::TextLayout layoutCard (const juce::String& cardText, float maxWidth, const TooltipCardStyle& style);
} // namespace tovik2::ui::detail
