#pragma once

#include "family/art/Store.h"

namespace ostrel::family::art
{

/** What a knob widget owns to draw itself from the art store's knob images. While a new frame or
    size bakes in the background it keeps showing the previous image (stretched when its size
    differs), or a placeholder disc on the first paint. Message thread only. */
class KnobSprite
{
public:
    /** Draws the knob centred on `centre` (component coordinates) at `scale` component units per
        design pixel; `area` is what gets repainted when a baking image is ready. Returns whether
        an image was drawn. */
    bool draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area, const juce::String& set,
               int px, int frame, Glow glow, juce::Point<float> centre, float scale, float opacity, bool dim);

    /** The image last obtained, null at first. */
    juce::Image sprite;
    /** What `sprite` shows: set, px, frame, size, look and glow. */
    juce::String spriteKey;
};

} // namespace ostrel::family::art
