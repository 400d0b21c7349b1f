// The face look's menu sizes, item painting, corner resizer and precision rotary.

#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/ProductArt.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using pendrel::test::colourAt;
using pendrel::test::paintToImage;

// Exercises the face's look-and-feel on its own, without an editor. Menu sizes, the border, the
// font and combo options are read back as numbers. Items, headers, the corner resizer and the
// rotary are painted into small images, where single pixels or pixel counts are checked. Each test
// makes its own look, so a scale or accent set in one cannot reach another. Accents are set before
// painting because the tick bar and the value arc are compared with them.
struct ScaleRow
{
    float scale;
    int itemHeight, separatorHeight, border;
    float fontHeight;
};

TEST (FaceLook, MenuSizesFollowTheUiScale)
{
    // Whole-pixel sizes are rounded after scaling: at 1.6, 26 gives 41.6 and so 42, 9 gives 14.4
    // and so 14, 6 gives 9.6 and so 10. The font height stays fractional at 20.8.
    for (const auto& row : {ScaleRow{1.0f, 26, 9, 6, 13.0f}, ScaleRow{1.6f, 42, 14, 10, 20.8f}})
    {
        tvn::face::FaceLookAndFeel look;
        look.uiScale = row.scale;
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Serial", false, 0, w, h);
        EXPECT_GE (h, row.itemHeight) << row.scale;
        EXPECT_EQ (h, row.itemHeight) << row.scale;
        // Only the 64 px of room around the text is multiplied by the scale. The menu font is
        // already scaled, so its measured width is added as it is, and the sum is rounded once.
        EXPECT_EQ (
            w, juce::roundToInt (64.0f * row.scale + tvn::face::storeTextWidth (look.getPopupMenuFont(), "Serial")));
        // A standard height above zero is returned unscaled, so 50 stays 50 in both rows.
        look.getIdealPopupMenuItemSize ("Serial", false, 50, w, h);
        EXPECT_EQ (h, 50);
        // A separator's height follows the scale but its width does not: 50 is expected at 1.0 and
        // at 1.6.
        look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, row.separatorHeight);
        EXPECT_EQ (look.getPopupMenuBorderSize(), row.border);
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), row.fontHeight);
    }
}

TEST (FaceLook, PopupItemsPaintTheirStates)
{
    tvn::face::FaceLookAndFeel look;
    look.setAccent (juce::Colour (0xff6fd8ff), juce::Colour (0xff94e2ff));
    const juce::Rectangle<int> area (0, 0, 200, 30);
    const juce::Colour supplied (0xffff0000);

    // Disabled and highlighted: no highlight fill, the muted colour even with a supplied colour.
    const auto disabled = paintToImage (
        200, 30,
        [&] (juce::Graphics& g)
        { look.drawPopupMenuItem (g, area, false, false, true, false, false, "Mid/Side", {}, nullptr, &supplied); });
    // The highlighted item below does have its fill at this same pixel, so a clear pixel here
    // means the fill was left out.
    EXPECT_EQ (colourAt (disabled, 6, 2).getAlpha(), 0);
    // The supplied colour is pure red, so text drawn in it would have far more red than blue.
    EXPECT_EQ (pendrel::test::countWhere (disabled, disabled.getBounds(),
                                          [] (juce::Colour c) { return c.getRed() > c.getBlue() + 40; }),
               0);
    // Guards the two checks above, which an item that painted nothing would also pass.
    EXPECT_GT (
        pendrel::test::countWhere (disabled, disabled.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }),
        0);

    // Highlighted and active: a faint fill from 3 px in.
    const auto highlighted = paintToImage (
        200, 30,
        [&] (juce::Graphics& g)
        { look.drawPopupMenuItem (g, area, false, true, true, false, false, "Dual", {}, nullptr, nullptr); });
    EXPECT_EQ (colourAt (highlighted, 1, 2).getAlpha(), 0);
    // 13 of 255 is about 5 percent opacity.
    EXPECT_EQ (colourAt (highlighted, 6, 2).getAlpha(), 13);

    // Ticked: the bar in the first accent at (12, 14), bright text.
    const auto ticked = paintToImage (
        200, 30,
        [&] (juce::Graphics& g)
        { look.drawPopupMenuItem (g, area, false, true, false, true, false, "Serial", {}, nullptr, nullptr); });
    // Exact equality needs pixels the bar covers fully; one with a blended edge would differ.
    // Columns 12 and 23 and rows 14 and 15 are inside the bar, row 16 is already below it.
    EXPECT_EQ (colourAt (ticked, 12, 14).getARGB(), 0xff6fd8ffu);
    EXPECT_EQ (colourAt (ticked, 23, 15).getARGB(), 0xff6fd8ffu);
    EXPECT_EQ (colourAt (ticked, 12, 16).getAlpha(), 0);
    // The search starts at x = 34, right of the tick bar, so only the text can supply the bright
    // pixels.
    EXPECT_GT (pendrel::test::countNear (ticked, {34, 0, 166, 30}, juce::Colour (0xffeef1f5), 12), 0);

    // Separator: one hairline row from 12 to w - 12.
    const auto separator =
        paintToImage (200, 30,
                      [&] (juce::Graphics& g)
                      { look.drawPopupMenuItem (g, area, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    // The right end is exclusive: 200 - 12 = 188, so 187 is the last painted column. Row 15 is
    // half of the 30 px height.
    EXPECT_EQ (colourAt (separator, 12, 15).getAlpha(), 20);
    EXPECT_EQ (colourAt (separator, 187, 15).getAlpha(), 20);
    EXPECT_EQ (colourAt (separator, 188, 15).getAlpha(), 0);
    EXPECT_EQ (colourAt (separator, 100, 14).getAlpha(), 0);
}

TEST (FaceLook, SectionHeadersAreCapitals)
{
    tvn::face::FaceLookAndFeel look;
    auto paintHeader = [&] (const juce::String& text)
    {
        return paintToImage (200, 26,
                             [&] (juce::Graphics& g) {
                                 look.drawPopupMenuSectionHeader (g, {0, 0, 200, 26}, text);
                             });
    };
    const auto lower = paintHeader ("Engine a");
    const auto upper = paintHeader ("ENGINE A");
    // Clearing the flag ends both loops at the first pixel that differs.
    bool same = true;
    for (int y = 0; y < 26 && same; ++y)
        for (int x = 0; x < 200 && same; ++x)
            same = lower.getPixelAt (x, y) == upper.getPixelAt (x, y);
    EXPECT_TRUE (same);
    // An image with nothing in it has empty bounds at x = 0, so this also fails if the two headers
    // matched only because both were blank.
    EXPECT_GE (pendrel::test::opaqueBounds (upper).getX(), 34);
}

TEST (FaceLook, ComboMenusAreAtLeastTheirMinimumWidth)
{
    tvn::face::FaceLookAndFeel look;
    // The menu is never narrower than 220: a 150 px box is raised to that, while a 300 px box
    // keeps its own width.
    for (const auto& [boxWidth, minimum] : {std::pair{150, 220}, std::pair{300, 300}})
    {
        juce::ComboBox box;
        box.setSize (boxWidth, 24);
        juce::Label label;
        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumWidth(), minimum);
        EXPECT_EQ (options.getStandardItemHeight(), 26);
    }
}

TEST (FaceLook, CornerResizerDrawsItsFourLines)
{
    tvn::face::FaceLookAndFeel look;
    const auto image =
        paintToImage (16, 16, [&] (juce::Graphics& g) { look.drawCornerResizer (g, 16, 16, false, true); });
    // Points on (9.28, 14)-(14, 9.28), (9.28, 15)-(15, 9.28), (4.48, 14)-(14, 4.48), (4.48, 15)-(15, 4.48).
    for (const auto& p :
         {juce::Point<int> (11, 12), juce::Point<int> (12, 12), juce::Point<int> (7, 11), juce::Point<int> (9, 10)})
        EXPECT_GT (colourAt (image, p.x, p.y).getAlpha(), 0) << p.toString();
    // Along each line x + y is constant: 23.28, 24.28, 18.48 and 19.48. This pixel's centre adds
    // up to 5 and the one at (15, 15) to 31, so both lie well clear.
    EXPECT_EQ (colourAt (image, 2, 2).getAlpha(), 0);
    EXPECT_EQ (colourAt (image, 15, 15).getAlpha(), 0);
}

TEST (FaceLook, PrecisionRotaryPointsAlongTheValueAngle)
{
    tvn::face::FaceLookAndFeel look;
    look.setAccent (juce::Colour (0xff6fd8ff), juce::Colour (0xff94e2ff));
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.getProperties().set ("pendrelPrecision", true);
    slider.setBounds (0, 0, 40, 40);

    // Angles are radians clockwise from straight up. The proportions 0.25, 0.5 and 0.8 give -1.2,
    // 0 and 1.44.
    const float start = -2.4f, end = 2.4f;
    for (const float proportion : {0.25f, 0.5f, 0.8f})
    {
        const auto image = paintToImage (40, 40,
                                         [&] (juce::Graphics& g)
                                         { look.drawRotarySlider (g, 0, 0, 40, 40, proportion, start, end, slider); });
        // r0 = 18.5, rk = 15: the pointer runs from 6.9 to 13.05 px out of the centre.
        const float angle = start + proportion * (end - start);
        // Sine goes to x and minus cosine to y because zero points up and y grows downwards. The
        // radius 10.5 falls between the pointer's two ends.
        const auto probe = juce::Point<float> (20.0f + std::sin (angle) * 10.5f, 20.0f - std::cos (angle) * 10.5f);
        // Taking off half a pixel turns a point into the index of the pixel whose centre is
        // nearest. For 0.25 the point (10.21, 16.20) gives pixel (10, 16).
        const auto pixel = colourAt (image, juce::roundToInt (probe.x - 0.5f), juce::roundToInt (probe.y - 0.5f));
        // The accents have red values of 0x6f and 0x94, so this bound tells the near-white pointer
        // from either of them.
        EXPECT_GE (pixel.getRed(), 0xd0) << proportion;
        EXPECT_GE (pixel.getGreen(), 0xd0) << proportion;
        EXPECT_GE (pixel.getBlue(), 0xd0) << proportion;

        // The value arc stops at the angle: the second accent before it, none beyond it.
        const auto onArc = [&] (float a)
        {
            return colourAt (image, juce::roundToInt (20.0f + std::sin (a) * 18.5f - 0.5f),
                             juce::roundToInt (20.0f - std::cos (a) * 18.5f - 0.5f));
        };
        // At radius 18.5, 0.3 rad is about 5.5 px and 0.35 rad about 6.5 px, which keeps both
        // probes off the arc's blended end. They also stay within -2.4 to 2.4 for all three
        // proportions.
        EXPECT_TRUE (pendrel::test::isNearHue (onArc (angle - 0.3f), juce::Colour (0xff94e2ff), 0.06f)) << proportion;
        EXPECT_FALSE (pendrel::test::isNearHue (onArc (angle + 0.35f), juce::Colour (0xff94e2ff), 0.06f)) << proportion;
    }
}
} // namespace
