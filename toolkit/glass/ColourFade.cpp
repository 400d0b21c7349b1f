/*
 * Computes a fading colour on demand from two HSVA end points, a signed hue distance and the
 * elapsed time. A new fade takes the colour shown at that moment as its start, advancing changes
 * only the elapsed time, and reading the colour applies the easing without changing any state.
 * Once elapsed reaches duration the stored target is returned directly.
 */
#include "toolkit/glass/ColourFade.h"

namespace tovik2::glass
{
namespace
{
/** Below this saturation a colour is a grey and its hue means nothing. */
constexpr float greySaturation = 0.001f;

/** Newton steps that solve the curve's x(t) = x; four are enough for the
    precision of a colour byte. */
constexpr int easeNewtonSteps = 4;
} // namespace

ColourFade::Hsva ColourFade::toHsva (juce::Colour colour) noexcept
{
    return {colour.getHue(), colour.getSaturation(), colour.getBrightness(), colour.getAlpha() / 255.0f};
}

void ColourFade::set (juce::Colour colour) noexcept
{
    target = colour;
    from = to = toHsva (colour);
    hueDelta = 0.0f;
    duration = 0.0f;
    elapsed = 0.0f;
}

void ColourFade::fadeTo (juce::Colour colour, float durationMs) noexcept
{
    if (colour == target)
        return;

    // Written as a negation so that a NaN duration also jumps.
    if (!(durationMs > 0.0f))
    {
        set (colour);
        return;
    }

    // Must come before any other field changes, because current() still needs the old end points
    // and times.
    from = toHsva (current());
    to = toHsva (colour);

    // A grey end borrows the hue of the coloured end, so a fade from grey to blue passes through
    // no other hues.
    if (to.saturation < greySaturation && from.saturation >= greySaturation)
        to.hue = from.hue;
    else if (from.saturation < greySaturation && to.saturation >= greySaturation)
        from.hue = to.hue;

    // Going from 0.95 to 0.05 gives -0.9, which becomes +0.1: forward across red instead of back
    // round the wheel.
    hueDelta = to.hue - from.hue;

    if (hueDelta > 0.5f)
        hueDelta -= 1.0f;

    if (hueDelta < -0.5f)
        hueDelta += 1.0f;

    target = colour;
    duration = durationMs;
    elapsed = 0.0f;
}

juce::Colour ColourFade::current() const noexcept
{
    if (!isFading())
        return target;

    const float t = ease (elapsed / duration);

    float hue = from.hue + t * hueDelta;

    if (hue < 0.0f)
        hue += 1.0f;
    else if (hue >= 1.0f)
        hue -= 1.0f;

    const auto mix = [t] (float a, float b) { return a + t * (b - a); };

    return juce::Colour::fromHSV (hue, mix (from.saturation, to.saturation), mix (from.brightness, to.brightness),
                                  mix (from.alpha, to.alpha));
}

void ColourFade::advance (float dtMs) noexcept
{
    if (isFading())
        elapsed = juce::jmin (duration, elapsed + juce::jmax (0.0f, dtMs));
}

float ColourFade::ease (float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);

    float t = x;

    for (int i = 0; i < easeNewtonSteps; ++i)
    {
        // The curve's x as a polynomial in t. Its slope stays above 0.47 for every t, so the
        // division is never by zero.
        const float curveX = ((0.58f * t - 0.06f) * t + 0.48f) * t;
        const float slope = (1.74f * t - 0.12f) * t + 0.48f;
        t -= (curveX - x) / slope;
    }

    t = juce::jlimit (0.0f, 1.0f, t);
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}
} // namespace tovik2::glass
