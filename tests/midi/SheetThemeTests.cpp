// The sheet theme's texts and fonts, and how a controller word draws: its
// colours, the disabled alpha and the underline's place.

#include "midi/ControllerWord.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

namespace pendrel::test
{
namespace
{
using ostrel::midi::ControllerWord;
using ostrel::midi::SheetTheme;
using Role = SheetTheme::Role;

// Fully opaque, since redRun() accepts exact matches only and skips blended edge pixels.
const juce::Colour red (0xffff0000);

/** A theme whose lit text and underline are easy to tell apart. */
SheetTheme::Block testBlock (float scale = 1.0f)
{
    SheetTheme::Block block;
    // The underline takes the accent colour, so looking for red finds the line and not the
    // letters.
    block.theme.accent = red;
    block.theme.underline = 2.0f;
    block.scale = scale;
    return block;
}

/** The first and one-past-last x of red pixels in a row; {0, 0} for none. */
juce::Range<int> redRun (const juce::Image& image, int y)
{
    // Here -1 means that no red has been seen yet, as 0 is a valid column.
    int first = -1, last = -1;

    for (int x = 0; x < image.getWidth(); ++x)
        if (colourAt (image, x, y) == red && alphaAt (image, x, y) == 255)
        {
            first = first < 0 ? x : first;
            last = x;
        }

    // The end is exclusive: red in columns 10 to 14 gives {10, 15}. Gaps are not noticed, so two
    // separate runs come back as one range.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

int maxAlpha (const juce::Image& image)
{
    // Starts at 0, so a blank or empty image gives 0.
    int most = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, alphaAt (image, x, y));

    return most;
}

juce::Image paintWord (ControllerWord& word)
{
    // Calls paintButton() directly, neither hovered nor pressed, so any dimming in the image comes
    // from the word's own drawing and not from its parents.
    return paintToImage (word.getWidth(), word.getHeight(),
                         [&] (juce::Graphics& g) { word.paintButton (g, false, false); });
}

//==============================================================================
struct UnderlineCase
{
    const char* name;
    juce::Justification justification;
    int width;
};

class WordUnderline : public ::testing::TestWithParam<UnderlineCase>
{
};

TEST_P (WordUnderline, SitsUnderTheTextByJustificationClippedToTheWord)
{
    const auto& c = GetParam();
    const auto block = testBlock();
    ControllerWord word ("Rescan", "RESCAN");
    // The word keeps a pointer to the block. The block is declared first and so outlives it.
    word.theme = &block;
    word.justification = c.justification;
    word.setToggleState (true, juce::dontSendNotification);
    word.setSize (c.width, 40);

    const int textWidth = juce::roundToInt (block.textWidth (Role::word, "Rescan"));
    // The line is as wide as the text but never wider than the word. With a text of 44 px, a width
    // of 120 gives 44 and a width of 20 gives 20.
    const int u = std::min (textWidth, c.width);
    // Left-justified text keeps x at 0. For a 44 px text, right in 120 px gives 120 - 44 = 76, and
    // centred in 121 px gives 60 - 22 = 38, each half rounded down.
    int x = 0;

    if (c.justification.testFlags (juce::Justification::right))
        x = c.width - u;
    else if (c.justification.testFlags (juce::Justification::horizontallyCentred))
        x = c.width / 2 - u / 2;

    const auto image = paintWord (word);
    // The line starts 11 px below the middle, but at least 2 px above the bottom edge: min(31, 38)
    // = 31. Rows 31 and 32 must be red, rows 30 and 33 must not.
    const int y = std::min (40 / 2 + 11, 40 - 2);
    EXPECT_EQ (redRun (image, y), juce::Range<int> (x, x + u));
    EXPECT_EQ (redRun (image, y + 1), juce::Range<int> (x, x + u)) << "the underline is 2 px thick";
    EXPECT_TRUE (redRun (image, y - 1).isEmpty());
    EXPECT_TRUE (redRun (image, y + 2).isEmpty());
}

// The width of 121 checks the rounding of an odd centre, and the widths of 20 are meant to be
// narrower than the text. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P (Justifications, WordUnderline,
                          ::testing::Values (UnderlineCase{"left", juce::Justification::centredLeft, 120},
                                             UnderlineCase{"centred", juce::Justification::centred, 121},
                                             UnderlineCase{"right", juce::Justification::centredRight, 120},
                                             UnderlineCase{"rightClipped", juce::Justification::centredRight, 20},
                                             UnderlineCase{"leftClipped", juce::Justification::centredLeft, 20}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (WordPainting, ADisabledWordDrawsAtAThirdOfItsAlphaWithoutAnUnderline)
{
    const auto block = testBlock (2.0f);
    ControllerWord word ("Apply", "APPLY");
    word.theme = &block;
    word.setToggleState (true, juce::dontSendNotification);
    word.setSize (160, 60);

    const auto enabled = paintWord (word);
    EXPECT_GT (maxAlpha (enabled), 250);
    // The offsets double with the scale of 2: min(30 + 22, 60 - 4) = 52 is the first row of the
    // line.
    EXPECT_FALSE (redRun (enabled, std::min (30 + 22, 60 - 4)).isEmpty());

    word.setEnabled (false);
    const auto disabled = paintWord (word);
    // 255 * 0.35 = 89.25 rounds to 89, so 87 to 91 passes.
    EXPECT_NEAR (maxAlpha (disabled), juce::roundToInt (255 * 0.35f), 2);
    // The word is still toggled on, so it is the disabled state alone that removes the line.
    EXPECT_EQ (countNear (disabled, disabled.getBounds(), red, 40), 0) << "a disabled word shows an underline";

    // A disabled parent disables the word's look too.
    word.setEnabled (true);
    // The word itself is enabled again, so the dimming below can come only from the parent. The
    // parent does not own the word and is destroyed before it.
    juce::Component parent;
    parent.addChildComponent (word);
    parent.setEnabled (false);
    EXPECT_NEAR (maxAlpha (paintWord (word)), juce::roundToInt (255 * 0.35f), 2);
}

TEST (WordPainting, ColoursFollowLitMutedAndPlainAndAMissingThemeMeansTheDefault)
{
    const SheetTheme defaults;
    ControllerWord word ("Rescan", "RESCAN");
    // No theme has been set, so the word must hand back the shared default object itself, which is
    // why addresses are compared.
    EXPECT_EQ (&word.block(), &SheetTheme::defaultTheme());
    // The preferred width is the rounded text width at scale 1 plus 2 px: 43.6 would give 46.
    EXPECT_EQ (word.preferredWidth(),
               juce::roundToInt (defaults.fontFor (Role::word, 1.0f).getStringWidthFloat ("Rescan")) + 2);
    word.setSize (120, 40);

    // Counts pixels within a small tolerance of a colour, so one solid part of a letter is enough
    // to show that the colour was used.
    const auto brightest = [] (const juce::Image& image, juce::Colour colour)
    { return countNear (image, image.getBounds(), colour, 6); };

    EXPECT_GT (brightest (paintWord (word), defaults.text), 0);
    word.muted = true;
    EXPECT_GT (brightest (paintWord (word), defaults.textDim), 0);
    // Finding the dim colour is not enough; the plain one must be gone as well.
    EXPECT_EQ (brightest (paintWord (word), defaults.text), 0);
    // The word is still muted here, so this checks that being lit wins over being muted.
    word.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (brightest (paintWord (word), defaults.textStrong), 0) << "a lit muted word is bright";

    // Replaces only what is drawn. The button text and the title keep the name, and the
    // description keeps the constructor's second argument.
    word.displayText = "100";
    EXPECT_EQ (word.shownText(), "100");
    EXPECT_EQ (word.getButtonText(), "Rescan");
    EXPECT_EQ (word.getTitle(), "Rescan");
    EXPECT_EQ (word.getDescription(), "RESCAN");
    EXPECT_TRUE (word.getWantsKeyboardFocus());
}

//==============================================================================
TEST (SheetThemeText, TitlesAndLabelsTakeCapitalsUnlessTurnedOffAndFontsFollowTheRole)
{
    SheetTheme theme;
    EXPECT_EQ (theme.textFor (Role::title, "Controller"), "CONTROLLER");
    EXPECT_EQ (theme.textFor (Role::label, "Window size"), "WINDOW SIZE");
    EXPECT_EQ (theme.textFor (Role::name, "Window size"), "Window size");
    EXPECT_EQ (theme.textFor (Role::note, "Device off."), "Device off.");

    // Each flag covers its own role, and turning it off returns the text unchanged.
    theme.capsLabels = false;
    theme.capsTitle = false;
    EXPECT_EQ (theme.textFor (Role::label, "Window size"), "Window size");
    EXPECT_EQ (theme.textFor (Role::title, "Controller"), "Controller");

    // Heights and letter spacing of the fallback fonts at scale 1.5.
    const struct
    {
        Role role;
        // The heights grow with the scale, so 18 at 1.5 means 12 at 1. The kerning factor is a
        // proportion of the height and stays the same at each scale.
        float height, kerning;
    } fonts[] = {{Role::title, 18.0f, 0.2f}, {Role::name, 19.5f, 0.0f},   {Role::value, 19.5f, 0.0f},
                 {Role::word, 19.5f, 0.0f},  {Role::label, 15.0f, 0.12f}, {Role::note, 16.5f, 0.0f}};

    for (const auto& f : fonts)
    {
        const auto font = theme.fontFor (f.role, 1.5f);
        EXPECT_FLOAT_EQ (font.getHeight(), f.height) << (int) f.role;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), f.kerning) << (int) f.role;
        EXPECT_FALSE (font.isBold());
    }

    // A provider replaces them all and gets the role and the scale.
    theme.font = [] (int role, float scale) { return juce::Font ((float) (role + 1) * scale); };
    // The result also fixes the role's number: (5 + 1) * 2 = 12 holds only if Role::note is passed
    // as 5.
    EXPECT_FLOAT_EQ (theme.fontFor (Role::note, 2.0f).getHeight(), 12.0f);

    // A move must carry both the provider and the flags changed above. The old theme is not used
    // after this.
    SheetTheme moved (std::move (theme));
    EXPECT_TRUE ((bool) moved.font);
    EXPECT_FALSE (moved.capsLabels);
}
} // namespace
} // namespace pendrel::test
