#include "toolkit/ui/TooltipCardLookAndFeel.h"

#include "tests/toolkit/TooltipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using tovik2::ui::TooltipCardLookAndFeel;
using Placement = TooltipCardLookAndFeel::Placement;
using Avoid = TooltipCardLookAndFeel::Avoid;
using Anchor = TooltipCardLookAndFeel::Anchor;
using IntRect = juce::Rectangle<int>;
using FloatRect = juce::Rectangle<float>;

namespace
{
const IntRect editorArea{0, 0, 1240, 840};

/** A slider's bands, as the look adds them. */
void addBands (Placement& p, FloatRect slider, float band = 20.0f)
{
    p.avoids.push_back ({{slider.getX(), slider.getY() - band, slider.getWidth(), band}, 4.0f});
    p.avoids.push_back ({{slider.getX(), slider.getBottom(), slider.getWidth(), band}, 4.0f});
}

/** A neighbouring slider as the face avoids it: grown by its bands. */
void addNeighbour (Placement& p, FloatRect slider)
{
    p.avoids.push_back ({slider.withTrimmedTop (-20.0f).withTrimmedBottom (-20.0f), 1.0f});
}

std::string text (IntRect r)
{
    return r.toString().toStdString();
}
} // namespace

TEST (TooltipPlacement, SolvesTheTypicalRequests)
{
    struct Case
    {
        const char* what;
        Placement placement;
        IntRect expected;
    };
    std::vector<Case> cases;

    {
        // In a row of sliders the sides are taken, and the spot above covers
        // the band: the candidate pushed past the band wins.
        const FloatRect slider{500, 400, 60, 60};
        Placement p{200, 60, slider, editorArea};
        addBands (p, slider);
        addNeighbour (p, {420, 400, 60, 60});
        addNeighbour (p, {580, 400, 60, 60});
        cases.push_back ({"band push", p, {430, 312, 200, 60}});
    }
    cases.push_back ({"button above", Placement{200, 60, {500, 400, 80, 24}, editorArea}, {440, 332, 200, 60}});
    {
        auto p = Placement{200, 60, {500, 400, 80, 24}, editorArea};
        p.preferBelow = true;
        cases.push_back ({"button prefers below", p, {440, 432, 200, 60}});
    }
    cases.push_back ({"no room above", Placement{200, 60, {500, 10, 80, 24}, editorArea}, {440, 42, 200, 60}});
    cases.push_back ({"right edge clamps", Placement{200, 60, {1200, 400, 30, 30}, editorArea}, {1034, 332, 200, 60}});
    {
        // Over a panel the card may sit in an inner corner when every spot
        // next to the mouse would cover the square kept clear around it.
        // The four corners tie; the first one wins.
        auto p = Placement{280, 120, {274, 174, 52, 52}, {0, 0, 600, 400}};
        p.region = FloatRect (0, 0, 600, 400);
        p.avoids.push_back ({{230, 130, 140, 140}, 2.5f});
        cases.push_back ({"corner, tie to the first", p, {8, 8, 280, 120}});

        // A later candidate must win by more than 0.0001: a sliver that costs
        // the first corner 0.00003 leaves it the best, one of 0.0002 does not.
        auto sliver = p;
        sliver.avoids.push_back ({{-991, 127, 1000, 1000}, 1.0f});
        cases.push_back ({"corner, within the tie margin", sliver, {8, 8, 280, 120}});
        auto wider = p;
        wider.avoids.push_back ({{-991, 121, 1000, 1000}, 1.0f});
        cases.push_back ({"corner, beyond the tie margin", wider, {312, 8, 280, 120}});
    }
    // Nothing fits: centred on the anchor on the roomier side, then clamped.
    cases.push_back ({"no fit, below", Placement{280, 180, {100, 50, 50, 30}, {0, 0, 300, 200}}, {6, 14, 280, 180}});
    cases.push_back ({"no fit, above", Placement{280, 180, {100, 150, 50, 30}, {0, 0, 300, 200}}, {6, 6, 280, 180}});
    // A tiny editor insets by a quarter of its smaller side (4, not 6).
    cases.push_back ({"tiny area", Placement{4, 4, {0, 0, 1, 1}, {0, 0, 20, 16}}, {9, 4, 4, 4}});
    cases.push_back (
        {"fractional anchor", Placement{100, 30, {100.5f, 200.25f, 40, 40}, editorArea}, {70, 162, 101, 31}});

    for (const auto& c : cases)
    {
        std::vector<TooltipCardLookAndFeel::Candidate> considered;
        const auto result = TooltipCardLookAndFeel::placeCard (c.placement, &considered);
        EXPECT_EQ (text (result), text (c.expected)) << c.what;

        const bool anyFits = std::any_of (considered.begin(), considered.end(), [] (auto& k) { return k.qualifies; });
        if (anyFits)
            EXPECT_FALSE (result.toFloat().intersects (c.placement.anchor)) << c.what;
    }
}

TEST (TooltipPlacement, CardsKeepClearOfTheControlAndTheMouse)
{
    TooltipCardLookAndFeel look;
    look.style = pendrel::test::pinnedStyle();

    // A slider anywhere on a small editor, at its edges too: the card never
    // covers it and stays inside the inset area.
    const IntRect area{0, 0, 400, 300};
    IntRect slider;
    look.anchorProvider = [&] (const juce::String&, juce::Point<int>) {
        return std::optional<Anchor> (Anchor{slider, true, 20.0f});
    };

    for (int x : {0, 20, 180, 360})
    {
        for (int y : {0, 130, 260})
        {
            slider = {x, y, 40, 40};
            const auto card =
                look.getTooltipBounds ("Feedback - how much of the echo returns", slider.getCentre(), area);
            EXPECT_FALSE (card.intersects (slider)) << text (slider) << " -> " << text (card);
            EXPECT_TRUE (area.reduced (6).contains (card)) << text (slider) << " -> " << text (card);
        }
    }

    // Over a large panel (by area or by height) the card goes next to the
    // mouse, below it in the panel's upper half and above in the lower, and
    // keeps the 140-pixel square around it clear.
    for (const IntRect panel : {IntRect{100, 100, 800, 500}, IntRect{100, 100, 100, 400}})
    {
        look.anchorProvider = [panel] (const juce::String&, juce::Point<int>) {
            return std::optional<Anchor> (Anchor{panel, false, 0.0f});
        };

        for (const auto mouse : {juce::Point<int> (150, 200), juce::Point<int> (150, 450)})
        {
            const auto card = look.getTooltipBounds ("The echo stage shows both engines", mouse, editorArea);
            const IntRect clear (mouse.x - 70, mouse.y - 70, 140, 140);
            const bool upperHalf = mouse.y < panel.getCentreY();

            EXPECT_FALSE (card.intersects (clear)) << text (panel) << " " << mouse.toString() << " -> " << text (card);
            EXPECT_EQ (card.getY() > mouse.y, upperHalf) << text (panel) << " " << mouse.toString();
        }
    }

    // Without an anchor the card goes below the mouse in the upper half.
    look.anchorProvider = nullptr;
    EXPECT_GT (look.getTooltipBounds ("Tip", {600, 100}, editorArea).getY(), 100);
    EXPECT_LT (look.getTooltipBounds ("Tip", {600, 700}, editorArea).getBottom(), 700);
}

TEST (TooltipCardSize, BalancedWidthKeepsTheLineCountAtTheNarrowestWidth)
{
    TooltipCardLookAndFeel look;
    look.style = pendrel::test::pinnedStyle();
    const auto& style = look.style;

    const juce::String oneLine = "Freeze the echoes";
    const float natural = tovik2::ui::detail::layoutCard (oneLine, 278.0f, style).getWidth();
    EXPECT_FLOAT_EQ (look.balancedWidth (oneLine), std::ceil (natural) + 1.0f);
    EXPECT_EQ (tovik2::ui::detail::layoutCard (oneLine, look.balancedWidth (oneLine), style).getNumLines(), 1);

    const juce::String longTip =
        "Feedback - how much of each repeat is fed back into the delay line; above 90 % the echoes build up "
        "slowly and the tape character starts to saturate them. Hold Shift for fine steps.";
    const auto widest = tovik2::ui::detail::layoutCard (longTip, 278.0f, style);
    const int lines = widest.getNumLines();
    ASSERT_GE (lines, 3);

    const float first = juce::jmin (278.0f, std::ceil (widest.getWidth()) + 1.0f);
    const float balanced = look.balancedWidth (longTip);
    EXPECT_EQ (tovik2::ui::detail::layoutCard (longTip, balanced, style).getNumLines(), lines);
    EXPECT_LE (balanced, first);
    EXPECT_GE (balanced, 40.0f);
    EXPECT_GE (balanced, 0.45f * first);
    // Narrower by more than the bisection's last step would need another line.
    EXPECT_GT (tovik2::ui::detail::layoutCard (longTip, balanced - 2.0f, style).getNumLines(), lines);

    // The same text again is a cache hit: no layout at all.
    const int layouts = look.getLayoutCount();
    EXPECT_FLOAT_EQ (look.balancedWidth (longTip), balanced);
    EXPECT_EQ (look.getLayoutCount(), layouts);
    look.balancedWidth (oneLine);
    EXPECT_GT (look.getLayoutCount(), layouts);
}

TEST (TooltipCardSize, BoundsFitTheTextAndTheTintIsTakenOnce)
{
    TooltipCardLookAndFeel look;
    look.style = pendrel::test::pinnedStyle();

    const juce::String tip = "Mix - blends the dry signal with the echoes";
    const auto layout = tovik2::ui::detail::layoutCard (tip, look.balancedWidth (tip), look.style);
    const auto bounds = look.getTooltipBounds (tip, {600, 400}, editorArea);
    // A card centred on a half pixel takes the whole pixel around it.
    const int w = static_cast<int> (std::ceil (layout.getWidth() + 24.0f));
    const int h = static_cast<int> (std::ceil (layout.getHeight() + 16.0f));
    EXPECT_GE (bounds.getWidth(), w);
    EXPECT_LE (bounds.getWidth(), w + 1);
    EXPECT_GE (bounds.getHeight(), h);
    EXPECT_LE (bounds.getHeight(), h + 1);

    const auto backgroundOf = [&]
    {
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Graphics g (image);
        look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        return image.getPixelAt (5, bounds.getHeight() - 5);
    };

    EXPECT_EQ (backgroundOf(), juce::Colour (0xff0f1115));

    // The provider is asked on every sizing until it has an answer, then never.
    int asked = 0;
    std::optional<juce::Colour> answer;
    look.accentProvider = [&]
    {
        ++asked;
        return answer;
    };
    look.getTooltipBounds (tip, {600, 400}, editorArea);
    answer = juce::Colour (0xffff0000);
    look.getTooltipBounds (tip, {600, 400}, editorArea);
    answer = juce::Colour (0xff0000ff);
    look.getTooltipBounds (tip, {600, 400}, editorArea);
    EXPECT_EQ (asked, 2);

    // Red, kept dark and only slightly saturated.
    const auto tinted = backgroundOf();
    const auto expected = juce::Colour::fromHSV (0.0f, 0.45f, 0.075f, 1.0f);
    EXPECT_NEAR (tinted.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (tinted.getGreen(), expected.getGreen(), 1);
    EXPECT_GT (tinted.getRed(), tinted.getBlue());

    look.style.tintFromParent = false;
    EXPECT_EQ (backgroundOf(), juce::Colour (0xff0f1115));
}
