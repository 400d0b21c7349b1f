/*
 * Draws each text twice into small off-screen images, once through juce::Graphics and once through
 * tovik2::ui::drawText, and compares the pixels. The steps run in a fixed order, and neighbours
 * mostly differ in a single input, so a layout reused after the wrong change shows up as a
 * difference. The whole sequence then repeats, with the layouts of the first round already known.
 */
#include "tests/support/ImageProbes.h"
#include "toolkit/ui/TextArrangements.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Each call starts from a cleared, transparent image, so nothing carries over between draws except
// what the text code itself keeps. The software image type keeps both renders on the same
// rasteriser.
juce::Image render (const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, 160, 48, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // At this scale the box of 90 x 20 at (4, 3) covers x 6 to 141 and y 4.5 to 34.5, which fits
    // the 160 x 48 image and brings fractional positions into play.
    g.addTransform (juce::AffineTransform::scale (1.5f));
    paint (g);
    return image;
}
} // namespace

// A text drawn from the cache must look as the framework draws it after anything that changes the
// layout changed in between (text, font height, kerning, box, justification, ellipsis); colour is
// not part of the layout and must still follow the context.
TEST (TextArrangements, EachDrawMatchesTheFrameworksAfterEveryChange)
{
    struct Step
    {
        const char* text;
        float height, kerning;
        juce::Rectangle<float> box;
        juce::Justification justification;
        bool ellipses;
        juce::uint32 colour;
    };
    const juce::Rectangle<float> box (4.0f, 3.0f, 90.0f, 20.0f);
    // The first two steps differ in colour alone, so the layout may be reused but the old colour
    // may not. The third changes one digit at the same text length.
    const Step steps[] = {
        {"Feedback 38 %", 13.0f, 0.0f, box, juce::Justification::centred, false, 0xffb4bbc6},
        {"Feedback 38 %", 13.0f, 0.0f, box, juce::Justification::centred, false, 0xffff4a2b},
        {"Feedback 40 %", 13.0f, 0.0f, box, juce::Justification::centred, false, 0xffff4a2b},
        {"Feedback 40 %", 15.0f, 0.0f, box, juce::Justification::centred, false, 0xffff4a2b},
        {"Feedback 40 %", 15.0f, 0.12f, box, juce::Justification::centred, false, 0xffff4a2b},
        {"Feedback 40 %", 15.0f, 0.12f, box.translated (0.5f, 1.0f), juce::Justification::centred, false, 0xffff4a2b},
        {"Feedback 40 %", 15.0f, 0.12f, box, juce::Justification::centredLeft, false, 0xffff4a2b},
        {"A long caption that does not fit", 15.0f, 0.0f, box, juce::Justification::centredLeft, true, 0xff79818c},
        {"A long caption that does not fit", 15.0f, 0.0f, box, juce::Justification::centredLeft, false, 0xff79818c},
    };
    for (int pass = 0; pass < 2; ++pass) // the second pass draws every layout from the cache
        for (const auto& s : steps)
        {
            const juce::Font font (juce::Font (s.height).withExtraKerningFactor (s.kerning));
            // Used for both renders, so font and colour cannot be the cause of a difference.
            const auto setUp = [&] (juce::Graphics& g)
            {
                g.setFont (font);
                g.setColour (juce::Colour (s.colour));
            };
            const auto expected = render (
                [&] (juce::Graphics& g)
                {
                    setUp (g);
                    g.drawText (s.text, s.box, s.justification, s.ellipses);
                });
            const auto actual = render (
                [&] (juce::Graphics& g)
                {
                    setUp (g);
                    tovik2::ui::drawText (g, s.text, s.box, s.justification, s.ellipses);
                });
            EXPECT_TRUE (pendrel::test::samePixels (expected, actual)) << s.text << " " << s.height << " pass " << pass;
        }
}
