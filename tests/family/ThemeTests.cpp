/*
 * Checks how a theme turns an accent and an interaction state into colours, and what moving a
 * theme leaves behind. Many expectations are computed from the theme's own fields, so they follow
 * a change of palette, while the muted colour and white are fixed values. Lamp colours are
 * compared by brightness and saturation within small tolerances, because a colour stores eight
 * bits per channel.
 */
#include "family/Theme.h"

#include <gtest/gtest.h>

#include <tuple>

using ostrel::family::KeyStyle;
using ostrel::family::Theme;

namespace
{
struct StepCase
{
    int idle, hover;
    bool hovered, pressed;
    juce::uint32 expected;
};

juce::Colour mix (juce::Colour a, juce::Colour b)
{
    return a.interpolatedWith (b, 0.5f);
}
} // namespace

TEST (FamilyTheme, StateStepsFollowHoverAndPress)
{
    const Theme t;
    // Steps 2 and 4 are the middle and bright text, 1 and 3 the halfway mixes, 5 and above white;
    // step -1 gives the dim text. A press lands between idle and hover when they are two steps
    // apart, as in 2/4; for 4/5 and 0/0 it goes one below idle.
    const StepCase cases[] = {
        {2, 4, false, false, t.midText.getARGB()},
        {2, 4, true, false, t.brightText.getARGB()},
        {2, 4, false, true, mix (t.midText, t.brightText).getARGB()}, // step 3
        {4, 5, false, true, mix (t.midText, t.brightText).getARGB()}, // hover is idle + 1: idle − 1
        {4, 5, true, false, 0xffffffff},
        {0, 0, false, true, t.dimText.getARGB()}, // step −1
        {1, 1, false, false, mix (t.dimText, t.midText).getARGB()},
        {7, 9, false, false, 0xffffffff}, // above 5 counts as white
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.stateColour (c.idle, c.hover, c.hovered, c.pressed).getARGB(), c.expected)
            << c.idle << "/" << c.hover << " hover " << c.hovered << " pressed " << c.pressed;
}

TEST (FamilyTheme, LampColourIsRaisedUntilLegible)
{
    // Pure blue never reaches the luminance floor: brightness climbs to 1 and hover turns paler.
    const Theme blue (juce::Colour (0xff0000ff));
    const auto idle = blue.lampColour (false, false);
    // The tolerance of 0.003 is less than one 8-bit step, 1/255, so the strongest channel has to
    // be 255.
    EXPECT_NEAR (idle.getBrightness(), 1.0f, 0.003f);
    EXPECT_NEAR (idle.getSaturation(), 0.88f, 0.01f);
    const auto hovered = blue.lampColour (true, false);
    EXPECT_NEAR (hovered.getBrightness(), 1.0f, 0.003f);
    // The normal cut of 0.12 takes pure blue from 1 to 0.88; doubled to 0.24 it gives 0.76.
    // Brightness has no room left to rise, so the paler colour is what shows the hover.
    EXPECT_NEAR (hovered.getSaturation(), 0.76f, 0.01f) << "a lamp already at full brightness doubles its cut";

    // A bright accent is legible at once: brightness 0.9, saturation × 0.88; hover goes to full
    // brightness with the normal cut.
    const Theme bright;
    const auto b = bright.lampColour (false, false);
    EXPECT_NEAR (b.getBrightness(), 0.9f, 0.005f);
    EXPECT_NEAR (b.getSaturation(), 0.88f * bright.accent.getSaturation(), 0.01f);
    EXPECT_NEAR (bright.lampColour (true, false).getBrightness(), 1.0f, 0.003f);
    EXPECT_NEAR (bright.lampColour (true, false).getSaturation(), 0.88f * bright.accent.getSaturation(), 0.01f);

    // Pressed wins over hover.
    EXPECT_EQ (bright.lampColour (true, true), bright.lampColour (false, true));
    EXPECT_NEAR (bright.lampColour (true, true).getBrightness(), 0.8f, 0.005f);

    // A grey accent stays grey and is brightened by the same rule.
    const Theme grey (juce::Colour (0xff202020));
    // 0x20 is a brightness of about 0.13, yet the lamp must reach about 0.9. A saturation of 0
    // stays 0 under any factor, which keeps the three channels equal.
    const auto g = grey.lampColour (false, false);
    EXPECT_EQ (g.getRed(), g.getGreen());
    EXPECT_EQ (g.getGreen(), g.getBlue());
    EXPECT_GE (g.getBrightness(), 0.9f - 0.005f);
}

TEST (FamilyTheme, KeyCaptionsAndDisabledText)
{
    const Theme t;
    EXPECT_EQ (ostrel::family::mutedColour().getARGB(), 0xbd7a828eu);
    EXPECT_EQ (t.disabledTextColour().getARGB(), 0xbd7a828eu);

    const KeyStyle plain, lamp{12.0f, false, true};
    const juce::Colour other (0xffff8040);
    EXPECT_EQ (t.keyTextColour (false, false, false, lamp, other), t.midText) << "unlit keys ignore the lamp";
    EXPECT_EQ (t.keyTextColour (true, false, false, plain, other), t.brightText);
    EXPECT_EQ (t.keyTextColour (true, true, false, plain, other).getARGB(), 0xffffffffu);
    EXPECT_EQ (t.keyTextColour (true, true, false, lamp, other), Theme (other).lampColour (true, false))
        << "the lamp colour of the given accent, not the theme's";
}

TEST (FamilyTheme, IsAPlainValue)
{
    const Theme plain;
    Theme accented (juce::Colour (0xff112233));
    EXPECT_EQ (accented.accent.getARGB(), 0xff112233u);
    EXPECT_NE (accented.accent, plain.accent);
    // The fields are listed by hand, so one added to Theme is compared only once it is added here
    // too.
    auto everythingButAccent = [] (const Theme& t)
    {
        return std::make_tuple (t.red, t.brightText, t.midText, t.dimText, t.hairline, t.artSet, t.variant, t.spare1,
                                t.spare2, t.spare3, t.keyLightIntensity, t.spare4, t.spare5, t.spare6,
                                t.lampSaturationCut, t.lampBrightness, t.lampPressedBrightness, t.lampMinLuminance,
                                t.spare7, t.spare8, t.spare9, t.spare10, t.dimMix, t.disabledAlpha, t.keyHoverGain,
                                t.keyPressGain, t.pitHoverGain, t.pitPressGain, t.seatGain, t.seatSoftAlpha);
    };
    EXPECT_TRUE (everythingButAccent (accented) == everythingButAccent (plain))
        << "an accent-only theme differs from the default only in its accent";

    Theme source;
    Theme moved (std::move (source));
    EXPECT_TRUE (source.artSet.isEmpty());
    EXPECT_EQ (moved.artSet, "family");

    // The target gets a set name of its own so that a swap would show: juce::String exchanges
    // contents on move assignment, which would leave "other" in the source.
    Theme target (juce::Colour (0xff445566));
    target.artSet = "other";
    target = std::move (moved);
    EXPECT_EQ (target.artSet, "family");
    EXPECT_EQ (target.accent, plain.accent);
    EXPECT_TRUE (moved.artSet.isEmpty()) << "a move leaves the source empty, it does not swap";
}
