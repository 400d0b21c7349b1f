/*
 * Shows shortcut entries on a scrolling card and closes on Escape or a press outside it. resized()
 * asks the active look for a layout and hands the resulting rows to the list, which paints from
 * them. Rows refer to entries by index, so changed entries need a new layout. setLook() repeats
 * the layout once the sheet has a size, and both ways of closing end in dismiss().
 */
#include "toolkit/ui/ShortcutSheet.h"

namespace tovik2::ui
{
void ShortcutSheet::ListComponent::paint (juce::Graphics& g)
{
    auto& painter = look != nullptr ? *look : detail::plainShortcutSheetLook();
    const auto clip = g.getClipBounds();

    if (clip.isEmpty())
        return;

    for (const auto& row : rows)
    {
        if (row.bounds.isEmpty() || !row.bounds.intersects (clip))
            continue;

        // A negative index marks a heading. An index past the end, left from the layout of a
        // longer list, is passed over: with 5 entries, index 5 draws nothing.
        if (row.entryIndex < 0)
            painter.paintHeading (g, row.bounds.toFloat(), row.heading, row.firstInColumn);
        else if (row.entryIndex < (int) entries.size())
            painter.paintRow (g, row.bounds, row.keyColumnWidth, entries[(size_t) row.entryIndex]);
    }
}

ShortcutSheet::ShortcutSheet()
{
    setTitle ("Keyboard shortcuts");
    setDescription ("The plugin's shortcut and gesture guide");
    setTooltip (juce::String::fromUTF8 ("KEYBOARD SHORTCUTS \xe2\x80\x94 gesture and key guide; "
                                        "Esc or click outside closes"));
    setWantsKeyboardFocus (true);

    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    restorePlainScrollBar();
    addAndMakeVisible (viewport);
}

ShortcutSheet::~ShortcutSheet()
{
    // The list is declared after the viewport and so destroyed before it; it is detached first,
    // and not deleted, being a member.
    viewport.setViewedComponent (nullptr, false);
}

ShortcutSheetLook& ShortcutSheet::activeLook()
{
    return look != nullptr ? *look : detail::plainShortcutSheetLook();
}

void ShortcutSheet::restorePlainScrollBar()
{
    detail::plainShortcutSheetLook().styleScrollBar (viewport.getVerticalScrollBar());
    viewport.setScrollBarThickness (plainScrollBarThickness);
}

void ShortcutSheet::setLook (std::shared_ptr<ShortcutSheetLook> newLook)
{
    if (newLook == look)
        return;

    look = std::move (newLook);
    // The list keeps a bare pointer, and the assignment above may have freed the old look, so this
    // must follow before anything paints.
    list.look = look.get();

    if (look != nullptr)
    {
        look->styleScrollBar (viewport.getVerticalScrollBar());
        // Zero or less gives the look-and-feel's default.
        viewport.setScrollBarThickness (look->scrollBarThickness());
    }
    else
    {
        restorePlainScrollBar();
    }

    // A new look leaves the size unchanged, so no resize would come by itself; a sheet without a
    // size waits for its first bounds.
    if (!getLocalBounds().isEmpty())
        resized();

    repaint();
}

void ShortcutSheet::dismiss()
{
    setVisible (false);

    // The owner may delete the sheet here: nothing may follow.
    if (onDismiss)
        onDismiss();
}

void ShortcutSheet::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void ShortcutSheet::resized()
{
    auto result = activeLook().layout (getLocalBounds(), list.entries);
    cardBounds = result.card;
    list.rows = std::move (result.rows);
    viewport.setBounds (result.viewport);
    list.setSize (result.contentWidth, result.contentHeight);
    // Needed when the rows change but the content size does not, as setSize() then repaints
    // nothing.
    list.repaint();
}

void ShortcutSheet::paint (juce::Graphics& g)
{
    activeLook().paintCard (g, getLocalBounds(), cardBounds);
}

void ShortcutSheet::paintOverChildren (juce::Graphics& g)
{
    // The list's width is used, not the viewport's, to leave out the scroll bar: with a viewport
    // of 600 and content of 592, the edges span 592.
    activeLook().paintScrollEdges (
        g, cardBounds, {viewport.getX(), viewport.getY(), std::max (0, list.getWidth()), viewport.getHeight()},
        viewport.getViewPositionY(), list.getHeight());
}

bool ShortcutSheet::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        // The sheet may be gone after this call, so no member may be used before returning.
        dismiss();
        return true;
    }

    return false;
}

void ShortcutSheet::mouseDown (const juce::MouseEvent& e)
{
    if (!cardBounds.contains (e.getPosition()))
        dismiss();
}

void ShortcutSheet::visibilityChanged()
{
    // Opening the sheet takes the keys, so Escape reaches it.
    if (isShowing())
        grabKeyboardFocus();
}
} // namespace tovik2::ui
