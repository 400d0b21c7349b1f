// The shortcut sheet on a real window: closing by click and by Escape,
// painting only what the viewport shows, the scroll bar's style with and
// without a look, following the parent's size, and the plain style's card.

#include "toolkit/ui/ShortcutSheet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using tovik2::ui::ShortcutList;
using tovik2::ui::ShortcutSheet;
using tovik2::ui::ShortcutSheetLook;

namespace
{
// Shared by the layout and by paintRow, so a row's index can be worked back from its position: a
// row at y 300 is entry 15.
constexpr int rowHeight = 20;

/** A look with a fixed card and viewport that records what it is asked to paint. */
struct CountingLook : ShortcutSheetLook
{
    // Only the rows and the content height depend on the entries; the card stays put whatever size
    // the sheet has. With the fixture's 30 entries the content is 600 px high, three times the
    // viewport.
    Layout layout (juce::Rectangle<int> sheet, const std::vector<Entry>& entries) override
    {
        ++layouts;
        lastSheet = sheet;
        Layout l;
        l.card = card;
        // For the default card this is (120, 120, 360, 200), which leaves 20 px of card on the
        // left and right, 40 above and 60 below.
        l.viewport = {card.getX() + 20, card.getY() + 40, 360, 200};
        // Narrower than the viewport's 360 px, and than the 355 px left beside a 5 px scroll bar,
        // so a test can tell which of the three widths reached paintScrollEdges.
        l.contentWidth = 340;
        l.contentHeight = (int) entries.size() * rowHeight;
        // No heading row is added, so row index and entry index are the same number. The sheet's
        // plain style does add one.
        for (size_t i = 0; i < entries.size(); ++i)
            l.rows.push_back ({(int) i, {}, false, {0, (int) i * rowHeight, 340, rowHeight}, 100});
        return l;
    }

    int scrollBarThickness() override { return thickness; }
    void paintCard (juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int>) override { ++cards; }
    void paintHeading (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool) override {}

    // Relies on the row arriving in the list's own coordinates. Scrolled to 310, the first row
    // still comes with y 300 and is recorded as 15; viewport coordinates would give -10 and record
    // 0.
    void paintRow (juce::Graphics&, juce::Rectangle<int> row, int, const Entry&) override
    {
        painted.push_back (row.getY() / rowHeight);
    }

    // Keeps just the latest call's values, so a test reads them straight after the render it is
    // interested in.
    void paintScrollEdges (juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int> area, int scrollY, int) override
    {
        edgeArea = area;
        edgeScroll = scrollY;
    }

    void styleScrollBar (juce::ScrollBar& bar) override { bar.setColour (juce::ScrollBar::thumbColourId, thumb); }

    juce::Rectangle<int> card{100, 80, 400, 300};
    int thickness = 5;
    juce::Colour thumb{juce::Colours::red};
    int layouts = 0, cards = 0;
    juce::Rectangle<int> lastSheet, edgeArea;
    // Starts at a value no scroll position has, so "never painted" cannot pass for "painted at the
    // top".
    int edgeScroll = -1;
    // Grows with each paint; a test clears it before the render it wants to measure.
    std::vector<int> painted;
};

std::vector<ShortcutList::Entry> someEntries (int count)
{
    // A scratch list, because append is a member of the list and fills in the entries. The vector
    // is copied out before the list goes.
    ShortcutList list;
    list.section = "KEYS";
    for (int i = 0; i < count; ++i)
        list.append ({}, "K" + juce::String (i), "Entry " + juce::String (i), {});
    return list.entries;
}

/** An editor-sized window with the sheet over it, shown. */
struct SheetOnWindow : testing::Test
{
    // The entries come before the look and the bounds, so that a layout caused by either already
    // has all 30 rows. The sheet is shown last, when its window is on screen, since a component
    // cannot take the keyboard focus before that.
    SheetOnWindow()
    {
        editor.setBounds (60, 60, 640, 460);
        // Adds the sheet hidden; it becomes visible in the constructor's last step.
        editor.addChildComponent (sheet);
        sheet.list.entries = someEntries (30);
        sheet.setLook (look);
        sheet.onDismiss = [this] { ++dismissals; };
        // Creates the peer that click() and the key test deliver their events to; before this call
        // getPeer() returns null.
        editor.addToDesktop (0);
        editor.setVisible (true);
        sheet.setBounds (editor.getLocalBounds());
        sheet.setVisible (true);
    }

    // Runs before the members are destroyed, so the window leaves the desktop while the sheet, the
    // look and the editor still exist.
    ~SheetOnWindow() override { editor.removeFromDesktop(); }

    /** A press and release delivered to the window as the display would. */
    void click (juce::Point<int> at)
    {
        // Not checked here: a test that clicks must first assert that the window has a peer. The
        // sheet fills the editor from (0, 0), so positions taken from the sheet can be passed on
        // unchanged.
        auto* peer = editor.getPeer();
        const auto p = at.toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // The modifiers are the button state after the event: left held makes this the press, and
        // none in the next call makes that the release.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, left,
                                juce::MouseInputSource::defaultPressure, 0.0f, clock += 10);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {},
                                juce::MouseInputSource::defaultPressure, 0.0f, clock += 10);
    }

    juce::Component editor;
    ShortcutSheet sheet;
    std::shared_ptr<CountingLook> look = std::make_shared<CountingLook>();
    int dismissals = 0;
    // Moves on by 10 ms with each event, so a click takes 20 ms and no two events carry the same
    // time.
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (SheetOnWindow, AClickOutsideTheCardClosesIt)
{
    ASSERT_NE (editor.getPeer(), nullptr);
    const auto card = look->card;
    ASSERT_EQ (sheet.cardBounds, card);

    // The default card covers x 100 to 499 and y 80 to 379, so this click at (100, 80) is on its
    // first pixel.
    click (card.getTopLeft()); // the card's own corner
    // getBottomRight() is (500, 380), already outside because a rectangle excludes its right and
    // bottom edges. One pixel back is the card's last one.
    click (card.getBottomRight() - juce::Point<int> (1, 1));
    click (sheet.viewport.getBounds().getCentre()); // on the list
    EXPECT_TRUE (sheet.isVisible());
    EXPECT_EQ (dismissals, 0);

    // At (99, 80), a single pixel left of the card, the answer must flip.
    click (card.getTopLeft() - juce::Point<int> (1, 0));
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_EQ (dismissals, 1);
}

TEST_F (SheetOnWindow, EscapeWithoutModifiersClosesIt)
{
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer hands keys to the focused component, and focus may arrive only once messages are
    // processed. Without the wait, the keys below could go unanswered merely because the sheet had
    // no focus yet.
    ASSERT_TRUE (pendrel::test::pumpUntil ([this] { return sheet.hasKeyboardFocus (false); }))
        << "the sheet takes the keys when shown";

    // A false result means that the key was not consumed, so it stays available to others. Shift
    // alone is enough to make Escape a different key here.
    EXPECT_FALSE (
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('x', {}, 'x')));
    EXPECT_TRUE (sheet.isVisible());
    EXPECT_EQ (dismissals, 0);

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_EQ (dismissals, 1);

    // The owner's dismiss does the same.
    sheet.setVisible (true);
    sheet.dismiss();
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_EQ (dismissals, 2);
}

TEST_F (SheetOnWindow, FollowsItsParentsSize)
{
    // The fixture's set-up has already caused layouts, so only the increase from here on counts.
    const int before = look->layouts;
    // Resizes the parent alone; the sheet must pick up the new size by itself.
    editor.setSize (900, 700);
    EXPECT_EQ (sheet.getBounds(), juce::Rectangle<int> (0, 0, 900, 700));
    EXPECT_GT (look->layouts, before);
    EXPECT_EQ (look->lastSheet, juce::Rectangle<int> (0, 0, 900, 700));
}

TEST (ShortcutSheet, PaintsOnlyTheRowsInView)
{
    ShortcutSheet sheet;
    auto look = std::make_shared<CountingLook>();
    sheet.list.entries = someEntries (40); // 800 px of rows in a 200 px viewport
    sheet.setLook (look);
    sheet.setSize (640, 460);

    auto paintedRows = [&]
    {
        look->painted.clear();
        pendrel::test::renderComponent (sheet);
        // Sorting makes the order of painting irrelevant, while a row painted twice would still
        // show up as a duplicate and fail the comparison.
        std::sort (look->painted.begin(), look->painted.end());
        return look->painted;
    };

    // 200 px hold exactly ten rows of 20 px. Row 10 starts at y 200, the first line out of view,
    // and must not be painted.
    EXPECT_EQ (paintedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ (look->cards, 1);

    // The view now covers y 310 to 509. Row 15 spans 300 to 319 and row 25 spans 500 to 519, so
    // eleven rows are touched instead of ten.
    sheet.viewport.setViewPosition (0, 310); // rows 15 (cut) to 25 (cut)
    EXPECT_EQ (paintedRows(), (std::vector<int>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ (look->edgeScroll, 310);
    EXPECT_EQ (look->edgeArea, juce::Rectangle<int> (120, 120, 340, 200)) << "the list's width, not the scroll bar's";
}

TEST (ShortcutSheet, TheScrollBarFollowsTheLookAndReturnsToItsOwnStyle)
{
    ShortcutSheet sheet;
    sheet.setSize (640, 460);
    auto& bar = sheet.viewport.getVerticalScrollBar();
    const auto plainThumb = juce::Colour (0xff4e555f);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), plainThumb);
    EXPECT_EQ (sheet.viewport.getScrollBarThickness(), 8);
    EXPECT_FALSE (sheet.viewport.isHorizontalScrollBarShown());

    auto look = std::make_shared<CountingLook>();
    sheet.setLook (look);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), juce::Colours::red);
    EXPECT_EQ (sheet.viewport.getScrollBarThickness(), 5);
    EXPECT_EQ (sheet.list.look, look.get());
    EXPECT_EQ (sheet.cardBounds, look->card) << "laid out again at once";

    // Removing the look has to undo what it did to the bar, or the red thumb and the 5 px width
    // would stay behind.
    sheet.setLook (nullptr);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), plainThumb);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::trackColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (sheet.viewport.getScrollBarThickness(), 8);
    EXPECT_EQ (sheet.list.look, nullptr);

    // A look without a thickness of its own gets the look-and-feel's.
    look->thickness = 0;
    // The look was removed above, so this sets it afresh and the sheet reads the changed
    // thickness.
    sheet.setLook (look);
    EXPECT_EQ (sheet.viewport.getScrollBarThickness(), sheet.getLookAndFeel().getDefaultScrollbarWidth());
}

TEST (ShortcutSheet, ThePlainStyleKeepsItsCardInBounds)
{
    struct Case
    {
        // The last field tells whether the list is expected to be taller than its viewport.
        int entries, width, height;
        bool scrolls;
    };

    for (const auto& c :
         {Case{3, 1240, 840, false}, Case{60, 1240, 840, true}, Case{60, 1000, 530, true}, Case{5, 300, 200, true}})
    {
        SCOPED_TRACE (juce::String (c.entries) + " entries in " + juce::String (c.width) + " x " +
                      juce::String (c.height));
        ShortcutSheet sheet;
        sheet.list.entries = someEntries (c.entries);
        sheet.setSize (c.width, c.height);
        const auto card = sheet.cardBounds;

        EXPECT_GE (card.getWidth(), 280);
        EXPECT_LE (card.getWidth(), 620);
        // The limits are 672, 424 and 160 px for the three heights used. The floor of 120 would
        // take over only below a height of 150.
        EXPECT_LE (card.getHeight(), std::max (120, (int) (c.height * 0.8f)));
        EXPECT_TRUE (card.contains (sheet.viewport.getBounds()));
        // One pixel of tolerance, since halving whole numbers can round the centre either way.
        EXPECT_NEAR (card.getCentreX(), c.width / 2, 1);
        EXPECT_EQ (sheet.list.rows.size(), (size_t) c.entries + 1) << "one heading and the entries";
        // A list that does not fit scrolls instead of leaving the card.
        EXPECT_EQ (sheet.list.getHeight() > sheet.viewport.getHeight(), c.scrolls);
    }
}
