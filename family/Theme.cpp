/*
 * Derives the colours widgets draw with from a theme's stored values. Lamp colours come from the
 * accent in HSB, with relative luminance deciding how far a dark accent is raised; caption colours
 * come from a ladder of six steps between dimText and white. keyTextColour chooses between the
 * two, and the colour methods leave the theme unchanged.
 */
#include "family/Theme.h"

#include <cmath>

namespace ostrel::family
{

namespace
{
// Undoes the sRGB curve, because luminance weights hold for linear light only; 0 gives 0 and 255
// gives 1.
float linearChannel (juce::uint8 channel)
{
    const float x = (float) channel / 255.0f;
    return x <= 0.04045f ? x / 12.92f : std::pow ((x + 0.055f) / 1.055f, 2.4f);
}

float relativeLuminance (juce::Colour c)
{
    return 0.2126f * linearChannel (c.getRed()) + 0.7152f * linearChannel (c.getGreen()) +
           0.0722f * linearChannel (c.getBlue());
}

constexpr int whiteStep = 5;
} // namespace

Theme::Theme (juce::Colour accentColour)
    : accent (accentColour)
{
}

Theme& Theme::operator= (Theme&& other) noexcept
{
    // The cast selects the copy assignment; without it this operator would call itself.
    // Self-assignment is skipped because the last step would clear the theme's own artSet.
    if (this != &other)
    {
        *this = static_cast<const Theme&> (other);
        other.artSet = juce::String();
    }
    return *this;
}

juce::Colour Theme::colourFromHsb (juce::Colour base, float brightness, float saturationCut)
{
    return juce::Colour::fromHSV (base.getHue(), (1.0f - saturationCut) * base.getSaturation(),
                                  juce::jlimit (0.0f, 1.0f, brightness), 1.0f);
}

juce::Colour Theme::lampColour (bool hover, bool pressed) const
{
    if (pressed)
        return colourFromHsb (accent, lampPressedBrightness, lampSaturationCut);

    // Dark accents (a deep blue) would vanish on the deck: brighten in small steps until legible.
    constexpr float brightnessStep = 0.01f;
    float b = lampBrightness;
    // The cap at 1 ends the search even for an accent that cannot reach the minimum, such as pure
    // black.
    while (b < 1.0f)
    {
        if (relativeLuminance (colourFromHsb (accent, b, lampSaturationCut)) >= lampMinLuminance)
            break;
        b = std::min (b + brightnessStep, 1.0f);
    }

    float cut = lampSaturationCut;
    if (hover)
    {
        // An idle lamp already at full brightness can only show hover by turning paler.
        if (b >= 1.0f)
            cut *= 2.0f;
        b = 1.0f;
    }
    return colourFromHsb (accent, b, cut);
}

juce::Colour Theme::stateColour (int idleStep, int hoverStep, bool hover, bool pressed) const
{
    int step = idleStep;
    // Pressing must differ from both idle and hover. Steps 2 and 4 give 3, between them; steps 4
    // and 5 have nothing between, so the result is 3, below idle.
    if (pressed)
        step = (hoverStep != idleStep + 1 ? hoverStep : idleStep) - 1;
    else if (hover)
        step = hoverStep;

    switch (std::min (step, whiteStep))
    {
        case 1:
            return dimText.interpolatedWith (midText, 0.5f);
        case 2:
            return midText;
        case 3:
            return midText.interpolatedWith (brightText, 0.5f);
        case 4:
            return brightText;
        case whiteStep:
            return juce::Colour (0xffffffff);
        default:
            return dimText;
    }
}

juce::Colour Theme::keyTextColour (bool lit, bool hover, bool pressed, const KeyStyle& style,
                                   juce::Colour accentToUse) const
{
    if (lit && style.lampCaption)
    {
        // lampColour reads the member accent, so the substitute colour goes into a copy that keeps
        // this theme's lamp settings.
        Theme lamp (*this);
        lamp.accent = accentToUse;
        return lamp.lampColour (hover, pressed);
    }
    return lit ? stateColour (4, whiteStep, hover, pressed) : stateColour (2, 4, hover, pressed);
}

juce::Colour Theme::disabledTextColour() const
{
    // The cap matters for factors above 1, where the cast to eight bits would wrap. By default 255
    // * 0.74 rounds to 189.
    const int alpha = std::min (255, juce::roundToInt ((float) dimText.getAlpha() * disabledAlpha));
    return dimText.withAlpha ((juce::uint8) alpha);
}

juce::Colour mutedColour()
{
    return Theme().disabledTextColour();
}

} // namespace ostrel::family
