/*
 * Checks the image kernels against values that can be worked out without them: gamma tables, blank
 * and cropped images, resampling, and adding light through a mask. Tests build a small source, run
 * a kernel into a destination and compare pixels, or compare checksums where nothing may change.
 * Resampling is followed from its weight table, through exact output bytes, to its split over
 * threads. The gamma and light tests share one constant set of tables. The threading test steers
 * the resampler through a shared hooks object, whose settings must be put back before another test
 * runs.
 */
#include "family/art/ImageKernels.h"
#include "tests/family/art_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ostrel::family::art;
using namespace pendrel::test::art;

namespace
{
// The tables are built on the first call and shared by the gamma and light tests. They are const,
// so no test can change what another one sees.
const GammaTables& tables()
{
    static const GammaTables t;
    return t;
}

/** Restores the resample's threading seams when a test ends. */
struct HookGuard
{
    // Running this in a destructor resets the seams even when an assertion leaves the test early.
    // The count of started threads is not reset, so tests must compare differences and not totals.
    ~HookGuard()
    {
        detail::resampleHooks().hardwareThreads = 0;
        detail::resampleHooks().failThreadStart = false;
    }
};

// Builds valid premultiplied pixels, in which no colour byte exceeds its alpha. Alpha is drawn
// first because it bounds the other three: with alpha 9 a draw of 25 becomes 25 % 10 = 5. The
// resample tests rely on this, since breaking it in the source would make a check of colour
// against alpha in the result meaningless.
juce::Image premultipliedNoise (int w, int h, uint32_t seed)
{
    Noise noise{seed};
    auto image = makeImage (juce::Image::ARGB, w, h, [] (int, int, int) { return (uint8_t) 0; });
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            p[3] = noise.next();
            // The bound is p[3] + 1 so that a colour may equal its alpha. A fully transparent
            // pixel takes no colour draws from the noise, so changing this branch shifts the
            // values of the pixels after it.
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t) (p[3] == 0 ? 0 : noise.next() % (p[3] + 1));
        }
    return image;
}
} // namespace

// Decoding a byte to linear light and encoding it again must give the same byte, otherwise an
// image would drift each time it passed through the tables. The decode table has to rise strictly,
// because two bytes with one linear value could not both come back. The encode table may repeat a
// byte in neighbouring entries, so it only must not fall.
TEST (ArtGamma, EveryByteSurvivesTheRoundTripAndTablesAreMonotone)
{
    const auto& t = tables();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (t.encode (t.toLinear[(size_t) i]), i) << i;

    EXPECT_EQ (t.toSrgb.front(), 0);
    EXPECT_EQ (t.toSrgb.back(), 255);
    for (size_t i = 1; i < t.toLinear.size(); ++i)
        EXPECT_LT (t.toLinear[i - 1], t.toLinear[i]);
    // An assertion that stops at the first bad entry keeps one broken table from printing a
    // failure for each entry that follows.
    for (size_t i = 1; i < t.toSrgb.size(); ++i)
        ASSERT_LE (t.toSrgb[i - 1], t.toSrgb[i]);

    // Values outside 0..1, and NaN, land on the table's ends instead of reading outside it.
    EXPECT_EQ (t.encode (-3.0f), 0);
    EXPECT_EQ (t.encode (7.0f), 255);
    EXPECT_EQ (t.encode (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (ArtKernels, BlankImageIsAtLeastOnePixelAndCleared)
{
    // Width 0 and height -3 are both raised to 1, so a caller that computes an empty or negative
    // size still gets a valid image to draw into.
    const auto image = blankImage (juce::Image::ARGB, 0, -3);
    EXPECT_EQ (image.getWidth(), 1);
    EXPECT_EQ (image.getHeight(), 1);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (pixelAt (image, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));

    const auto rgb = blankImage (juce::Image::RGB, 5, 2);
    EXPECT_EQ (rgb.getFormat(), juce::Image::RGB);
    EXPECT_EQ (rgb.getBounds(), juce::Rectangle<int> (0, 0, 5, 2));
}

TEST (ArtKernels, CropOfRgbRepeatsBordersWithOpaqueAlpha)
{
    // The formula gives each position and channel its own value, so a shifted or swapped read
    // shows up. The largest is 10 * 2 + 40 * 2 + 2 = 102, which fits a byte.
    const auto source =
        makeImage (juce::Image::RGB, 3, 3, [] (int x, int y, int c) { return (uint8_t) (10 * x + 40 * y + c); });
    // The area reaches one pixel past the 3 x 3 source on each side. Crop pixel (0, 0) therefore
    // repeats source (0, 0), and crop pixel (4, 4) repeats source (2, 2).
    const auto crop = cropToArgb (source, {-1, -1, 5, 5});
    ASSERT_EQ (crop.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (crop.getBounds(), juce::Rectangle<int> (0, 0, 5, 5));

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const int sx = juce::jlimit (0, 2, x - 1), sy = juce::jlimit (0, 2, y - 1);
            const auto p = pixelAt (crop, x, y);
            EXPECT_EQ (p[3], 255);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ (p[(size_t) c], 10 * sx + 40 * sy + c) << x << "," << y;
        }

    // A source that already has alpha keeps it. The crop starts at column 1, where alpha is 90 + 1
    // = 91, and it must not be replaced by the 255 an RGB source gets.
    const auto argb =
        makeImage (juce::Image::ARGB, 2, 2, [] (int x, int, int c) { return (uint8_t) (c == 3 ? 90 + x : 20); });
    EXPECT_EQ (pixelAt (cropToArgb (argb, {1, 0, 1, 1}), 0, 0)[3], 91);
}

// At scale 1 the sample positions fall on whole source pixels, where the filter is 1 at the centre
// and 0 at the other taps, so bytes must come through unchanged. Destination x reads source x - 2
// and y reads y - 1, both clamped: (0, 0) reads source (0, 0) and (9, 7) reads source (5, 3).
TEST (ArtKernels, ScaleOneCopiesExactlyWithEdgeRepeat)
{
    const auto source = premultipliedNoise (6, 4, 99);
    auto dest = blankImage (juce::Image::ARGB, 10, 8);
    // Source placed at (2, 1) of the unscaled space; the area reaches past it on every side.
    resampleImage (source, {2, 1}, dest, {0, 0}, {0, 0, 10, 8}, 1.0, 1.0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (pixelAt (dest, x, y), pixelAt (source, juce::jlimit (0, 5, x - 2), juce::jlimit (0, 3, y - 1)))
                << x << "," << y;
}

// The tap counts fit 2 * ceil (3 f) + 1 with f = max (1, 1 / scale). Enlarging keeps f at 1 and
// gives 7 taps; scale 0.5 gives f = 2 and 13 taps; scale 0.37 gives 3 f = 8.11, rounded up to 9,
// and 19 taps. The last check shows that first taps are not clamped: ceil (-3.25) is -3, left of
// the source, so whoever reads the pixels has to clamp.
TEST (ArtKernels, KernelTapsAndNormalisation)
{
    struct Case
    {
        double scale;
        int taps;
    };
    for (const auto& c : {Case{0.5, 13}, Case{2.0, 7}, Case{1.0001, 7}, Case{0.37, 19}})
    {
        // The arguments are the scale, the first output pixel and the number of output pixels.
        // Weights lie in one flat array with a run of taps per output pixel, so tap t of pixel k
        // is at k * taps + t.
        const auto kernel = makeResampleKernel (c.scale, 3, 11);
        EXPECT_EQ (kernel.taps, c.taps) << c.scale;
        ASSERT_EQ (kernel.first.size(), 11u);
        ASSERT_EQ (kernel.weights.size(), (size_t) (11 * c.taps));
        for (int k = 0; k < 11; ++k)
        {
            double sum = 0;
            for (int t = 0; t < kernel.taps; ++t)
                sum += kernel.weights[(size_t) (k * kernel.taps + t)];
            // Each run has to sum to 1, or flat areas would change brightness with the position of
            // the output pixel.
            EXPECT_NEAR (sum, 1.0, 1e-6) << c.scale << " k " << k;
        }
    }
    // At scale 2 output pixel 0 is centred on source position -0.25.
    EXPECT_EQ (makeResampleKernel (2.0, 0, 1).first[0], (int) std::ceil (-0.25 - 3.0));
}

struct ConstantCase
{
    juce::Image::PixelFormat format;
    double sx, sy;
};

// The fixture has no state. It exists to tie the parameter type to the tests below.
class ArtResampleConstant : public ::testing::TestWithParam<ConstantCase>
{
};

// Because the weights of a pixel sum to 1 and the edges repeat, a flat image must stay flat to the
// byte at any of the listed scales, right up to the border.
TEST_P (ArtResampleConstant, ConstantImageStaysConstant)
{
    const auto p = GetParam();
    // The colours lie below the alpha of 128, so the ARGB pixels are valid premultiplied ones and
    // a limit of colour to alpha cannot alter them. RGB cases use the first three values only.
    const uint8_t value[4] = {64, 32, 16, 128};
    const auto source = makeImage (p.format, 37, 23, [&] (int, int, int c) { return value[c]; });
    // Rounding up makes the last column and row lie partly beyond the source: 37 * 0.37 = 13.69
    // gives 14 columns. That brings the repeated edge into the check.
    const int w = (int) std::ceil (37 * p.sx), h = (int) std::ceil (23 * p.sy);
    auto dest = blankImage (p.format, w, h);
    resampleImage (source, {0, 0}, dest, {0, 0}, {0, 0, w, h}, p.sx, p.sy);

    const int channels = p.format == juce::Image::ARGB ? 4 : 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto px = pixelAt (dest, x, y);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (px[(size_t) c], value[c]) << x << "," << y << " c" << c;
        }
}

// The scales cover shrinking, enlarging, a step just above 1, and one case that enlarges across
// while it shrinks down. The last would expose swapped axes.
INSTANTIATE_TEST_SUITE_P (
    Scales, ArtResampleConstant,
    ::testing::Values (ConstantCase{juce::Image::ARGB, 0.37, 0.37}, ConstantCase{juce::Image::ARGB, 0.5, 0.5},
                       ConstantCase{juce::Image::ARGB, 1.0001, 1.0001}, ConstantCase{juce::Image::ARGB, 1.8, 1.8},
                       ConstantCase{juce::Image::ARGB, 1.8, 0.43}, ConstantCase{juce::Image::RGB, 0.5, 0.5},
                       ConstantCase{juce::Image::RGB, 3.6 / 2.0, 3.6 / 2.0}));

TEST (ArtKernels, ResampledRowsMatchTheKernelWorkedByHand)
{
    // An RGB row with a ramp, a peak and a plateau; the second channel mirrors it, the third is
    // constant. Vertically the scale is 1, so each output row is the horizontal pass alone.
    const int row[8] = {0, 40, 200, 255, 90, 10, 10, 130};
    // The source is one row high, so a vertical tap above or below it reads that same row again.
    const auto source = makeImage (juce::Image::RGB, 8, 1,
                                   [&] (int x, int, int c) {
                                       return (uint8_t) (c == 0 ? row[x] : c == 1 ? 255 - row[x] : 128);
                                   });

    // Worked out apart from the code, in a short Python calculation of the written arithmetic:
    // centre (k + 0.5) / s - 0.5, first tap ceil (centre - 3 f) with f = max (1, 1 / s), weights
    // 3 sin (pi x) sin (pi x / 3) / (pi x)^2 at x = (tap - centre) / f, each narrowed to float and
    // divided by their sum, the weighted sum over clamped source columns, the clamp to 0..255 and
    // (int) (v + 0.5). Summing in float gives the same bytes, and no value lies within 0.02 of a
    // rounding edge. At 2x the peak overshoots to 267.45 and the plateau dips to -6.01: both clamp.
    const struct
    {
        double scale;
        // The second list mirrors the first, because weights that sum to 1 turn 255 - v into 255
        // minus the result. Each pair adds up to 255, as 73 and 182 do in column 3 at scale 2,
        // even where both are clamped.
        std::vector<int> first, second;
    } cases[] = {
        {2.0,
         {1, 0, 17, 73, 158, 236, 255, 226, 135, 55, 20, 0, 0, 38, 105, 142},
         {254, 255, 238, 182, 97, 19, 0, 29, 120, 200, 235, 255, 255, 217, 150, 113}},
        {0.5, {25, 222, 55, 59}, {230, 33, 200, 196}},
    };

    for (const auto& c : cases)
    {
        // The list length sets the output width: eight source pixels give 16 columns at scale 2
        // and 4 columns at scale 0.5.
        const int width = (int) c.first.size();
        auto dest = blankImage (juce::Image::RGB, width, 1);
        resampleImage (source, {0, 0}, dest, {0, 0}, {0, 0, width, 1}, c.scale, 1.0);

        for (int x = 0; x < width; ++x)
        {
            const auto px = pixelAt (dest, x, 0);
            EXPECT_EQ (px[0], c.first[(size_t) x]) << "scale " << c.scale << " column " << x;
            EXPECT_EQ (px[1], c.second[(size_t) x]) << "scale " << c.scale << " column " << x;
            EXPECT_EQ (px[2], 128) << "scale " << c.scale << " column " << x;
        }
    }
}

// The filter has negative weights, so next to sharp edges a colour sum can come out above the
// alpha sum even when the source is valid. The result must still satisfy the premultiplied rule.
TEST (ArtKernels, ResampledColourNeverExceedsAlpha)
{
    const auto source = premultipliedNoise (90, 70, 7);
    auto dest = blankImage (juce::Image::ARGB, 39, 31);
    resampleImage (source, {0, 0}, dest, {0, 0}, dest.getBounds(), 0.43, 0.43);
    int opaqueSeen = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 39; ++x)
        {
            const auto p = pixelAt (dest, x, y);
            opaqueSeen += p[3] > 0;
            for (int c = 0; c < 3; ++c)
                ASSERT_LE (p[(size_t) c], p[3]);
        }
    // This counts pixels with some alpha, not only opaque ones. Without it an all-clear result
    // would pass the loop above, as 0 <= 0 holds everywhere.
    EXPECT_GT (opaqueSeen, 0);

    const auto clear = blankImage (juce::Image::ARGB, 40, 40);
    // The destination starts out filled with 200, so the checksum matches only if transparent
    // source pixels are written as zeros and not skipped.
    auto out = makeImage (juce::Image::ARGB, 70, 70, [] (int, int, int) { return (uint8_t) 200; });
    resampleImage (clear, {0, 0}, out, {0, 0}, out.getBounds(), 1.75, 1.75);
    EXPECT_EQ (checksum (out), checksum (blankImage (juce::Image::ARGB, 70, 70)));
}

TEST (ArtKernels, RefusedResamplesLeaveTheDestinationUntouched)
{
    const auto source = premultipliedNoise (20, 20, 3);
    const auto rgbSource = makeImage (juce::Image::RGB, 20, 20, [] (int x, int, int) { return (uint8_t) x; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        juce::Image src;
        juce::Rectangle<int> area;
        double sx, sy;
    };
    // Each case breaks one condition. Areas are in scaled space: the 20 x 20 source at 0.5 covers
    // 10 x 10, so an area starting at (50, 50) misses it. The bad scales sit on one axis at a
    // time, so both need checking. A scale of 1e-300 is positive and finite, yet its filter would
    // span more taps than an int can count.
    const Case cases[] = {
        {"null source", juce::Image(), {0, 0, 10, 10}, 0.5, 0.5},
        {"mixed formats", rgbSource, {0, 0, 10, 10}, 0.5, 0.5},
        {"area outside", source, {50, 50, 10, 10}, 0.5, 0.5},
        {"empty area", source, {2, 2, 0, 5}, 0.5, 0.5},
        {"scale 0", source, {0, 0, 10, 10}, 0.0, 0.5},
        {"negative scale", source, {0, 0, 10, 10}, 0.5, -1.0},
        {"NaN", source, {0, 0, 10, 10}, nan, 0.5},
        {"infinite", source, {0, 0, 10, 10}, 0.5, inf},
        {"vanishing scale", source, {0, 0, 10, 10}, 1e-300, 1e-300},
    };
    for (const auto& c : cases)
    {
        // The fill varies with position, so a cleared or partly written destination changes the
        // checksum. Each case gets a fresh image, which keeps one failure from spreading to the
        // next.
        auto dest = makeImage (juce::Image::ARGB, 10, 10, [] (int x, int y, int) { return (uint8_t) (x * y); });
        const auto before = checksum (dest);
        resampleImage (c.src, {0, 0}, dest, {0, 0}, c.area, c.sx, c.sy);
        EXPECT_EQ (checksum (dest), before) << c.what;
    }

    // Enormous enlargement and one-pixel images are legitimate and must simply work.
    const auto one =
        makeImage (juce::Image::ARGB, 1, 1, [] (int, int, int c) { return (uint8_t) (c == 3 ? 200 : 100); });
    // At scale 1e9 the sample centres all lie close to -0.5 and the taps clamp to the only source
    // pixel, so the result is that pixel unchanged.
    auto dest = blankImage (juce::Image::ARGB, 4, 4);
    resampleImage (one, {0, 0}, dest, {0, 0}, dest.getBounds(), 1e9, 1e9);
    EXPECT_EQ (pixelAt (dest, 3, 3), (std::array<int, 4>{100, 100, 100, 200}));
    // The opposite extreme: 20 * 0.05 = 1, so the whole source goes into one pixel.
    auto single = blankImage (juce::Image::ARGB, 1, 1);
    resampleImage (source, {0, 0}, single, {0, 0}, single.getBounds(), 0.05, 0.05);
    EXPECT_GT (pixelAt (single, 0, 0)[3], 0);
}

TEST (ArtKernels, ThreadPartCountFollowsWorkAndRows)
{
    struct Case
    {
        double work;
        int rows, hardware, parts;
    };
    // One hardware thread is held back, so 8 gives 7 parts and 3 gives 2, and 64 stops at a
    // ceiling of 8. Work below 4.0e6 stays in one part. So does a job with too few rows: 28 rows
    // make 7 parts of 4 rows, but 20 rows fall back to 1 part and not to 5. A hardware count of 0,
    // which the standard library reports when it cannot tell, also gives 1.
    const Case cases[] = {
        {4.0e6, 200, 8, 7},  {3.99e6, 200, 8, 1}, {1.0e9, 20, 8, 1},    {1.0e9, 28, 8, 7},   {1.0e9, 1000, 1, 1},
        {1.0e9, 1000, 2, 1}, {1.0e9, 1000, 3, 2}, {1.0e9, 1000, 64, 8}, {1.0e9, 1000, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (resamplePartCount (c.work, c.rows, c.hardware), c.parts)
            << c.work << " " << c.rows << " " << c.hardware;
}

TEST (ArtKernels, ThreadedResampleMatchesSingleThreaded)
{
    // The guard comes before the first change to the hooks, so they are reset on any way out of
    // the test.
    HookGuard guard;
    auto& hooks = detail::resampleHooks();
    const auto source = premultipliedNoise (400, 300, 11);
    const juce::Rectangle<int> area (0, 0, 148, 111);

    auto run = [&]
    {
        auto dest = blankImage (juce::Image::ARGB, area.getWidth(), area.getHeight());
        resampleImage (source, {0, 0}, dest, {0, 0}, area, 0.37, 0.37);
        return dest;
    };

    // One hardware thread means one part, which gives the reference picture made without starting
    // threads.
    hooks.hardwareThreads = 1;
    const auto single = run();

    hooks.hardwareThreads = 8;
    const int startedBefore = hooks.threadsStarted.load();
    const auto threaded = run();
    // Eight hardware threads give 7 parts. The calling thread works on one of them itself, so 6
    // are started.
    EXPECT_EQ (hooks.threadsStarted.load() - startedBefore, 6);
    EXPECT_TRUE (samePixels (single, threaded));

    // A system that refuses threads gets the same picture from the calling thread alone.
    hooks.failThreadStart = true;
    const int startedBeforeRefusal = hooks.threadsStarted.load();
    const auto refused = run();
    EXPECT_EQ (hooks.threadsStarted.load(), startedBeforeRefusal);
    EXPECT_TRUE (samePixels (single, refused));
}

TEST (ArtKernels, OffsetAreaMatchesTheSameRegionOfAFullResample)
{
    // Rendering a sub-rectangle with shifted origins must give exactly the pixels a full render has
    // there: renders of patches rely on this to line up with the deck picture.
    const auto source = premultipliedNoise (64, 48, 5);
    auto full = blankImage (juce::Image::ARGB, 115, 86);
    resampleImage (source, {0, 0}, full, {0, 0}, full.getBounds(), 1.8, 1.8);

    // The crop leaves enough margin for the filter. Output columns 40 to 59 have centres from 40.5
    // / 1.8 - 0.5 = 22 to about 32.6, so their taps read source columns 19 to 36, inside the
    // crop's 10 to 39. With a tighter crop the repeated edge would enter and the pixels would
    // differ from the full render.
    const auto crop = cropToArgb (source, {10, 8, 30, 25});
    auto part = blankImage (juce::Image::ARGB, 20, 14);
    // The crop's origin is given in source pixels and the part's origin in scaled pixels. Part
    // pixel (0, 0) thus stands for (40, 30) of the full picture.
    resampleImage (crop, {10, 8}, part, {40, 30}, {40, 30, 20, 14}, 1.8, 1.8);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (pixelAt (part, x, y), pixelAt (full, 40 + x, 30 + y)) << x << "," << y;
}

namespace
{
juce::Image opaque (int w, int h, int b0, int b1, int b2)
{
    return makeImage (juce::Image::ARGB, w, h,
                      [=] (int, int, int c) {
                          return (uint8_t) (c == 0 ? b0 : c == 1 ? b1 : c == 2 ? b2 : 255);
                      });
}

// The mask is RGB with equal channels because light is not added through a single-channel mask, as
// the no-op cases below show.
juce::Image greyMask (int w, int h, uint8_t level)
{
    return makeImage (juce::Image::RGB, w, h, [=] (int, int, int) { return level; });
}
} // namespace

TEST (ArtLight, NoOpCases)
{
    // The fields are, in order, the colour, the intensity, the amount of whitening and the share
    // of the pixel's own hue that is kept.
    const Glow glow{0xffff8040, 1.0f, 0.0f, 0.0f};
    struct Case
    {
        const char* what;
        juce::Image mask, target;
        Glow glow;
    };
    const auto transparent = blankImage (juce::Image::ARGB, 4, 4);
    const auto singleChannel =
        makeImage (juce::Image::SingleChannel, 4, 4, [] (int, int, int) { return (uint8_t) 255; });
    const Case cases[] = {
        {"intensity 0", greyMask (4, 4, 255), opaque (4, 4, 30, 30, 30), Glow{glow.colour, 0.0f, 0.0f, 0.0f}},
        {"negative intensity", greyMask (4, 4, 255), opaque (4, 4, 30, 30, 30), Glow{glow.colour, -1.0f, 0.0f, 0.0f}},
        {"mask byte 0", greyMask (4, 4, 0), opaque (4, 4, 30, 30, 30), glow},
        {"null mask", juce::Image(), opaque (4, 4, 30, 30, 30), glow},
        {"transparent target", greyMask (4, 4, 255), transparent.createCopy(), glow},
        {"RGB target", greyMask (4, 4, 255),
         makeImage (juce::Image::RGB, 4, 4, [] (int, int, int) { return (uint8_t) 30; }), glow},
        {"single-channel mask", singleChannel, opaque (4, 4, 30, 30, 30), glow},
    };
    for (const auto& c : cases)
    {
        // Copying a juce::Image copies a handle to the same pixels. This gives a non-const image
        // to pass on, and the checksum has to be taken before the call.
        auto target = c.target;
        const auto before = checksum (target);
        addLight (tables(), c.mask, {0, 0}, target, {0, 0}, 4, 4, c.glow);
        EXPECT_EQ (checksum (target), before) << c.what;
    }
}

TEST (ArtLight, ExactValues)
{
    struct Case
    {
        const char* what;
        std::array<int, 3> pixel;
        Glow glow;
        std::array<int, 3> expected;
    };
    // Colours are written as 0xAARRGGBB but the pixel bytes run from blue to red, so 0xff123456 is
    // expected as 0x56, 0x34, 0x12. Red light on grey 40 lifts the red byte to its limit of 255.
    // With the hue kept the other bytes stay at 40, and without it they drop to 0.
    const Case cases[] = {
        // On black at full mask the light shows its own colour, lowest byte in the first byte.
        {"black, accent", {0, 0, 0}, {0xff6fd8ff, 1.0f, 0.0f, 1.0f}, {0xff, 0xd8, 0x6f}},
        {"black, odd colour", {0, 0, 0}, {0xff123456, 1.0f, 0.0f, 1.0f}, {0x56, 0x34, 0x12}},
        {"black, whiten 1", {0, 0, 0}, {0xff6fd8ff, 1.0f, 1.0f, 1.0f}, {255, 255, 255}},
        // Keeping the hue is purely additive; dropping it takes the light's hue at the pixel's value.
        {"grey, keep hue", {40, 40, 40}, {0xffff0000, 1.0f, 0.0f, 1.0f}, {40, 40, 255}},
        {"grey, recolour", {40, 40, 40}, {0xffff0000, 1.0f, 0.0f, 0.0f}, {0, 0, 255}},
        {"keepHue above 1 never recolours", {40, 40, 40}, {0xffff0000, 1.0f, 0.0f, 3.0f}, {40, 40, 255}},
    };
    for (const auto& c : cases)
    {
        auto target = opaque (2, 2, c.pixel[0], c.pixel[1], c.pixel[2]);
        addLight (tables(), greyMask (2, 2, 255), {0, 0}, target, {0, 0}, 2, 2, c.glow);
        const auto p = pixelAt (target, 1, 1);
        EXPECT_EQ ((std::array<int, 3>{p[0], p[1], p[2]}), c.expected) << c.what;
        EXPECT_EQ (p[3], 255) << c.what;
    }
}

TEST (ArtLight, SemiTransparentPixelsStayPremultipliedAndKeepAlpha)
{
    auto target = makeImage (juce::Image::ARGB, 3, 3, [] (int, int, int c) { return (uint8_t) (c == 3 ? 100 : 20); });
    // An intensity of 2 pushes white light well past what the pixel can hold. Its colours must
    // rise above 20 yet stop at the alpha of 100, and the alpha itself must not grow.
    addLight (tables(), greyMask (3, 3, 200), {0, 0}, target, {0, 0}, 3, 3, {0xffffffff, 2.0f, 0.0f, 0.5f});
    const auto p = pixelAt (target, 1, 1);
    EXPECT_EQ (p[3], 100);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_LE (p[(size_t) c], 100);
        EXPECT_GT (p[(size_t) c], 20);
    }
}

TEST (ArtLight, PixelsOutsideEitherImageAreSkipped)
{
    auto target = opaque (6, 6, 0, 0, 0);
    // The mask is 3 x 3 but the call covers 8 x 8 from (-1, -1) of the mask and (2, 2) of the target.
    addLight (tables(), greyMask (3, 3, 255), {-1, -1}, target, {2, 2}, 8, 8, {0xffffffff, 1.0f, 0.0f, 1.0f});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // Step i of the call reads mask i - 1 and writes target i + 2, so mask pixel m lands
            // on target m + 3. Mask pixels 0 to 2 light target pixels 3 to 5. Target pixel 2 would
            // need mask pixel -1 and stays black.
            const bool lit = x >= 3 && x <= 5 && y >= 3 && y <= 5;
            EXPECT_EQ (pixelAt (target, x, y)[0], lit ? 255 : 0) << x << "," << y;
        }
}
