// The sheet's mapping editor: what Apply checks and hands to the engine, and
// how the 7/14-bit and Follow/Toggle choices enable the fields and move the
// keyboard focus.

#include "tests/midi/ControllerSheetTestSupport.h"

namespace pendrel::test
{
namespace
{
// Checks the sheet's mapping editor in both directions: the parameterised tests type into its
// fields, press Apply and compare the message and the mapping the engine then holds, and the
// on-screen tests click the mode words and watch which fields stay enabled and where the focus
// goes. A mapping is set in the engine first, then the sheet is opened and the control selected,
// which loads its values into the editor. The texts are shared objects on purpose: a case refers
// to one of them, and one check compares addresses.
const juce::String updated = "Mapping updated.";
const juce::String enterNumbers = "Enter a number in each field.";
const juce::String wholeNumbers = "CC and channel must be whole numbers.";
// The literal is cut after each dash because a hex escape takes in all hex digits that follow:
// joined up, the last byte and "31" would be read as one oversized escape.
const juce::String refused = juce::String::fromUTF8 ("Not a usable CC. 14-bit needs 0\xe2\x80\x93"
                                                     "31;\n6, 38, 96\xe2\x80\x93"
                                                     "101 and 120\xe2\x80\x93"
                                                     "127 are reserved.");

/** The fields as typed (setText passes around the input restrictions, as pasting or a host might). */
struct ApplyCase
{
    const char* name;
    const char *cc, *channel, *start, *end;
    bool fourteen;
    // A reference, not a copy, so it has to name one of the constants above; a temporary would
    // dangle.
    const juce::String& message;
    MidiLearn::Mapping stored; ///< the engine's mapping of "gain" afterwards
};

std::ostream& operator<< (std::ostream& os, const ApplyCase& c)
{
    return os << c.name;
}

// What a rejected edit must leave untouched. The arguments are control, CC, channel, range start
// and end as fractions of 1, then the 14-bit and toggle flags, which may be left out.
const MidiLearn::Mapping before = mapping ("gain", 7, 2, 0.0f, 1.0f);

class SheetApply : public ::testing::TestWithParam<ApplyCase>
{
};

TEST_P (SheetApply, ChecksTheFieldsAndLetsTheEngineDecide)
{
    const auto& c = GetParam();
    SheetFixture f;
    ASSERT_TRUE (f.engine().setMapping (before));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "gain");
    // Planted so that the note check below can tell an adopted edit, which clears it, from a
    // rejected one.
    SheetAccess::setNote (f.sheet, "a note");

    SheetAccess::ccField (f.sheet).setText (c.cc, false);
    SheetAccess::channelField (f.sheet).setText (c.channel, false);
    SheetAccess::rangeStartField (f.sheet).setText (c.start, false);
    SheetAccess::rangeEndField (f.sheet).setText (c.end, false);
    // Set without a notification, so the word's click handling does not run and only Apply sees
    // the new state.
    SheetAccess::fourteenWord (f.sheet).setToggleState (c.fourteen, juce::dontSendNotification);
    SheetAccess::applyWord (f.sheet).triggerClick();
    pumpPostedMessages();

    EXPECT_EQ (SheetAccess::editorMessage (f.sheet), c.message);
    // Has to stop the test on failure, since front() of an empty list is undefined.
    ASSERT_EQ (f.engine().getMappings().size(), 1u);
    EXPECT_EQ (f.engine().getMappings().front(), c.stored);
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), "gain") << "the control stays selected";
    // The addresses match just for the cases that name the constant itself, so this reads as "the
    // edit was adopted".
    EXPECT_EQ (SheetAccess::note (f.sheet).isEmpty(), &c.message == &updated) << "only an adopted edit clears the note";
    EXPECT_FALSE (SheetAccess::layout (f.sheet).mappingMessage.isEmpty()) << "the message has its line";
}

// The cases follow the order of the checks: number text first, then whole numbers, then the
// engine's verdict. "1." passes as a number but not as a whole one. CC 40 is refused only for
// 14-bit, where 31 is the highest. Percentages become fractions, 12.5 to 0.125, and a range of 80
// to 20 is kept inverted.
INSTANTIATE_TEST_SUITE_P (
    Fields, SheetApply,
    ::testing::Values (
        ApplyCase{"emptyCc", "", "2", "0", "100", false, enterNumbers, before},
        ApplyCase{"emptyRange", "7", "2", "0", "", false, enterNumbers, before},
        ApplyCase{"loneDot", "7", "2", ".", "100", false, enterNumbers, before},
        ApplyCase{"twoDots", "7", "2", "1.2.3", "100", false, enterNumbers, before},
        ApplyCase{"fractionalCc", "7.5", "2", "0", "100", false, wholeNumbers, before},
        ApplyCase{"fractionalChannel", "7", "1.", "0", "100", false, wholeNumbers, before},
        ApplyCase{"reservedCc", "6", "2", "0", "100", false, refused, before},
        ApplyCase{"fourteenBitHighCc", "40", "2", "0", "100", true, refused, before},
        ApplyCase{"channelTooHigh", "7", "17", "0", "100", false, refused, before},
        ApplyCase{"rangeBeyond100", "7", "2", "0", "150", false, refused, before},
        ApplyCase{"adopted", "20", "0", "12.5", "75", true, updated, mapping ("gain", 20, 0, 0.125f, 0.75f, true)},
        ApplyCase{"inverted", "21", "16", "80", "20", false, updated, mapping ("gain", 21, 16, 0.8f, 0.2f)}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SheetApplyText, NumberTextNeedsADigitAndAtMostOneDot)
{
    for (const auto* good : {"0", "12", "12.5", ".5", "5.", "100.0"})
        EXPECT_TRUE (ControllerSheet::isNumberText (good)) << good;

    // Signs, exponents and blanks are rejected too, although a general number parser would take
    // some of them.
    for (const auto* bad : {"", ".", "..", "1.2.3", "-1", "1e3", " 1", "12a"})
        EXPECT_FALSE (ControllerSheet::isNumberText (bad)) << bad;
}

//==============================================================================
void focus (juce::Component& c)
{
    c.grabKeyboardFocus();
    // Asking with true also accepts focus held by a child of the component. A failed ASSERT leaves
    // this helper only, not the calling test.
    ASSERT_TRUE (c.hasKeyboardFocus (true)) << "the test window needs the keyboard focus";
}

TEST_F (SheetOnScreen, ToggleModeDisablesRangeAndFourteenBitMovesFocusToCloseAndKeepsTheRange)
{
    ASSERT_TRUE (f.engine().setMapping (mapping ("freeze", 64, 1, 0.2f, 0.9f)));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "freeze");

    auto& toggle = SheetAccess::toggleWord (f.sheet);
    auto& follow = SheetAccess::followWord (f.sheet);
    auto& fourteen = SheetAccess::fourteenWord (f.sheet);
    auto& seven = SheetAccess::sevenWord (f.sheet);
    auto& start = SheetAccess::rangeStartField (f.sheet);
    auto& end = SheetAccess::rangeEndField (f.sheet);
    ASSERT_TRUE (toggle.isEnabled()) << "a boolean parameter may toggle";
    ASSERT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (start.isEnabled());
    EXPECT_FALSE (SheetAccess::layout (f.sheet).buttonLabel.isEmpty()) << "the Button row shows";

    // 14-bit is switched on first so that entering toggle mode has something to switch off.
    fourteen.triggerClick();
    pumpPostedMessages();
    ASSERT_TRUE (fourteen.getToggleState());
    // The focus is put on a field that toggle mode disables, to see it move on.
    focus (start);

    toggle.triggerClick();
    pumpPostedMessages();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FALSE (fourteen.getToggleState()) << "toggle mode is 7-bit";
    EXPECT_FALSE (fourteen.isEnabled());
    EXPECT_FALSE (start.isEnabled());
    EXPECT_FALSE (end.isEnabled());
    EXPECT_NEAR (start.getAlpha(), 0.35f, 0.01f);
    EXPECT_TRUE (SheetAccess::closeWord (f.sheet).hasKeyboardFocus (false)) << "focus left the disabled field";
    EXPECT_TRUE (SheetAccess::editorNote (f.sheet).startsWith ("Toggle switches Off/On once per press"));

    // The words that mirror them follow at the next paint.
    renderComponent (SheetAccess::body (f.sheet));
    EXPECT_TRUE (seven.getToggleState());
    EXPECT_FALSE (seven.isEnabled());
    EXPECT_FALSE (follow.getToggleState());

    // The range fields are not read in toggle mode: the stored range stays.
    start.setText ("", false);
    end.setText ("garbage", false);
    SheetAccess::apply (f.sheet);
    EXPECT_EQ (SheetAccess::editorMessage (f.sheet), updated);
    // The range is still 0.2 to 0.9 and the mapping 7-bit: the 14-bit choice made above was never
    // applied.
    EXPECT_EQ (f.engine().getMappings().front(), mapping ("freeze", 64, 1, 0.2f, 0.9f, false, true));

    // "Follow" behaves like clicking "Toggle" off.
    follow.triggerClick();
    pumpPostedMessages();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (start.isEnabled());
    EXPECT_TRUE (fourteen.isEnabled());
    // The stored 0.2 shown as a percentage replaces the empty text typed above.
    EXPECT_EQ (start.getText(), "20.0") << "the kept range came back with the selection";
}

TEST_F (SheetOnScreen, SevenMirrorsFourteenAndANonBooleanParameterNeverToggles)
{
    // Stored as 14-bit, so selecting the control has to light that word without a click.
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1, 0, 0.0f, 1.0f, true)));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "gain");

    auto& fourteen = SheetAccess::fourteenWord (f.sheet);
    EXPECT_TRUE (fourteen.getToggleState());
    EXPECT_FALSE (SheetAccess::toggleWord (f.sheet).isEnabled());
    EXPECT_TRUE (SheetAccess::layout (f.sheet).buttonLabel.isEmpty()) << "no Button row";
    EXPECT_TRUE (SheetAccess::followWord (f.sheet).getBounds().isEmpty());
    EXPECT_TRUE (SheetAccess::rangeStartField (f.sheet).isEnabled()) << "a continuous parameter keeps its range";
    EXPECT_TRUE (fourteen.isEnabled());
    EXPECT_TRUE (SheetAccess::editorNote (f.sheet).isEmpty());

    // "Apply" sits on the Bits row, right-aligned in the column.
    const auto& applyWord = SheetAccess::applyWord (f.sheet);
    EXPECT_EQ (applyWord.getY(), fourteen.getY());
    EXPECT_EQ (applyWord.getRight(), SheetAccess::layout (f.sheet).mappingHeading.getRight());

    SheetAccess::sevenWord (f.sheet).triggerClick();
    pumpPostedMessages();
    EXPECT_FALSE (fourteen.getToggleState());
    // A plain toggle would switch 14-bit back on here; the word may only ever choose 7-bit.
    SheetAccess::sevenWord (f.sheet).triggerClick(); // already 7-bit: nothing changes
    pumpPostedMessages();
    EXPECT_FALSE (fourteen.getToggleState());

    SheetAccess::apply (f.sheet);
    EXPECT_EQ (f.engine().getMappings().front(), mapping ("gain", 1, 0, 0.0f, 1.0f, false));
}

TEST_F (SheetOnScreen, ReturnInANumberFieldApplies)
{
    ASSERT_TRUE (f.engine().setMapping (before));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "gain");
    auto& cc = SheetAccess::ccField (f.sheet);
    // The key press goes to the window's peer, which hands it to the focused component, so the
    // field must have the focus first.
    focus (cc);
    cc.setText ("12", false);
    f.editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPostedMessages(); // the field reports Return asynchronously
    EXPECT_EQ (f.engine().getMappings().front().cc, 12);
    EXPECT_EQ (SheetAccess::editorMessage (f.sheet), updated);
}
} // namespace
} // namespace pendrel::test
