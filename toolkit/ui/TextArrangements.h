#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovik2::ui
{
/**
    Draws `text` in the context's current font and colour exactly as
    juce::Graphics::drawText (text, area, justification, useEllipses) does, with the laid-out
    glyphs kept between frames in a hashed cache.

    The framework keeps such layouts too, but finds them by comparing fonts and strings in
    order in a tree of 128, which cost a face that draws over a hundred texts a frame more than
    laying a short text out. Off the message thread it leaves the drawing to the framework.
*/
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipses = false);
} // namespace tovik2::ui
