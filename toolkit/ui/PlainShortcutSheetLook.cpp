// The shortcut sheet's own style, for a sheet that was given no look: plain
// glass colours, one column, the card sized to the text.

#include "toolkit/ui/ShortcutSheet.h"

#include "toolkit/glass/GlassLookAndFeel.h"

#include <cmath>

namespace tovik2::ui::detail
{
namespace
{
// In pixels. The card's fixed parts take 92 of its height: 2 * 20 + 30 + 22.
constexpr int padding = 20;
constexpr int titleHeight = 30;
constexpr int hintHeight = 22;
constexpr int rowHeight = 22;
constexpr int headingHeight = 30;
constexpr int narrowestCard = 280;
constexpr int widestCard = 620;
constexpr float heightShare = 0.8f;
/** Room for the scroll bar beside a scrolled list. */
constexpr int scrollAllowance = ShortcutSheet::plainScrollBarThickness + 4;
/** Inside a key cap, left and right of its text, and the gap after the cap. */
constexpr int capPadding = 7;
constexpr int capGap = 12;
// Both limits count the cap's padding and gap, 26 in all, so key text wider than 214 pixels ends
// in an ellipsis.
constexpr int narrowestKeyColumn = 60;
constexpr int widestKeyColumn = 240;
constexpr float backdropAlpha = 0.6f;
constexpr float cornerRadius = 6.0f;

juce::Font keyFont()
{
    // Small bold type with a little air between the letters, as on key caps.
    return glass::glassFontKerned (11.0f, 0.04f, true);
}

juce::Font textFont (float height, bool semibold = false)
{
    return glass::glassFont (height, semibold);
}

// Rounds up, so 41.2 becomes 42: cut down to 41, the box would be narrower than its text and
// drawText could shorten it.
int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// Measures with the fonts and cap constants it paints with; change them in paintRow and layout has
// to follow.
class PlainLook : public ShortcutSheetLook
{
public:
    // Stacks headings and entries downwards from 0, decides from the total height whether the list
    // scrolls, and only then fixes the widths and places the card.
    Layout layout (juce::Rectangle<int> sheet, const std::vector<Entry>& entries) override
    {
        const auto keys = keyFont();
        const auto text = textFont (13.0f);
        int widestKey = 0, widestDescription = 0;

        for (const auto& e : entries)
        {
            widestKey = std::max (widestKey, ceilWidth (keys, e.keysText));
            widestDescription = std::max (widestDescription, ceilWidth (text, e.description));
        }

        // A widest key of 50 gives 50 + 14 + 12 = 76; one of 20 gives 46, raised to 60.
        const int keyColumn = juce::jlimit (narrowestKeyColumn, widestKeyColumn, widestKey + 2 * capPadding + capGap);

        Layout result;
        int y = 0;
        juce::String section;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Entries must come grouped: sections A, B, A give three headings. The index test
            // gives the first entry a heading even when its section is empty and so equals the
            // initial string.
            if (i == 0 || entries[i].section != section)
            {
                section = entries[i].section;
                // -1 stands where an entry row has its index. Widths stay 0 until it is known
                // whether a scroll bar takes room.
                result.rows.push_back ({-1, section, i == 0, {0, y, 0, headingHeight}, 0});
                y += headingHeight;
            }

            result.rows.push_back ({(int) i, {}, false, {0, y, 0, rowHeight}, keyColumn});
            y += rowHeight;
        }

        const int chrome = 2 * padding + titleHeight + hintHeight;
        // A sheet 600 high leaves 480 - 92 = 388 for the list. On a tiny sheet the limit stays at
        // one row instead of reaching zero or less.
        const int listLimit = std::max (rowHeight, (int) std::floor ((float) sheet.getHeight() * heightShare) - chrome);
        const bool scrolls = y > listLimit;
        const int wanted = keyColumn + widestDescription + 2 * padding + (scrolls ? scrollAllowance : 0);
        // The inner max keeps the upper limit from falling below 280, as jlimit needs its limits
        // in order. A sheet 200 wide still gets a card of 280, centred, with 40 over each side.
        const int cardWidth =
            juce::jlimit (narrowestCard, std::max (narrowestCard, std::min (widestCard, sheet.getWidth())), wanted);
        const int listWidth = std::max (0, cardWidth - 2 * padding - (scrolls ? scrollAllowance : 0));
        int viewportHeight = y;

        if (scrolls)
        {
            // End on a row boundary: a row cut in half at rest reads as a fault.
            viewportHeight = std::min (listLimit, rowHeight);
            // With a limit of 388, one heading and 17 rows (404) scroll, and the viewport ends
            // after row 16, at 30 + 16 * 22 = 382.
            for (const auto& row : result.rows)
                if (row.bounds.getBottom() <= listLimit)
                    viewportHeight = std::max (viewportHeight, row.bounds.getBottom());
        }

        for (auto& row : result.rows)
            row.bounds.setWidth (listWidth);

        const int cardHeight = chrome + viewportHeight;
        result.card = {sheet.getX() + (sheet.getWidth() - cardWidth) / 2,
                       sheet.getY() + (sheet.getHeight() - cardHeight) / 2, cardWidth, cardHeight};
        // Includes the scroll bar's room, which contentWidth leaves out, so the rows of a scrolled
        // list end short of the right edge.
        result.viewport = {result.card.getX() + padding, result.card.getY() + padding + titleHeight,
                           cardWidth - 2 * padding, viewportHeight};
        result.contentWidth = listWidth;
        result.contentHeight = y;
        return result;
    }

    int scrollBarThickness() override { return ShortcutSheet::plainScrollBarThickness; }

    void paintCard (juce::Graphics& g, juce::Rectangle<int> sheet, juce::Rectangle<int> card) override
    {
        using namespace tovik2::glass;
        g.setColour (palette::black.withAlpha (backdropAlpha));
        g.fillRect (sheet);

        const auto area = card.toFloat();
        g.setColour (palette::well);
        g.fillRoundedRectangle (area, cornerRadius);
        g.setColour (palette::edge);
        // Inset by half the stroke, so the outline stays inside the filled card.
        g.drawRoundedRectangle (area.reduced (0.5f), cornerRadius, 1.0f);

        const auto inner = card.reduced (padding, 0);
        g.setColour (palette::bright);
        g.setFont (textFont (15.0f, true));
        g.drawText ("Keyboard shortcuts", inner.withY (card.getY() + padding).withHeight (titleHeight - 8),
                    juce::Justification::centredLeft, true);

        g.setColour (palette::muted);
        g.setFont (textFont (12.0f));
        // The card's bottom less padding and hintHeight is where the viewport ends; the hint
        // starts 6 below that.
        g.drawText ("Esc or click outside to close",
                    inner.withY (card.getBottom() - padding - hintHeight + 6).withHeight (hintHeight - 6),
                    juce::Justification::centredLeft, true);
    }

    void paintHeading (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& heading,
                       bool firstInColumn) override
    {
        using namespace tovik2::glass;

        if (!firstInColumn)
        {
            // In a heading row 30 high the divider lies 6 down and the text box begins at 8.
            g.setColour (palette::edge);
            g.fillRect (row.withHeight (1.0f).withY (row.getY() + 6.0f));
        }

        g.setColour (palette::text);
        g.setFont (keyFont());
        g.drawText (heading, row.withTrimmedTop (row.getHeight() - rowHeight), juce::Justification::centredLeft, true);
    }

    void paintRow (juce::Graphics& g, juce::Rectangle<int> row, int keyColumnWidth, const Entry& entry) override
    {
        using namespace tovik2::glass;
        const auto keys = keyFont();
        // Held to the column less the gap, at most 240 - 12 = 228, so a long key stays clear of
        // the description.
        const int capWidth = std::min (ceilWidth (keys, entry.keysText) + 2 * capPadding, keyColumnWidth - capGap);

        if (capWidth > 0)
        {
            const auto cap = juce::Rectangle<int> (row.getX(), row.getY() + 3, capWidth, row.getHeight() - 6).toFloat();
            g.setColour (palette::raised);
            g.fillRoundedRectangle (cap, 3.0f);
            g.setColour (palette::edge);
            g.drawRoundedRectangle (cap.reduced (0.5f), 3.0f, 1.0f);
            g.setColour (palette::bright);
            g.setFont (keys);
            g.drawText (entry.keysText, cap.reduced ((float) capPadding, 0.0f), juce::Justification::centredLeft, true);
        }

        g.setColour (palette::text);
        g.setFont (textFont (13.0f));
        g.drawText (entry.description, row.withTrimmedLeft (keyColumnWidth), juce::Justification::centredLeft, true);
    }

    void paintScrollEdges (juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int>, int, int) override {}

    void styleScrollBar (juce::ScrollBar& bar) override
    {
        bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (ShortcutSheet::plainThumbColour));
        bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
        bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    }
};
} // namespace

ShortcutSheetLook& plainShortcutSheetLook()
{
    // Built on the first call and shared by later ones; PlainLook adds no fields, so it keeps
    // nothing of a sheet between calls.
    static PlainLook look;
    return look;
}
} // namespace tovik2::ui::detail
