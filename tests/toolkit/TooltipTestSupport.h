#pragma once

#include "toolkit/ui/TooltipCardText.h"

namespace pendrel::test
{
/** Text layout depends on the font; the tooltip tests pin one that every
    test machine has, by name, rather than take the framework's choice. */
inline juce::Font pinnedFont (float height, bool bold)
{
    return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

/** The card window's style with the pinned font. */
inline tovik2::ui::TooltipCardStyle pinnedStyle()
{
    tovik2::ui::TooltipCardStyle style;
    style.fontProvider = pinnedFont;
    return style;
}

/** Text from UTF-8 source bytes. */
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace pendrel::test
