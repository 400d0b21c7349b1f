// The family's shortcut-sheet look: its wording, the choice of layout set,
// the column widths and the balanced split, the viewport's whole rows and
// what its painting covers.

#include "family/ShortcutSheetLook.h"
#include "family/ShortcutText.h"
#include "family/art/Store.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using ostrel::family::ShortcutSheetLook;
using tovik2::ui::ShortcutList;
namespace text = ostrel::family::shortcutText;

namespace
{
// One row of a wording table. Both members point at string literals, so rows can be copied freely
// and own nothing.
struct Wording
{
    const char* given;
    const char* shown;
};

// The three fixtures are empty and differ only in type. googletest ties a table to a suite by its
// fixture, so one shared class would run each table through all three tests.
class KeysWording : public testing::TestWithParam<Wording>
{
};

class DescriptionWording : public testing::TestWithParam<Wording>
{
};

class HeadingWording : public testing::TestWithParam<Wording>
{
};

/** Sections of the given sizes, named S0, S1, ..., with short keys and descriptions. */
std::vector<ShortcutList::Entry> sections (std::initializer_list<int> sizes, const juce::String& keys = "Z",
                                           const juce::String& description = "Does a thing")
{
    // Entries take the section name that is current when they are appended, so the name is set
    // before the inner loop. Sizes {3, 1} give entries 0 to 2 in S0 and entry 3 in S1; the tests
    // count on these indices when they ask for the width of a range.
    ShortcutList list;
    int s = 0;
    for (const int size : sizes)
    {
        list.section = "S" + juce::String (s++);
        for (int i = 0; i < size; ++i)
            list.append ({}, keys, description, {});
    }
    return list.entries;
}

// Picks the heading rows in layout order. A negative entryIndex marks a heading; in other rows it
// is zero or more.
std::vector<ShortcutSheetLook::Row> headings (const ShortcutSheetLook::Layout& layout)
{
    std::vector<ShortcutSheetLook::Row> found;
    for (const auto& r : layout.rows)
        if (r.entryIndex < 0)
            found.push_back (r);
    return found;
}

// Width of a key text as the sheet shows it: converted to the family's wording first, then rounded
// up to a whole pixel. The font must match the one keyColumnWidth measures with, or the exact
// comparison for the medium text fails.
int measured (const juce::String& keysText)
{
    const auto font = ostrel::family::art::Store::getInstance().font (13.0f, 0, 0.0f);
    return (int) std::ceil (font.getStringWidthFloat (text::keys (keysText)));
}
} // namespace

TEST_P (KeysWording, ReadsAsTheFamilyWritesKeys)
{
    EXPECT_EQ (text::keys (GetParam().given), GetParam().shown);
}

// CMD and CTRL both come out as Ctrl, and in a list such as "CTRL Z, CTRL Y" each combination is
// converted by itself. Text already in mixed case, such as "Drag a head node", passes unchanged,
// as do a single letter, a bracket and the empty string.
INSTANTIATE_TEST_SUITE_P (Table, KeysWording,
                          testing::Values (Wording{"CMD SHIFT Z", "Ctrl+Shift+Z"},
                                           Wording{"CTRL ALT SHIFT LEFT", "Ctrl+Alt+Shift+Left"},
                                           Wording{"CMD + click", "Ctrl+click"}, Wording{"ALT + drag", "Alt+drag"},
                                           Wording{"ARROWS", "Arrows"}, Wording{"ESC", "Esc"}, Wording{"F5", "F5"},
                                           Wording{"CTRL F12", "Ctrl+F12"}, Wording{"Z", "Z"}, Wording{"[", "["},
                                           Wording{"CTRL Z, CTRL Y", "Ctrl+Z, Ctrl+Y"},
                                           Wording{"Drag a head node", "Drag a head node"},
                                           Wording{"Time: Edit", "Time: Edit"}, Wording{"HOME", "Home"},
                                           Wording{"CTRL HOME", "Ctrl home"}, Wording{"", ""}));

TEST_P (DescriptionWording, NamesKeysInWholeCapitalisedWords)
{
    EXPECT_EQ (text::description (GetParam().given), GetParam().shown);
}

// A key name is replaced where it stands as a word of its own. The hyphen in CMD-click ends the
// word, while the digit in CTRL2 and the extra letters in SHIFTED and aCMD make it part of a
// longer one, which stays.
INSTANTIATE_TEST_SUITE_P (
    Table, DescriptionWording,
    testing::Values (Wording{"Press ESC: ESC", "Press Esc: ESC"},
                     Wording{"Nudge one grid step; SHIFT = fine", "Nudge one grid step; Shift = fine"},
                     Wording{"Use CMD-click or ALT", "Use Ctrl-click or Alt"},
                     Wording{"SHIFTED and CTRL2 and aCMD stay", "SHIFTED and CTRL2 and aCMD stay"},
                     Wording{"Return commits, Escape cancels", "Return commits, Escape cancels"},
                     Wording{"Toggle the A / B slot", "Toggle the A / B slot"}));

TEST_P (HeadingWording, LowersAllCapitalHeadings)
{
    EXPECT_EQ (text::headingCase (GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P (Table, HeadingWording,
                          testing::Values (Wording{"ECHO STAGE", "Echo stage"}, Wording{"Mixed Case", "Mixed Case"},
                                           Wording{"PENDREL DELAY 2", "Pendrel delay 2"}, Wording{"", ""}));

// The two heights sit on either side of the threshold: 539 must take the compact set, 540 the
// regular one. lastLayoutWasCompact reports on the latest layout call, so it is asked after it.
TEST (FamilyShortcutLook, ChoosesTheCompactSetBelow540)
{
    ShortcutSheetLook look{ostrel::family::Theme()};
    const auto entries = sections ({3});

    for (const int height : {539, 540})
    {
        SCOPED_TRACE (height);
        const auto layout = look.layout ({0, 0, 1000, height}, entries);
        const bool compact = height < 540;
        const auto& m = compact ? ShortcutSheetLook::compact : ShortcutSheetLook::regular;
        EXPECT_EQ (look.lastLayoutWasCompact(), compact);
        ASSERT_EQ (layout.rows.size(), 4u);
        EXPECT_EQ (layout.rows[0].bounds.getHeight(), m.firstHeadingHeight);
        EXPECT_EQ (layout.rows[1].bounds.getHeight(), m.rowHeight);
        // Three entries fit without scrolling, so the card is exactly as tall as its parts. In the
        // regular set the list takes 30 + 3 * 24 = 102 px of it.
        EXPECT_EQ (layout.card.getHeight(), m.titleHeight + 2 * m.verticalPadding + m.hintHeight + m.hintGap +
                                                m.firstHeadingHeight + 3 * m.rowHeight);
        EXPECT_EQ (layout.viewport.getPosition(),
                   layout.card.getPosition() + juce::Point<int> (26, m.verticalPadding + m.titleHeight));
    }
}

TEST (FamilyShortcutLook, KeyColumnsAreMeasuredAndClamped)
{
    const auto shortKeys = sections ({2}, "Z");
    const juce::String longKey = "Drag the lane rail while holding every modifier key there is";
    const auto longKeys = sections ({2}, longKey);
    const auto medium = sections ({2}, "Drag the time readout");

    ASSERT_GT (measured (longKey), 260);
    EXPECT_EQ (ShortcutSheetLook::keyColumnWidth (shortKeys, 0, 2), 110);
    EXPECT_EQ (ShortcutSheetLook::keyColumnWidth (longKeys, 0, 2), 240);
    // A column is the measured text plus 20, clamped to 110 to 240. The two assertions below keep
    // the sample strictly between the limits; outside them the clamp would decide and the
    // measuring would go untested.
    const int mediumWidth = measured ("Drag the time readout") + 20;
    ASSERT_GT (mediumWidth, 110) << "a key text wide enough to show the measuring";
    ASSERT_LT (mediumWidth, 240);
    EXPECT_EQ (ShortcutSheetLook::keyColumnWidth (medium, 0, 2), mediumWidth);

    // A key cut at its column ends in an ellipsis and never reaches the description.
    ShortcutSheetLook look{ostrel::family::Theme()};
    const auto image = pendrel::test::paintToImage (600, 24,
                                                    [&] (juce::Graphics& g) {
                                                        look.paintRow (g, {0, 0, 600, 24}, 240, longKeys[0]);
                                                    });
    // In a 240 px key column the last 8 px, x 232 to 239, must stay empty, while the 32 px before
    // them hold the end of the cut text.
    const auto inGap =
        pendrel::test::countWhere (image, {232, 0, 8, 24}, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_EQ (inGap, 0);
    EXPECT_GT (pendrel::test::countWhere (image, {200, 0, 32, 24}, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0)
        << "the ellipsis";
}

TEST (FamilyShortcutLook, SplitsSectionsIntoBalancedColumns)
{
    ShortcutSheetLook look{ostrel::family::Theme()};

    // One section stays in one column, however wide the sheet.
    auto layout = look.layout ({0, 0, 1240, 840}, sections ({12}));
    for (const auto& r : layout.rows)
        EXPECT_EQ (r.bounds.getX(), 0);

    // Row counts 4, 2, 2, 2: splitting after one or after two sections differs by 2 rows either
    // way, and the split after two has the lower taller side.
    const auto four = sections ({3, 1, 1, 1});
    // A column's first heading takes 30 px, a later one 48 and a row 24. Split after one section,
    // the sides are 102 and 198 px tall; after two, 174 and 126. The lower maximum wins, 174 over
    // 198, so S2 starts the right column.
    layout = look.layout ({0, 0, 1240, 840}, four);
    auto heads = headings (layout);
    ASSERT_EQ (heads.size(), 4u);
    EXPECT_EQ (heads[2].heading, "S2");
    EXPECT_TRUE (heads[0].firstInColumn && heads[2].firstInColumn);
    EXPECT_FALSE (heads[1].firstInColumn || heads[3].firstInColumn);
    EXPECT_EQ (heads[2].bounds.getY(), 0);
    // columnWidth takes a first entry and a count. S0 and S1 hold 3 + 1 = 4 entries, which set the
    // left column's width; a 40 px gap follows.
    EXPECT_EQ (heads[2].bounds.getX(), ShortcutSheetLook::columnWidth (four, 0, 4) + 40);
    EXPECT_EQ (layout.contentWidth, heads[2].bounds.getRight());
    EXPECT_EQ (layout.contentHeight, 30 + 3 * 24 + 48 + 24) << "the taller, left column";

    // Two columns only where both fit beside each other within the width less 60.
    const auto wide = sections ({3, 3}, "Z", "A description long enough to need a lot of room");
    const int left = ShortcutSheetLook::columnWidth (wide, 0, 3);
    // The smallest card for two columns: the gap, 26 px of padding on each side and both columns.
    // With the 60 px kept free, needed + 60 just fits; one pixel less falls back to a single
    // column, where the second heading sits at x 0.
    const int needed = 40 + 2 * 26 + left + ShortcutSheetLook::columnWidth (wide, 3, 3);
    EXPECT_EQ (headings (look.layout ({0, 0, needed + 60, 840}, wide))[1].bounds.getX(), left + 40);
    EXPECT_EQ (headings (look.layout ({0, 0, needed + 59, 840}, wide))[1].bounds.getX(), 0);
}

TEST (FamilyShortcutLook, AScrolledViewportEndsOnAWholeRow)
{
    ShortcutSheetLook look{ostrel::family::Theme()};
    const auto entries = sections ({12, 14, 10, 9});

    for (const auto size : {juce::Rectangle<int> (0, 0, 1000, 530), juce::Rectangle<int> (0, 0, 700, 840)})
    {
        SCOPED_TRACE (size.toString());
        const auto layout = look.layout (size, entries);
        const auto& m = size.getHeight() < 540 ? ShortcutSheetLook::compact : ShortcutSheetLook::regular;
        // The most height the list may take: the sheet's height times the set's fraction, floored,
        // less the title, hint and paddings. The viewport may be shorter, since it is cut back to
        // a whole row.
        const int limit = (int) std::floor (size.getHeight() * m.heightFraction) - 2 * m.verticalPadding - m.hintGap -
                          m.hintHeight - m.titleHeight;
        ASSERT_GT (layout.contentHeight, layout.viewport.getHeight()) << "the list scrolls";
        EXPECT_LE (layout.viewport.getHeight(), limit);
        EXPECT_LE (layout.card.getHeight(), (int) std::floor (size.getHeight() * m.heightFraction));
        EXPECT_TRUE (size.contains (layout.card));

        // Row bounds are in content coordinates, so their bottoms compare directly with the height
        // of the unscrolled viewport. nextBottom becomes the nearest entry bottom that is still
        // cut off; if it lay within the limit, the viewport could have shown one more row.
        bool endsOnRow = false;
        int nextBottom = INT_MAX;
        for (const auto& r : layout.rows)
        {
            if (r.entryIndex >= 0 && r.bounds.getBottom() == layout.viewport.getHeight())
                endsOnRow = true;
            if (r.entryIndex >= 0 && r.bounds.getBottom() > layout.viewport.getHeight())
                nextBottom = std::min (nextBottom, r.bounds.getBottom());
        }
        EXPECT_TRUE (endsOnRow);
        EXPECT_GT (nextBottom, limit) << "the largest whole row that fits";
        EXPECT_EQ (layout.viewport.getWidth(), layout.contentWidth + 8) << "room for the scroll bar";
    }
}

TEST (FamilyShortcutLook, EdgeMasksCoverOnlyTheCutRows)
{
    ShortcutSheetLook look{ostrel::family::Theme()};
    // Called for its effect on the look, not for its result: paintScrollEdges is given no layout,
    // so the row heights must come from the set chosen last.
    look.layout ({0, 0, 1000, 900}, sections ({3})); // the regular set: heading 30, rows 24
    const juce::Rectangle<int> card{0, 0, 400, 600}, area{20, 50, 300, 200};

    // Paints the masks over white and lists the lines of the area that are no longer white, probed
    // at x 25, just inside its left edge. The picture is returned too, so that colours can be
    // checked.
    auto covered = [&] (int scrollY)
    {
        const auto image = pendrel::test::paintToImage (400, 600,
                                                        [&] (juce::Graphics& g)
                                                        {
                                                            g.fillAll (juce::Colours::white);
                                                            look.paintScrollEdges (g, card, area, scrollY, 1000);
                                                        });
        std::vector<int> rows;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (25, y) != juce::Colours::white)
                rows.push_back (y);
        return std::make_pair (rows, image);
    };

    // Scrolled by 40: 10 px of the first row under the heading are hidden, the rest (14 px) is a
    // sliver at the top; the bottom edge at 240 cuts 18 px of a row.
    auto [rows, image] = covered (40);
    // The top edge at 40 lies in the row from 30 to 54, leaving 14 px, y 50 to 63. The bottom edge
    // at 240 lies in the row from 222 to 246, showing 18 px, y 232 to 249.
    ASSERT_EQ (rows.size(), 14u + 18u);
    EXPECT_EQ (rows.front(), 50);
    EXPECT_EQ (rows[13], 63);
    EXPECT_EQ (rows[14], 232);
    EXPECT_EQ (rows.back(), 249);
    EXPECT_EQ (pendrel::test::colourAt (image, 25, 50).getRed(),
               juce::Colour (0xff1b1e24).interpolatedWith (juce::Colour (0xff15171c), 50.0f / 600.0f).getRed())
        << "the card's own gradient";
    EXPECT_EQ (pendrel::test::colourAt (image, 330, 50), juce::Colours::white) << "the scroll bar is left alone";

    // Not scrolled, nothing is covered at the top; the bottom edge at 200 cuts 2 px of a row.
    EXPECT_EQ (covered (0).first, (std::vector<int>{248, 249}));
    // Scrolled by whole rows, the top is left alone.
    EXPECT_GE (covered (30 + 24 * 2).first.front(), 242);
}

TEST (FamilyShortcutLook, PaintsInTheThemesColours)
{
    ostrel::family::Theme theme (juce::Colour (0xffffa94d));
    ShortcutSheetLook look{theme};
    look.layout ({0, 0, 1000, 900}, sections ({3}));

    juce::ScrollBar bar (true);
    look.styleScrollBar (bar);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), theme.dimText.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (bar.findColour (juce::ScrollBar::trackColourId).getAlpha(), 0);
    EXPECT_EQ (look.scrollBarThickness(), 6);

    for (const bool first : {true, false})
    {
        const auto image =
            pendrel::test::paintToImage (300, 48,
                                         [&] (juce::Graphics& g) {
                                             look.paintHeading (g, {0.0f, 0.0f, 300.0f, 48.0f}, "ECHO STAGE", first);
                                         });
        EXPECT_GT (pendrel::test::countWhere (image, {0, 24, 300, 24},
                                              [&] (juce::Colour c)
                                              { return pendrel::test::isNearHue (c, theme.accent); }),
                   20)
            << "the heading in the accent, in the bottom row band";
        // The band is two rows high: the caption is looked for in the lower 24 px, and the upper
        // 24 px may hold ink only when the heading is not the first in its column.
        EXPECT_EQ (
            pendrel::test::countWhere (image, {0, 0, 300, 24}, [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0,
            !first)
            << "a hairline above all but a column's first heading";
    }

    const auto sheet = pendrel::test::paintToImage (600, 600,
                                                    [&] (juce::Graphics& g) {
                                                        look.paintCard (g, {0, 0, 600, 600}, {100, 100, 400, 300});
                                                    });
    EXPECT_EQ (pendrel::test::alphaAt (sheet, 50, 50), 140) << "the backdrop";
    // Two pixels below the card's top the gradient may have moved slightly, so only the upper four
    // bits of each channel are compared: 0x1b and 0x1a both count as 0x10.
    EXPECT_EQ (pendrel::test::colourAt (sheet, 300, 102).withAlpha ((juce::uint8) 255).getARGB() & 0xfff0f0f0,
               0xff1b1e24u & 0xfff0f0f0)
        << "the top of the card";
}
