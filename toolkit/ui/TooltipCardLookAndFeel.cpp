/*
 * Sizes, places and paints tooltip cards. getTooltipBounds picks up the tint colour, takes a wrap
 * width from balancedWidth, adds the padding and describes the surroundings in a Placement that
 * placeCard solves. drawTooltip lays the text out again at the width balancedWidth gives, which
 * comes from its cache while the text is the same, so the painted lines match the measured card.
 * Each provider may be unset, and its part is then skipped.
 */
#include "toolkit/ui/TooltipCardLookAndFeel.h"

#include <cmath>

namespace tovik2::ui
{
namespace
{
/** Text inset inside the card: left/right and top/bottom. */
constexpr float textInsetX = 11.0f;
constexpr float textInsetY = 8.0f;
/** The card's width over its text: both insets plus the rim. */
constexpr float cardPaddingX = 2.0f + 22.0f;
// Twice textInsetY, 2 * 8 = 16; unlike the width, the height gets nothing extra for the rim.
constexpr float cardPaddingY = 16.0f;

/** balancedWidth never narrows a card below this. */
constexpr float minTextWidth = 40.0f;
constexpr float minWidthFraction = 0.45f;
// Enough for the widest case: between 0.45 * 278 = 125.1 and 278 lie about 153 pixels, which eight
// halvings bring down to one.
constexpr int maxBisectionRounds = 9;
constexpr float widthGrowStep = 2.0f;

/** The square around the mouse that a card keeps clear over a large panel. */
constexpr int mouseBoxHalf = 26;
constexpr int panelMouseClearHalf = 70;

/** An anchor this large that is not a control counts as a panel. */
constexpr double panelAreaFraction = 0.12;
constexpr double panelHeightFraction = 0.45;

/** The tint keeps the card dark whatever the editor's colour. */
constexpr float maxTintSaturation = 0.45f;
constexpr float tintBackgroundBrightness = 0.075f;
constexpr float tintBorderSaturation = 0.6f;
constexpr float tintBorderBrightness = 0.25f;
} // namespace

int TooltipCardLookAndFeel::linesAt (const juce::String& tip, float width)
{
    ++layoutCount;
    return detail::layoutCard (tip, width, style).getNumLines();
}

// Measures the text at the full width to learn its line count, then looks for a narrower width
// with the same count, so that a last line of one word evens out with the others. Each trial is a
// complete text layout, hence the cache.
float TooltipCardLookAndFeel::balancedWidth (const juce::String& tip)
{
    if (tip == cachedText)
        return cachedWidth;

    cachedText = tip;

    ++layoutCount;
    const auto widest = detail::layoutCard (tip, maxTextWidth, style);
    const int lines = widest.getNumLines();
    float w = std::ceil (widest.getWidth()) + 1.0f;

    // The natural width plus one pixel should wrap the same way, but rounding
    // in the layout can push a word over; grow until it fits again.
    for (;;)
    {
        // The cap also ends the loop: at maxTextWidth the text wraps just as it did in `widest`.
        w = juce::jmin (w, maxTextWidth);

        if (w < maxTextWidth && linesAt (tip, w) > lines)
            w += widthGrowStep;
        else
            break;
    }

    if (lines >= 2)
    {
        // The narrowest width to try. A text 200 wide starts at 90; one 60 wide would start at 27
        // and is held at 40.
        float lo = juce::jmax (minTextWidth, minWidthFraction * w);

        if (linesAt (tip, lo) <= lines)
        {
            w = lo;
        }
        else
        {
            // Throughout the search `w` is a width that keeps the line count and `lo` one that
            // breaks it, so stopping after any round leaves a usable `w`. From 90 and 200 the
            // first trial is 145.
            for (int round = 0; round < maxBisectionRounds && w - lo > 1.0f; ++round)
            {
                const float mid = std::floor ((lo + w) / 2.0f);

                if (linesAt (tip, mid) <= lines)
                    w = mid;
                else
                    lo = mid;
            }
        }
    }

    cachedWidth = w;
    return w;
}

std::optional<juce::Colour> TooltipCardLookAndFeel::getAccent() const
{
    if (hasAccent)
        return accent;

    return std::nullopt;
}

juce::Rectangle<int> TooltipCardLookAndFeel::getTooltipBounds (const juce::String& tip, juce::Point<int> pos,
                                                               juce::Rectangle<int> area)
{
    // Asks until a colour arrives and then keeps it, so later cards share one tint even if the
    // editor changes.
    if (style.tintFromParent && !hasAccent && accentProvider)
    {
        if (auto colour = accentProvider())
        {
            accent = *colour;
            hasAccent = true;
        }
    }

    const auto layout = detail::layoutCard (tip, balancedWidth (tip), style);

    Placement placement;
    // Rounded up so the card is never narrower than its text and padding: 100.4 + 24 gives 125.
    placement.cardW = static_cast<int> (std::ceil (layout.getWidth() + cardPaddingX));
    placement.cardH = static_cast<int> (std::ceil (layout.getHeight() + cardPaddingY));
    placement.area = area;
    placement.margin = style.margin;

    const auto anchor = anchorProvider ? anchorProvider (tip, pos) : std::nullopt;

    if (avoidProvider)
        placement.avoids = avoidProvider (anchor ? anchor->bounds : juce::Rectangle<int>());

    const juce::Rectangle<float> mouseBox (static_cast<float> (pos.x - mouseBoxHalf),
                                           static_cast<float> (pos.y - mouseBoxHalf), 2.0f * mouseBoxHalf,
                                           2.0f * mouseBoxHalf);

    if (anchor)
    {
        const auto b = anchor->bounds;
        const double anchorArea = static_cast<double> (b.getWidth()) * b.getHeight();
        const double parentArea = static_cast<double> (area.getWidth()) * area.getHeight();
        // In an 800 by 600 editor a component counts as a panel above 57600 square pixels, such as
        // 300 by 200, or when taller than 270.
        const bool isPanel = !anchor->isControl && (anchorArea > panelAreaFraction * parentArea ||
                                                    b.getHeight() > panelHeightFraction * area.getHeight());

        // A card beside a large panel could end up far from the mouse, so the small box around the
        // mouse becomes the anchor and the panel only the region. The wider square added to the
        // avoids keeps the card off the spot being pointed at.
        if (isPanel)
        {
            placement.anchor = mouseBox;
            placement.preferBelow = static_cast<float> (pos.y) < b.toFloat().getCentreY();
            placement.region = b.toFloat();
            placement.avoids.push_back ({juce::Rectangle<int> (pos.x - panelMouseClearHalf, pos.y - panelMouseClearHalf,
                                                               2 * panelMouseClearHalf, 2 * panelMouseClearHalf)
                                             .toFloat(),
                                         mouseWeight});
        }
        else
        {
            const auto bf = b.toFloat();
            placement.anchor = bf;

            // For a slider at y 100 with height 30 and a band of 20, the strips cover 80 to 100
            // and 130 to 150.
            if (anchor->band > 0.0f)
            {
                placement.avoids.push_back (
                    {{bf.getX(), bf.getY() - anchor->band, bf.getWidth(), anchor->band}, bandWeight});
                placement.avoids.push_back ({{bf.getX(), bf.getBottom(), bf.getWidth(), anchor->band}, bandWeight});
            }
        }
    }
    else
    {
        placement.anchor = mouseBox;
        placement.preferBelow = pos.y < area.getY() + area.getHeight() / 2;
    }

    return placeCard (placement);
}

void TooltipCardLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    auto background = style.background;
    auto border = style.border;

    if (style.tintFromParent && hasAccent)
    {
        // Only the hue is taken over unchanged. A saturation of 0.8 is cut to 0.45 and the border
        // gets 0.6 * 0.45 = 0.27; a grey accent stays grey.
        const float s = juce::jmin (accent.getSaturation(), maxTintSaturation);
        background = juce::Colour::fromHSV (accent.getHue(), s, tintBackgroundBrightness, 1.0f);
        border = juce::Colour::fromHSV (accent.getHue(), tintBorderSaturation * s, tintBorderBrightness, 1.0f);
    }

    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const float r = style.cornerRadius;

    g.setColour (style.shadow);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, r + 1.0f);
    g.setColour (background);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), r);
    g.setColour (border);
    // The half-pixel offset puts the one-pixel stroke on whole pixels, from 1 to 2, along the
    // background's outer edge.
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), r, 1.0f);

    const auto layout = detail::layoutCard (text, balancedWidth (text), style);
    layout.draw (g, {textInsetX, textInsetY, juce::jmax (0.0f, w - 2.0f * textInsetX),
                     juce::jmax (0.0f, h - 2.0f * textInsetY)});
}
} // namespace tovik2::ui
