#pragma once

#include "toolkit/ui/TooltipCardWindow.h"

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

/** A card window whose clock, pointer, buttons and foreground the test sets. */
class DrivenWindow : public tovik2::ui::TooltipCardWindow
{
public:
    using tovik2::ui::TooltipCardWindow::countsAsForeground;
    using tovik2::ui::TooltipCardWindow::pressedOn;
    using tovik2::ui::TooltipCardWindow::TooltipCardWindow;

    juce::uint32 now = 100000;
    juce::Point<float> pointer{100.0f, 100.0f};
    bool buttonDown = false, foreground = true, plugin = false, overOwnWindow = false;

protected:
    juce::uint32 nowMs() const override { return now; }
    juce::Point<float> pointerPosition() const override { return pointer; }
    bool anyMouseButtonDown() const override { return buttonDown; }
    bool processInForeground() const override { return foreground; }
    bool runsAsPlugin() const override { return plugin; }
    bool pointerOverOwnWindow (juce::Point<float>) const override { return overOwnWindow; }
};

class TipComponent : public juce::Component, public juce::SettableTooltipClient
{
};

/** Text from UTF-8 source bytes. */
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace pendrel::test
