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

    /** What a sprite shows: set, art size, frame, device size, look and glow (in the store's
        steps of a thousandth, as its image keys have them). Compared on every paint, so it
        holds no text to build. */
    struct Key
    {
        juce::String set;
        int px = 0, frame = 0, size = 0;
        bool dim = false;
        uint32_t colour = 0;
        int intensity = 0, whiten = 0, keepHue = 0;

        static Key of (const juce::String& set, int px, int frame, int size, bool dim, const Glow& glow);
        bool operator== (const Key& other) const noexcept;
        bool operator!= (const Key& other) const noexcept { return !(*this == other); }
    };

    /** The image last obtained, null at first. */
    juce::Image sprite;
    /** What `sprite` shows. */
    Key spriteKey;
};

} // namespace ostrel::family::art
