#include "family/art/OpaqueBlit.h"
#include "tests/family/art_images.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ostrel::family::art;
using namespace pendrel::test::art;

namespace
{
/** A target with something on it already, so blends show. */
juce::Image target()
{
    Noise noise;
    noise.state = 0x9e3779b9u;
    return makeImage (juce::Image::ARGB, 61, 47, [&] (int, int, int c) { return c == 3 ? 200 : noise.next() % 200; });
}

/** Draws `source` into a copy of the target after `setUp`, once the renderer's way and once
    through blitOpaqueImage. Returns whether the fast path took it. */
bool drawBoth (const juce::Image& source, const juce::AffineTransform& t,
               const std::function<void (juce::Graphics&)>& setUp, juce::Image& expected, juce::Image& actual)
{
    expected = target();
    actual = expected.createCopy();
    {
        juce::Graphics g (expected);
        setUp (g);
        g.drawImageTransformed (source, t);
    }
    juce::Graphics g (actual);
    setUp (g);
    const bool taken = blitOpaqueImage (g, source, t);
    if (!taken)
        g.drawImageTransformed (source, t);
    return taken;
}
} // namespace

// The fast path must draw exactly what the renderer draws, through every kind of clip and cover
// it meets: whole runs, anti-aliased edges of a path clip, a lowered opacity, a transform on the
// context, offsets that leave the target, and translations the renderer still rounds.
TEST (OpaqueBlit, DrawsTheRenderersPixelsThroughClipsOpacityAndOffsets)
{
    Noise noise;
    const auto source = makeImage (juce::Image::RGB, 37, 29, [&] (int, int, int) { return noise.next(); });

    struct Case
    {
        const char* name;
        juce::AffineTransform transform;
        std::function<void (juce::Graphics&)> setUp;
        bool taken;
    };
    juce::Path disc;
    disc.addEllipse (6.3f, 4.7f, 30.0f, 27.5f);
    const auto none = [] (juce::Graphics&) {};
    const Case cases[] = {
        {"plain", juce::AffineTransform::translation (5.0f, 7.0f), none, true},
        {"off the edges", juce::AffineTransform::translation (-9.0f, 30.0f), none, true},
        {"rectangle clip", juce::AffineTransform::translation (3.0f, 2.0f),
         [] (juce::Graphics& g) { g.reduceClipRegion (10, 8, 14, 11); }, true},
        {"excluded middle", juce::AffineTransform::translation (3.0f, 2.0f),
         [] (juce::Graphics& g) {
             g.excludeClipRegion ({12, 9, 7, 6});
         },
         true},
        {"path clip", juce::AffineTransform::translation (1.0f, 0.0f),
         [&] (juce::Graphics& g) { g.reduceClipRegion (disc); }, true},
        {"half opacity over a path", juce::AffineTransform::translation (1.0f, 0.0f),
         [&] (juce::Graphics& g)
         {
             g.reduceClipRegion (disc);
             g.setOpacity (0.5f);
         },
         true},
        {"context origin", juce::AffineTransform::translation (2.0f, 1.0f),
         [] (juce::Graphics& g) { g.setOrigin (4, 3); }, true},
        {"a fifth of a pixel at low quality", juce::AffineTransform::translation (2.2f, 1.0f),
         [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); }, true},
        {"a fifth of a pixel filtered", juce::AffineTransform::translation (2.2f, 1.0f), none, false},
        {"scaled", juce::AffineTransform::scale (1.5f), none, false},
        {"transparent", juce::AffineTransform::translation (5.0f, 7.0f),
         [] (juce::Graphics& g) { g.setOpacity (0.0f); }, true},
    };
    for (const auto& c : cases)
    {
        juce::Image expected, actual;
        EXPECT_EQ (drawBoth (source, c.transform, c.setUp, expected, actual), c.taken) << c.name;
        EXPECT_TRUE (samePixels (expected, actual)) << c.name;
    }
}

TEST (OpaqueBlit, LeavesImagesWithAlphaAndOtherTargetsToTheRenderer)
{
    const auto argb = makeImage (juce::Image::ARGB, 8, 8, [] (int, int, int) { return 128; });
    auto onto = target();
    juce::Graphics g (onto);
    EXPECT_FALSE (blitOpaqueImage (g, argb, {}));

    const auto rgb = makeImage (juce::Image::RGB, 8, 8, [] (int, int, int) { return 77; });
    auto rgbTarget = makeImage (juce::Image::RGB, 16, 16, [] (int, int, int) { return 0; });
    juce::Graphics h (rgbTarget);
    EXPECT_FALSE (blitOpaqueImage (h, rgb, {}));
    EXPECT_FALSE (blitOpaqueImage (g, juce::Image(), {}));
}
