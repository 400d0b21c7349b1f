#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ostrel::family
{

/** The maker's mark, decoded once from the embedded image; a null image when it cannot be
    decoded. */
const juce::Image& brandMarkImage();

/** Draws the mark as large as fits inside `area` without distortion, placed by the framework's
    justification bits (centred 4 or right 2, else left; vertically centred 32 or bottom 16, else
    top). On the software renderer it draws from a chain of pre-halved copies, so a strongly
    shrunk mark stays smooth. The mark is drawn opaque, whatever colour the context holds. */
void drawBrandMark (juce::Graphics& g, juce::Rectangle<float> area, int justification);

namespace detail
{
/** The mark from image bytes: null unless they are a PNG that decodes cleanly. */
juce::Image decodeBrandMark (const void* data, size_t size);

/** An image half the size, rounded up, each pixel the mean of its 2 x 2 block with pixels beyond
    the edges counted as transparent. */
juce::Image halvedImage (const juce::Image& source);

/** The mark and its halvings: at most 8, down to the first one under 4 pixels high. */
std::vector<juce::Image> mipChain (const juce::Image& mark);

/** The mip level to draw a mark `markHeight` high at `drawnHeight` logical pixels on a context
    of `physicalScale`: the smallest level at least as high as the drawn size. */
int mipLevelFor (int levelCount, int markHeight, float drawnHeight, float physicalScale);
} // namespace detail

} // namespace ostrel::family
