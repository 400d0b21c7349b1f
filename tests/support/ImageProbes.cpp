/*
 * Draws into off-screen images and reads pixels back, so that tests can count, locate, compare or
 * save them. countNear passes its colour test to countWhere, which does the clipping and the loop.
 * samePixels compares raw rows, while differingPixels goes through getPixelAt. savePng writes
 * below the folder that artefactFolder works out afresh on each call; nothing is kept between
 * calls.
 */
#include "tests/support/ImageProbes.h"

#include <cstdlib>
#include <cstring>

#ifndef PENDREL_TEST_ARTEFACTS_DEFAULT
#define PENDREL_TEST_ARTEFACTS_DEFAULT "test-artefacts"
#endif

namespace pendrel::test
{
juce::Image paintToImage (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale)
{
    // Each side is rounded to whole pixels and kept at 1 or more: 33 logical pixels at scale 1.25
    // give 41.25, so 41.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                       juce::jmax (1, juce::roundToInt ((float) height * scale)), true);
    juce::Graphics g (image);
    // With the scale in the transform, `paint` goes on drawing in logical coordinates.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Colour colourAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

int countWhere (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    const auto clipped = area.getIntersection (image.getBounds());
    int n = 0;

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countWhere (image, area,
                       [&] (juce::Colour c)
                       {
                           return c.getAlpha() >= 128 && std::abs (c.getRed() - colour.getRed()) <= tolerance &&
                                  std::abs (c.getGreen() - colour.getGreen()) <= tolerance &&
                                  std::abs (c.getBlue() - colour.getBlue()) <= tolerance;
                       });
}

bool isNearHue (juce::Colour pixel, juce::Colour accent, float hueDistance)
{
    constexpr int visibleAlpha = 24;
    constexpr float saturated = 0.35f;

    if (pixel.getAlpha() < visibleAlpha || pixel.getSaturation() < saturated)
        return false;

    // Hue runs in a circle from 0 to 1, so the shorter way round counts: 0.98 and 0.02 differ by
    // 0.96 directly but by 0.04 across the wrap, which is within the default distance.
    const float d = std::abs (pixel.getHue() - accent.getHue());
    return juce::jmin (d, 1.0f - d) <= hueDistance;
}

juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    // The edges start inside out so that the first visible pixel sets all four; `right` still at
    // -1 afterwards means none was found.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // The found edges are inclusive but the rectangle's right and bottom are exclusive, hence the
    // + 1: a lone pixel at (3, 4) gives a 1 x 1 rectangle.
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one at a time because a line in memory may be longer than its pixels, and
    // the padding must not count.
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    // Pixels outside the overlap are ignored, so 0 does not prove that the images have equal
    // sizes.
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

juce::File artefactFolder()
{
    // An empty variable counts as unset. A relative path is taken from the working directory; an
    // absolute one replaces it.
    if (const char* overridden = std::getenv ("PENDREL_TEST_ARTEFACTS"); overridden != nullptr && *overridden != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (overridden));

    return juce::File::getCurrentWorkingDirectory().getChildFile (PENDREL_TEST_ARTEFACTS_DEFAULT);
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = artefactFolder().getChildFile (name + ".png");

    if (!image.isValid() || !file.getParentDirectory().createDirectory())
        return {};

    // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (!out.openedOk() || !png.writeImageToStream (image, out))
        return {};

    return file;
}
} // namespace pendrel::test
