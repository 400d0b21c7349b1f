#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace pendrel::test
{
/** Paints into a cleared ARGB image of w x h logical pixels at a scale (the
    image is w x scale by h x scale pixels), without a window: for look-and-feel
    functions called directly. */
juce::Image paintToImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                          float scale = 1.0f);

/** The colour of a pixel, not premultiplied. */
juce::Colour colourAt (const juce::Image& image, int x, int y);

/** The alpha of a pixel, 0 to 255. */
int alphaAt (const juce::Image& image, int x, int y);

/** How many pixels in an area (clipped to the image) satisfy a test. */
int countWhere (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test);

/** How many pixels in an area are within a tolerance of a colour on each of
    the red, green and blue channels and at least half opaque. */
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

/** Whether a colour looks like the accent: saturated, opaque enough to see,
    and within the hue distance (a fraction of the colour wheel) of it. */
bool isNearHue (juce::Colour pixel, juce::Colour accent, float hueDistance = 0.05f);

/** The smallest rectangle holding every pixel that is not fully transparent;
    empty for a blank image. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image);

/** Whether two images have the same size and the same bytes in every pixel. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** How many pixels of the area both images cover differ between them. */
int differingPixels (const juce::Image& a, const juce::Image& b);

/** The folder tests write pictures to: $PENDREL_TEST_ARTEFACTS when set, else
    the build's test-artefact folder. */
juce::File artefactFolder();

/** Writes an image as <artefact folder>/<name>.png (the name may hold
    sub-folders) and returns the file, or a null file when writing failed. */
juce::File savePng (const juce::Image& image, const juce::String& name);
} // namespace pendrel::test
