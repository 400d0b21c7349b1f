#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel::family::art
{

/** Draws an image made at `bakeScale` device pixels per component pixel with its top-left at
    device position (x, y). On the software renderer, when it lands within a hundredth of a device
    pixel of 1:1 across the whole image, the pixels are copied unfiltered; otherwise the context's
    native form of the image is drawn through the scaling transform. */
void drawArtImage (juce::Graphics& g, const juce::Image& image, float bakeScale, float x, float y);

/** Device pixels per component pixel at which art for the component is made; never below 1.
    Without a component (or before it has a window) the main display's scale stands in. */
float artScale (const juce::Component* component);

/** The width of the text on one line with no limit, trailing spaces included. */
float textWidth (const juce::Font& font, const juce::String& text);

/** The box a caption centred on (x, y) is drawn in: 300 design pixels wide and two font heights
    tall, on whole pixels. */
juce::Rectangle<float> centredTextBox (float x, float y, float fontHeight, float scale);

/** Draws the text centred on (x, y) in `centredTextBox`, without ellipsis. */
void drawCentredText (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text, float x,
                      float y, float scale);

/** The editor's side of closing: one open editor fewer for the art store (which may then trim
    its caches), then the image the editor held since it reported itself is released. */
void releaseEditorHold (juce::Image& hold);

} // namespace ostrel::family::art
