/*
 * Checks the still pictures of the echo stage: grain, corner shade, backdrop, light and lamp
 * sprites. The renderers are called directly, without a processor or a window, and the images they
 * give are read back byte by byte. Whole images are compared through a hash, single spots through
 * alpha and colour probes. The lamp tests fill a fresh lane for each render and find a sprite by
 * its index, so the order of the sprites is part of what they pin down.
 */
#include "editor/face/Accent.h"
#include "editor/stage/StageArt.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using pendrel::test::alphaAt;
using pendrel::test::colourAt;

// Each byte is xored in before the multiply, so the result depends on the order of the bytes as
// well as on their values; the product simply wraps at 64 bits. A row is read for width times
// pixelStride bytes, which leaves out any padding at the end of a line.
juce::uint64 hashOf (const juce::Image& image)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    juce::uint64 h = 1469598103934665603ull;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width * data.pixelStride; ++x)
            h = (h ^ data.getLinePointer (y)[x]) * 1099511628211ull;

    return h;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // The bounds must be compared too: a blank 2 x 8 and a blank 4 x 4 ARGB image hold the same 64
    // bytes and hash alike.
    return a.getBounds() == b.getBounds() && hashOf (a) == hashOf (b);
}

juce::Image transparent (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

int maxAlpha (const juce::Image& image)
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = juce::jmax (most, alphaAt (image, x, y));
    return most;
}

TEST (StageGrain, TheTileIsFixedWithAlphasInTheMiddleHalfAndHalfItsPixelsWhite)
{
    const auto tile = StageArt::makeGrainTile();
    ASSERT_EQ (tile.getBounds(), juce::Rectangle<int> (128, 128));
    EXPECT_TRUE (samePixels (tile, StageArt::makeGrainTile()));
    EXPECT_EQ (hashOf (tile), 7963233272545419777ull) << "pinned once: the generator and its seed";

    int white = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto c = colourAt (tile, x, y);
            // 64 to 191 is the middle half of 0 to 255. The asserts leave the test at the first
            // pixel outside it, rather than report up to 16384 of them.
            ASSERT_GE (c.getAlpha(), 64);
            ASSERT_LE (c.getAlpha(), 191);
            white += c.getRed() > 128 ? 1 : 0;
        }
    EXPECT_NEAR ((double) white / (128.0 * 128.0), 0.5, 0.03);
}

TEST (StageGrain, GrainIsCappedAtOpacity0012AndNothingAtZero)
{
    const auto grained = [] (float amount)
    {
        auto image = transparent (64, 64);
        juce::Graphics g (image);
        StageArt::paintGrain (g, {0.0f, 0.0f, 64.0f, 64.0f}, amount);
        return image;
    };

    EXPECT_EQ (maxAlpha (grained (0.0f)), 0);
    EXPECT_EQ (maxAlpha (grained (-1.0f)), 0);
    EXPECT_TRUE (samePixels (grained (0.5f), grained (0.012f)));
    EXPECT_GT (maxAlpha (grained (0.5f)), 0);
    EXPECT_LE (maxAlpha (grained (0.5f)), 3) << "191 x 0.012";
}

TEST (StageCornerShade, IsCappedAt02AndLeavesTheCentre)
{
    const auto shaded = [] (float amount)
    {
        auto image = transparent (200, 100);
        juce::Graphics g (image);
        StageArt::paintCornerShade (g, {0.0f, 0.0f, 200.0f, 100.0f}, amount);
        return image;
    };

    const auto half = shaded (0.5f);
    EXPECT_TRUE (samePixels (half, shaded (0.2f)));
    EXPECT_NEAR (alphaAt (half, 0, 0), 51, 3) << "0.2 at the corner";
    EXPECT_EQ (alphaAt (half, 100, 50), 0);
    EXPECT_EQ (maxAlpha (shaded (0.0f)), 0);
}

StageArt::BakeGeometry geometryOf (int w, int h, float scale = 1.0f)
{
    StageArt::BakeGeometry geo;
    geo.width = w;
    geo.height = h;
    geo.plotArea = EchoStageDisplay::Geometry::plotAreaFor (w, h, 0);
    geo.bakeScale = scale;
    return geo;
}

TEST (StageBackdrop, IsAtLeast8PxAndGrowsWithTheScaleAndPhase)
{
    EXPECT_EQ (StageArt::renderBackdrop (geometryOf (4, 3)).getBounds(), juce::Rectangle<int> (8, 8));
    // The 8 px minimum comes before the scale: if it came after, 4 x 2 and 3 x 2 would give an
    // image of 8 x 8.
    EXPECT_EQ (StageArt::renderBackdrop (geometryOf (4, 3, 2.0f)).getBounds(), juce::Rectangle<int> (16, 16));

    auto geo = geometryOf (1206, 402, 1.5f);
    geo.phase = {128, 0};
    // The phase is in 256ths of a pixel, so 128 adds half a one: 1206 x 1.5 + 0.5 = 1809.5,
    // rounded up to 1810. The height has no phase and stays at 402 x 1.5 = 603.
    EXPECT_EQ (StageArt::renderBackdrop (geo).getBounds(), juce::Rectangle<int> (1810, 603));
}

TEST (StageLight, AGreyLightStaysGreyAndRowsKeepTheirFloor)
{
    const auto light = StageArt::renderLight (geometryOf (300, 200), juce::Colour (0xff808080));
    for (int y = 0; y < light.getHeight(); y += 3)
        for (int x = 0; x < light.getWidth(); x += 7)
        {
            const auto c = light.getPixelAt (x, y);
            ASSERT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << x << ", " << y;
        }

    const float horizon = 40.0f, floorY = 200.0f;
    EXPECT_FLOAT_EQ (StageArt::lightFalloff (horizon, horizon, floorY), 1.0f);
    EXPECT_FLOAT_EQ (StageArt::lightFalloff (0.0f, horizon, floorY), 0.1f);
    EXPECT_FLOAT_EQ (StageArt::lightFalloff (-500.0f, horizon, floorY), 0.1f);
    EXPECT_FLOAT_EQ (StageArt::lightFalloff (floorY, horizon, floorY), 0.2f);
    EXPECT_FLOAT_EQ (StageArt::lightFalloff (5000.0f, horizon, floorY), 0.2f);

    // Half steps are exact in a float, so y meets the horizon at 40 precisely, and that row
    // already has to keep the higher floor of 0.2.
    for (float y = -50.0f; y < 300.0f; y += 0.5f)
        ASSERT_GE (StageArt::lightFalloff (y, horizon, floorY), y < horizon ? 0.1f : 0.2f) << y;
}

TEST (StageLight, TheFastRowScaleGivesTheBytesOfTheScalarRule)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> byte (0, 255), length (0, 200), factor (0, 256);

    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::uint8_t> row ((size_t) length (random) + 1);
        for (auto& b : row)
            b = (std::uint8_t) byte (random);
        auto expected = row;
        // The first two rounds force the ends of the range, 256 and 0, which random draws could
        // miss.
        const auto m = round == 0 ? 256 : (round == 1 ? 0 : factor (random));
        const auto offset = round % 3; // unaligned starts too

        StageArt::scaleRowBytesScalar (expected.data() + offset, (int) expected.size() - offset, m);
        if ((int) row.size() > offset)
            StageArt::scaleRowBytes (row.data() + offset, (int) row.size() - offset, m);
        // The whole rows are compared, so a stray write by one version in front of its start shows
        // up as well.
        ASSERT_EQ (row, expected) << "m " << m << ", " << row.size() << " bytes";
    }
}

//==============================================================================
class LampSprites : public ::testing::Test
{
protected:
    EchoStageDisplay::Lane render (int k, int size)
    {
        EchoStageDisplay::Lane lane;
        StageArt::renderLampSprites (lane, k, size);
        return lane;
    }
};

TEST_F (LampSprites, ACharacterGivesItsTonesAndAnUnknownOneStudios)
{
    const auto tape = render (1, 192);
    EXPECT_EQ (tape.colour, juce::Colour (0xffffa94d));
    EXPECT_EQ (tape.bakedCharacter, 1);
    EXPECT_EQ (tape.bakedSize, 192);
    EXPECT_TRUE (pendrel::test::isNearHue (colourAt (tape.lampImages[1], 96, 96 - 20), juce::Colour (0xffffa94d)));
    EXPECT_TRUE (pendrel::test::isNearHue (colourAt (tape.lampImages[4], 128, 32), juce::Colour (0xffffa94d)));

    const auto seven = render (7, 192), studio = render (0, 192);
    EXPECT_EQ (seven.colour, juce::Colour (0xff6fd8ff));
    for (size_t i = 0; i < EchoStageDisplay::lampSprites; ++i)
        EXPECT_TRUE (samePixels (seven.lampImages[i], studio.lampImages[i])) << i;
}

TEST_F (LampSprites, DiscsAreAtLeast192PxAndTheGlowsHaveFixedSizes)
{
    const juce::Rectangle<int> glows[] = {{256, 64}, {192, 40}, {96, 40}, {128, 6}};

    for (const auto [asked, disc] : {std::pair{100, 192}, std::pair{224, 224}})
    {
        const auto lane = render (2, asked);
        EXPECT_EQ (lane.bakedSize, disc);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (lane.lampImages[(size_t) i].getBounds(), juce::Rectangle<int> (disc, disc)) << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (lane.lampImages[(size_t) i + 4].getBounds(), glows[i]) << i + 4;
    }

    // The rim's line unit grows with the disc: the ring's band is 3.6 x 224/192 px wide.
    const auto ringWidth = [this] (int size)
    {
        const auto lane = render (0, size);
        int opaque = 0;
        // Counts down the middle column from the top edge to the centre, so the ring is crossed
        // once. The size asked for must be at least 192, or size / 2 would no longer be the middle
        // of the disc.
        for (int y = 0; y < size / 2; ++y)
            opaque += alphaAt (lane.lampImages[3], size / 2, y) > 128 ? 1 : 0;
        return opaque;
    };
    EXPECT_GT (ringWidth (224), ringWidth (192));
}

TEST_F (LampSprites, TheTailPoolAndFlareHaveTheirShapes)
{
    const auto lane = render (3, 192);
    const auto& tail = lane.lampImages[5];

    for (int y = 0; y < 40; ++y)
    {
        EXPECT_EQ (alphaAt (tail, 0, y), 0);
        for (int x = 0; x < 192; ++x)
        {
            // v is the row's distance from the middle, 1 at the edges; w is the tail's half-width
            // in that column, growing from 0 at the left to 1 at the right. At x = 95, w is about
            // 0.65, so rows 0 to 6 and 33 to 39 must be blank.
            const auto v = std::abs ((float) y - 19.5f) / 19.5f, w = std::pow ((float) x / 191.0f, 0.62f);
            if (v >= w)
                ASSERT_EQ (alphaAt (tail, x, y), 0) << x << ", " << y;
        }
        EXPECT_LE (alphaAt (tail, 191, y), alphaAt (tail, 191, 19)) << y;
    }
    EXPECT_GT (alphaAt (tail, 191, 19), 200);

    const auto& pool = lane.lampImages[6];
    EXPECT_EQ (alphaAt (pool, 0, 0), 0);
    EXPECT_EQ (alphaAt (pool, 0, 19), 0) << "r = 1 at the left end";
    EXPECT_EQ (alphaAt (pool, 95, 39), 0);
    float h, s, b;
    juce::Colour (0xff86efc1).getHSB (h, s, b);
    // The brightness of this colour is 239 / 255 = 0.94, and 1.55 times that passes 1, so the cap
    // decides: the centre should be near (143, 255, 206).
    const auto bright = juce::Colour (h, s, juce::jmin (1.55f * b, 1.0f), 1.0f);
    const auto centre = colourAt (pool, 47, 19);
    EXPECT_GT (centre.getAlpha(), 200);
    EXPECT_NEAR (centre.getRed(), bright.getRed(), 12);
    EXPECT_NEAR (centre.getGreen(), bright.getGreen(), 12);
    EXPECT_NEAR (centre.getBlue(), bright.getBlue(), 12);

    EXPECT_EQ (alphaAt (lane.lampImages[4], 127, 31), 255) << "the flare's centre";
    EXPECT_EQ (alphaAt (lane.lampImages[4], 128, 32), 255);
}
} // namespace
