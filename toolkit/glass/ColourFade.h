#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovik2::glass
{
/**
    Moves a colour smoothly to a new target: hue, saturation, brightness and
    alpha are interpolated separately, hue the short way round the colour
    wheel, along an ease-out curve.

    Holds no timer and reads no clock: the owner advances it from its own frame
    tick with advance() and then reads current(). Message thread only, like its
    owners.
*/
class ColourFade
{
public:
    /** Jumps to the colour; nothing is animated. */
    void set (juce::Colour colour) noexcept;

    /** Starts a fade to the colour over the duration (milliseconds), from the
        colour shown now, so an interrupted fade continues from where it stands.
        A colour equal to the current target changes nothing (a fade already
        running to it continues); a duration of 0 or less jumps. */
    void fadeTo (juce::Colour colour, float durationMs) noexcept;

    /** The colour to show now: the eased mix while fading, else the target. */
    juce::Colour current() const noexcept;

    /** Moves the fade on by dt milliseconds (negative steps count as 0). Does
        nothing once the fade has reached its end. */
    void advance (float dtMs) noexcept;

    /** Whether a fade runs (owners repaint while it does). */
    bool isFading() const noexcept { return duration > 0.0f && elapsed < duration; }

    /** The colour the fade ends at. */
    juce::Colour getTarget() const noexcept { return target; }

    /** The ease-out curve: the cubic Bézier with control points (0.16, 1) and
        (0.3, 1), for x in 0..1 (clamped). */
    static float ease (float x) noexcept;

private:
    struct Hsva
    {
        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f, alpha = 0.0f;
    };

    static Hsva toHsva (juce::Colour colour) noexcept;

    juce::Colour target;
    Hsva from, to;
    float hueDelta = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
};
} // namespace tovik2::glass
