#include "toolkit/glass/GlassLookAndFeel.h"

#include "toolkit/glass/GlassPaint.h"
#include "toolkit/ui/ApproxEqual.h"

#include <cmath>

namespace tovik2::glass
{
namespace
{
/** The accent is quantised before it keys the cache, so an animated accent
    does not re-render the sprites on every frame. */
constexpr float hueSteps = 24.0f;
constexpr float saturationSteps = 16.0f;
constexpr float brightnessSteps = 16.0f;

struct KnobColour
{
    float hue, saturation, brightness;
    juce::uint32 key;
};

KnobColour quantise (juce::Colour accent)
{
    float h = 0.0f, s = 0.0f, b = 0.0f;
    accent.getHSB (h, s, b);
    h = std::round (h * hueSteps) / hueSteps;
    s = std::round (s * saturationSteps) / saturationSteps;
    b = std::round (b * brightnessSteps) / brightnessSteps;
    return {h, s, b, juce::Colour::fromHSV (h, s, b, 1.0f).getARGB()};
}

juce::Colour byte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

juce::Image renderKnob (int diameter, float scale, const KnobColour& colour)
{
    const float e = (float) juce::jmax (8, diameter);
    const float margin = std::ceil (0.3f * e); // room for the drop shadow
    const float side = e + 2.0f * margin;
    const int pixels = juce::jmax (1, (int) std::ceil (side * scale));

    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    const float mid = side / 2.0f;
    const juce::Point<float> centre (mid, mid);
    const auto body = juce::Rectangle<float> (e, e).withCentre (centre);

    // a. Drop shadow, a little below the body.
    const juce::Point<float> shadowCentre (mid, mid + 0.055f * e);
    const float shadowRadius = 0.9f * margin + e / 2.0f;
    juce::ColourGradient shadow (byte (palette::black, 0x7a), shadowCentre, juce::Colours::transparentBlack,
                                 shadowCentre.translated (shadowRadius, 0.0f), true);
    shadow.addColour (0.6, byte (palette::black, 0x52));
    shadow.addColour (0.78, byte (palette::black, 0x21));
    shadow.addColour (0.91, byte (palette::black, 0x0a));
    g.setGradientFill (shadow);
    g.fillEllipse (juce::Rectangle<float> (2.0f * shadowRadius, 2.0f * shadowRadius).withCentre (shadowCentre));

    // b. Body, lit from above.
    juce::ColourGradient shading (palette::raised.brighter (0.1f), mid, body.getY(), palette::well.darker (0.16f), mid,
                                  body.getBottom(), false);
    shading.addColour (0.52, palette::raised.darker (0.03f));
    g.setGradientFill (shading);
    g.fillEllipse (body);

    // c. Gloss over the top of the body.
    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path disc;
        disc.addEllipse (body);
        g.reduceClipRegion (disc);
        const float glossHeight = 0.42f * e;
        g.setGradientFill (juce::ColourGradient (byte (palette::white, 0x11), mid, body.getY(),
                                                 palette::white.withAlpha (0.0f), mid, body.getY() + glossHeight,
                                                 false));
        g.fillRect (body.withHeight (glossHeight));
    }

    // d. Outer line and e. inner rim.
    g.setColour (byte (palette::black, 0x1a));
    g.drawEllipse (body.reduced (0.0275f * e), juce::jmax (1.0f, 0.055f * e));
    g.setColour (byte (palette::edge, 0xf2));
    g.drawEllipse (body.reduced (0.5f), 1.1f);

    // f. Shade along the lower rim.
    const float pi = juce::MathConstants<float>::pi;
    constexpr float shadeHalfAngle = 1.15f;
    g.setColour (byte (palette::black, 0x57));
    detail::strokeArc (g, centre, e / 2.0f - 0.8f, pi - shadeHalfAngle, pi + shadeHalfAngle, 1.2f);

    // g. Rim light about twelve o'clock, tinted faintly by the accent: three
    //    arcs, each shorter, thinner and stronger than the one before.
    const auto light = juce::Colour::fromHSV (colour.hue, 0.16f * colour.saturation,
                                              juce::jlimit (0.0f, 1.0f, 0.4f * colour.brightness + 0.55f), 1.0f);
    struct RimArc
    {
        float halfAngle, thickness, alpha;
    };

    for (const auto& arc : {RimArc{1.45f, 1.6f, 0.12f}, RimArc{1.15f, 1.3f, 0.3f}, RimArc{0.8f, 1.0f, 0.6f}})
    {
        g.setColour (light.withAlpha (arc.alpha));
        detail::strokeArc (g, centre, e / 2.0f - 1.0f, -arc.halfAngle, arc.halfAngle, arc.thickness);
    }

    return image;
}
} // namespace

juce::Image& GlassLookAndFeel::paintKnob (int diameter, float scale)
{
    const auto colour = quantise (accent);

    // Each diameter keeps one slot; a new one takes the least recently used
    // slot (the earlier one on a tie, so empty slots fill in order).
    KnobCacheEntry* slot = nullptr;

    for (auto& entry : knobCache)
    {
        if (entry.diameter == diameter)
        {
            slot = &entry;
            break;
        }
    }

    if (slot == nullptr)
    {
        slot = &knobCache.front();

        for (auto& entry : knobCache)
            if (entry.lastUse < slot->lastUse)
                slot = &entry;
    }
    else if (slot->colourKey == colour.key && approxEqual (slot->scale, scale) && slot->image.isValid())
    {
        slot->lastUse = ++knobUseCounter;
        return slot->image;
    }

    slot->image = renderKnob (diameter, scale, colour);
    slot->diameter = diameter;
    slot->colourKey = colour.key;
    slot->scale = scale;
    slot->lastUse = ++knobUseCounter;
    return slot->image;
}
} // namespace tovik2::glass
