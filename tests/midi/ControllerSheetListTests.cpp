// The sheet's list: which controls it lists and in what order, the rows'
// texts, words and separator, the list's keys and what selecting does to the
// mapping editor.

#include "tests/midi/ControllerSheetTestSupport.h"

#include "tests/support/ImageProbes.h"

namespace pendrel::test
{
namespace
{
/** Three extra controls: two with one name, one whose name shares nothing with its id. */
const juce::StringArray extraNames{"Echo", "Echo", "Level"};

// One search over a list with eight controls: the sheet's own five (Freeze, Gain, Mode, Steps,
// Time) plus the three extra ones, whose ids are p0 to p2.
struct FilterCase
{
    // Serves as the test name's suffix and as the printed parameter, so it must be unique in the
    // suite and made of letters, digits or underscores.
    const char* name;
    const char* query;
    // Ids to map before the sheet opens. Their order here differs from the expected one on
    // purpose: time, p1, steps must come out as p1 (Echo), steps, time.
    std::vector<const char*> mapped;
    // The expected ids from top to bottom; both order and count are compared.
    std::vector<const char*> listed;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<< (std::ostream& os, const FilterCase& c)
{
    return os << c.name;
}

class SheetFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (SheetFilter, MatchesIdOrNameMappedFirstThenByNameInProcessorOrderForEqualNames)
{
    const auto& c = GetParam();
    SheetFixture f (3, extraNames);

    // Mapping comes before opening, so the first list the sheet builds already has the mapped
    // group on top. The controls of a case share CC 1, which the engine has to accept for the case
    // to run.
    for (const auto* id : c.mapped)
        ASSERT_TRUE (f.engine().setMapping (mapping (id, 1)));

    f.openAt (1240, 840);
    SheetAccess::search (f.sheet).setText (c.query, true);
    pumpPostedMessages(); // the field reports its change asynchronously

    juce::StringArray expected;

    for (const auto* id : c.listed)
        expected.add (id);

    EXPECT_EQ (SheetAccess::listedIds (f.sheet), expected);
}

// Without mappings the order follows the names, not the ids: p2 is called Level and so lands
// between Gain and Mode, while the two Echo controls tie and keep the processor's order, p0 before
// p1. A query is trimmed and compared without case, and a part of either the id or the name is
// enough: "p2" occurs in no name, "lev" in no id.
INSTANTIATE_TEST_SUITE_P (
    Queries, SheetFilter,
    ::testing::Values (FilterCase{"everything", "", {}, {"p0", "p1", "freeze", "gain", "p2", "mode", "steps", "time"}},
                       FilterCase{"mappedFirst",
                                  "",
                                  {"time", "p1", "steps"},
                                  {"p1", "steps", "time", "p0", "freeze", "gain", "p2", "mode"}},
                       FilterCase{"caseAndSpaces", "  eCHo ", {}, {"p0", "p1"}}, FilterCase{"idOnly", "p2", {}, {"p2"}},
                       FilterCase{"nameOnly", "lev", {}, {"p2"}}, FilterCase{"nothing", "zz", {}, {}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SheetList, OneSeparatorUnderTheLastMappedControlAndTheEmptyListTexts)
{
    SheetFixture f;
    f.openAt (1240, 840);

    // Collects the ids of the rows that carry a separator, so one assertion checks both how many
    // there are and where they are.
    const auto separators = [&]
    {
        juce::StringArray ids;

        // A ListBox makes components for the rows in view and gives null for others, hence the
        // null check before reading the row.
        for (int i = 0; i < (int) SheetAccess::listed (f.sheet); ++i)
            if (auto* row = SheetAccess::row (f.sheet, i); row != nullptr && row->separator)
                ids.add (row->id);

        return ids;
    };

    EXPECT_TRUE (separators().isEmpty()) << "nothing mapped";

    // Mapped in the order time, gain, yet listed by name as Gain, Time, so the last mapped row is
    // Time and the separator belongs under it.
    f.engine().setMapping (mapping ("time", 1));
    f.engine().setMapping (mapping ("gain", 2));
    // The engine was changed directly; the open sheet has to refresh before its rows reflect that.
    f.sheet.refresh (false);
    EXPECT_EQ (separators(), juce::StringArray ("time"));

    // With all five controls mapped there is no unmapped group left to divide off.
    for (const auto* id : {"freeze", "mode", "steps"})
        f.engine().setMapping (mapping (id, 3));

    f.sheet.refresh (false);
    EXPECT_TRUE (separators().isEmpty()) << "everything mapped";
}

/** Whether the body's first list row holds exactly that text in the empty-list colour. */
bool emptyListShows (ControllerSheet& sheet, const juce::String& text)
{
    auto& list = SheetAccess::list (sheet);
    const auto& l = SheetAccess::layout (sheet);
    const auto& theme = SheetAccess::theme (sheet);
    // The strip of the first row from the name column to the list's right edge, in the body's
    // coordinates, in which the list is positioned.
    const juce::Rectangle<int> area (list.getX() + l.nameX, list.getY(), list.getWidth() - l.nameX,
                                     list.getRowHeight());
    const auto body = renderComponent (SheetAccess::body (sheet)).getClippedImage (area);
    // The reference is the text alone, drawn with the sheet's own theme block so that font and
    // scale agree. It is as large as the strip and starts at its own origin, hence the position 0,
    // 0 below.
    const auto expected =
        paintToImage (area.getWidth(), area.getHeight(),
                      [&] (juce::Graphics& g)
                      {
                          theme.drawText (g, text, area.withPosition (0, 0), ostrel::midi::SheetTheme::Role::name,
                                          theme.theme.textDim, juce::Justification::centredLeft);
                      });

    // Exact equality also covers the pixels around the letters, so another text, a row or a
    // background in the strip makes the answer false.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (body.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return false;

    // Guards against a hollow match: if the reference had drawn nothing, a blank strip would equal
    // it.
    return countWhere (expected, expected.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0;
}

TEST (SheetList, AnEmptyListSaysWhetherTheSearchFoundNothing)
{
    SheetFixture f;
    f.openAt (1240, 840);
    // With five controls listed the text must be absent, which also proves that the probe can say
    // no.
    EXPECT_FALSE (emptyListShows (f.sheet, "No control has that name."));

    SheetAccess::search (f.sheet).setText ("zz", true);
    pumpPostedMessages();
    EXPECT_TRUE (emptyListShows (f.sheet, "No control has that name."));

    // With no controls at all, the search being empty, the other text.
    SheetAccess::clearControls (f.sheet);
    // Going from "zz" to empty is a real change of text, so the field reports it and the sheet
    // filters again, now from no controls and with no query to blame.
    SheetAccess::search (f.sheet).setText ({}, true);
    pumpPostedMessages();
    EXPECT_TRUE (emptyListShows (f.sheet, "No controls."));
}

//==============================================================================
TEST (SheetFormatPercent, OneDecimalWithoutATrailingZero)
{
    // The decimal goes only when it is zero: 0.5 gives "50", 0.123 gives "12.3", and 0.999 gives
    // "99.9" rather than rounding up to 100. The zeros of "100" and "0" itself must survive.
    const std::pair<float, const char*> cases[] = {{0.5f, "50"}, {0.123f, "12.3"}, {1.0f, "100"},   {0.0f, "0"},
                                                   {0.2f, "20"}, {0.333f, "33.3"}, {0.999f, "99.9"}};

    for (const auto& [value, text] : cases)
        EXPECT_EQ (ControllerSheet::formatPercent (value), text) << value;
}

TEST (SheetRows, MappedRowsShowTheirCcChannelAndRange)
{
    SheetFixture f;
    // Channel 0 stands for any channel. This mapping is 14-bit, so its row names two controllers.
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1, 0, 0.0f, 1.0f, true)));
    // The range runs downwards, from 0.25 to 0.125; the row must keep that direction and not sort
    // the ends.
    ASSERT_TRUE (f.engine().setMapping (mapping ("time", 74, 3, 0.25f, 0.125f)));
    ASSERT_TRUE (f.engine().setMapping (mapping ("freeze", 64, 16, 0.0f, 1.0f, false, true)));
    f.openAt (1240, 840);

    // Mapped controls by name, then the unmapped ones. The row numbers used below depend on this
    // order.
    ASSERT_EQ (SheetAccess::listedIds (f.sheet), juce::StringArray ({"freeze", "gain", "time", "mode", "steps"}));
    auto* freeze = SheetAccess::row (f.sheet, 0);
    auto* gain = SheetAccess::row (f.sheet, 1);
    auto* time = SheetAccess::row (f.sheet, 2);
    ASSERT_TRUE (freeze != nullptr && gain != nullptr && time != nullptr);

    // In 14-bit MIDI the fine controller is the coarse one plus 32: 1 + 32 = 33.
    EXPECT_EQ (gain->ccText(), "1+33");
    EXPECT_EQ (gain->channelText(), "Any");
    // The dash lies outside ASCII, so the expected text has to be built from UTF-8 explicitly.
    EXPECT_EQ (gain->rangeText(), juce::String::fromUTF8 ("0 \xe2\x80\x93 100"));
    EXPECT_EQ (time->ccText(), "74");
    EXPECT_EQ (time->channelText(), "3");
    EXPECT_EQ (time->rangeText(), juce::String::fromUTF8 ("25 \xe2\x80\x93 12.5"));
    // A toggle mapping shows this word in place of its range of 0 to 1.
    EXPECT_EQ (freeze->rangeText(), "Toggle");
    EXPECT_EQ (freeze->channelText(), "16");

    EXPECT_EQ (gain->getTooltip(),
               juce::String::fromUTF8 ("Gain \xe2\x80\x94 14-bit: CC 1 coarse with CC 33 fine; select to edit"));
    EXPECT_EQ (time->getTooltip(), juce::String::fromUTF8 ("Time \xe2\x80\x94 select to edit its mapping"));
    EXPECT_EQ (SheetAccess::row (f.sheet, 3)->getTooltip(),
               juce::String::fromUTF8 ("Mode \xe2\x80\x94 choose Learn, then move a hardware control"));
    EXPECT_EQ (gain->removeWord.getTitle(), "Remove mapping for Gain");
    EXPECT_FALSE (SheetAccess::row (f.sheet, 3)->removeWord.isEnabled()) << "nothing to remove";
}

TEST (SheetRows, ALearningRowShowsOnlyCancelWithTheHintForItsDevice)
{
    SheetFixture f;
    // The device is plugged in but not chosen, which is what makes the learning row wait further
    // down.
    f.backend.plug ("Knobs", "alsa:20:0");
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "gain");

    // Gain is the one mapped control and therefore row 0; row 1 is an unmapped, unselected one.
    auto* gain = SheetAccess::row (f.sheet, 0);
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (gain->learnWord.isVisible());
    EXPECT_TRUE (gain->removeWord.isVisible()) << "a selected mapped row offers both";
    EXPECT_FALSE (gain->cancelWord.isVisible());
    EXPECT_FALSE (SheetAccess::row (f.sheet, 1)->learnWord.isVisible()) << "a resting row shows no words";

    // The click arrives as a posted message, so the queue has to run before its effect can be
    // read.
    gain->learnWord.triggerClick();
    pumpPostedMessages();
    ASSERT_EQ (f.engine().getLearnTarget(), "gain");
    // The row is fetched again after a change, since the list may give the same index another
    // component when it updates.
    gain = SheetAccess::row (f.sheet, 0);
    ASSERT_TRUE (gain->learning);
    EXPECT_TRUE (gain->waiting) << "no device chosen";
    EXPECT_FALSE (gain->learnWord.isVisible());
    EXPECT_FALSE (gain->removeWord.isVisible());
    EXPECT_TRUE (gain->cancelWord.isVisible());
    // The argument is the width at hand: 1000 has room for the full sentence, 10 forces the short
    // form.
    EXPECT_EQ (gain->hintText (1000), "Choose a device first");
    EXPECT_EQ (gain->hintText (10), "Choose a device");
    EXPECT_TRUE (SheetAccess::layout (f.sheet).mappingHeading.isEmpty()) << "no mapping editor while learning";

    // Chosen in the engine and not through the sheet, so the row stops waiting only once the sheet
    // has refreshed.
    f.engine().chooseDevice ("alsa:20:0");
    f.sheet.refresh (false);
    gain = SheetAccess::row (f.sheet, 0);
    EXPECT_FALSE (gain->waiting);
    EXPECT_EQ (gain->hintText (1000), "Move a control on your device");
    EXPECT_EQ (gain->hintText (10), "Move a control");

    gain->cancelWord.triggerClick();
    pumpPostedMessages();
    EXPECT_TRUE (f.engine().getLearnTarget().isEmpty());
    EXPECT_FALSE (SheetAccess::row (f.sheet, 0)->cancelWord.isVisible());
}

TEST (SheetListKeys, ReturnLearnsAndDeleteRemovesOnlyAMapping)
{
    SheetFixture f;
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    f.openAt (1240, 840);
    auto& list = SheetAccess::list (f.sheet);
    const juce::KeyPress deleteKey (juce::KeyPress::deleteKey), returnKey (juce::KeyPress::returnKey);

    SheetAccess::selectControl (f.sheet, "mode");
    list.keyPressed (deleteKey);
    EXPECT_EQ (f.engine().getMappings().size(), 1u) << "an unmapped control has nothing to remove";
    // The count alone would not show whether the key reached the engine: removing an unmapped
    // control leaves the mappings as they are but can still change the status.
    EXPECT_NE (f.engine().getStatus(), "Mapping removed");

    SheetAccess::selectControl (f.sheet, "gain");
    // A note is put up first so that its disappearance can be seen as an effect of the removal.
    SheetAccess::setNote (f.sheet, "a note");
    list.keyPressed (deleteKey);
    EXPECT_TRUE (f.engine().getMappings().empty());
    EXPECT_TRUE (SheetAccess::note (f.sheet).isEmpty());
    // Neither a refresh nor a message pump ran in this test, so the key's handling itself must
    // have updated the sheet's copy.
    EXPECT_TRUE (SheetAccess::mappings (f.sheet).empty()) << "the sheet refreshed after removing";

    SheetAccess::selectControl (f.sheet, "time");
    list.keyPressed (returnKey);
    EXPECT_EQ (f.engine().getLearnTarget(), "time");
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), "time");
}

TEST (SheetSelection, AnUnmappedControlKeepsTheMappingEditorHidden)
{
    SheetFixture f;
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 7, 2, 0.5f, 1.0f)));
    f.openAt (1240, 840);
    // A reference to the sheet's live layout, so the checks below see each new layout without
    // fetching it again.
    const auto& l = SheetAccess::layout (f.sheet);

    SheetAccess::selectControl (f.sheet, "time");
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), "time");
    EXPECT_FALSE (SheetAccess::applyWord (f.sheet).isEnabled());
    EXPECT_TRUE (l.mappingHeading.isEmpty());
    // The hidden editor's fields have empty bounds, not just a missing heading.
    EXPECT_TRUE (SheetAccess::ccField (f.sheet).getBounds().isEmpty());

    SheetAccess::selectControl (f.sheet, "gain");
    EXPECT_FALSE (l.mappingHeading.isEmpty());
    EXPECT_EQ (SheetAccess::ccField (f.sheet).getText(), "7");
    EXPECT_EQ (SheetAccess::channelField (f.sheet).getText(), "2");
    // The fields keep one decimal, so 0.5 reads "50.0" here while a row's range would show "50".
    EXPECT_EQ (SheetAccess::rangeStartField (f.sheet).getText(), "50.0");
    EXPECT_EQ (SheetAccess::rangeEndField (f.sheet).getText(), "100.0");

    // An unknown id clears the selection altogether: no id, no list row and no mapping editor.
    SheetAccess::selectControl (f.sheet, "no such control");
    EXPECT_TRUE (SheetAccess::selectedId (f.sheet).isEmpty());
    EXPECT_EQ (SheetAccess::list (f.sheet).getSelectedRow(), -1);
    EXPECT_TRUE (l.mappingHeading.isEmpty());
}
} // namespace
} // namespace pendrel::test
