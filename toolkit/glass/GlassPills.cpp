/*
 * Paints two pill-shaped backgrounds, a neutral one and an accent-coloured one, straight into the
 * caller's graphics context. Both build up from back to front: shadow or glow, a body filled with
 * a vertical gradient, light and shade clipped to that body, then an outline. The order matters,
 * since each layer partly covers the one before it. Pressing drops the shadow and changes the
 * shading, so the pill seems to sink.
 */
#include "toolkit/glass/GlassLookAndFeel.h"

namespace tovik2::glass
{
namespace
{
// Replaces the colour's alpha with a value from 0 to 255. The cast selects the byte overload of
// withAlpha, where 255 is opaque, rather than the float one, where 1.0 is.
juce::Colour byte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

/** A vertical gradient over a rectangle, from its top to its bottom. */
juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, float x, float y, float h)
{
    // Both end points share one x, so the colour changes only with height; the final false makes
    // the gradient linear, not radial.
    return juce::ColourGradient (top, x, y, bottom, x, y + h, false);
}

// Keeps a computed width or height from going negative when a pill is smaller than its insets.
float clamped (float v)
{
    return juce::jmax (0.0f, v);
}
} // namespace

// The pressed state wins: highlighted has no effect while down is true.
void paintGlassPill (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool highlighted, bool down)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // At most half the height, where the ends become semicircles: a height of 24 with radius 20
    // gives 12.
    const float cr = juce::jmin (h / 2.0f, radius);
    const float cx = x + w / 2.0f;

    if (!down)
    {
        // A tight contact shadow and a wider, fainter one.
        g.setColour (byte (palette::black, 0x42));
        g.fillRoundedRectangle (r.translated (0.0f, 1.1f), cr);
        g.setColour (byte (palette::black, 0x1a));
        // Reaches 0.6 past each side and 2.6 below the pill; the corner grows by the same 0.6 to
        // follow the outline.
        g.fillRoundedRectangle ({x - 0.6f, y + 1.4f, clamped (w + 1.2f), clamped (h + 1.2f)}, cr + 0.6f);
    }

    juce::Path body;
    body.addRoundedRectangle (r, cr);

    // Pressing turns the shading round: the pressed top takes the colour that the raised pill has
    // at its bottom, and the pressed bottom is slightly lighter.
    const auto top =
        down ? palette::well.darker (0.1f) : (highlighted ? palette::raised.brighter (0.07f) : palette::raised);
    const auto bottom = down ? palette::well.darker (0.02f) : palette::well.darker (0.1f);
    g.setGradientFill (vertical (top, bottom, cx, y, h));
    g.fillPath (body);

    {
        // The clip keeps the square-cornered fills below inside the rounded body. It ends with
        // this block, because the outline drawn afterwards reaches slightly outside the body.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (body);

        if (down)
        {
            // Pressed in: the top falls into shade and the bottom edge catches a little light.
            const float shadeHeight = clamped (0.45f * h);
            auto shade = vertical (byte (palette::black, 0x4c), juce::Colours::transparentBlack, cx, y, shadeHeight);
            // The extra stop makes the shade fall off quickly, then slowly. For a height of 20 it
            // is 9 tall, and alpha drops from 76 to 31 within the first 4.05.
            shade.addColour (0.45, byte (palette::black, 0x1f));
            g.setGradientFill (shade);
            g.fillRect (juce::Rectangle<float> (x, y, w, shadeHeight));
            g.setColour (byte (palette::white, 0x0d));
            g.fillRect (juce::Rectangle<float> (x, y + h - 1.2f, w, 1.2f));
        }
        else
        {
            // A lit top edge and a soft sheen over the upper part.
            g.setColour (palette::white.withAlpha (highlighted ? 0.16f : 0.11f));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 0.8f, clamped (w - 2.0f), 1.0f));
            const float sheenHeight = clamped (0.38f * h);
            g.setGradientFill (vertical (palette::white.withAlpha (highlighted ? 0.07f : 0.05f),
                                         palette::white.withAlpha (0.0f), cx, y, sheenHeight));
            g.fillRect (juce::Rectangle<float> (x, y, w, sheenHeight));
        }
    }

    g.setColour (byte (palette::edge, 0xf2));
    // The 1.0 stroke is centred 0.4 inside the edge, so it ends 0.1 outside and covers the body's
    // rim.
    g.drawRoundedRectangle ({x + 0.4f, y + 0.4f, clamped (w - 0.8f), clamped (h - 0.8f)}, cr - 0.4f, 1.0f);
}

void paintAccentPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, juce::Colour accentLight,
                      float radius, bool down)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float cr = juce::jmin (h / 2.0f, radius);
    const float cx = x + w / 2.0f;

    if (!down)
    {
        g.setColour (byte (palette::black, 0x38));
        g.fillRoundedRectangle (r.translated (0.0f, 1.1f), cr);
    }

    // The glow around the lit pill.
    constexpr float glow = 1.8f;
    // Painted before the body, which then covers the middle and leaves a rim 1.8 wide. Unlike the
    // shadow, it stays when pressed.
    g.setColour (byte (accent, 0x38));
    g.fillRoundedRectangle ({x - glow, y - glow, clamped (w + 2.0f * glow), clamped (h + 2.0f * glow)}, cr + glow);

    juce::Path body;
    body.addRoundedRectangle (r, cr);
    const auto top = down ? accentLight.darker (0.08f) : accentLight.brighter (0.18f);
    const auto bottom = down ? accent.darker (0.25f) : accent.darker (0.15f);
    g.setGradientFill (vertical (top, bottom, cx, y, h));
    g.fillPath (body);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (body);

        // Glassy highlight over the upper half, weaker when pressed.
        const float sheenHeight = clamped (0.55f * h);
        auto sheen = vertical (palette::white.withAlpha (down ? 0.18f : 0.42f), palette::white.withAlpha (0.0f), cx, y,
                               sheenHeight);
        sheen.addColour (0.38, palette::white.withAlpha (down ? 0.1f : 0.22f));
        g.setGradientFill (sheen);
        g.fillRect (juce::Rectangle<float> (x, y, w, sheenHeight));

        // Light coming back up from the bottom, and a dark lower edge.
        const float bandTop = y + 0.76f * h;
        // The two fractions add up to 1, so the band ends exactly at the lower edge: for a height
        // of 20 it starts at 15.2 and is 4.8 tall.
        const float bandHeight = 0.24f * h;
        g.setGradientFill (
            vertical (palette::white.withAlpha (0.0f), byte (palette::white, 0x2e), cx, bandTop, bandHeight));
        g.fillRect (juce::Rectangle<float> (x, bandTop, w, bandHeight));
        g.setColour (byte (accent.darker (0.55f), 0x73));
        g.fillRect (juce::Rectangle<float> (x, y + h - 1.4f, w, 1.4f));

        if (down)
        {
            // Comes after the sheen so that it darkens the highlight too, not just the body.
            const auto shade = accent.darker (0.62f);
            const float shadeHeight = clamped (0.48f * h);
            auto inner = vertical (byte (shade, 0x6b), byte (shade, 0), cx, y, shadeHeight);
            inner.addColour (0.45, byte (shade, 0x29));
            g.setGradientFill (inner);
            g.fillRect (juce::Rectangle<float> (x, y, w, shadeHeight));
        }
    }

    g.setColour (accentLight.brighter (0.35f).withAlpha (down ? 0.3f : 0.6f));
    // Centred 0.9 inside with half a stroke of 0.55, this line stays 0.35 within the edge, as an
    // inner rim.
    g.drawRoundedRectangle ({x + 0.9f, y + 0.9f, clamped (w - 1.8f), clamped (h - 1.8f)}, cr - 0.9f, 1.1f);
}
} // namespace tovik2::glass
