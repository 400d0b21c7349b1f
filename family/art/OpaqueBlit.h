#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrel::family::art
{

/**
    Draws an image without alpha (Image::RGB) through `transform` the way the software renderer
    would, but copies whole runs of pixels at once: the renderer converts such runs pixel by
    pixel, which makes the full-size backdrops the largest single cost of a frame.

    Only takes the case where the renderer itself would copy unfiltered (the transform lands
    within 0.002 of a whole-pixel translation, or within an eighth of a pixel at low resampling
    quality) onto an ARGB target; everything it draws is bit for bit what drawImageTransformed
    draws, including partly covered edge pixels and a context opacity below 1. Returns false,
    having drawn nothing, for every other case: the caller then draws the usual way.
*/
bool blitOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

} // namespace ostrel::family::art
