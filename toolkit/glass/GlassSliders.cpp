/*
 * Draws linear and rotary sliders: a track, the part of it up to the value, a knob and a mark
 * showing the position. Linear sliders get their value as a coordinate along the track, rotaries
 * as a proportion that is turned into an angle. Both open a DisabledLayer before painting, so a
 * disabled slider fades as one picture. Both also ask paintKnob for a sprite at the context's
 * pixel density and draw their marks over it.
 */
#include "toolkit/glass/GlassLookAndFeel.h"

#include "toolkit/glass/GlassPaint.h"

namespace tovik2::glass
{
namespace
{
juce::Colour byte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

/** The recessed slot a linear slider's track is cut into. */
const juce::Colour trackColour{0xff10141a};

constexpr float trackThickness = 5.0f;
// Half the thickness, which makes the ends of the slot fully round.
constexpr float trackCorner = 2.5f;

/** Values at or below this proportion count as the rotary's minimum: no arc. */
constexpr float rotaryMinimumProportion = 0.004f;

/** Rotary rings: the box is inset by this much on every side. */
constexpr float rotaryMargin = 6.0f;

/** Draws a knob sprite centred on a point at its logical size. */
void drawSprite (juce::Graphics& g, const juce::Image& sprite, juce::Point<float> centre, float scale)
{
    // Turns physical pixels back into logical ones: a sprite 40 pixels wide at scale 2 is drawn 20
    // wide. The scale must be the one the sprite was rendered with, or the knob changes size.
    const float side = (float) sprite.getWidth() / scale;
    g.drawImage (sprite, juce::Rectangle<float> (side, side).withCentre (centre));
}
} // namespace

void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    // Other styles go to the base class before the layer is opened, so this function's dimming
    // does not apply to them.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const detail::DisabledLayer layer (g, slider);
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const juce::Rectangle<float> bounds ((float) x, (float) y, (float) width, (float) height);
    // Leaves 4 free at each end, so a width of 200 gives a track of 192. The track is never
    // shorter than 8, even in a smaller box.
    const float length = juce::jmax (8.0f, (float) (horizontal ? width : height) - 8.0f);
    const auto track =
        (horizontal ? juce::Rectangle<float> (length, trackThickness) : juce::Rectangle<float> (trackThickness, length))
            .withCentre (bounds.getCentre());
    const float tx = track.getX(), ty = track.getY(), tw = track.getWidth(), th = track.getHeight();

    g.setColour (trackColour);
    g.fillRoundedRectangle (track, trackCorner);

    // Shade along the near edge of the slot and a faint lip beyond the far one.
    g.setColour (byte (palette::black, 0x73));
    // Both lines stop 1.5 short of each end to stay clear of the round corners.
    g.fillRect (horizontal ? juce::Rectangle<float> (tx + 1.5f, ty, juce::jmax (0.0f, tw - 3.0f), 1.2f)
                           : juce::Rectangle<float> (tx, ty + 1.5f, 1.2f, juce::jmax (0.0f, th - 3.0f)));
    g.setColour (byte (palette::white, 0x0f));
    g.fillRect (horizontal ? juce::Rectangle<float> (tx + 1.5f, ty + th + 0.4f, juce::jmax (0.0f, tw - 3.0f), 1.0f)
                           : juce::Rectangle<float> (tx + tw + 0.4f, ty + 1.5f, 1.0f, juce::jmax (0.0f, th - 3.0f)));

    // Limiting the position keeps the thumb's centre on the track and the filled part from getting
    // a negative length.
    const float pos = horizontal ? juce::jlimit (tx, tx + tw, sliderPos) : juce::jlimit (ty, ty + th, sliderPos);
    // Horizontal sliders fill from the left up to the thumb, vertical ones from the thumb down to
    // the bottom. With ty 4, th 92 and pos 27, the vertical fill is 69 tall.
    const auto value = horizontal ? juce::Rectangle<float> (tx, ty, pos - tx, th)
                                  : juce::Rectangle<float> (tx, pos, tw, ty + th - pos);

    // At or near the minimum the fill is left out, since its glow would otherwise still show as a
    // blob.
    if ((horizontal ? value.getWidth() : value.getHeight()) > 1.0f)
    {
        constexpr float glow = 2.0f;
        g.setColour (byte (accent, 0x33));
        g.fillRoundedRectangle (value.expanded (glow), trackCorner + glow);
        // Running from bottom left to top right suits both directions: the lighter accent is
        // always at the thumb's end.
        g.setGradientFill (
            juce::ColourGradient (accent, value.getBottomLeft(), accentLight, value.getTopRight(), false));
        g.fillRoundedRectangle (value, trackCorner);
    }

    const int across = horizontal ? height : width;
    constexpr int smallThumbBelow = 16;
    // The thumb leaves 4 of the box free, up to a diameter of 20: 18 across gives 14, and 24 or
    // more gives 20. At 16 the formula also gives 12, so the size does not jump at the threshold.
    const int diameter = across < smallThumbBelow ? 12 : juce::jmin (across - 4, 20);
    const auto thumbCentre =
        horizontal ? juce::Point<float> (pos, track.getCentreY()) : juce::Point<float> (track.getCentreX(), pos);
    const float scale = detail::spriteScale (g);
    drawSprite (g, paintKnob (diameter, scale), thumbCentre, scale);

    // Passing true also counts focus held by a child of the slider, such as its text box.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (byte (palette::bright, 0xa6));
        g.drawRoundedRectangle ({(float) x + 1.0f, (float) y + 1.0f, juce::jmax (0.0f, (float) width - 2.0f),
                                 juce::jmax (0.0f, (float) height - 2.0f)},
                                4.0f, 1.2f);
    }

    // The thumb's mark lies across the track.
    const float half = 0.21f * (float) diameter;
    g.setColour (byte (palette::bright, 0xeb));
    g.drawLine (horizontal ? juce::Line<float> (pos, thumbCentre.y - half, pos, thumbCentre.y + half)
                           : juce::Line<float> (thumbCentre.x - half, pos, thumbCentre.x + half, pos),
                1.6f);
}

void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    const detail::DisabledLayer layer (g, slider);

    // A box of 100 by 80 leaves 88 by 68, so side is 68 and the square is centred at (50, 40).
    // That gives radius 34, trackRadius 29.5, knobRadius about 19.5 and a knob diameter of 39.
    const float aw = juce::jmax (0.0f, (float) width - 2.0f * rotaryMargin);
    const float ah = juce::jmax (0.0f, (float) height - 2.0f * rotaryMargin);
    const float side = juce::jmin (aw, ah);
    const float left = (float) x + rotaryMargin + (aw - side) / 2.0f;
    const float top = (float) y + rotaryMargin + (ah - side) / 2.0f;
    const float radius = side / 2.0f;
    const juce::Point<float> c (left + radius, top + radius);
    const float trackRadius = radius - 4.5f;
    const float knobRadius = 0.66f * trackRadius;
    const float angle = startAngle + pos * (endAngle - startAngle);

    const float scale = detail::spriteScale (g);
    // In a very small box knobRadius can be negative; the lower limit of 10 still gives paintKnob
    // a usable size.
    const int diameter = juce::jmax (10, juce::roundToInt (2.0f * knobRadius));
    drawSprite (g, paintKnob (diameter, scale), c, scale);

    const juce::Rectangle<float> ring (left - 1.0f, top - 1.0f, side + 2.0f, side + 2.0f);

    // Focus takes precedence over hover, so only one ring is drawn.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (palette::bright.withAlpha (0.65f));
        g.drawEllipse (ring, 1.3f);
    }
    else if (slider.isMouseOverOrDragging())
    {
        g.setColour (palette::bright.withAlpha (0.25f));
        g.drawEllipse (ring, 0.8f);
    }

    // Below this radius there is no room for anything but the knob.
    if (trackRadius <= 0.0f)
        return;

    // The scale needs room between the knob and the track.
    constexpr float tickRoom = 10.5f;

    // The gap is 0.34 of trackRadius, so the scale appears from a trackRadius of about 30.9, which
    // a square box reaches at 83.
    if (trackRadius - knobRadius >= tickRoom)
    {
        constexpr int ticks = 21;
        const float inner = knobRadius + 2.5f;
        // The value's glow reaches 4.5 inward from the track, so ending the ticks 5 short of it
        // keeps them apart.
        const float outer = juce::jmin (trackRadius - 5.0f, knobRadius + 5.8f);

        for (int i = 0; i < ticks; ++i)
        {
            // Dividing by ticks - 1 puts the first tick on startAngle and the last on endAngle.
            // Every fifth one is stronger, both ends included.
            const float a = startAngle + (float) i * (endAngle - startAngle) / (float) (ticks - 1);
            g.setColour (palette::tick.withAlpha (i % 5 == 0 ? 0.55f : 0.32f));
            g.drawLine ({detail::pointOnCircle (c, inner, a), detail::pointOnCircle (c, outer, a)}, 1.0f);
        }
    }

    g.setColour (byte (palette::edge, 0xe6));
    detail::strokeArc (g, c, trackRadius, startAngle, endAngle, 1.6f);

    if (pos > rotaryMinimumProportion)
    {
        g.setColour (byte (accent, 0x29));
        // The wide, faint arc goes first, so the narrow bright one lies on top of its glow.
        detail::strokeArc (g, c, trackRadius, startAngle, angle, 9.0f);
        g.setGradientFill (juce::ColourGradient (accent, c.x - trackRadius, c.y + trackRadius, accentLight,
                                                 c.x + trackRadius, c.y - trackRadius, false));
        detail::strokeArc (g, c, trackRadius, startAngle, angle, 3.0f);
    }

    g.setColour (byte (palette::bright, 0xeb));
    // The pointer is measured from knobRadius and turns with angle; it must follow the sprite,
    // which would cover it.
    g.drawLine (
        {detail::pointOnCircle (c, 0.45f * knobRadius, angle), detail::pointOnCircle (c, 0.88f * knobRadius, angle)},
        2.0f);

    // Marks the value on the track itself. It is drawn even at the minimum, where there is no arc.
    const auto dot = detail::pointOnCircle (c, trackRadius, angle);
    g.setColour (byte (accentLight, 0x59));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
    g.setColour (accentLight);
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot));
}
} // namespace tovik2::glass
