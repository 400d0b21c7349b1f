#pragma once

#include "toolkit/ui/ShortcutSheetLook.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovik2::ui
{
/**
    The keyboard-shortcut sheet: a modal overlay over the whole editor that
    lists a ShortcutList's entries by section on a card, scrolled when they do
    not fit. It closes itself on Escape and on a press outside the card and
    then tells its owner through onDismiss.

    The owner adds it as a child, gives it a look, copies the entries into
    `list`, sizes it to itself and shows it; the sheet takes the keyboard focus
    when it appears and follows its parent's size. Without a look it lays out
    and paints in a plain style of its own. Message thread only.
*/
class ShortcutSheet : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The scrolled list of rows; it paints only the rows inside its clip. */
    class ListComponent : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        std::vector<ShortcutList::Entry> entries;
        int keyColumnWidth = 150;
        /** The sheet's look (not owned); null paints in the plain style. */
        ShortcutSheetLook* look = nullptr;
        std::vector<ShortcutSheetLook::Row> rows;
    };

    ShortcutSheet();
    ~ShortcutSheet() override;

    /** Shares a look with the owner (null: the plain style). */
    void setLook (std::shared_ptr<ShortcutSheetLook> newLook);

    /** Hides the sheet and calls onDismiss. */
    void dismiss();

    void parentSizeChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;

    /** Called whenever the sheet closes itself. */
    std::function<void()> onDismiss;
    /** The card in sheet coordinates, from the last layout. */
    juce::Rectangle<int> cardBounds;
    /** Scrolls `list` without owning it. */
    juce::Viewport viewport;
    ListComponent list;
    std::shared_ptr<ShortcutSheetLook> look;

    /** The scroll bar's thickness and thumb without a look. */
    static constexpr int plainScrollBarThickness = 8;
    static constexpr juce::uint32 plainThumbColour = 0xff4e555f;

private:
    ShortcutSheetLook& activeLook();
    void restorePlainScrollBar();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutSheet)
};

namespace detail
{
/** The sheet's own style when no look is set: one column on a centred card
    280 to 620 wide and at most 80 % of the sheet's height, key caps in small
    bold type, texts as given. Holds no state. */
ShortcutSheetLook& plainShortcutSheetLook();
} // namespace detail
} // namespace tovik2::ui
