/*
 * Bakes the eight pictures a lane's lamp is drawn with and stores them in the lane. A character's
 * accent colour is split into hue, saturation and brightness, and tints are derived from those
 * parts. The first four pictures are squares of the lamp's size, built from gradients and paths
 * around one shared centre and glass radius. The last four have fixed sizes and get their alpha
 * from falloff formulas. All are finished in a local array before being moved into the lane,
 * together with the values they were baked for.
 */
#include "editor/stage/StageArt.h"

#include "editor/face/Accent.h"

#include <cmath>

// The glass lamp every node of a lane is drawn with: four discs drawn with the renderer (dark
// lens, glowing core, glass top, hover ring) and four glows computed pixel by pixel (flare, the
// streak's tail, the pool under the head and the lit piece of wire).

namespace StageArt
{
namespace
{
// Serves both as the lower limit of a disc's side and as the unit for stroke widths, which are
// given in pixels of a disc this wide.
constexpr int smallestDisc = 192;
constexpr float pi = juce::MathConstants<float>::pi;

// The image starts fully transparent, so whatever a sprite leaves undrawn stays see-through when
// it is laid over the others.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// Clamps saturation and brightness because callers pass products that may leave the range; the hue
// goes through unchanged.
juce::Colour hsb (float h, float s, float b)
{
    return juce::Colour::fromHSV (h, juce::jlimit (0.0f, 1.0f, s), juce::jlimit (0.0f, 1.0f, b), 1.0f);
}

/** An ellipse of radii rx, ry, turned by -0.55 rad about the centre, in the colour at alpha. */
void paintLampHighlight (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float rx, float ry,
                         float alpha)
{
    // The ellipse is built around the origin so that the rotation turns it about its own centre;
    // moving it first would swing it around the image corner.
    juce::Path p;
    p.addEllipse (-rx, -ry, 2.0f * rx, 2.0f * ry);
    p.applyTransform (juce::AffineTransform::rotation (-0.55f).translated (centre));
    g.setColour (colour.withAlpha (alpha));
    g.fillPath (p);
}

/** Fills every pixel from a function giving its colour and alpha (not premultiplied). */
template <typename Fn>
juce::Image computed (int w, int h, Fn&& pixel)
{
    auto image = blank (w, h);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    // Each pixel is written once. The setter premultiplies the colour, which is why the functions
    // return plain colour and alpha.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data.setPixelColour (x, y, pixel (x, y));

    return image;
}

// Strokes a circle of radius g around (m, m) and returns the stroke as a fillable path, so a
// gradient can run across the rim. The stroke straddles the circle: half its thickness lies inside
// g and half outside.
juce::Path glassOutline (float m, float g, float thickness)
{
    juce::Path ellipse, stroked;
    ellipse.addEllipse (m - g, m - g, 2.0f * g, 2.0f * g);
    juce::PathStrokeType (thickness).createStrokedPath (stroked, ellipse);
    return stroked;
}
} // namespace

// The cap keeps a boosted colour valid: saturation 0.8 times 1.45 would be 1.16 and becomes 1.
juce::Colour saturationScaled (juce::Colour c, float factor) noexcept
{
    return c.withSaturation (juce::jmin (c.getSaturation() * factor, 1.0f));
}

void renderLampSprites (EchoStageDisplay::Lane& lane, int k, int lampSize)
{
    // An index outside 0 to 3 takes the colour of character 0.
    const auto c = tvn::face::characterAccent (k >= 0 && k <= 3 ? k : 0);
    float H, S, B;
    c.getHSB (H, S, B);

    const auto sat = saturationScaled (c, 1.45f);
    // Read back after the cap, so the dark glass shades and the wire use the saturation that was
    // really reached.
    const auto satS = sat.getSaturation();
    const auto bright = hsb (H, S, juce::jmin (1.55f * B, 1.0f));
    const auto whiteHot = hsb (H, 0.18f * S, 1.0f), pale = hsb (H, 0.7f * S, 1.0f);
    const auto shade1 = hsb (H, satS, 0.125f), shade2 = hsb (H, satS, 0.085f), shade3 = hsb (H, satS, 0.045f);
    const auto rim = hsb (H, S, 1.0f);

    const int e = juce::jmax (lampSize, smallestDisc);
    // At e = 192, m is 96, the glass radius g is 34.56 and o is 1. At e = 384 all three double, so
    // strokes keep their proportion to the glass.
    const auto m = (float) e * 0.5f, g = 0.36f * m, o = (float) e / (float) smallestDisc;
    std::array<juce::Image, EchoStageDisplay::lampSprites> sprites;

    { // lens: the dark glass
        sprites[0] = blank (e, e);
        juce::Graphics gr (sprites[0]);
        // The radial gradient ends at the glass edge, one g from the centre, and the glass darkens
        // and grows slightly more opaque on the way out.
        juce::ColourGradient grad (shade1.withAlpha (0.9f), m, m, shade3.withAlpha (0.96f), m, m - g, true);
        grad.addColour (0.55, shade2.withAlpha (0.93f));
        grad.addColour (0.85, shade3.withAlpha ((juce::uint8) 0xf2));
        gr.setGradientFill (grad);
        gr.fillEllipse (m - g, m - g, 2.0f * g, 2.0f * g);
    }

    { // core: the filament and its halo
        sprites[1] = blank (e, e);
        juce::Graphics gr (sprites[1]);
        // This gradient spans the full half side m, not just the glass. The stop at 0.36 therefore
        // falls on the glass edge, and the later ones form the halo outside it, reaching zero
        // alpha at the image border so that no rim shows.
        juce::ColourGradient grad (whiteHot.withAlpha (0.97f), m, m, sat.withAlpha (0.0f), m, 0.0f, true);
        const std::pair<double, juce::Colour> stops[] = {{0.026, pale.withAlpha (0.95f)},
                                                         {0.05, c.withAlpha (0.94f)},
                                                         {0.14, bright.withAlpha (0.84f)},
                                                         {0.24, c.withAlpha (0.6f)},
                                                         {0.31, sat.withAlpha (0.3f)},
                                                         {0.36, sat.withAlpha (0.16f)},
                                                         {0.52, sat.withAlpha ((juce::uint8) 0x0b)},
                                                         {0.72, sat.withAlpha ((juce::uint8) 0x04)}};
        for (const auto& [t, colour] : stops)
            grad.addColour (t, colour);
        gr.setGradientFill (grad);
        gr.fillEllipse (0.0f, 0.0f, (float) e, (float) e);
    }

    const juce::Colour highlight (0xfff4f8fc);

    { // top: the glass rim with its highlights
        sprites[2] = blank (e, e);
        juce::Graphics gr (sprites[2]);
        juce::ColourGradient grad (rim.withAlpha ((juce::uint8) 0xf2), m, m - g, juce::Colour (0xeb232933), m, m + g,
                                   false);
        grad.addColour (0.32, c.withAlpha ((juce::uint8) 0xc7));
        grad.addColour (0.62, juce::Colour (0xe03a424e));
        gr.setGradientFill (grad);
        gr.fillPath (glassOutline (m, g, 3.4f * o));

        gr.setColour (juce::Colour (0xd90d1116));
        gr.drawEllipse (m - g - 2.3f * o, m - g, 2.0f * (g + 2.3f * o), 2.0f * g, 1.3f * o);
        gr.setColour (juce::Colour (0x990a0e13));
        gr.drawEllipse (m - g + 2.6f * o, m - g, 2.0f * (g - 2.6f * o), 2.0f * g, 1.1f * o);

        const juce::Point<float> spot (m - 0.42f * g, m - 0.47f * g);
        // Three nested ellipses on one spot, each smaller and stronger than the last, give the
        // reflection a soft edge without a blur.
        paintLampHighlight (gr, spot, highlight, 0.26f * g, 0.13f * g, 0.18f);
        paintLampHighlight (gr, spot, highlight, 0.19f * g, 0.085f * g, 0.8f);
        paintLampHighlight (gr, spot, highlight, 0.115f * g, 0.048f * g, 0.95f);

        gr.setColour (highlight.withAlpha ((juce::uint8) 0x33));
        gr.fillEllipse (m + 0.26f * g, m + 0.34f * g, 0.11f * g, 0.09f * g);
    }

    { // ring: the hover ring
        sprites[3] = blank (e, e);
        juce::Graphics gr (sprites[3]);
        juce::ColourGradient grad (rim, m, m - g, c.withAlpha ((juce::uint8) 0x73), m, m + g, false);
        grad.addColour (0.35, c.withAlpha ((juce::uint8) 0xeb));
        gr.setGradientFill (grad);
        gr.fillPath (glassOutline (m, g, 3.6f * o));
        // The second circle lies well outside the glass, at 0.533 of the half side against 0.36.
        const auto r = 0.533f * m;
        gr.setColour (c.withAlpha ((juce::uint8) 0x8c));
        gr.drawEllipse (m - r, m - r, 2.0f * r, 2.0f * r, 1.3f * o);
    }

    const auto satRgb = sat.withAlpha (1.0f);

    sprites[4] = computed (256, 64, [&] (int x, int y) { // flare
        // Pixel centres map to -1 to 1 on both axes. A short, tall glow at 0.34 is added to a
        // long, thin streak at full strength; near the centre the sum is about 1.34, hence the
        // clamp.
        const auto X = ((float) x - 127.5f) / 127.5f, Y = ((float) y - 31.5f) / 31.5f;
        const auto a = std::exp (-10.0f * X * X) * std::exp (-4.2f * Y * Y) * 0.34f +
                       std::exp (-3.3f * X * X) * std::exp (-19.0f * Y * Y);
        return satRgb.withAlpha (juce::jmin (a, 1.0f));
    });

    sprites[5] = computed (192, 40, [&] (int x, int y) { // tail
        // A wedge opening to the right: w is its half height at column t, and v the distance from
        // the middle row. Halfway along, w is about 0.65 and the middle alpha about 0.31. The
        // cosine reaches zero at the wedge's edge, and the test on w prevents a division by zero
        // in the first column.
        const auto t = (float) x / 191.0f, v = std::abs ((float) y - 19.5f) / 19.5f, w = std::pow (t, 0.62f);
        const auto a = (w > 0.0001f && w > v)
                           ? juce::jlimit (0.0f, 1.0f, std::cos (v / w * pi * 0.5f) * std::pow (t, 1.7f))
                           : 0.0f;
        return satRgb.withAlpha (a);
    });

    sprites[6] = computed (96, 40, [&] (int x, int y) { // pool
        const auto dx = ((float) x - 47.5f) / 47.5f, dy = ((float) y - 19.5f) / 19.5f;
        const auto r = std::sqrt (dx * dx + dy * dy);

        // Outside the ellipse 1 - r would be negative, and a fractional power of it is not a
        // number.
        if (r >= 1.0f)
            return juce::Colour();

        // The subtraction and division rescale the falloff to run from exactly 1 at the centre to
        // 0 at the edge, where 1 / (7 + 1) is 0.125.
        const auto a =
            juce::jlimit (0.0f, 1.0f, std::pow (1.0f - r, 0.35f) * ((1.0f / (7.0f * r * r + 1.0f) - 0.125f) / 0.875f));
        // The blend factor reaches 1 at r = 0.25, so the two branches meet without a visible step.
        const auto colour = r < 0.25f ? bright.interpolatedWith (satRgb, 4.0f * r) : satRgb;
        return colour.withAlpha (a);
    });

    sprites[7] = computed (128, 6, [&] (int x, int y) { // wire
        const auto X = ((float) x - 63.5f) / 63.5f, Y = ((float) y - 2.5f) / 2.5f;
        // The middle of the wire is up to 15% less saturated and 0.075 brighter than its ends, as
        // if hotter there.
        const auto q = 0.15f * std::exp (-6.0f * X * X);
        return hsb (H, (1.0f - q) * satS, juce::jmin (0.5f * q + B, 1.0f))
            .withAlpha (std::exp (-1.6f * Y * Y) * std::exp (-4.2f * X * X));
    });

    for (size_t i = 0; i < sprites.size(); ++i)
        lane.lampImages[i] = std::move (sprites[i]);

    // The index is stored as passed, even when character 0's colour stood in for it. The size is
    // stored after the lower limit: a lampSize of 100 is recorded as 192.
    lane.bakedCharacter = k;
    lane.bakedSize = e;
    lane.colour = c;
}
} // namespace StageArt
