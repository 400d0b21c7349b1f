// The editor's keys and its shortcut sheet. One list feeds both: the key handler runs the
// actions of its key rows, and the sheet shows every row, the described gestures included.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/ShortcutSheet.h"

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;

// A gesture the sheet only describes. It holds no key press and no action, so the key handler has
// nothing to run for it.
struct DescribedRow
{
    const char* keys;
    const char* description;
};

constexpr DescribedRow echoStageRows[] = {
    {"Drag a head node", "Sideways = time, up and down = depth"},
    {"Drag the lane rail", "Time only"},
    {"Drag the last repeat", "Feedback: grow the train outward"},
    {"ALT + drag", "Feedback, anywhere on the lane"},
    {"SHIFT + drag", "Fine adjust, 0.25x (the stage's own grammar)"},
    {"Wheel over a lane", "Feedback, 5 % steps; SHIFT = 1 %"},
    {"CMD + wheel", "Time: one note value synced, one semitone free"},
    {"ALT + wheel", "Depth, 5 steps; SHIFT = 1"},
    {"Double-click", "Reset what is under the pointer: node = depth, rail = feedback"},
    {"Right-click a lane", "Lane menu: on, sync, reverse, resets, copy A to B"},
};

constexpr DescribedRow engineDeckRows[] = {
    {"Click a value", "Exact native entry; Return commits, Escape cancels"},
    {"Time: Edit", "Exact free time or a synced division menu"},
    {"Drag the time readout", "Scrub: note values synced, ms free; SHIFT = fine"},
    {"Wheel the time readout", "One note value synced, one semitone free; SHIFT = 10 cents"},
    {"Double-click the time", "Reset the value the readout is showing"},
    {"Wheel the Depth fader", "Stage position, 5 steps; SHIFT = 1"},
    {"Wheel the machine or the words", "Steps the machine, filter, pitch mode and routing"},
};

// Takes the table by reference so that its length is deduced and tables of different sizes share
// this code. The section is set before the rows go in and stays set afterwards, so the next group
// has to set its own.
template <size_t n>
void addDescribed (tovik2::ui::ShortcutList& list, const char* section, const DescribedRow (&rows)[n])
{
    list.section = section;
    // The empty key list and empty action mark the row as text only; keyPressed skips it.
    for (const auto& row : rows)
        list.append ({}, row.keys, row.description, {});
}

// Null both when nothing is owned yet and when the component is of another type, so keyPressed can
// test for an open sheet with one pointer check.
tovik2::ui::ShortcutSheet* sheetOf (const std::unique_ptr<juce::Component>& owned)
{
    return dynamic_cast<tovik2::ui::ShortcutSheet*> (owned.get());
}
} // namespace

void Editor::buildShortcuts()
{
    shortcuts.addControlsSection();
    addDescribed (shortcuts, "ECHO STAGE", echoStageRows);
    addDescribed (shortcuts, "ENGINE DECK", engineDeckRows);

    using juce::KeyPress;
    const int command = juce::ModifierKeys::commandModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    // The product's name as it is written: the sheet keeps a heading in mixed case as it stands.
    shortcuts.section = processor.getName();
    // A key press also compares its modifiers, so CMD Z does not catch CMD SHIFT Z and the two
    // rows can stand in either order.
    shortcuts.add (KeyPress ('z', command, 0), "Undo", [this] { undoOrRedo (false); });
    // Two key presses share one row and one action, while the sheet shows a single text for them.
    shortcuts.append ({KeyPress ('z', command | shift, 0), KeyPress ('y', command, 0)}, "CMD SHIFT Z", "Redo",
                      [this] { undoOrRedo (true); });
    shortcuts.add (KeyPress ('['), "Previous preset", [this] { stepPreset (-1); });
    shortcuts.add (KeyPress (']'), "Next preset", [this] { stepPreset (+1); });
    // selectEngine leaves the engine already shown alone, open entries included.
    shortcuts.add (KeyPress ('1'), "Engine A's deck", [this] { selectEngine (0); });
    shortcuts.add (KeyPress ('2'), "Engine B's deck", [this] { selectEngine (1); });
    shortcuts.add (KeyPress ('a'), "Toggle the A / B slot",
                   [this]
                   {
                       // Open entries are closed before the slot changes, so an edit in progress
                       // is not carried over to the other slot's settings.
                       if (!closeOpenEntries())
                           return;
                       processor.selectSlot (!processor.slotIsB.load());
                       refreshPresetDisplay();
                   });
    shortcuts.add (KeyPress ('b'), "Toggle bypass", [this] { toggleBypass(); });
    // The key handler opens and closes the sheet itself.
    shortcuts.append ({}, "?", "Open this shortcut sheet", {});
    shortcuts.append ({}, "ESC", "Close this sheet", {});
}

void Editor::toggleBypass()
{
    auto* bypass = processor.parameters.getParameter ("bypass");
    if (bypass == nullptr)
        return;
    // The transaction is named and begun before the value moves, which makes each toggle an undo
    // step of its own.
    processor.undoGuard.beginNewTransaction (bypass->getName (32));
    bypass->beginChangeGesture();
    // The value is normalised, so anything above 0.5 counts as bypassed: 1.0 becomes 0.0, and 0.0
    // becomes 1.0.
    bypass->setValueNotifyingHost (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
    bypass->endChangeGesture();
}

// The order of the checks is the rule here: the controller sheet, then a focused text field, then
// the shortcut sheet, and only then the shortcuts. True means the key is used up; false lets it
// travel on to the parent and the host.
bool Editor::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool escape = code == juce::KeyPress::escapeKey;

    // The controller sheet is modal over the editor: only Tab moves on through the host.
    if (controllerSheet != nullptr && controllerSheet->isVisible())
    {
        // Escape with a modifier held does not close the sheet, but the return below still
        // swallows it.
        if (escape && !key.getModifiers().isAnyModifierKeyDown())
        {
            controllerSheet->close();
            return true;
        }
        return code != juce::KeyPress::tabKey;
    }

    // Without this, typing "a" or "b" into a field would switch the slot or the bypass.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (auto* sheet = sheetOf (shortcutSheet); sheet != nullptr && sheet->isVisible())
    {
        // The other keys are passed on, not run, so no shortcut changes a setting behind the open
        // sheet.
        if (!escape)
            return false;
        sheet->dismiss();
        return true;
    }

    // Tests the typed character and not the key code, since the key that gives a question mark
    // differs between keyboard layouts.
    if (key.getTextCharacter() == '?')
    {
        showShortcuts();
        return true;
    }

    for (const auto& entry : shortcuts.entries)
    {
        if (!entry.action)
            continue;
        for (const auto& press : entry.keyPresses)
            if (press == key)
            {
                entry.action();
                return true;
            }
    }
    return false;
}

void Editor::showShortcuts()
{
    if (!closeOpenEntries())
        return;
    const auto sheetLook = shortcutLook;
    // Made on first use and kept hidden between openings.
    if (shortcutSheet == nullptr)
    {
        shortcutSheet = std::make_unique<tovik2::ui::ShortcutSheet>();
        addChildComponent (*shortcutSheet);
    }

    auto& sheet = *sheetOf (shortcutSheet);
    if (sheet.look != sheetLook)
        sheet.setLook (sheetLook);
    sheet.setBounds (getLocalBounds());
    sheet.list.entries = shortcuts.entries;
    // Setting the same bounds again does not trigger a layout, so the copied rows are laid out by
    // hand.
    if (sheet.getWidth() > 0)
        sheet.resized();
    sheet.setVisible (true);
    sheet.toFront (true);
    sheet.grabKeyboardFocus();
}
