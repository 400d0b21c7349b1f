#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostrel::midi
{
/**
    The controller sheet's look: an optional font provider, its colours, the
    panel corner, the word underline weight, the capitalisation of titles and
    labels and the limits of the sheet's scale.

    The sheet keeps one theme together with its current scale in a Block; its
    words point at that block, so a new theme or scale reaches every word at
    once.
*/
struct SheetTheme
{
    /** What a text is, which picks its font (passed to the provider as an int). */
    enum class Role : int
    {
        title = 0, ///< the sheet's title
        name = 1,  ///< control names, the search field, the empty-list text
        value = 2, ///< row values, the number fields, the range dash
        word = 3,  ///< controller words
        label = 4, ///< column heads, section headings, field labels
        note = 5   ///< status line, hints, notes, "%" labels, messages
    };

    /** Fonts of every sheet text when set: (role, scale). */
    std::function<juce::Font (int role, float scale)> font;

    juce::Colour backdrop{0xcc000000};   ///< the whole editor behind the panel
    juce::Colour panel{0xff0b0d11};      ///< panel fill
    juce::Colour well{0xff050608};       ///< field background, selected and hovered rows
    juce::Colour edge{0xff272c35};       ///< panel outline, row separator
    juce::Colour rule{0xff1a1e25};       ///< header, heads, footer, section and divider lines; field outline
    juce::Colour textStrong{0xfff2f5f8}; ///< lit words, field text, names of mapped or selected controls
    juce::Colour text{0xffc4cad3};       ///< words, row values, lit status text
    juce::Colour textDim{0xff79818c};    ///< muted words, heads, labels, notes, focus underline
    juce::Colour textFaint{0xff4e555f};  ///< unlit status dot, toggle-mode labels, scroll-bar thumb
    juce::Colour title{0xffc4cad3};      ///< the sheet's title
    juce::Colour accent{0xfff2f5f8};     ///< underline of a lit word, selection bar
    juce::Colour signal{0xff86d4f2};     ///< lit status dot, learning dot
    float cornerRadius = 8.0f;           ///< panel corner, times the scale
    float underline = 1.0f;              ///< word underline thickness, times the scale
    bool capsTitle = true;               ///< title texts in capitals
    bool capsLabels = true;              ///< label texts in capitals
    float minScale = 0.75f;              ///< lowest sheet scale
    float maxScale = 2.0f;               ///< highest sheet scale

    /** The provider's font for the role at that scale, else the glass font of the role. */
    juce::Font fontFor (Role role, float scale) const;

    /** The text as shown in that role: capitals for titles and labels when asked for. */
    juce::String textFor (Role role, const juce::String& content) const;

    /** The width of the shown text in the role's font. */
    float textWidth (Role role, const juce::String& content, float scale) const;

    /** Draws the shown text in the role's font and the colour, ending in an
        ellipsis when it does not fit. */
    void drawText (juce::Graphics& g, const juce::String& content, juce::Rectangle<int> area, Role role,
                   juce::Colour colour, juce::Justification justification, float scale) const;

    /** A theme together with the scale it is drawn at. */
    struct Block;

    /** The default theme at scale 1, made once for the whole process. */
    static const Block& defaultTheme();
};

/** A theme together with the scale it is drawn at: what the sheet keeps and
    its words point at. */
struct SheetTheme::Block
{
    SheetTheme theme;
    float scale = 1.0f;

    juce::Font font (Role role) const { return theme.fontFor (role, scale); }
    juce::String textFor (Role role, const juce::String& content) const { return theme.textFor (role, content); }
    float textWidth (Role role, const juce::String& content) const { return theme.textWidth (role, content, scale); }

    void drawText (juce::Graphics& g, const juce::String& content, juce::Rectangle<int> area, Role role,
                   juce::Colour colour, juce::Justification justification) const
    {
        theme.drawText (g, content, area, role, colour, justification, scale);
    }
};
} // namespace ostrel::midi
