/*
 * Draws a knob from one held image and asks the store for another only when the wanted description
 * differs from the one held. Each paint builds that description, takes the new image if the store
 * has it at once, then draws whatever it holds at a position snapped to device pixels. With no
 * image and a bake still pending, it fills a disc in the knob's mean colour and reports that no
 * image was drawn.
 */
#include "family/art/KnobSprite.h"

#include "family/art/ArtDrawing.h"

namespace ostrel::family::art
{

KnobSprite::Key KnobSprite::Key::of (const juce::String& set, int px, int frame, int size, bool dim, const Glow& glow)
{
    // Rounding to thousandths makes the glow comparable as whole numbers: 0.2504 and 0.25 both
    // give 250 and share one image.
    const auto steps = [] (float v) { return juce::roundToInt (v * 1000.0f); };
    return {set, px, frame, size, dim, glow.colour, steps (glow.intensity), steps (glow.whiten), steps (glow.keepHue)};
}

bool KnobSprite::Key::operator== (const Key& o) const noexcept
{
    return px == o.px && frame == o.frame && size == o.size && dim == o.dim && colour == o.colour &&
           intensity == o.intensity && whiten == o.whiten && keepHue == o.keepHue && set == o.set;
}

bool KnobSprite::draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area,
                       const juce::String& set, int px, int frame, Glow glow, juce::Point<float> centre, float scale,
                       float opacity, bool dim)
{
    auto& store = Store::getInstance();
    const auto* artSet = store.knobSet (set, px);
    if (artSet == nullptr)
        return false;
    const auto& knob = artSet->knobs.at (px);

    const float n = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const int size = juce::roundToInt (scale * knob.frame * n);
    frame = juce::jlimit (0, std::max (knob.frames - 1, 0), frame);

    // The look is part of the description: a knob switched to its dimmed look must not keep
    // showing the normal image.
    const auto description = Key::of (set, px, frame, size, dim, glow);
    bool pending = false;
    if (description != spriteKey || !sprite.isValid())
    {
        auto image = store.ask (
            component, area, [=] (Store& s) { return s.renderKnob (set, px, frame, glow, size, dim); }, &pending);
        // While the bake is pending, the old image keeps its old key, so the mismatch makes the
        // next paint ask again.
        if (!pending)
        {
            sprite = image;
            spriteKey = description;
        }
    }

    const float half = scale * knob.frame / 2.0f;
    // With centre 50.3, half 20 and n 2, 60.6 rounds to device pixel 61, which is drawn at 30.5
    // units.
    const float x = (float) juce::roundToInt ((centre.x - half) * n);
    const float y = (float) juce::roundToInt ((centre.y - half) * n);

    if (sprite.isValid())
    {
        g.setOpacity (opacity);
        if (sprite.getWidth() != size)
            g.drawImage (sprite, {x / n, y / n, (float) size / n, (float) size / n});
        else
            drawArtImage (g, sprite, n, x, y);
        g.setOpacity (1.0f);
        return true;
    }

    if (pending)
    {
        const float f = knob.frame;
        const float r = scale * f * knob.radius;
        const juce::Point<float> c (x / n + scale * f * knob.centre.x, y / n + scale * f * knob.centre.y);
        g.setColour (juce::Colour (knob.mean).withMultipliedAlpha (opacity));
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    }
    return false;
}

} // namespace ostrel::family::art
