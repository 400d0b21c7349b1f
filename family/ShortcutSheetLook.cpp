/*
 * Arranges a list of shortcuts on a centred card and paints the card, its headings, its rows and
 * the masks at its scrolled edges. layout() must come first: it groups the entries into sections,
 * picks one or two columns, and records in compactLayout which metrics the heading and edge
 * painting then use. The row rectangles it returns count from the top left of the scrolled
 * content, while the card and viewport are in the sheet's coordinates. Measuring and painting go
 * through the same font and the same text conversions, which is what makes the measured widths
 * fit.
 */
#include "family/ShortcutSheetLook.h"

#include "family/ShortcutText.h"
#include "family/art/Store.h"

#include <climits>
#include <cmath>

namespace ostrel::family
{
// The values follow the order of the fields in Metrics, so a new field has to go in at the same
// place here. Some code reads the scroll bar thickness, key column padding and description gap
// from this set even for a compact sheet, so these three must stay equal in both sets. The heading
// height is twice the row height in both, which keeps the row edges of two columns level.
const ShortcutSheetLook::Metrics ShortcutSheetLook::regular{26, 18,  34, 22, 24,   30, 48,   40,
                                                            12, 600, 6,  20, 0.8f, 0,  0.55f};
const ShortcutSheetLook::Metrics ShortcutSheetLook::compact{26, 10,  26, 16, 20,    20, 40,   40,
                                                            12, 600, 6,  20, 0.92f, 10, 0.55f};

namespace
{
const juce::Colour cardTop{0xff1b1e24};
const juce::Colour cardBottom{0xff15171c};
const juce::Colour cardOutline{0x1cffffff};
constexpr float cardRadius = 8.0f;

/** The card keeps this much of the sheet's width free beside it. */
constexpr int sideMargin = 60;
// A limit on the card's width including its padding; it wins over the side margin when the sheet
// is very narrow.
constexpr int narrowestSingleColumn = 280;
/** The title's text box is this much lower than its band. */
constexpr int titleInset = 8;
/** The key text stops short of the description by this much. */
constexpr int keyTextGap = 8;

juce::Font font (float height, bool semibold)
{
    return art::Store::getInstance().font (height, semibold ? 1 : 0, 0.0f);
}

// Used both to measure and to draw the rows; a different font in one place would cut texts or
// leave gaps.
juce::Font rowFont()
{
    return font (13.0f, false);
}

// Rounded up because a box a fraction of a pixel too narrow would shorten the text with an
// ellipsis.
int roundedUpWidth (const juce::Font& f, const juce::String& text)
{
    return (int) std::ceil (f.getStringWidthFloat (text));
}

/** The card's gradient at a fraction of its height. */
juce::Colour cardColourAt (float fraction)
{
    // Clamped so that a position above or below the card takes the nearest end colour.
    return cardTop.interpolatedWith (cardBottom, juce::jlimit (0.0f, 1.0f, fraction));
}

// A run of neighbouring entries with the same section name, as a start index and length into the
// entry list.
struct Section
{
    juce::String name;
    size_t first;
    size_t count;
};

std::vector<Section> sectionsOf (const std::vector<tovik2::ui::ShortcutList::Entry>& entries)
{
    std::vector<Section> sections;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Compares with the previous section alone, so the entries must arrive grouped: names A,
        // A, B, A give three sections, the last a second A. An empty list gives none.
        if (sections.empty() || entries[i].section != sections.back().name)
            sections.push_back ({entries[i].section, i, 0});

        ++sections.back().count;
    }

    return sections;
}
} // namespace

ShortcutSheetLook::ShortcutSheetLook (Theme t)
    : theme (std::move (t))
{
}

int ShortcutSheetLook::keyColumnWidth (const std::vector<Entry>& entries, size_t first, size_t count)
{
    const auto f = rowFont();
    int widest = 0;

    // The second test lets a range reach past the end of the list; an empty range ends up at the
    // narrowest width.
    for (size_t i = first; i < first + count && i < entries.size(); ++i)
        widest = std::max (widest, roundedUpWidth (f, shortcutText::keys (entries[i].keysText)));

    // A widest text of 70 gives 90, raised to 110; 150 gives 170; 230 gives 250, cut to 240, and
    // paintRow then shortens the text that doesn't fit.
    return juce::jlimit (narrowestKeyColumn, widestKeyColumn, widest + regular.keyColumnPadding);
}

int ShortcutSheetLook::columnWidth (const std::vector<Entry>& entries, size_t first, size_t count)
{
    const auto f = rowFont();
    int widest = 0;

    for (size_t i = first; i < first + count && i < entries.size(); ++i)
        widest = std::max (widest, roundedUpWidth (f, shortcutText::description (entries[i].description)));

    return keyColumnWidth (entries, first, count) + widest + regular.descriptionGap;
}

ShortcutSheetLook::Layout ShortcutSheetLook::layout (juce::Rectangle<int> sheet, const std::vector<Entry>& entries)
{
    // Must be set before lastMetrics() is called, which chooses the set by it.
    compactLayout = sheet.getHeight() < compactBelowHeight;
    const auto& m = lastMetrics();
    const auto sections = sectionsOf (entries);
    const size_t n = sections.size();

    // The height left for the list once the card's other parts are taken off. A regular sheet 800
    // high gives 640 - 36 - 0 - 22 - 34 = 548. A very low sheet still gets a heading and one row,
    // even if the card then exceeds its share of the height.
    const int listLimit = std::max (m.firstHeadingHeight + m.rowHeight,
                                    (int) std::floor ((float) sheet.getHeight() * m.heightFraction) -
                                        2 * m.verticalPadding - m.hintGap - m.hintHeight - m.titleHeight);
    // The bar's strip beside the rows: its thickness and two pixels of air.
    const int scrollAllowance = regular.scrollBarThickness + 2;

    auto rowCount = [&] (size_t begin, size_t end)
    {
        int rows = 0;
        // The extra one stands for the section's heading.
        for (size_t s = begin; s < end; ++s)
            rows += (int) sections[s].count + 1;
        return rows;
    };

    auto sideHeight = [&] (size_t begin, size_t end)
    {
        int h = 0;
        // The top heading of a column is lower, as it has no line above it. Sections of 3 and 2
        // entries in the regular set take 30 + 72 + 48 + 48 = 198.
        for (size_t s = begin; s < end; ++s)
            h += m.rowHeight * (int) sections[s].count + (s == begin ? m.firstHeadingHeight : m.headingHeight);
        return h;
    };

    auto entriesIn = [&] (size_t begin, size_t end)
    {
        size_t count = 0;
        for (size_t s = begin; s < end; ++s)
            count += sections[s].count;
        return count;
    };

    // The split that balances the row counts best; on a tie, the lower of the taller sides.
    size_t split = 0;
    // Starting at the maximum makes the first candidate win. With fewer than two sections the loop
    // doesn't run, and split stays 0, meaning a single column.
    int bestDifference = INT_MAX, bestTaller = INT_MAX;

    for (size_t i = 1; i < n; ++i)
    {
        // Sections of 3, 2 and 4 entries count as 4, 3 and 5 rows: splitting after the first
        // differs by 4, after the second by 2, so the left column takes two sections.
        const int difference = std::abs (rowCount (0, i) - rowCount (i, n));
        const int taller = std::max (sideHeight (0, i), sideHeight (i, n));

        if (difference < bestDifference || (difference == bestDifference && taller < bestTaller))
        {
            split = i;
            bestDifference = difference;
            bestTaller = taller;
        }
    }

    struct Column
    {
        size_t begin, end;
        int x, width, keyColumn;
    };

    std::vector<Column> columns;
    int listWidth = 0;

    if (split > 0)
    {
        const size_t leftCount = entriesIn (0, split);
        // Sections lie one after another in the entry list, so a start index and a total count
        // describe a whole column.
        const int left = columnWidth (entries, sections[0].first, leftCount);
        const int right = columnWidth (entries, sections[split].first, entriesIn (split, n));
        const int needed =
            m.columnGap + 2 * m.horizontalPadding + left + right + (bestTaller > listLimit ? scrollAllowance : 0);

        // Both columns must fit at their full measured width, with the scroll bar's strip if the
        // taller one needs it; otherwise the single column below is used.
        if (sheet.getWidth() - sideMargin >= needed)
        {
            const int rightX = left + m.columnGap;
            columns.push_back ({0, split, 0, left, keyColumnWidth (entries, sections[0].first, leftCount)});
            columns.push_back (
                {split, n, rightX, right, keyColumnWidth (entries, sections[split].first, entriesIn (split, n))});
            listWidth = rightX + right;
        }
    }

    int contentHeight = 0;
    for (const auto& c : columns)
        contentHeight = std::max (contentHeight, sideHeight (c.begin, c.end));

    if (columns.empty())
    {
        contentHeight = sideHeight (0, n);
        // The strip is taken off here and added to the card again below, so scrolling doesn't
        // widen the card. A sheet 900 wide gives 600 - 52 = 548, or 540 when it scrolls; one 300
        // wide is raised to 280 and gives 228.
        listWidth = std::max (narrowestSingleColumn, std::min (m.singleColumnLimit, sheet.getWidth() - sideMargin)) -
                    2 * m.horizontalPadding - (contentHeight > listLimit ? scrollAllowance : 0);
        columns.push_back ({0, n, 0, listWidth, keyColumnWidth (entries, 0, entries.size())});
    }

    const bool scrolls = contentHeight > listLimit;
    Layout result;

    for (const auto& c : columns)
    {
        int y = 0;

        for (size_t s = c.begin; s < c.end; ++s)
        {
            const int headingHeight = s == c.begin ? m.firstHeadingHeight : m.headingHeight;
            // An entry index of -1 marks a heading, and its key column is 0. Entry rows carry
            // their index into the list and their column's key width.
            result.rows.push_back ({-1, sections[s].name, s == c.begin, {c.x, y, c.width, headingHeight}, 0});
            y += headingHeight;

            for (size_t e = sections[s].first; e < sections[s].first + sections[s].count; ++e)
            {
                result.rows.push_back ({(int) e, {}, false, {c.x, y, c.width, m.rowHeight}, c.keyColumn});
                y += m.rowHeight;
            }
        }
    }

    int viewportHeight = contentHeight;

    if (scrolls)
    {
        // End on a row boundary so that at rest no row is cut.
        viewportHeight = m.firstHeadingHeight + m.rowHeight;

        // Takes the lowest row edge within the limit from both columns. With a limit of 100 in the
        // regular set, rows end at 54, 78 and 102, so the viewport is 78 high. Headings don't
        // count, so a heading isn't the last thing shown without a row under it.
        for (const auto& row : result.rows)
            if (row.entryIndex >= 0 && row.bounds.getBottom() <= listLimit)
                viewportHeight = std::max (viewportHeight, row.bounds.getBottom());
    }

    const int allowance = scrolls ? scrollAllowance : 0;
    const int cardWidth = listWidth + 2 * m.horizontalPadding + allowance;
    // The same parts that were taken off for listLimit, so the card keeps to its share of the
    // sheet unless the minimum list height applies.
    const int cardHeight = m.titleHeight + 2 * m.verticalPadding + m.hintHeight + viewportHeight + m.hintGap;
    result.card = {sheet.getX() + (sheet.getWidth() - cardWidth) / 2,
                   sheet.getY() + (sheet.getHeight() - cardHeight) / 2, cardWidth, cardHeight};
    // The viewport includes the bar's strip but contentWidth below doesn't, so the bar stands
    // beside the rows and not over them.
    result.viewport = {result.card.getX() + m.horizontalPadding, result.card.getY() + m.verticalPadding + m.titleHeight,
                       listWidth + allowance, viewportHeight};
    result.contentWidth = listWidth;
    result.contentHeight = contentHeight;
    return result;
}

int ShortcutSheetLook::scrollBarThickness()
{
    return regular.scrollBarThickness;
}

void ShortcutSheetLook::paintCard (juce::Graphics& g, juce::Rectangle<int> sheet, juce::Rectangle<int> card)
{
    // Chosen from the sheet passed in, not from the last layout; both use the same threshold, so
    // the same sheet gives the same set.
    const auto& m = sheet.getHeight() < compactBelowHeight ? compact : regular;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (m.backdropAlpha * 255.0f)));
    g.fillRect (sheet);

    const auto area = card.toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (cardTop, area.getY(), cardBottom, area.getBottom()));
    g.fillRoundedRectangle (area, cardRadius);

    // Moved in by half a pixel so that the one-pixel stroke fills the card's outermost pixels
    // instead of being smeared over two.
    const auto outline =
        juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                                std::max (0.0f, area.getHeight() - 1.0f));
    g.setColour (cardOutline);
    g.drawRoundedRectangle (outline, cardRadius, 1.0f);

    const int textWidth = card.getWidth() - 2 * m.horizontalPadding;
    g.setColour (theme.brightText);
    g.setFont (font (15.0f, true));
    g.drawText ("Keyboard shortcuts",
                juce::Rectangle<int> (card.getX() + m.horizontalPadding, card.getY() + m.verticalPadding, textWidth,
                                      m.titleHeight - titleInset),
                juce::Justification::centredLeft, true);

    // The hint's box sits on the bottom padding: in the regular set the band is 40, and the text
    // gets its upper 22 pixels. The minimum keeps the band inside a very low card.
    const int band = std::min (card.getHeight(), m.hintHeight + m.verticalPadding);
    g.setColour (theme.dimText);
    g.setFont (font (12.0f, false));
    g.drawText ("Esc or click outside to close",
                juce::Rectangle<int> (card.getX() + m.horizontalPadding, card.getBottom() - band, textWidth,
                                      band - m.verticalPadding),
                juce::Justification::centredLeft, true);
}

void ShortcutSheetLook::paintHeading (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& heading,
                                      bool firstInColumn)
{
    const auto& m = lastMetrics();

    if (!firstInColumn)
    {
        g.setColour (theme.hairline);
        g.fillRect (juce::Rectangle<float> (row.getX(), row.getY() + (float) m.rowHeight * 0.5f, row.getWidth(), 1.0f));
    }

    g.setColour (theme.accent);
    g.setFont (font (13.0f, true));
    g.drawText (shortcutText::headingCase (heading),
                row.withTrimmedTop (std::max (0.0f, row.getHeight() - (float) m.rowHeight)),
                juce::Justification::centredLeft, true);
}

void ShortcutSheetLook::paintRow (juce::Graphics& g, juce::Rectangle<int> row, int keyWidth, const Entry& entry)
{
    g.setFont (rowFont());
    g.setColour (theme.dimText.interpolatedWith (theme.midText, theme.dimMix));
    // The gap keeps a long key text off the description: a column of 110 leaves 102 for it. A
    // column of 8 or less gets width 0 instead of a negative one.
    g.drawText (shortcutText::keys (entry.keysText),
                juce::Rectangle<int> (row.getX(), row.getY(), keyWidth < keyTextGap + 1 ? 0 : keyWidth - keyTextGap,
                                      row.getHeight()),
                juce::Justification::centredLeft, true);

    g.setColour (theme.brightText);
    g.drawText (shortcutText::description (entry.description),
                juce::Rectangle<int> (row.getX() + keyWidth, row.getY(), row.getWidth() - keyWidth, row.getHeight()),
                juce::Justification::centredLeft, true);
}

// Hides rows cut by the top or bottom of the list by painting the card's own background over them,
// so it has to run after the rows are drawn.
void ShortcutSheetLook::paintScrollEdges (juce::Graphics& g, juce::Rectangle<int> card, juce::Rectangle<int> listArea,
                                          int scrollY, int contentHeight)
{
    const auto& m = lastMetrics();

    auto cover = [&] (juce::Rectangle<int> r)
    {
        // Also keeps the division by the card's height below from dividing by zero.
        if (r.isEmpty() || card.getHeight() <= 0)
            return;

        const auto h = (float) card.getHeight();
        // Colours are taken at the patch's place within the card, so its gradient continues the
        // card's and no edge shows.
        const auto top = cardColourAt ((float) (r.getY() - card.getY()) / h);
        const auto bottom = cardColourAt ((float) (r.getBottom() - card.getY()) / h);
        g.setGradientFill (juce::ColourGradient::vertical (top, (float) r.getY(), bottom, (float) r.getBottom()));
        g.fillRect (r);
    };

    // The rows are whole multiples of the row height after the first heading.
    auto partOfRow = [&] (int y)
    { return y > m.firstHeadingHeight ? (y - m.firstHeadingHeight) % m.rowHeight : y % m.firstHeadingHeight; };

    const int end = scrollY + listArea.getHeight();

    if (end < contentHeight)
    {
        // The pixels showing of the row cut at the bottom. With scrollY 10 and a regular list 78
        // high, end is 88 and (88 - 30) % 24 = 10, so the last 10 pixels are covered. At the end
        // of the content nothing is cut and this is skipped.
        const int cut = partOfRow (end);
        if (cut > 0)
            cover (listArea.withTop (listArea.getBottom() - cut));
    }

    if (scrollY > 0)
    {
        const int hidden = partOfRow (scrollY);
        if (hidden > 0)
        {
            // At the top the visible rest of the row is covered: scrollY 60 hides 6 of 24 pixels,
            // so 18 are covered; scrollY 10 hides 10 of the first heading's 30, so 20 are.
            const int rowHeight = scrollY > m.firstHeadingHeight ? m.rowHeight : m.firstHeadingHeight;
            cover (listArea.withHeight (rowHeight - hidden));
        }
    }
}

void ShortcutSheetLook::styleScrollBar (juce::ScrollBar& bar)
{
    bar.setColour (juce::ScrollBar::thumbColourId, theme.dimText.withAlpha ((juce::uint8) 0x80));
    // The track and background are transparent so that the card's gradient shows behind the thumb.
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace ostrel::family
