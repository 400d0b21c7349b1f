/*
 * Checks the brand mark along the path its picture takes: PNG bytes are decoded into a 394 x 96
 * master, the master is halved repeatedly into a chain of levels, a level is chosen from the
 * height in device pixels, and that level is drawn fitted and placed in an area. The early tests
 * pin each step with exact numbers. The last test rebuilds the expected drawing by hand from the
 * same chain and compares pixels, so a change to the rounding, the level choice or the transform
 * shows up there as well.
 */
#include "family/BrandMark.h"
#include "resources/ArtResources.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

using namespace pendrel::test;
namespace family = ostrel::family;
namespace detail = ostrel::family::detail;

namespace
{
// The value combines JUCE's flags for left (1) and vertically centred (32).
constexpr int leftAndCentred = 33;

// Reads the stored premultiplied channels. Image::getPixelAt would divide the alpha back out and
// hide the halved colour values. The image must be ARGB, because the cast assumes that pixel
// layout.
juce::PixelARGB rawPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}
} // namespace

TEST (FamilyBrandMark, DecodesTheEmbeddedMarkAndRefusesDamagedBytes)
{
    const auto& mark = family::brandMarkImage();
    ASSERT_TRUE (mark.isValid());
    EXPECT_EQ (mark.getBounds(), juce::Rectangle<int> (0, 0, 394, 96));
    EXPECT_EQ (mark.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (&family::brandMarkImage(), &mark); // decoded once

    int size = 0;
    const auto* data = BrandData::getNamedResource ("brandmark_png", size);
    ASSERT_NE (data, nullptr);
    std::string damaged (data, (size_t) size);
    // XOR with a non-zero value changes the byte whatever it held, so the damage does not depend
    // on the artwork's content.
    damaged[(size_t) size / 2] ^= 0x5a;
    damaged[(size_t) size / 2 + 1] ^= 0x5a;
    // The first third keeps the PNG signature but loses the end of the stream, so a check of the
    // signature alone would not refuse it.
    const std::string truncated (data, (size_t) size / 3);
    EXPECT_FALSE (detail::decodeBrandMark (damaged.data(), damaged.size()).isValid());
    EXPECT_FALSE (detail::decodeBrandMark (truncated.data(), truncated.size()).isValid());
    EXPECT_FALSE (detail::decodeBrandMark ("GIF89a", 6).isValid());
    EXPECT_FALSE (detail::decodeBrandMark (nullptr, 0).isValid());
    // The intact bytes must still decode, which shows that the refusals above come from the damage
    // and not from the way the function is called.
    EXPECT_TRUE (detail::decodeBrandMark (data, (size_t) size).isValid());
}

TEST (FamilyBrandMark, HalvingRoundsUpAndAveragesWithTransparency)
{
    // An odd size leaves the last column and row without a partner, and (3 + 1) / 2 gives 2 x 2.
    // The fill is opaque, so its premultiplied channels equal the plain ones: 255, 128, 64 and 32.
    juce::Image odd (juce::Image::ARGB, 3, 3, true);
    odd.clear (odd.getBounds(), juce::Colour (0xff804020));
    const auto half = detail::halvedImage (odd);
    ASSERT_EQ (half.getBounds(), juce::Rectangle<int> (0, 0, 2, 2));

    struct Case
    {
        int x, y;
        juce::uint8 a, r, g, b;
    };
    // (sum + 2) / 4 of the 2 x 2 block, with pixels beyond the edge counted as zero.
    for (const auto& c : {Case{0, 0, 255, 128, 64, 32}, Case{1, 0, 128, 64, 32, 16}, Case{0, 1, 128, 64, 32, 16},
                          Case{1, 1, 64, 32, 16, 8}})
    {
        // Worked for alpha: a full block gives (4 * 255 + 2) / 4 = 255, an edge block with two
        // pixels (510 + 2) / 4 = 128, and the corner with one pixel (255 + 2) / 4 = 64.
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        const auto p = rawPixel (half, c.x, c.y);
        EXPECT_EQ (p.getAlpha(), c.a);
        EXPECT_EQ (p.getRed(), c.r);
        EXPECT_EQ (p.getGreen(), c.g);
        EXPECT_EQ (p.getBlue(), c.b);
    }

    // The mark's chain ends at the first level under 4 pixels high; a tall image stops at 8 levels.
    const auto chain = detail::mipChain (family::brandMarkImage());
    // The heights run 96, 48, 24, 12, 6, 3, which makes six levels. The widths round up on the
    // way: 394, 197, 99, 50, 25, 13.
    ASSERT_EQ (chain.size(), 6u);
    EXPECT_EQ (chain[1].getBounds(), juce::Rectangle<int> (0, 0, 197, 48));
    EXPECT_EQ (chain[2].getBounds(), juce::Rectangle<int> (0, 0, 99, 24));
    EXPECT_EQ (chain[5].getBounds(), juce::Rectangle<int> (0, 0, 13, 3));
    EXPECT_EQ (detail::mipChain (juce::Image (juce::Image::ARGB, 2, 4096, true)).size(), 8u);
    EXPECT_TRUE (detail::mipChain (juce::Image()).empty());
}

TEST (FamilyBrandMark, LevelIsTheSmallestAtLeastAsHighAsTheDrawnMark)
{
    struct Case
    {
        float drawnHeight, physicalScale;
        int level;
    };
    // A level serves while 96 / 2^level is at least drawnHeight * physicalScale. Height 47 at
    // scale 1 fits the 48 of level 1, but at scale 2 it needs 94 and so the master. An exact
    // match, 48, still takes level 1. Height 200 exceeds the master and stays at level 0, and
    // height 1 stops at the last level, 5.
    for (const auto& c : {Case{96, 1, 0}, Case{47, 1, 1}, Case{20, 1, 2}, Case{96, 2, 0}, Case{47, 2, 0},
                          Case{20, 2, 1}, Case{48, 1, 1}, Case{200, 1, 0}, Case{1, 1, 5}})
    {
        SCOPED_TRACE (juce::String (c.drawnHeight) + " at " + juce::String (c.physicalScale));
        EXPECT_EQ (detail::mipLevelFor (6, 96, c.drawnHeight, c.physicalScale), c.level);
    }
}

TEST (FamilyBrandMark, DrawsFittedAndPlacedFromTheChosenLevel)
{
    // Nothing for an empty area.
    for (const auto area : {juce::Rectangle<float> (10, 10, 0, 40), juce::Rectangle<float> (10, 10, 200, 0)})
        EXPECT_TRUE (
            opaqueBounds (
                paintToImage (300, 100, [&] (juce::Graphics& g) { family::drawBrandMark (g, area, leftAndCentred); }))
                .isEmpty());

    // A wide area: the mark at its full height, placed by the horizontal bits.
    struct Case
    {
        int justification;
        float expectedLeft;
    };
    // The height of 40 limits the fit, so the mark is about 164.2 wide. Centred it starts near
    // 187.9, and placed right near 355.8. The vertical flag changes nothing here because the mark
    // fills the whole height.
    const float w = 394.0f * 40.0f / 96.0f;
    for (const auto& c : {Case{leftAndCentred, 20.0f}, Case{juce::Justification::centred, 20.0f + (500.0f - w) / 2.0f},
                          Case{juce::Justification::right | juce::Justification::top, 520.0f - w}})
    {
        SCOPED_TRACE (c.justification);
        const auto image = paintToImage (600, 100,
                                         [&] (juce::Graphics& g) {
                                             family::drawBrandMark (g, {20, 30, 500, 40}, c.justification);
                                         });
        // The artwork has transparent margins: its ink lies within the placed box.
        const auto drawn = opaqueBounds (image);
        EXPECT_NEAR (drawn.getY(), 30, 1);
        EXPECT_NEAR (drawn.getBottom(), 70, 1);
        EXPECT_GE ((float) drawn.getX(), c.expectedLeft - 1.0f);
        EXPECT_LE ((float) drawn.getRight(), c.expectedLeft + w + 1.0f);
        // The limits on the left and right alone would also accept a much too narrow mark, so the
        // ink must span at least 0.8 of the box, about 131 pixels.
        EXPECT_GT ((float) drawn.getWidth(), 0.8f * w);
    }

    // Drawn 20 high at scale 1 it comes from the quarter-size level, at scale 2 from the half-size one.
    const auto chain = detail::mipChain (family::brandMarkImage());
    // The placed box is about 82.1 x 20, so the height again limits the fit and the vertical
    // offset comes out as zero.
    const float f = 20.0f / 96.0f;
    const juce::Rectangle<float> placed (0, (20.0f - 96.0f * f) / 2.0f, 394.0f * f, 96.0f * f);
    for (const auto [scale, level] : {std::pair{1.0f, 2}, std::pair{2.0f, 1}})
    {
        SCOPED_TRACE (scale);
        const auto drawn = paintToImage (
            100, 30,
            [&] (juce::Graphics& g) {
                family::drawBrandMark (g, {0, 0, 200, 20}, leftAndCentred);
            },
            scale);
        const auto fromLevel = paintToImage (
            100, 30,
            [&] (juce::Graphics& g)
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                const auto toPlaced = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit (chain[0].getBounds().toFloat(), placed);
                // Level pixels are first scaled back to master coordinates and then fitted. Level
                // 2 is 99 wide and becomes 396, two more than the master's 394 because halving
                // rounds up. Stretching the level straight into the box would squeeze those extra
                // columns in and shift the artwork.
                g.drawImageTransformed (chain[(size_t) level],
                                        juce::AffineTransform::scale ((float) (1 << level)).followedBy (toPlaced));
            },
            scale);
        const auto fromMaster = paintToImage (
            100, 30,
            [&] (juce::Graphics& g)
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImage (chain[0], placed);
            },
            scale);
        EXPECT_TRUE (samePixels (drawn, fromLevel));
        // The master must give different pixels, otherwise the match above would not prove which
        // level was used.
        EXPECT_FALSE (samePixels (drawn, fromMaster));
    }
}
