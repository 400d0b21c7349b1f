// The sheet's list of controls: which are listed, their order, the selection
// and the mapping editor's enablement that follows it.

#include "midi/ControllerSheet.h"

#include <algorithm>

namespace ostrel::midi
{
// Rebuilds controls from allControls through the search text, then restores the selection by id,
// since a row index means nothing once the order changes. The selection is dropped first so that
// no state refers to rows about to disappear.
void ControllerSheet::applyFilter()
{
    const auto remembered = selectedId;
    selectedId.clear();
    list.deselectAllRows();
    setEditorEnabled (false);
    controls.clear();

    const auto query = searchField.getText().trim();

    for (const auto& c : allControls)
    {
        // An empty query lets every control through. Otherwise the text may match the name or the
        // id, ignoring case: "cut" keeps a control named "Filter Cutoff".
        if (query.isNotEmpty() && !c.name.containsIgnoreCase (query) && !c.id.containsIgnoreCase (query))
            continue;

        Control entry{c.id, c.name, false, {}};
        entry.mapping.cc = 0;

        if (auto m = findMapping (c.id))
        {
            entry.hasMapping = true;
            entry.mapping = *m;
        }

        controls.push_back (std::move (entry));
    }

    // Mapped controls come first, then names in order ignoring case; equal names keep their order
    // from allControls. B and C mapped with A unmapped gives B, C, A. refreshComponentForRow needs
    // this grouping to find the one row that carries the separator.
    std::stable_sort (controls.begin(), controls.end(),
                      [] (const Control& a, const Control& b)
                      {
                          if (a.hasMapping != b.hasMapping)
                              return a.hasMapping;

                          return a.name.compareIgnoreCase (b.name) < 0;
                      });

    // The list box must learn the new row count before selectControl asks it to select a row.
    list.updateContent();

    // In one column the list's height follows its row count, so a filter change alters the layout.
    if (!wide && getWidth() > 0)
        resized();

    // If the filter now hides this control, selectControl finds no row and leaves nothing
    // selected.
    if (remembered.isNotEmpty())
        selectControl (remembered);

    repaint();
}

// Makes the control with this id the selected one, in the list and in the mapping editor. An id
// that the filter has left out clears the selection instead.
void ControllerSheet::selectControl (const juce::String& parameterId)
{
    const auto found =
        std::find_if (controls.begin(), controls.end(), [&] (const Control& c) { return c.id == parameterId; });

    if (found == controls.end())
    {
        selectedId.clear();
        list.deselectAllRows();
        setEditorEnabled (false);
        editorMessage.clear();
        list.updateContent();
        repaint();
        return;
    }

    // Turns null if the sheet is deleted while loadMapping runs; the check after that call keeps
    // the rest from touching a dead object.
    const SafePointer<ControllerSheet> self (this);
    const int index = (int) std::distance (controls.begin(), found);
    // Set before selectRow, which calls back into selectedRowsChanged: finding the id already
    // current, that method stops instead of selecting again. setEditorEnabled also reads it.
    // parameterId may be a row's own id, which a list refresh can rewrite, so it is not read after
    // the lookup below.
    selectedId = parameterId;
    const auto mapping = findMapping (parameterId);
    // A control without a mapping can be selected, but there is nothing to edit until one is
    // learned.
    setEditorEnabled (mapping.has_value());
    editorMessage.clear();

    if (mapping)
    {
        loadMapping (*mapping);

        if (self == nullptr)
            return;
    }

    if (list.getSelectedRow() != index)
        list.selectRow (index);

    list.scrollToEnsureRowIsOnscreen (index);
    list.updateContent();

    if (!wide)
    {
        // One column: the list is as tall as its rows and the main viewport scrolls.
        const int top = list.getY() + index * list.getRowHeight();
        const int bottom = top + list.getRowHeight();
        const int viewTop = viewport.getViewPositionY();
        const int viewHeight = viewport.getViewHeight();

        // Scrolls only as far as needed. With the list at 100, rows 30 high and index 10, the row
        // spans 400 to 430; a view 300 high at position 0 moves to 130.
        if (top < viewTop)
            viewport.setViewPosition (0, top);
        else if (bottom > viewTop + viewHeight)
            viewport.setViewPosition (0, bottom - viewHeight);
    }

    repaint();
}

// Gives a copy of the first mapping for the parameter, or nothing when it has none.
std::optional<MidiLearn::Mapping> ControllerSheet::findMapping (const juce::String& parameterId) const
{
    for (const auto& m : mappings)
        if (m.parameter == parameterId)
            return m;

    return std::nullopt;
}

void ControllerSheet::setEditorEnabled (bool enabled)
{
    for (juce::Component* c :
         {(juce::Component*) &ccField, (juce::Component*) &channelField, (juce::Component*) &rangeStartField,
          (juce::Component*) &rangeEndField, (juce::Component*) &fourteenWord, (juce::Component*) &applyWord})
        c->setEnabled (enabled);

    // The toggle choice is offered only for a boolean parameter, looked up by selectedId, so
    // callers set that id before enabling the editor.
    bool boolean = false;

    for (auto* p : editor.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged != nullptr && ranged->paramID == selectedId)
            boolean = ranged->isBoolean();

    toggleWord.setEnabled (enabled && boolean);

    if (getWidth() > 0)
        resized();
}

// Fills the editor without sending change notifications, so loading is not taken for an edit. The
// range is stored as fractions and shown as percentages: 0.255 reads 25.5.
void ControllerSheet::loadMapping (const MidiLearn::Mapping& mapping)
{
    constexpr int percentDecimals = 1;
    ccField.setText (juce::String (mapping.cc), false);
    channelField.setText (juce::String (mapping.channel), false);
    rangeStartField.setText (juce::String (mapping.min * 100.0f, percentDecimals), false);
    rangeEndField.setText (juce::String (mapping.max * 100.0f, percentDecimals), false);
    fourteenWord.setToggleState (mapping.highResolution, juce::dontSendNotification);
    toggleWord.setToggleState (mapping.toggle, juce::dontSendNotification);
    syncToggleMode();
}

//==============================================================================
int ControllerSheet::getNumRows()
{
    return (int) controls.size();
}

juce::String ControllerSheet::getNameForRow (int row)
{
    return juce::isPositiveAndBelow (row, (int) controls.size()) ? controls[(size_t) row].name : juce::String();
}

// Follows selection changes made in the list itself, such as arrow keys. A cleared selection
// arrives as -1 and is ignored, as is the control that is already selected.
void ControllerSheet::selectedRowsChanged (int lastRowSelected)
{
    if (juce::isPositiveAndBelow (lastRowSelected, (int) controls.size()) &&
        controls[(size_t) lastRowSelected].id != selectedId)
        selectControl (controls[(size_t) lastRowSelected].id);
}

} // namespace ostrel::midi
