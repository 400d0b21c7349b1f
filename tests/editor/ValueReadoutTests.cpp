// The value readout's styled look: its font, its field, its number-and-unit layout and its
// error state.

#include "tests/editor/KnobFixture.h"

#include "editor/face/ValueText.h"
#include "toolkit/ui/GalleryHooks.h"

namespace
{
using juce::Rectangle;
using pendrel::test::KnobFixture;
using Readout = tvnui::PrecisionKnob::Readout;

// Adds a factory for readouts that stand alone. The error mark test takes the readout of a whole
// knob instead, because the height of the bar matters there.
class ValueReadoutTest : public KnobFixture
{
protected:
    // The readout keeps a pointer to the processor's undo guard. It is a local of the test body,
    // so it is gone before the fixture's processor is.
    std::unique_ptr<Readout> makeReadout (const juce::String& id)
    {
        auto readout = std::make_unique<Readout> (parameter (id), id, "", &processor.undoGuard);
        readout->hideName();
        readout->setSize (70, 26);
        return readout;
    }
};

TEST_F (ValueReadoutTest, StylingBuildsTheFontOnlyWhenTheScaleReallyChanges)
{
    auto readout = makeReadout ("mix");
    const juce::Colour accent (0xff6fd8ff);
    readout->setStyle (1.0f, accent, 0);
    EXPECT_FLOAT_EQ (readout->getTextEditor().getFont().getHeight(), 15.0f);
    // A font built again at this scale would be about 15.00075 high, so equality with 15 shows
    // that the first one was kept.
    readout->setStyle (1.00005f, accent, 0);
    EXPECT_EQ (readout->getTextEditor().getFont().getHeight(), 15.0f) << "the font was built again";
    // The last argument sets the alignment: 1 puts the text at the right as checked below, 0
    // centres it and -1 starts it at the left edge.
    readout->setStyle (1.5f, accent, 1);
    EXPECT_FLOAT_EQ (readout->getTextEditor().getFont().getHeight(), 22.5f);

    EXPECT_FALSE (readout->boxed);
    EXPECT_EQ (readout->getTextEditor().findColour (juce::CaretComponent::caretColourId), accent);
    EXPECT_EQ (readout->getTextEditor().getJustificationType(), juce::Justification::centredRight);
    // JUCE gives a text editor an indent and a border by default, and either would push the typed
    // text inwards from the edge of the field.
    EXPECT_EQ (readout->getTextEditor().getLeftIndent(), 0);
    EXPECT_EQ (readout->getTextEditor().getBorder(), juce::BorderSize<int> (0));
}

TEST_F (ValueReadoutTest, TheFieldLeavesTheBarAndNarrowsForTheErrorMark)
{
    auto knob = makeKnob ("a_filterFreq", 2000.0);
    knob->place ({400.0f, 300.0f}, 56, 2.0f, -58.0f, 58.0f, 70.0f);
    auto& readout = knob->readout;
    // Taken once before the edit, since only the field inside may change size while the readout
    // keeps its own.
    const int w = readout.getWidth(), h = readout.getHeight();
    ASSERT_EQ (readout.barHeight(), 2);
    EXPECT_EQ (readout.getTextEditor().getBounds(), Rectangle<int> (0, 0, w, h - 2));

    // The edit stays open when commit refuses the text, which is why the second commit below needs
    // no new beginEdit.
    readout.beginEdit();
    readout.getTextEditor().setText ("abc", false);
    EXPECT_FALSE (readout.commit());
    ASSERT_TRUE (readout.isShowingError());
    // The 32 pixels come off the right, so the text being corrected keeps its left edge.
    EXPECT_EQ (readout.getTextEditor().getBounds(), Rectangle<int> (0, 0, w - 32, h - 2));
    EXPECT_EQ (readout.getTextEditor().getTooltip(), "Invalid value. Enter 20 Hz to 20 kHz");

    // The red bar along the bottom while the refused text stays for correcting.
    const auto image = pendrel::test::renderComponent (readout);
    // The last row lies in the 2 pixels that the field leaves free, so neither text nor field can
    // cover the sampled pixel.
    EXPECT_EQ (image.getPixelAt (w / 2, h - 1).getARGB(), 0xffff8677u);

    readout.getTextEditor().setText ("2.5k", false);
    EXPECT_TRUE (readout.commit());
    EXPECT_FLOAT_EQ (value ("a_filterFreq"), 2500.0f);
    EXPECT_EQ (readout.getTextEditor().getBounds(), Rectangle<int> (0, 0, w, h - 2));
}

// One text and the two parts it is drawn as. An empty unit means that the whole text stays in the
// number.
struct SplitCase
{
    const char* text;
    juce::String number, unit;
};

TEST_F (ValueReadoutTest, StyledTextSplitsIntoANumberWithAMinusSignAndASmallerUnitBesideIt)
{
    auto readout = makeReadout ("outTrim");
    readout->setSize (140, 52);
    readout->setStyle (2.0f, juce::Colour (0xffffa94d), 0);

    // U+2212 is the true minus sign, wider than the hyphen that the formats write, so the layout
    // has to swap it in.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    // A space at the very start does not split the text, so " 5 ms" stays whole, and "-0.5" gets
    // its minus sign without having a unit.
    const SplitCase cases[] = {
        {"2.5 kHz", "2.5", "kHz"}, {"-3 dB", minus + "3", "dB"}, {"Off", "Off", ""},
        {"L30", "L30", ""},        {" 5 ms", " 5 ms", ""},       {"-0.5", minus + "0.5", ""},
    };
    for (const auto& c : cases)
    {
        const juce::String text (c.text);
        // The lambda holds its own copy of the text, because the readout outlives this pass of the
        // loop.
        readout->shortText = [text] (float) { return text; };
        const auto layout = readout->styledLayout();
        EXPECT_EQ (layout.number, c.number) << c.text;
        EXPECT_EQ (layout.unit, c.unit) << c.text;
        if (c.unit.isEmpty())
        {
            EXPECT_TRUE (layout.unitBox.isEmpty()) << c.text;
            continue;
        }
        // The unit sits 1.5 x scale lower, and number and unit are centred as one.
        EXPECT_EQ (layout.unitBox.getY() - layout.numberBox.getY(), 3) << c.text;
        EXPECT_GT (layout.unitBox.getX(), layout.numberBox.getX() + 8) << c.text;
        const int left = layout.numberBox.getX();
        // The right margin is measured from 2 pixels inside the unit's box, and the tolerance
        // below leaves room for rounding to whole pixels.
        const int right = readout->getWidth() - (layout.unitBox.getRight() - 2);
        EXPECT_LE (std::abs (left - right), 2) << c.text;
    }
}

TEST_F (ValueReadoutTest, UnderlineShowsOnHoverOrFocusAndNeverWhileDisabled)
{
    auto readout = makeReadout ("mix");
    readout->setStyle (1.0f, juce::Colour (0xffffa94d), -1);
    EXPECT_TRUE (readout->styledLayout().underline.isEmpty());
    EXPECT_EQ (readout->styledLayout().numberBox.getX(), 0);

    // The property stands in for a pointer, so the hover look can be checked without moving a real
    // mouse.
    readout->getProperties().set (tovik2::ui::hooks::forceHover, true);
    auto layout = readout->styledLayout();
    EXPECT_EQ (layout.underline.getHeight(), 1);
    // With a height of 26 the line fills row 24 and leaves the last row, 25, free.
    EXPECT_EQ (layout.underline.getBottom(), readout->getHeight() - 1);
    EXPECT_EQ (layout.underlineColour, juce::Colour (0xff7a828e).withAlpha ((juce::uint8) 230));

    // The hover property is still set, so this also shows that the focus colour wins over the
    // hover colour.
    readout->getProperties().set (tovik2::ui::hooks::forceFocus, true);
    EXPECT_EQ (readout->styledLayout().underlineColour, juce::Colour (0xffb4bbc6).withAlpha ((juce::uint8) 230));

    // Both properties stay set, so the underline must go because of the disabled state alone.
    readout->setEnabled (false);
    layout = readout->styledLayout();
    EXPECT_TRUE (layout.underline.isEmpty());
    EXPECT_FLOAT_EQ (layout.opacity, 0.4f);
}
} // namespace
