/*
 * Checks how a colour fade moves between two colours, by stepping it with explicit durations
 * instead of a clock, so each run gives the same frames. A test sets a start colour, names a
 * target and a time, then advances and inspects the current colour. The tests cover the easing
 * curve, the path of the hue, the exact end and what a new target does to a running fade.
 */
#include "toolkit/glass/ColourFade.h"

#include <gtest/gtest.h>

using tovik2::glass::ColourFade;

namespace
{
/** The accent fade of the editor. */
constexpr float accentFadeMs = 280.0f;

/** A display frame at 60 Hz. */
constexpr float frameMs = 16.7f;

/** Hue distance the short way round the wheel. */
float hueDistance (float a, float b)
{
    // Hue is a circle from 0 to 1, so no two hues are more than 0.5 apart: 0.98 and 0.05 differ by
    // 0.93, which makes 0.07 across the wrap.
    const float d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

// One step per channel allows for rounding when a fading colour is turned back into bytes. Colours
// that were set, or reached as the target, are compared exactly instead.
bool nearlyEqual (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

TEST (ColourFadeEase, IsAFastEaseOut)
{
    // A third of the time already covers about 90% of the way. The inputs -0.5 and 2 must be held
    // to the ends, 0 and 1.
    const struct
    {
        float x, expected;
    } points[] = {{0.0f, 0.0f},   {1.0f, 1.0f},  {0.1f, 0.494f}, {1.0f / 3.0f, 0.903f},
                  {0.5f, 0.972f}, {-0.5f, 0.0f}, {2.0f, 1.0f}};

    for (const auto& p : points)
        EXPECT_NEAR (ColourFade::ease (p.x), p.expected, 0.0015f) << "at " << p.x;

    float previous = 0.0f;

    for (int i = 0; i <= 1000; ++i)
    {
        const float y = ColourFade::ease ((float) i / 1000.0f);
        // Equal neighbours pass, so the curve may flatten near its end but not fall.
        EXPECT_GE (y, previous) << "falls at " << i;
        previous = y;
    }
}

TEST (ColourFade, HueTakesTheShortWayRoundTheWheel)
{
    const auto red = juce::Colour::fromHSV (0.98f, 0.9f, 0.9f, 1.0f);
    const auto orange = juce::Colour::fromHSV (0.05f, 0.9f, 0.9f, 1.0f);

    // Both directions are run, so the hue has to cross the wrap at 1 upwards as well as downwards.
    for (const auto& [from, to] : {std::pair{red, orange}, std::pair{orange, red}})
    {
        ColourFade fade;
        fade.set (from);
        fade.fadeTo (to, accentFadeMs);
        float travelled = 0.0f;

        while (fade.isFading())
        {
            // 16 frames make 267.2 ms and 17 make 283.9, so the last one oversteps the 280 ms. The
            // fade must still end on the target and not beyond it.
            fade.advance (frameMs);
            const float hue = fade.current().getHue();

            // Between the two hues the short way means staying within 0.07 of
            // both ends; the long way would pass through green and blue.
            EXPECT_LE (hueDistance (hue, from.getHue()) + hueDistance (hue, to.getHue()), 0.08f) << "hue " << hue;
            // The 0.005 lets the hue slip back slightly, since colours stored as bytes give only a
            // coarse hue.
            EXPECT_GE (hueDistance (hue, from.getHue()) + 0.005f, travelled) << "moves steadily away from the start";
            travelled = hueDistance (hue, from.getHue());
        }

        EXPECT_EQ (fade.current(), to);
    }
}

TEST (ColourFade, GreyTakesTheHueOfTheColour)
{
    // A grey reports hue 0, so a fade that used it would drift through other hues on its way to or
    // from 0.6.
    const auto grey = juce::Colour::greyLevel (0.5f);
    const auto blue = juce::Colour::fromHSV (0.6f, 0.8f, 0.9f, 1.0f);

    for (const auto& [from, to] : {std::pair{grey, blue}, std::pair{blue, grey}})
    {
        ColourFade fade;
        fade.set (from);
        fade.fadeTo (to, accentFadeMs);
        int checked = 0;

        while (fade.isFading())
        {
            fade.advance (2.0f); // fine steps: the ease leaves few frames near the ends
            const auto c = fade.current();

            // Bytes carry little hue information in nearly grey colours.
            if (c.getSaturation() > 0.15f && fade.isFading())
            {
                EXPECT_LT (hueDistance (c.getHue(), 0.6f), 0.01f) << "only saturation and brightness move";
                ++checked;
            }
        }

        // Without this the test could pass with the hue never checked, if no frame got past the
        // condition in the loop.
        EXPECT_GT (checked, 3);
        EXPECT_EQ (fade.current(), to);
    }
}

TEST (ColourFade, ReachesItsTargetExactlyInItsTime)
{
    const auto from = juce::Colour (0x20334455);
    const auto to = juce::Colour (0xffc08040);
    ColourFade fade;
    fade.set (from);
    EXPECT_EQ (fade.current(), from) << "a set colour is exact, never an HSV round trip";
    EXPECT_FALSE (fade.isFading());

    fade.fadeTo (to, accentFadeMs);
    EXPECT_TRUE (fade.isFading());
    EXPECT_TRUE (nearlyEqual (fade.current(), from)) << "starts where it stood";

    fade.advance (accentFadeMs / 2.0f);
    // Alpha runs from 32 to 255. The ease stands at 0.972 by half time, which would put alpha near
    // 32 + 0.972 * 223 = 249, between the two bounds.
    const auto halfway = fade.current();
    EXPECT_GT (halfway.getAlpha(), 0xc0) << "most of the change is done by half time";
    EXPECT_LT (halfway.getAlpha(), 0xff);

    fade.advance (-50.0f);
    EXPECT_EQ (fade.current(), halfway) << "time never runs backwards";

    // 140 + 139.99 leaves 0.01 ms to go, so the next step lands on the end. Had the -50 counted,
    // that step would not finish the fade.
    fade.advance (accentFadeMs / 2.0f - 0.01f);
    EXPECT_TRUE (fade.isFading());
    fade.advance (0.01f);
    EXPECT_FALSE (fade.isFading());
    EXPECT_EQ (fade.current(), to);

    fade.advance (1000.0f);
    EXPECT_EQ (fade.current(), to);
}

TEST (ColourFade, RetargetingContinuesFromWhereItStands)
{
    const auto a = juce::Colour (0xff2060c0), b = juce::Colour (0xffe0a020), c = juce::Colour (0xff30c060);
    ColourFade fade;
    fade.set (a);
    fade.fadeTo (b, accentFadeMs);
    fade.advance (40.0f);
    const auto midway = fade.current();

    // The same target again changes nothing: the running fade goes on.
    fade.fadeTo (b, 1000.0f);
    EXPECT_EQ (fade.current(), midway);
    // 40 + 240 makes the first duration of 280 ms, so the repeated call must neither restart the
    // fade nor stretch it to 1000 ms.
    fade.advance (accentFadeMs - 40.0f);
    EXPECT_FALSE (fade.isFading());
    EXPECT_EQ (fade.current(), b);

    fade.fadeTo (a, accentFadeMs);
    fade.advance (40.0f);
    const auto before = fade.current();
    // Retargets 40 ms into the fade from b to a, so the new fade has to start from a mixed colour
    // and not from either end.
    fade.fadeTo (c, accentFadeMs);
    EXPECT_TRUE (nearlyEqual (fade.current(), before)) << "no jump when the target changes";
    EXPECT_EQ (fade.getTarget(), c);

    for (const float duration : {0.0f, -5.0f})
    {
        // The target stands at c, then at a after the first round. Each jump thus names a new
        // target, as repeating the current one would change nothing.
        const auto jumpTo = duration == 0.0f ? a : b;
        fade.fadeTo (jumpTo, duration);
        EXPECT_FALSE (fade.isFading());
        EXPECT_EQ (fade.current(), jumpTo);
    }
}
