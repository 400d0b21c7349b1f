/*
 * Turns a text's role into a font, a shown string, a width and a drawing call. Measuring and
 * drawing both go through fontFor and textFor, so a width from textWidth belongs to the same
 * capitals and font that drawText uses.
 */
#include "midi/SheetTheme.h"

#include "toolkit/glass/GlassLookAndFeel.h"

namespace ostrel::midi
{
namespace
{
constexpr float titleHeight = 12.0f, titleKerning = 0.2f;
constexpr float bodyHeight = 13.0f;
constexpr float labelHeight = 10.0f, labelKerning = 0.12f;
constexpr float noteHeight = 11.0f;
} // namespace

juce::Font SheetTheme::fontFor (Role role, float scale) const
{
    // A set provider takes over every role and receives the scale unapplied, so it must size the
    // font itself; the built-in heights are ignored.
    if (font)
        return font ((int) role, scale);

    switch (role)
    {
        case Role::title:
            return tovik2::glass::glassFontKerned (titleHeight * scale, titleKerning, false);
        case Role::label:
            return tovik2::glass::glassFontKerned (labelHeight * scale, labelKerning, false);
        case Role::note:
            return tovik2::glass::glassFont (noteHeight * scale, false);
        case Role::name:
        case Role::value:
        case Role::word:
        default:
            return tovik2::glass::glassFont (bodyHeight * scale, false);
    }
}

juce::String SheetTheme::textFor (Role role, const juce::String& content) const
{
    if ((role == Role::title && capsTitle) || (role == Role::label && capsLabels))
        return content.toUpperCase();

    return content;
}

float SheetTheme::textWidth (Role role, const juce::String& content, float scale) const
{
    return fontFor (role, scale).getStringWidthFloat (textFor (role, content));
}

void SheetTheme::drawText (juce::Graphics& g, const juce::String& content, juce::Rectangle<int> area, Role role,
                           juce::Colour colour, juce::Justification justification, float scale) const
{
    g.setColour (colour);
    g.setFont (fontFor (role, scale));
    g.drawText (textFor (role, content), area.toFloat(), justification, true);
}

const SheetTheme::Block& SheetTheme::defaultTheme()
{
    // Built on first use and kept until the process ends, so pointers to it stay valid.
    static const Block block;
    return block;
}
} // namespace ostrel::midi
