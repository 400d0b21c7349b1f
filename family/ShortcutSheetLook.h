#pragma once

#include "family/Theme.h"
#include "toolkit/ui/ShortcutSheetLook.h"

namespace ostrel::family
{
/**
    The family's shortcut sheet: the sections in one or two balanced columns
    on a centred card sized to the window (a compact set for windows under
    540 pixels high), keys and descriptions in the family's wording, and the
    list's scrolled edges masked so that at rest it shows whole rows.

    The editor makes one as a shared object from its theme and gives it to
    the sheet. Message thread only.
*/
class ShortcutSheetLook : public tovik2::ui::ShortcutSheetLook
{
public:
    /** The layout values of one set. */
    struct Metrics
    {
        int horizontalPadding;
        int verticalPadding;
        int titleHeight;
        int hintHeight;
        int rowHeight;
        int firstHeadingHeight;
        int headingHeight;
        int columnGap;
        int descriptionGap;
        int singleColumnLimit;
        int scrollBarThickness;
        int keyColumnPadding;
        float heightFraction;
        int hintGap;
        float backdropAlpha;
    };

    static const Metrics regular;
    static const Metrics compact;
    /** Sheets lower than this use the compact set. */
    static constexpr int compactBelowHeight = 540;
    static constexpr int narrowestKeyColumn = 110;
    static constexpr int widestKeyColumn = 240;

    explicit ShortcutSheetLook (Theme theme);

    Layout layout (juce::Rectangle<int> sheet, const std::vector<Entry>& entries) override;
    int scrollBarThickness() override;
    void paintCard (juce::Graphics& g, juce::Rectangle<int> sheet, juce::Rectangle<int> card) override;
    void paintHeading (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& heading,
                       bool firstInColumn) override;
    void paintRow (juce::Graphics& g, juce::Rectangle<int> row, int keyColumnWidth, const Entry& entry) override;
    void paintScrollEdges (juce::Graphics& g, juce::Rectangle<int> card, juce::Rectangle<int> listArea, int scrollY,
                           int contentHeight) override;
    void styleScrollBar (juce::ScrollBar& bar) override;

    /** Whether the last layout used the compact set. */
    bool lastLayoutWasCompact() const noexcept { return compactLayout; }

    /** The key column width for a range of entries: the widest key text as
        shown, rounded up, plus the padding, within 110 to 240. */
    static int keyColumnWidth (const std::vector<Entry>& entries, size_t first, size_t count);

    /** A range's column width: its key column, its widest description as shown, rounded up, and the gap. */
    static int columnWidth (const std::vector<Entry>& entries, size_t first, size_t count);

private:
    const Metrics& lastMetrics() const noexcept { return compactLayout ? compact : regular; }

    Theme theme;
    bool compactLayout = false;
};
} // namespace ostrel::family
