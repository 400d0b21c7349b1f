/*
 * Paints buttons, sliders and knobs through GlassLookAndFeel into images and judges them by
 * counted pixels, alpha values and summed differences rather than by stored pictures. The fixture
 * owns the look and offers two ways to paint: render lets a component draw itself, while rotary
 * calls the painter directly with chosen angles. The knob cache tests compare addresses instead:
 * the address of the returned image identifies the slot, and the address of its pixel data tells
 * whether the sprite was rendered again.
 */
#include "toolkit/glass/GlassLookAndFeel.h"

#include "tests/support/ImageProbes.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/GalleryHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using tovik2::glass::GlassLookAndFeel;
namespace palette = tovik2::glass::palette;
using pendrel::test::paintToImage;

namespace
{
class GlassLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text is measured and drawn with the same face everywhere.
        look.setDefaultSansSerifTypefaceName ("DejaVu Sans");
        // Fonts that name only the default sans serif are resolved through the default look, not
        // through the one under test, so both need the same face. The default look is shared by
        // the whole process, and the setting stays after the test.
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
    }

    /** A component of the given size on the look, painted into an image. */
    juce::Image render (juce::Component& c, int w, int h)
    {
        c.setLookAndFeel (&look);
        c.setBounds (0, 0, w, h);
        auto image = pendrel::test::renderComponent (c);
        // The look is taken off again so that a component which outlives the call keeps no link to
        // it. The image is a counted handle and stays valid.
        c.setLookAndFeel (nullptr);
        return image;
    }

    /** The rotary painter called directly, over a w x w square. */
    juce::Image rotary (int w, float pos, float start, float end)
    {
        // The slider only serves as the argument the painter expects; position and angles come
        // from the caller, not from the slider's value.
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, w, w);
        return paintToImage (
            w, w, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, w, w, pos, start, end, slider); });
    }

    GlassLookAndFeel look;
};

/** The summed difference of every channel of every pixel between two images
    of one size, premultiplied, so that a faint edge pixel counts for little. */
int totalDifference (const juce::Image& a, const juce::Image& b)
{
    // Compares raw bytes, so both images must have the same size and pixel format: the loops and
    // the stride are taken from the first image alone.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int total = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* p = pa.getPixelPointer (x, y);
            const auto* q = pb.getPixelPointer (x, y);

            for (int i = 0; i < pa.pixelStride; ++i)
                total += std::abs ((int) p[i] - (int) q[i]);
        }

    return total;
}

// JUCE measures rotary angles clockwise from twelve o'clock. 1.2 pi is 216 degrees, at the lower
// left, and 2.8 pi is 504 degrees, that is 144 after a full turn, at the lower right. The travel
// is 288 degrees, with the gap at the bottom.
const float startAngle = juce::MathConstants<float>::pi * 1.2f;
const float endAngle = juce::MathConstants<float>::pi * 2.8f;
} // namespace

//==============================================================================
TEST_F (GlassLook, SetsItsColourSchemeAndFollowsTheAccent)
{
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), palette::window);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), palette::bright);
    EXPECT_EQ (look.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId), palette::muted);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), palette::ink);
    // Read before setAccent is called, so this proves that the constructor already applies the
    // default accent.
    EXPECT_EQ (look.findColour (juce::CaretComponent::caretColourId), juce::Colour (GlassLookAndFeel::defaultAccent));

    const juce::Colour green (0xff20c060);
    look.setAccent (green, green.brighter());
    EXPECT_EQ (look.findColour (juce::CaretComponent::caretColourId), green);
    // The highlight is the accent at about 90 percent opacity (230 of 255). The next line sets the
    // alpha back to full to compare the colour alone.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getAlpha(), 0xe6);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (1.0f), green);
    // Selected text uses a fainter alpha, 89 of 255 or about 35 percent.
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId).getAlpha(), 0x59);
}

TEST_F (GlassLook, ValueTextIsTightOnlyWhenTheSliderAsksForIt)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    EXPECT_FLOAT_EQ (tovik2::glass::valueFontHeight (slider), 13.5f);

    // Set after the look has been attached: the height is worked out from the property at each
    // call, so no refresh is needed.
    slider.getProperties().set (tovik2::ui::hooks::tightValue, true);
    EXPECT_FLOAT_EQ (tovik2::glass::valueFontHeight (slider), 10.5f);

    // The slider's own value label takes its font from the slider.
    juce::Label* valueLabel = nullptr;
    // The value label is a child the slider creates itself. It is looked up after setLookAndFeel,
    // because changing the look makes the slider build a new one.
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            valueLabel = l;

    ASSERT_NE (valueLabel, nullptr);
    EXPECT_FLOAT_EQ (look.getLabelFont (*valueLabel).getHeight(), 10.5f);
    EXPECT_TRUE (look.getLabelFont (*valueLabel).isBold());

    juce::Label plain;
    plain.setFont (juce::Font (21.0f));
    EXPECT_FLOAT_EQ (look.getLabelFont (plain).getHeight(), 21.0f) << "other labels keep their own font";
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (GlassLook, KnobCacheKeepsOneSlotPerDiameterAndReplacesTheLeastRecentlyUsed)
{
    // These copies share the pixel data and keep it alive. Without them a replaced sprite's memory
    // could be freed and used again, and a new render might show the old address.
    std::vector<juce::Image> first;
    std::set<const juce::Image*> slots;

    // Fills the cache exactly: 24 slots hold the diameters 10 to 33, and no two of them may share
    // a slot.
    for (int d = 10; d < 10 + GlassLookAndFeel::knobCacheSize; ++d)
    {
        auto& image = look.paintKnob (d, 1.0f);
        first.push_back (image);
        slots.insert (&image);
    }

    EXPECT_EQ (slots.size(), (size_t) GlassLookAndFeel::knobCacheSize);

    // Diameter 10 is used again, so 11 is now the least recently used.
    auto& ten = look.paintKnob (10, 1.0f);
    // The same pixel address means that the stored sprite was returned; a new render would have
    // brought new pixel data.
    EXPECT_EQ (ten.getPixelData(), first[0].getPixelData()) << "a hit does not render";

    // 99 lies outside the range 10 to 33, so it must miss and push out the oldest entry.
    auto& fresh = look.paintKnob (99, 1.0f);
    EXPECT_EQ (&fresh, &look.paintKnob (99, 1.0f));
    EXPECT_TRUE (slots.count (&fresh) == 1) << "the 25th diameter reuses a slot";

    EXPECT_EQ (look.paintKnob (10, 1.0f).getPixelData(), first[0].getPixelData()) << "diameter 10 survived";
    EXPECT_EQ (look.paintKnob (12, 1.0f).getPixelData(), first[2].getPixelData()) << "diameter 12 survived";
    // Asked for last, because this miss renders 11 again and pushes out another entry. By then 10,
    // 12 and 99 have been used more recently than 13, so 13 goes and the reference to 99 stays
    // good for the size checks below.
    EXPECT_NE (look.paintKnob (11, 1.0f).getPixelData(), first[1].getPixelData()) << "diameter 11 was replaced";

    // The sprite holds the body and its shadow margin.
    EXPECT_GT (fresh.getWidth(), 99);
    EXPECT_EQ (fresh.getWidth(), fresh.getHeight());
}

TEST_F (GlassLook, KnobSpritesFollowTheQuantisedAccentAndThePixelScale)
{
    auto& slot = look.paintKnob (30, 1.0f);
    // A copy of the handle, not a reference: the slot itself is overwritten by the later renders,
    // while this keeps the first sprite for comparison.
    const auto original = slot;

    // A step far smaller than one quantum of hue, saturation or brightness.
    look.setAccent (juce::Colour (0xffff4b2c), juce::Colour (GlassLookAndFeel::defaultAccentLight));
    EXPECT_EQ (look.paintKnob (30, 1.0f).getPixelData(), original.getPixelData());

    look.setAccent (juce::Colour (0xff2b9cff), juce::Colour (0xff7fc4ff));
    auto& blue = look.paintKnob (30, 1.0f);
    // The diameter alone chooses the slot. A new accent or scale renders into that slot instead of
    // taking another one, so such changes do not crowd out other diameters.
    EXPECT_EQ (&blue, &slot) << "the same slot is rendered again";
    EXPECT_NE (blue.getPixelData(), original.getPixelData());
    // Both sprites are at scale 1 and of one diameter, so they have the equal size that
    // totalDifference needs.
    EXPECT_GT (totalDifference (blue, original), 0) << "the rim light is tinted by the accent";
    // Copied for the same reason as the original, since the next call replaces the slot's content.
    const auto blueImage = blue;

    auto& sharp = look.paintKnob (30, 2.0f);
    EXPECT_EQ (&sharp, &slot);
    EXPECT_NE (sharp.getPixelData(), blueImage.getPixelData());
    // The sprite grows with the pixel scale, so a knob of diameter 30 is stored at twice the width
    // for a scale of 2.
    EXPECT_EQ (sharp.getWidth(), (int) std::ceil ((float) blueImage.getWidth() * 2.0f));

    // Scales equal within float rounding are the same scale.
    EXPECT_EQ (look.paintKnob (30, 2.0f * (1.0f + std::numeric_limits<float>::epsilon() / 2.0f)).getPixelData(),
               sharp.getPixelData());
}

//==============================================================================
TEST_F (GlassLook, DisabledButtonsAreDrawnWholeAtAThirdOfTheirOpacity)
{
    juce::Component parent;
    juce::TextButton button;
    // The parent is there so that the button can be disabled through an ancestor while its own
    // flag stays on.
    parent.addAndMakeVisible (button);

    const auto solidAlpha = [&]
    {
        const auto image = render (button, 120, 30);
        return pendrel::test::alphaAt (image, 30, 15); // inside the pill, away from any text
    };

    const int enabled = solidAlpha();
    // The point must be fully opaque when enabled, or the ratio measured below would say nothing
    // about the dimming.
    ASSERT_EQ (enabled, 255);

    button.setEnabled (false);
    // 0.38 * 255 is 96.9, so alphas from 94 to 99 pass.
    EXPECT_NEAR (solidAlpha(), 0.38 * enabled, 3.0) << "the button itself disabled";

    button.setEnabled (true);
    // The button's own flag is on again here, so only the ancestor can cause the dimming.
    parent.setEnabled (false);
    EXPECT_NEAR (solidAlpha(), 0.38 * enabled, 3.0) << "an ancestor disabled";
}

TEST_F (GlassLook, ToggledButtonsLetterInInk)
{
    // Stops the test early if another face was substituted, because the pixel counts below depend
    // on the letter shapes.
    ASSERT_EQ (tovik2::glass::glassFont (10.5f, true).getTypefacePtr()->getName(), "DejaVu Sans")
        << "the pinned face (fonts-dejavu-core) is installed";

    juce::TextButton button ("MMMM");
    // Lies inside the 120 x 30 button, away from its ends, so that the outline and rounded corners
    // do not enter the counts.
    const auto textArea = juce::Rectangle<int> (20, 5, 80, 20);

    const auto off = render (button, 120, 30);
    // Each state is checked both ways: the expected letter colour must be present and the other
    // one absent within a tolerance of 8.
    EXPECT_EQ (pendrel::test::countNear (off, textArea, palette::ink, 8), 0);
    EXPECT_GT (pendrel::test::countNear (off, textArea, palette::text, 8), 10);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button, 120, 30);
    EXPECT_GT (pendrel::test::countNear (on, textArea, palette::ink, 8), 10);
    EXPECT_EQ (pendrel::test::countNear (on, textArea, palette::text, 8), 0);
    pendrel::test::savePng (on, "toolkit/glass-toggled-button");
}

TEST_F (GlassLook, RotaryShowsNoValueArcAtItsMinimum)
{
    // With the start this close to the end, the pointer and the value dot
    // stay put whatever the position (but for an edge pixel or two), so only the value arc can change the picture.
    look.setAccent (juce::Colour (0xffff2020), juce::Colour (0xff20ff20));
    // Over the whole travel of 0.001 radians, a point 48 px from the centre moves by less than
    // 0.05 px.
    const float end = startAngle + 0.001f;
    const auto atZero = rotary (96, 0.0f, startAngle, end);

    // (Here: about 30 against about 3000.)
    EXPECT_LT (totalDifference (rotary (96, 0.004f, startAngle, end), atZero), 200);
    // Together with the check above, this places the threshold for drawing the arc between 0.004
    // and 0.006 of the travel.
    EXPECT_GT (totalDifference (rotary (96, 0.006f, startAngle, end), atZero), 1000);

    // Over the usual travel, the arc is there once the value leaves the minimum.
    const auto half = rotary (96, 0.5f, startAngle, endAngle);
    const int accentPixels = pendrel::test::countWhere (
        half, half.getBounds(), [&] (juce::Colour c) { return pendrel::test::isNearHue (c, look.getAccent()); });
    // Checks the ordinary angles too, so that the narrow travel used above cannot be the only case
    // in which an arc appears.
    EXPECT_GT (accentPixels, 50);
}

TEST_F (GlassLook, RotaryScaleNeedsRoomBetweenKnobAndTrack)
{
    // Tick pixels are light; the knob's shadow under them is black.
    const auto litPixelsInTickRing = [&] (int w)
    {
        // Repeats the knob's proportions to find the ring that holds the ticks, so it has to
        // follow any change to them in the painter. For w = 84 the radius is 36, the track 31.5
        // and the knob 20.79, which gives a ring from 23.29 to 26.5.
        const float radius = ((float) w - 12.0f) / 2.0f;
        const float track = radius - 4.5f, knob = 0.66f * track;
        const float inner = knob + 2.5f, outer = juce::jmin (track - 5.0f, knob + 5.8f);
        // Position 0 keeps the value arc out of the picture.
        const auto image = rotary (w, 0.0f, startAngle, endAngle);
        const float c = (float) w / 2.0f;
        int lit = 0;

        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Measured from the pixel's centre, hence the half pixel.
                const float r = std::hypot ((float) x + 0.5f - c, (float) y + 0.5f - c);
                const auto p = image.getPixelAt (x, y);

                // Both tests are needed: alpha drops the nearly clear pixels, and the brightest
                // channel drops the dark shadow, which can be quite opaque.
                if (r > inner && r < outer && p.getAlpha() > 0x20 &&
                    juce::jmax (p.getRed(), p.getGreen(), p.getBlue()) > 0x20)
                    ++lit;
            }

        return lit;
    };

    EXPECT_EQ (litPixelsInTickRing (82), 0) << "track radius 30.5: no scale";
    // The two widths bracket the limit: one pixel of track radius decides whether the scale is
    // drawn. More than 21 lit pixels means more than one per tick on average.
    EXPECT_GT (litPixelsInTickRing (84), 21) << "track radius 31.5: a scale of 21 ticks";
}

TEST_F (GlassLook, LinearFillAppearsOnlyWhenLongerThanOnePixel)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        float fill; // from the track's start (left, or bottom)
        bool accentExpected;
    };

    const Case cases[] = {
        {juce::Slider::LinearHorizontal, 0.0f, false}, {juce::Slider::LinearHorizontal, 1.0f, false},
        {juce::Slider::LinearHorizontal, 30.0f, true}, {juce::Slider::LinearVertical, 0.0f, false},
        {juce::Slider::LinearVertical, 1.0f, false},   {juce::Slider::LinearVertical, 30.0f, true},
    };

    for (const auto& c : cases)
    {
        const bool horizontal = c.style == juce::Slider::LinearHorizontal;
        const int w = horizontal ? 160 : 24, h = horizontal ? 24 : 160;
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, w, h);

        // The track is 8 px shorter than the slider and centred in it.
        const float pos = horizontal ? 4.0f + c.fill : (float) h - 4.0f - c.fill;
        const auto image = paintToImage (
            w, h, [&] (juce::Graphics& g) { look.drawLinearSlider (g, 0, 0, w, h, pos, 0.0f, 0.0f, c.style, slider); });
        // The cases without a fill expect no such pixel at all, so the thumb and the empty track
        // must stay clear of the accent's hue.
        const int accentPixels = pendrel::test::countWhere (
            image, image.getBounds(), [&] (juce::Colour p) { return pendrel::test::isNearHue (p, look.getAccent()); });

        EXPECT_EQ (accentPixels > 0, c.accentExpected)
            << (horizontal ? "horizontal" : "vertical") << ", fill " << c.fill << ": " << accentPixels;
    }
}
