#pragma once

#include "toolkit/ui/ShortcutList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tovik2::ui
{
/**
    Geometry and painting of the shortcut sheet. The sheet asks its look for
    everything it shows; a product family supplies one, and the sheet falls
    back to a plain style of its own without.
*/
class ShortcutSheetLook
{
public:
    using Entry = ShortcutList::Entry;

    /** One row of the list: a section heading or an entry. */
    struct Row
    {
        /** -1 for a section heading row, otherwise the index into the entries. */
        int entryIndex = -1;
        /** The section title of a heading row, empty otherwise. */
        juce::String heading;
        /** For heading rows: the heading opens its column. */
        bool firstInColumn = false;
        /** In list coordinates. */
        juce::Rectangle<int> bounds;
        /** For entry rows; 0 for headings. */
        int keyColumnWidth = 0;
    };

    struct Layout
    {
        juce::Rectangle<int> card;
        /** The list viewport's bounds in the sheet. */
        juce::Rectangle<int> viewport;
        /** The list's size. */
        int contentWidth = 0;
        int contentHeight = 0;
        std::vector<Row> rows;
    };

    virtual ~ShortcutSheetLook() = default;

    virtual Layout layout (juce::Rectangle<int> sheet, const std::vector<Entry>& entries) = 0;

    /** The scroll bar thickness; 0 or less means the look-and-feel's default. */
    virtual int scrollBarThickness() = 0;

    /** Backdrop, card, title and footer. */
    virtual void paintCard (juce::Graphics& g, juce::Rectangle<int> sheet, juce::Rectangle<int> card) = 0;

    virtual void paintHeading (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& heading,
                               bool firstInColumn) = 0;

    virtual void paintRow (juce::Graphics& g, juce::Rectangle<int> row, int keyColumnWidth, const Entry& entry) = 0;

    /** Drawn over the list for rows cut by the viewport's edges. */
    virtual void paintScrollEdges (juce::Graphics& g, juce::Rectangle<int> card, juce::Rectangle<int> listArea,
                                   int scrollY, int contentHeight) = 0;

    virtual void styleScrollBar (juce::ScrollBar& bar) = 0;
};
} // namespace tovik2::ui
