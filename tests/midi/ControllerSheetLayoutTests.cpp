// The sheet's geometry at editor sizes, the list's row columns and footer
// words, the one-column search field and keeping a focused child in view.
// Expectations round as the layout does, half to even (juce::roundToInt).

#include "tests/midi/ControllerSheetTestSupport.h"

namespace pendrel::test
{
namespace
{
// Pins down the sheet's geometry: tests open it at an editor size, or call one layout step with a
// chosen width, and compare the results with numbers worked out from design units times the scale.
// The scale follows the smaller of the editor's ratios to 1240 x 840 but stays at 0.75 in the
// small window tested. Lengths are rounded one by one and then added or subtracted, so an
// expectation must round at the same places. A narrow editor gets one column whose body scrolls; a
// wide one gets two, and its list scrolls itself.
struct SizeCase
{
    int width, height;
    float scale;
    juce::Rectangle<int> panel;
    // The inner width is the panel's less two pads; the viewport height is the panel's less the
    // header and 8 scaled units at the bottom: 560 - 52 - 8 = 500 at scale 1.
    int pad, header, innerWidth, viewportHeight;
    // True for two columns, false for one.
    bool wide;
};

std::ostream& operator<< (std::ostream& os, const SizeCase& c)
{
    return os << c.width << "x" << c.height;
}

class SheetSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (SheetSizes, PanelHeaderViewportAndArrangementFollowTheEditorSize)
{
    const auto& c = GetParam();
    SheetFixture f;
    f.openAt (c.width, c.height);

    const auto& l = SheetAccess::layout (f.sheet);
    const auto& port = SheetAccess::viewport (f.sheet);
    EXPECT_FLOAT_EQ (SheetAccess::scale (f.sheet), c.scale);
    EXPECT_EQ (l.panel, c.panel);
    EXPECT_EQ (port.getX() - l.panel.getX(), c.pad);
    EXPECT_EQ (port.getY() - l.panel.getY(), c.header);
    EXPECT_EQ (port.getWidth(), c.innerWidth);
    EXPECT_EQ (port.getHeight(), c.viewportHeight);
    EXPECT_EQ (SheetAccess::wide (f.sheet), c.wide);

    const auto& close = SheetAccess::closeWord (f.sheet);
    EXPECT_EQ (close.getRight(), port.getRight()) << "Close sits at the right of the header";
    EXPECT_EQ (close.getY(), l.panel.getY());
    EXPECT_EQ (close.getHeight(), c.header);
    EXPECT_EQ (l.titleArea.getRight(), close.getX());

    const int rowHeight = juce::roundToInt (32.0f * c.scale);
    EXPECT_EQ (SheetAccess::list (f.sheet).getRowHeight(), rowHeight);
    // A remainder would mean a row cut off at the lower edge.
    EXPECT_EQ (SheetAccess::list (f.sheet).getHeight() % rowHeight, 0) << "the list shows whole rows";
    // At scale 0.75 the 4.5 rounds to the even 4, which is also the minimum.
    EXPECT_EQ (port.getScrollBarThickness(), std::max (4, juce::roundToInt (6.0f * c.scale)));
}

// Two sizes beyond the three of the design notes: 150 % of the design, and a
// wide, low window whose height sets an odd scale of 0.8333.
constexpr float lowScale = 700.0f / 840.0f;

// At 500 x 400 the scaled panel of 660 x 420 would not fit, so it shrinks to the editor less 24 on
// each side, 452 x 352, and the sheet falls back to one column.
INSTANTIATE_TEST_SUITE_P (
    Editors, SheetSizes,
    ::testing::Values (
        SizeCase{1240, 840, 1.0f, {180, 140, 880, 560}, 24, 52, 832, 500, true},
        SizeCase{930, 630, 0.75f, {135, 105, 660, 420}, 18, 39, 624, 375, true},
        SizeCase{500, 400, 0.75f, {24, 24, 452, 352}, 18, 39, 416, 307, false},
        SizeCase{1860, 1260, 1.5f, {270, 210, 1320, 840}, 36, 78, 1248, 750, true},
        SizeCase{1600,
                 700,
                 lowScale,
                 {(1600 - juce::roundToInt (880 * lowScale)) / 2, (700 - juce::roundToInt (560 * lowScale)) / 2,
                  juce::roundToInt (880 * lowScale), juce::roundToInt (560 * lowScale)},
                 juce::roundToInt (24 * lowScale),
                 juce::roundToInt (52 * lowScale),
                 juce::roundToInt (880 * lowScale) - 2 * juce::roundToInt (24 * lowScale),
                 juce::roundToInt (560 * lowScale) - juce::roundToInt (52 * lowScale) - juce::roundToInt (8 * lowScale),
                 true}),
    [] (const auto& info) { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

//==============================================================================
struct ColumnCase
{
    int width; ///< of the editor, which sets the scale
    // In pixels as laid out, unlike the width of the Learn column, which is given in design units.
    int listWidth;
    bool range;
    int learnWidth; ///< before scaling
};

class SheetRowColumns : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P (SheetRowColumns, ANarrowListDropsTheRangeFirstThenNarrowsLearnAndRemove)
{
    const auto& c = GetParam();
    SheetFixture f;
    // Keeps the design's aspect, so 930 gives a height of 630 and a scale of exactly 0.75.
    f.openAt (c.width, c.width * 840 / 1240);
    const float s = SheetAccess::scale (f.sheet);
    const auto r = [s] (float n) { return juce::roundToInt (n * s); };

    // Calls the list's layout step directly, because the thresholds need list widths that differ
    // by a single pixel.
    SheetAccess::layoutListColumn (f.sheet, {0, 0, c.listWidth, 400}, false, true);
    const auto& l = SheetAccess::layout (f.sheet);
    const int v = r ((float) c.learnWidth);
    EXPECT_EQ (l.rangeWidth, c.range ? r (92) : 0);
    EXPECT_EQ (l.learnWidth, v);
    EXPECT_EQ (l.removeWidth, v);
    // The columns are placed from the right edge inwards, and the name takes what is left. For a
    // width of 480 at scale 1: Learn at 340, range at 248, channel at 204, CC at 144, which leaves
    // 144 - 14 - 10 = 120 for the name.
    EXPECT_EQ (l.learnX, c.listWidth - r (12) - 2 * v);
    EXPECT_EQ (l.nameX, r (14));
    EXPECT_EQ (l.rangeX, l.learnX - l.rangeWidth);
    EXPECT_EQ (l.channelX, l.rangeX - r (44));
    EXPECT_EQ (l.ccX, l.channelX - r (60));
    EXPECT_EQ (l.nameWidth, std::max (r (40), l.ccX - l.nameX - r (10)));
}

// At scale 0.75 half-even rounding gives the name column x 10 and the name gap 8.
INSTANTIATE_TEST_SUITE_P (Thresholds, SheetRowColumns,
                          ::testing::Values (ColumnCase{1240, 480, true, 64}, ColumnCase{1240, 479, false, 64},
                                             ColumnCase{1240, 388, false, 64}, ColumnCase{1240, 387, false, 56},
                                             ColumnCase{930, 360, true, 64}, ColumnCase{930, 359, false, 64},
                                             ColumnCase{930, 291, false, 64}, ColumnCase{930, 290, false, 56}));

//==============================================================================
TEST (SheetListColumn, TheListTakesWholeRowsAndTheFooterWordsSitRightOfTheStatus)
{
    SheetFixture f;
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    f.openAt (1240, 840);
    SheetAccess::setDefaultExists (f.sheet, true);
    // The flag alone moves nothing; the footer words are placed by the layout that runs here.
    f.sheet.resized();

    const auto& l = SheetAccess::layout (f.sheet);
    auto& list = SheetAccess::list (f.sheet);
    auto& search = SheetAccess::search (f.sheet);
    auto& clear = SheetAccess::clearDefaultWord (f.sheet);
    auto& save = SheetAccess::saveDefaultWord (f.sheet);

    // Two columns at the design size: body 832 x 500, right column 232, list column 0..551 from y 20.
    EXPECT_EQ (SheetAccess::dividerX (f.sheet), 832 - 232 - 24 - 1);
    EXPECT_EQ (search.getBounds(), juce::Rectangle<int> (0, 20, 551 - 12, 32));
    EXPECT_EQ (l.heads, juce::Rectangle<int> (0, 20 + 32 + 14, 539, 24));
    EXPECT_EQ (l.footer, juce::Rectangle<int> (0, 500 - 40, 539, 40));
    // The heads end at 90 and the footer starts at 460. Integer division turns those 370 into 11
    // rows, 352 high. The list keeps the full 551, while search, heads and footer stop 12 short.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 90, 551, (460 - 90) / 32 * 32));

    ASSERT_TRUE (clear.isVisible());
    ASSERT_TRUE (save.isEnabled());
    // The footer is filled from the right, 12 in from its edge: "Clear", then "Save", and the
    // status gets the rest.
    EXPECT_EQ (clear.getRight(), 539 - 12);
    EXPECT_EQ (clear.getWidth(), 2 + clear.preferredWidth());
    EXPECT_EQ (save.getRight(), clear.getX() - 20);
    EXPECT_EQ (l.status.getRight(), save.getX() - 16);
    EXPECT_EQ (l.status.getY(), l.footer.getY() + 1);
    EXPECT_EQ (l.status.getHeight(), 39);

    // Without mappings or a stored default the status takes the whole footer.
    f.engine().removeMapping ("gain");
    SheetAccess::setDefaultExists (f.sheet, false);
    // Lets the sheet read the engine's now empty mappings before the footer is laid out again.
    f.sheet.refresh (false);
    f.sheet.resized();
    EXPECT_FALSE (clear.isVisible());
    EXPECT_FALSE (save.isEnabled());
    EXPECT_TRUE (save.getBounds().isEmpty());
    EXPECT_EQ (l.status.getWidth(), 539 - 12);
}

class SheetSearchField : public ::testing::TestWithParam<int>
{
};

TEST_P (SheetSearchField, OneColumnShowsItFromNineControlsTwoColumnsAlways)
{
    // Parameters 3 and 4 give 8 and 9 controls, one on either side of the limit.
    const int controls = 5 + GetParam(); // the small processor has five automatable parameters
    SheetFixture f (GetParam());
    f.openAt (500, 400);
    ASSERT_FALSE (SheetAccess::wide (f.sheet));
    EXPECT_EQ (SheetAccess::listed (f.sheet), (size_t) controls);
    EXPECT_EQ (SheetAccess::search (f.sheet).isVisible(), controls >= 9);
    EXPECT_EQ (SheetAccess::list (f.sheet).getHeight(), controls * SheetAccess::list (f.sheet).getRowHeight())
        << "one column lists every row and scrolls the body instead";
    // -1 stands for no divider, as there is only one column.
    EXPECT_EQ (SheetAccess::dividerX (f.sheet), -1);

    // Closed and opened again at the design size, where even the 8 controls get the search field.
    f.sheet.close();
    f.openAt (1240, 840);
    EXPECT_TRUE (SheetAccess::search (f.sheet).isVisible());
}

INSTANTIATE_TEST_SUITE_P (Controls, SheetSearchField, ::testing::Values (3, 4));

TEST (SheetScrolling, OneColumnBodyScrollsAndAFocusedChildIsBroughtIntoView)
{
    SheetFixture f (20);
    f.openAt (500, 400);
    auto& port = SheetAccess::viewport (f.sheet);
    auto& body = SheetAccess::body (f.sheet);
    // Everything below relies on a body taller than its view; otherwise no position could change.
    ASSERT_GT (body.getHeight(), port.getViewHeight());
    EXPECT_EQ (body.getWidth(), port.getWidth() - port.getScrollBarThickness() - juce::roundToInt (6 * 0.75f))
        << "the body makes room for the scroll bar";

    // Asks for more than there is; the viewport stops at the end of the body, which leaves the
    // search field above the view.
    port.setViewPosition (0, body.getHeight());
    auto& search = SheetAccess::search (f.sheet);
    SheetAccess::scrollIntoView (f.sheet, &search);
    EXPECT_EQ (port.getViewPositionY(), search.getY());

    // The last row's bottom comes into view from above, at the bottom edge.
    port.setViewPosition (0, 0);
    // Selecting is enough to scroll here: no call to scrollIntoView follows before the position is
    // checked.
    SheetAccess::selectControl (f.sheet, "p9");
    auto& list = SheetAccess::list (f.sheet);
    const int index = list.getSelectedRow();
    ASSERT_GE (index, 0);
    const int rowBottom = list.getY() + (index + 1) * list.getRowHeight();
    // The view moves only as far as the row's bottom needs. For a row that already fits the first
    // view the maximum stands for a position of 0.
    EXPECT_EQ (port.getViewPositionY() + port.getViewHeight(), std::max (rowBottom, port.getViewHeight()));

    // Something outside the body is left alone.
    const int before = port.getViewPositionY();
    // "Close" belongs to the header, not to the scrolled body, so no scroll position could bring
    // it into view.
    SheetAccess::scrollIntoView (f.sheet, &SheetAccess::closeWord (f.sheet));
    EXPECT_EQ (port.getViewPositionY(), before);
}
} // namespace
} // namespace pendrel::test
