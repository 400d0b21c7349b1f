#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    The lamp sprites, blended straight into pixels the stage owns. The software renderer resamples a
    scaled image with a bilinear filter for every pixel under it, even where the sprite is empty;
    this fill walks the very same spans and samples but skips those that can only add nothing, so
    its bytes are the renderer's bytes.
*/
namespace SpriteFill
{
/** What a bilinear sample of a sprite can pick up at most: per pixel, the largest byte of that
    pixel and its right, lower and lower-right neighbours. */
struct Reach
{
    juce::Image source;
    int width = 0, height = 0;
    std::vector<juce::uint8> live;
    std::vector<juce::uint8> rowMost; ///< the largest of live along each row

    static Reach of (const juce::Image& sprite);
    bool matches (const juce::Image& sprite) const noexcept { return source.isValid() && source == sprite; }
};

/** Blends `sprite` (ARGB) through `transform` (sprite pixels to dest pixels) at `alpha` into `dest`
    (ARGB or RGB), within `clip`: the bytes drawImageTransformed gives with the default resampling quality
    on an image clipped to that rectangle. Returns false, drawing nothing, where the renderer would
    take another route (a transform that only moves the sprite, or a degenerate one). */
bool blend (const juce::Image::BitmapData& dest, const juce::Image& sprite, const Reach& reach,
            const juce::AffineTransform& transform, juce::uint8 alpha, juce::Rectangle<int> clip);
} // namespace SpriteFill
