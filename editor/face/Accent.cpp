/*
 * Turns raw machine-character values into clamped indices and those into accents.
 */
#include "editor/face/Accent.h"

#include <cmath>

namespace tvn::face
{
juce::Colour secondShade (juce::Colour accent) noexcept
{
    // A channel of 0 becomes 255 - 188.89 = 66.11, stored as 66, while 255 stays 255.
    auto lift = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255.0 - c) * 0.7407407); };
    return juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()), accent.getAlpha());
}

int characterIndex (float raw) noexcept
{
    // NaN would pass through jlimit and make the cast undefined. The limits below keep large
    // finite values within int.
    if (!std::isfinite (raw))
        return 0;
    return (int) std::round (juce::jlimit (-1.0e6f, 1.0e6f, raw));
}

int machineCharacter (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr ? juce::jlimit (0, 3, characterIndex (raw->load())) : 0;
}

juce::Colour characterAccent (int character) noexcept
{
    switch (character)
    {
        case 1:
            return juce::Colour (0xffffa94du);
        case 2:
            return juce::Colour (0xffc46bffu);
        case 3:
            return juce::Colour (0xff86efc1u);
        default:
            return juce::Colour (0xff6fd8ffu);
    }
}
} // namespace tvn::face
