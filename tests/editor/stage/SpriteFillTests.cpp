/*
 * Paints a sprite onto two copies of one background, once through JUCE's software renderer and
 * once through SpriteFill::blend, and counts the bytes that differ. The first two tests feed this
 * comparison with random sprites and with the real lamp sprites; both demand a count of zero and
 * that blend reports having drawn. That report matters as much as the bytes, since false tells the
 * caller to use the renderer instead, and the last test holds the cases where it must be false.
 * The random engines have fixed seeds and are passed by reference, so each picture continues the
 * sequence of the one before.
 */
#include "editor/stage/SpriteFill.h"
#include "editor/stage/StageArt.h"

#include <gtest/gtest.h>

#include <random>

// The stage's own sprite fill must leave exactly the bytes the software renderer's
// drawImageTransformed leaves, so the stage looks the same whichever path draws it.

namespace
{
// The software image type keeps the pixels in memory, so a Graphics made on the image draws with
// the software renderer that the fill is compared with.
juce::Image noise (int w, int h, std::minstd_rand& random, bool opaque)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    std::uniform_int_distribution<int> byte (0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) byte (random), (juce::uint8) byte (random),
                                            (juce::uint8) byte (random), (juce::uint8) (opaque ? 255 : byte (random))));
    return image;
}

/** A sprite with an empty border and holes, so the fill's skipping is exercised next to live pixels. */
juce::Image patchy (int w, int h, std::minstd_rand& random)
{
    auto image = noise (w, h, random, false);
    // Clears the left fifth, the top quarter, the right sixth and about one in four of the pixels
    // left over. At a width of 20 these are columns 0 to 3 and 18 to 19. A very small sprite may
    // get no border, as the divisions round down to 0.
    std::uniform_int_distribution<int> coin (0, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < w / 5 || y < h / 4 || x > w - w / 6 || coin (random) == 0)
                image.setPixelAt (x, y, juce::Colours::transparentBlack);
    return image;
}

// Both images must have the same size and format. Only the pixel bytes of each row are compared,
// because the padding after them may hold anything.
int differingBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width * da.pixelStride; ++x)
            n += da.getLinePointer (y)[x] != db.getLinePointer (y)[x] ? 1 : 0;
    return n;
}

/** Draws the sprite both ways onto copies of one background; returns the bytes that differ. */
int compareWithRenderer (const juce::Image& background, const juce::Image& sprite, const juce::AffineTransform& t,
                         juce::uint8 alpha, juce::Rectangle<int> clip, bool& drawn)
{
    auto expected = background.createCopy();
    {
        juce::Graphics g (expected);
        g.reduceClipRegion (clip);
        g.setOpacity ((float) alpha / 255.0f);
        g.drawImageTransformed (sprite, t);
    }
    auto actual = background.createCopy();
    {
        const juce::Image::BitmapData dest (actual, juce::Image::BitmapData::readWrite);
        // If blend refuses, the copy stays plain background, so callers have to check drawn as
        // well as the count.
        drawn = SpriteFill::blend (dest, sprite, SpriteFill::Reach::of (sprite), t, alpha, clip);
    }
    return differingBytes (expected, actual);
}
} // namespace

TEST (SpriteFill, GivesTheRenderersBytesForRandomSpritesScalesOffsetsOpacitiesAndClips)
{
    std::minstd_rand random (2024);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto argb = noise (160, 120, random, true);
    const auto rgb = argb.convertedToFormat (juce::Image::RGB);

    for (int trial = 0; trial < 300; ++trial)
    {
        const auto& background = trial % 2 == 0 ? argb : rgb;
        // Gives widths from 2 to 91 and heights from 2 to 71.
        const auto w = 2 + (int) (unit (random) * 90.0f), h = 2 + (int) (unit (random) * 70.0f);
        const auto sprite = patchy (w, h, random);
        const auto sx = (0.15f + 1.6f * unit (random)) * (trial % 5 == 0 ? -1.0f : 1.0f);
        const auto sy = 0.15f + 1.6f * unit (random);
        const auto tx = -20.0f + 140.0f * unit (random), ty = -20.0f + 110.0f * unit (random);
        // A negative scale turns the sprite over to the left of zero, so it is moved back by its
        // drawn width. At width 10 and scale -2 it covers -20 to 0, and adding 20 puts its left
        // edge at tx again.
        const auto t = juce::AffineTransform::scale (sx, sy).translated (sx < 0 ? tx + (float) w * -sx : tx, ty);
        const auto alpha = (juce::uint8) (1 + (int) (unit (random) * 254.0f));
        // These clips can reach past the 160 x 120 background or have no width at all. Blend must
        // still report that it drew, even when no pixel changes.
        const auto clip = trial % 3 == 0
                              ? background.getBounds()
                              : juce::Rectangle<int> ((int) (unit (random) * 100.0f), (int) (unit (random) * 80.0f),
                                                      (int) (unit (random) * 120.0f), (int) (unit (random) * 90.0f));
        bool drawn = false;
        ASSERT_EQ (compareWithRenderer (background, sprite, t, trial % 7 == 0 ? 255 : alpha, clip, drawn), 0)
            << "trial " << trial << ": " << w << " x " << h << " scaled " << sx << ", " << sy << " to " << tx << ", "
            << ty << ", clip " << clip.toString() << (trial % 2 == 0 ? " on ARGB" : " on RGB");
        ASSERT_TRUE (drawn) << "trial " << trial;
    }
}

TEST (SpriteFill, GivesTheRenderersBytesForTheLampSpritesAsTheLanesDrawThem)
{
    std::minstd_rand random (7);
    const auto background = noise (240, 160, random, true);
    EchoStageDisplay::Lane lane;
    StageArt::renderLampSprites (lane, 2, 192);

    struct Case
    {
        float x, y, w, h;
        bool mirrored;
    };
    // Between them the cases start off the left edge, squeeze a sprite to a strip 3.2 pixels high,
    // stretch it wide and mirror it.
    const Case cases[] = {{40.3f, 30.7f, 70.1f, 70.1f, false},  {-12.4f, 5.2f, 61.0f, 61.0f, false},
                          {100.9f, 80.1f, 88.2f, 24.0f, false}, {3.3f, 60.6f, 140.5f, 15.3f, true},
                          {50.5f, 120.2f, 55.0f, 12.8f, false}, {20.0f, 10.0f, 200.0f, 3.2f, false}};

    for (const auto& sprite : lane.lampImages)
        for (const auto& c : cases)
        {
            const auto sx = c.w / (float) sprite.getWidth(), sy = c.h / (float) sprite.getHeight();
            const auto t = c.mirrored ? juce::AffineTransform::scale (-sx, sy).translated (c.x + c.w, c.y)
                                      : juce::AffineTransform::scale (sx, sy).translated (c.x, c.y);
            bool drawn = false;
            // The clip starts at x 25, so it cuts through the cases that begin further left.
            EXPECT_EQ (compareWithRenderer (background, sprite, t, 173, {25, 0, 215, 160}, drawn), 0)
                << sprite.getWidth() << " x " << sprite.getHeight() << " at " << c.x << ", " << c.y;
            EXPECT_TRUE (drawn);
        }
}

TEST (SpriteFill, LeavesToTheRendererWhatItDrawsAnotherWay)
{
    std::minstd_rand random (3);
    auto dest = noise (40, 40, random, true);
    const auto sprite = patchy (16, 16, random);
    const juce::Image::BitmapData data (dest, juce::Image::BitmapData::readWrite);
    const auto reach = SpriteFill::Reach::of (sprite);

    EXPECT_FALSE (
        SpriteFill::blend (data, sprite, reach, juce::AffineTransform::translation (3.5f, 2.25f), 255, {40, 40}))
        << "a sprite only moved is blitted by the renderer";
    // A scale of zero leaves no width to fill and has no inverse to map pixels back to the sprite.
    EXPECT_FALSE (SpriteFill::blend (data, sprite, reach, juce::AffineTransform::scale (0.0f, 1.0f), 255, {40, 40}));
    // The other sprite has the same size, so size alone cannot prove a match. A reach belongs to
    // the image it was made from, and must be made again when the sprite is replaced.
    EXPECT_FALSE (SpriteFill::blend (data, sprite, SpriteFill::Reach::of (patchy (16, 16, random)),
                                     juce::AffineTransform::scale (0.5f), 255, {40, 40}))
        << "the reach of another sprite";
}
