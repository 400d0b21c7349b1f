/*
 * Paints translucent finishing layers over a rectangle of a graphics context. The layer painter
 * puts down a flat colour first, then the corner shade, then the grain, so the grain lies over
 * both. Shade and grain can also be painted alone; each caps its own strength and draws nothing
 * for an empty rectangle or an amount that is not positive. The grain comes from a tile generated
 * with a fixed seed, so it is identical on every call.
 */
#include "editor/stage/StageArt.h"

#include <cmath>

// The small painters the stage's baked pictures share: a film grain, a shade in the corners and
// a flat layer fill.

namespace StageArt
{
namespace
{
constexpr int grainSide = 128;
constexpr float maxGrainOpacity = 0.012f;
constexpr float maxCornerShade = 0.2f;

/** POSIX drand48's generator, carried here so that the tile needs no global state. */
struct Rand48
{
    std::uint64_t state;

    std::uint64_t next() noexcept
    {
        // The product may wrap at 64 bits, but the mask keeps only the low 48, which wrapping
        // leaves correct.
        constexpr std::uint64_t multiplier = 0x5DEECE66Dull, increment = 11, mask = (1ull << 48) - 1;
        state = (state * multiplier + increment) & mask;
        return state;
    }
};

/** A step's upper 32 bits as a fraction below 1. */
float unitOf (std::uint64_t s) noexcept
{
    // The largest values round up to 1 when narrowed to float; the limit keeps the result below
    // it.
    return juce::jmin ((float) ((double) (s >> 16) * (1.0 / 4294967296.0)), 0.9999999f);
}
} // namespace

juce::Image makeGrainTile()
{
    juce::Image tile (juce::Image::ARGB, grainSide, grainSide, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (tile, juce::Image::BitmapData::writeOnly);
    Rand48 random{0x53344d3147524e31ull};

    for (int y = 0; y < grainSide; ++y)
        for (int x = 0; x < grainSide; ++x)
        {
            // Three steps per pixel in a fixed order: one bit of the first picks black or white,
            // the other two make the alpha. Reordering them changes the pattern.
            const auto s1 = random.next(), s2 = random.next(), s3 = random.next();
            // Adding two fractions favours the middle: alpha runs from 0.25 to just under 0.75 and
            // gathers around 0.5.
            const auto alpha = (unitOf (s3) + unitOf (s2)) * 0.25f + 0.25f;
            const auto white = (((s1 >> 16) >> 30) & 1) != 0;
            data.setPixelColour (x, y, juce::Colour (white ? 0xffffffff : 0xff000000).withAlpha (alpha));
        }

    return tile;
}

void paintGrain (juce::Graphics& g, juce::Rectangle<float> r, float amount)
{
    // Written as a negated comparison so that an amount that is not a number also returns here.
    if (r.isEmpty() || !(amount > 0.0f))
        return;

    const auto tile = makeGrainTile();
    g.saveState();
    g.setTiledImageFill (tile, (int) std::floor (r.getX()), (int) std::floor (r.getY()),
                         juce::jmin (amount, maxGrainOpacity));
    g.fillRect (r);
    g.restoreState();
}

void paintCornerShade (juce::Graphics& g, juce::Rectangle<float> r, float amount)
{
    if (r.isEmpty() || !(amount > 0.0f))
        return;

    const auto k = juce::jmin (amount, 1.0f, maxCornerShade);
    const auto halfDiagonal = 0.5f * std::hypot (r.getWidth(), r.getHeight());
    // Equals the gradient's length below, so the filled square just holds the shade. A 300 x 400
    // rectangle has a half diagonal of 250 and a reach of 100.
    const auto R = 0.4f * halfDiagonal;
    const auto centre = r.getCentre();
    const juce::Point<float> corners[] = {r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight()};

    for (const auto p : corners)
    {
        juce::ColourGradient grad (juce::Colours::black.withAlpha (k), p, juce::Colours::transparentBlack,
                                   p + (centre - p) * 0.4f, true);
        grad.addColour (0.4, juce::Colours::black.withAlpha (0.42f * k));
        grad.addColour (0.7, juce::Colours::black.withAlpha (0.12f * k));
        g.saveState();
        g.reduceClipRegion (r.getSmallestIntegerContainer());
        g.setGradientFill (grad);
        g.fillRect (juce::Rectangle<float> (p.x - R, p.y - R, 2.0f * R, 2.0f * R).getIntersection (r));
        g.restoreState();
    }
}

void renderLayer (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, const LayerStyle& style,
                  float strength)
{
    // Strength scales only the flat fill. Shade and grain follow the style's own amounts and are
    // painted even at strength 0.
    const auto e = juce::jlimit (0.0f, 1.0f, strength);

    if (!r.isEmpty() && e > 0.0f && style.fill > 0.0f)
    {
        g.setColour (colour.withAlpha (style.fill * e));
        g.fillRect (r);
    }

    paintCornerShade (g, r, style.cornerShade);
    paintGrain (g, r, style.grain);
}
} // namespace StageArt
