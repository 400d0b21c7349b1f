// The editor's keys, in the key handler's order of precedence, and the shortcut sheet they share
// their list with.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenEntry.h"

#include "family/ShortcutText.h"
#include "toolkit/ui/ShortcutSheet.h"

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;
using pendrel::test::EditorFixture;
using Entry = tovik2::ui::ShortcutList::Entry;

// Kept as plain ints so that they can be combined with | and passed to typed(). In JUCE the
// command modifier is Cmd on macOS and Ctrl on Windows and Linux.
constexpr int command = ModifierKeys::commandModifier;
constexpr int shift = ModifierKeys::shiftModifier;

/** A key as the window system delivers it: the key code and the character it types. */
KeyPress typed (int code, int modifiers = 0, juce::juce_wchar text = 0)
{
    return KeyPress (code, ModifierKeys (modifiers), text);
}

// Collects one section's rows in list order. The pointers lead into the list's own entries, so
// they are valid only while that list lives unchanged. An unknown title gives an empty result,
// which is why callers assert the size before indexing.
std::vector<const Entry*> section (const tovik2::ui::ShortcutList& list, const juce::String& title)
{
    std::vector<const Entry*> rows;
    for (const auto& e : list.entries)
        if (e.section == title)
            rows.push_back (&e);
    return rows;
}

// Most tests hand keys straight to the editor's keyPressed() and check both its result, true when
// the editor consumed the key, and the state behind it. Undo tests must flush parameter changes
// into the tree before they look at the undo record.
class Shortcuts : public EditorFixture
{
protected:
    /** An undoable change of Mix, as the face makes one. */
    void changeMix (float value)
    {
        // The transaction is opened before the value changes and the flush comes last, so the
        // change is recorded as one undo step of its own.
        processor.undoGuard.beginNewTransaction ("Mix");
        setRaw ("mix", value);
        flush();
    }

    /** The parameter tree, and with it the undo record, catches up with the parameters. */
    void flush() { (void) processor.parameters.copyState(); }

    // Reads the value in the parameter's own units, such as 66, and not normalised to 0..1.
    float mix() const { return processor.parameters.getRawParameterValue ("mix")->load(); }

    // Null both before the sheet is first made and if the component is of another type.
    tovik2::ui::ShortcutSheet* sheet() const
    {
        return dynamic_cast<tovik2::ui::ShortcutSheet*> (editor->shortcutSheet.get());
    }
};

TEST_F (Shortcuts, TheListHoldsTheExactRowsOfItsFourSections)
{
    const auto& list = editor->shortcuts;
    // The expected rows come from the same call the toolkit offers, so this checks that the
    // section is included whole and in order, not how it is worded.
    tovik2::ui::ShortcutList controls;
    controls.addControlsSection();
    const auto controlRows = section (list, "CONTROLS");
    ASSERT_EQ (controlRows.size(), controls.entries.size());
    for (size_t i = 0; i < controlRows.size(); ++i)
        EXPECT_EQ (controlRows[i]->keysText, controls.entries[i].keysText);

    const std::vector<std::pair<juce::String, juce::String>> echoStage{
        {"Drag a head node", "Sideways = time, up and down = depth"},
        {"Drag the lane rail", "Time only"},
        {"Drag the last repeat", "Feedback: grow the train outward"},
        {"ALT + drag", "Feedback, anywhere on the lane"},
        {"SHIFT + drag", "Fine adjust, 0.25x (the stage's own grammar)"},
        {"Wheel over a lane", "Feedback, 5 % steps; SHIFT = 1 %"},
        {"CMD + wheel", "Time: one note value synced, one semitone free"},
        {"ALT + wheel", "Depth, 5 steps; SHIFT = 1"},
        {"Double-click", "Reset what is under the pointer: node = depth, rail = feedback"},
        {"Right-click a lane", "Lane menu: on, sync, reverse, resets, copy A to B"}};
    const std::vector<std::pair<juce::String, juce::String>> engineDeck{
        {"Click a value", "Exact native entry; Return commits, Escape cancels"},
        {"Time: Edit", "Exact free time or a synced division menu"},
        {"Drag the time readout", "Scrub: note values synced, ms free; SHIFT = fine"},
        {"Wheel the time readout", "One note value synced, one semitone free; SHIFT = 10 cents"},
        {"Double-click the time", "Reset the value the readout is showing"},
        {"Wheel the Depth fader", "Stage position, 5 steps; SHIFT = 1"},
        {"Wheel the machine or the words", "Steps the machine, filter, pitch mode and routing"}};
    for (const auto& [title, expected] : {std::pair{"ECHO STAGE", echoStage}, std::pair{"ENGINE DECK", engineDeck}})
    {
        const auto rows = section (list, title);
        ASSERT_EQ (rows.size(), expected.size()) << title;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i]->keysText, expected[i].first);
            EXPECT_EQ (rows[i]->description, expected[i].second);
            // These rows describe mouse gestures: they are text for the sheet and must not bind a
            // key or run anything.
            EXPECT_TRUE (rows[i]->keyPresses.isEmpty());
            EXPECT_FALSE (rows[i]->action);
        }
    }

    // One expected row: its two texts and how many key presses are bound to it.
    struct KeyRow
    {
        const char* keys;
        const char* description;
        int presses;
    };
    // Redo has two presses, since Cmd+Y works as well as Cmd+Shift+Z. The last two rows have none:
    // the list only documents "?" and Escape, and the key handler deals with them itself.
    const KeyRow product[] = {{"CTRL Z", "Undo", 1},
                              {"CMD SHIFT Z", "Redo", 2},
                              {"[", "Previous preset", 1},
                              {"]", "Next preset", 1},
                              {"1", "Engine A's deck", 1},
                              {"2", "Engine B's deck", 1},
                              {"A", "Toggle the A / B slot", 1},
                              {"B", "Toggle bypass", 1},
                              {"?", "Open this shortcut sheet", 0},
                              {"ESC", "Close this sheet", 0}};
    const auto rows = section (list, "Pendrel Delay");
    ASSERT_EQ (rows.size(), std::size (product));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i]->keysText, product[i].keys);
        EXPECT_EQ (rows[i]->description, product[i].description);
        EXPECT_EQ (rows[i]->keyPresses.size(), product[i].presses) << product[i].keys;
        // A row has an action exactly when it has a key press.
        EXPECT_EQ ((bool) rows[i]->action, product[i].presses > 0) << product[i].keys;
    }
    // The sections above have 10, 7 and 10 rows besides the controls, so a matching total rules
    // out rows under a title that is not checked here.
    EXPECT_EQ (list.entries.size(), controls.entries.size() + 10 + 7 + 10);
    EXPECT_EQ (list.entries.back().section, "Pendrel Delay");
}

// Capitalised section titles become sentence case, as "ECHO STAGE" turns into "Echo stage", while
// the mixed-case product name keeps its second capital. Duplicates are dropped in order of first
// appearance, so the section order is checked too.
TEST_F (Shortcuts, TheSheetsHeadingsKeepTheProductNameAsItIsWritten)
{
    juce::StringArray headings;
    for (const auto& e : editor->shortcuts.entries)
        headings.addIfNotAlreadyThere (ostrel::family::shortcutText::headingCase (e.section));
    EXPECT_EQ (headings.joinIntoString (", "), "Controls, Echo stage, Engine deck, Pendrel Delay");
}

TEST_F (Shortcuts, UndoAndRedoKeysTakeCommandOnlyAndAPlainZDoesNothing)
{
    const float before = mix();
    changeMix (66.0f);

    // False means the editor did not consume the key, so it can travel on to whoever else wants
    // it.
    EXPECT_FALSE (editor->keyPressed (typed ('z', 0, 'z')));
    EXPECT_NEAR (mix(), 66.0f, 0.01f);
    EXPECT_TRUE (editor->keyPressed (typed ('z', command)));
    EXPECT_NEAR (mix(), before, 0.01f);
    // The upper-case key code stands for the same key, since Shift may change the case that is
    // delivered.
    EXPECT_TRUE (editor->keyPressed (typed ('Z', command | shift)));
    EXPECT_NEAR (mix(), 66.0f, 0.01f);

    // Undoes once more so that Cmd+Y has something to redo.
    EXPECT_TRUE (editor->keyPressed (typed ('z', command)));
    EXPECT_TRUE (editor->keyPressed (typed ('y', command)));
    EXPECT_NEAR (mix(), 66.0f, 0.01f);
}

TEST_F (Shortcuts, PresetEngineAndSlotKeys)
{
    // Starts away from the ends of the list so that no step can wrap or stop: 10 goes to 9, then
    // to 10 and 11.
    processor.setCurrentProgram (10);
    EXPECT_TRUE (editor->keyPressed (typed ('[', 0, '[')));
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_TRUE (editor->keyPressed (typed (']', 0, ']')));
    EXPECT_TRUE (editor->keyPressed (typed (']', 0, ']')));
    EXPECT_EQ (processor.getCurrentProgram(), 11);
    EXPECT_EQ (editor->header->presetName, processor.getProgramName (11));

    // On engine A already, "1" does nothing at all: not even an open entry is closed.
    pendrel::test::openStageEntry (*editor);
    // The key is consumed even though nothing changes. The entry that is still open shows that
    // lane 0 was not selected afresh.
    EXPECT_TRUE (editor->keyPressed (typed ('1', 0, '1')));
    EXPECT_TRUE (editor->stage.isWheelGestureOpen());
    EXPECT_EQ (editor->stage.selectedLane, 0);
    // A real change of engine does close the open entry, and it moves the lane and the visible
    // deck column together.
    EXPECT_TRUE (editor->keyPressed (typed ('2', 0, '2')));
    EXPECT_FALSE (editor->stage.isWheelGestureOpen());
    EXPECT_EQ (editor->stage.selectedLane, 1);
    EXPECT_TRUE (editor->columns[1]->isVisible());
    EXPECT_TRUE (editor->keyPressed (typed ('1', 0, '1')));
    EXPECT_EQ (editor->stage.selectedLane, 0);

    // "a" with B live goes back to A and re-selects the program.
    EXPECT_TRUE (editor->keyPressed (typed ('A', 0, 'a')));
    EXPECT_TRUE (processor.slotIsB.load());
    // Clears the selection silently, so the check after the next key can pass only if that key
    // selects the program again. Item ids are the program index plus one, because JUCE reserves 0
    // for no selection.
    editor->presetBox.setSelectedId (0, juce::dontSendNotification);
    EXPECT_TRUE (editor->keyPressed (typed ('A', 0, 'a')));
    EXPECT_FALSE (processor.slotIsB.load());
    EXPECT_EQ (editor->presetBox.getSelectedId(), processor.getCurrentProgram() + 1);

    // With a modifier the letters are not theirs.
    EXPECT_FALSE (editor->keyPressed (typed ('A', shift, 'A')));
    EXPECT_FALSE (processor.slotIsB.load());
}

TEST_F (Shortcuts, BypassKeyFlipsInOneUndoStepNamedAfterTheParameter)
{
    auto* bypass = processor.parameters.getParameter ("bypass");
    ASSERT_NE (bypass, nullptr);
    // Setting and flushing the starting value first puts it in the record ahead of the key's own
    // step, so the undo below comes back to 1.
    setRaw ("bypass", 1.0f);
    flush();

    EXPECT_TRUE (editor->keyPressed (typed ('B', 0, 'b')));
    EXPECT_EQ (bypass->getValue(), 0.0f);
    // The undo record learns of the change only when the tree catches up, so the description
    // cannot be read before this.
    flush();
    EXPECT_EQ (processor.undoManager.getUndoDescription(), bypass->getName (32));

    ASSERT_TRUE (processor.undoGuard.undo());
    EXPECT_EQ (bypass->getValue(), 1.0f);
    // The key toggles from the value that undo brought back: 1 to 0, then 0 to 1.
    EXPECT_TRUE (editor->keyPressed (typed ('B', 0, 'b')));
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_TRUE (editor->keyPressed (typed ('B', 0, 'b')));
    EXPECT_EQ (bypass->getValue(), 1.0f);
}

TEST_F (Shortcuts, QuestionMarkOpensTheSheetWhichThenTakesOnlyEscape)
{
    // The question mark arrives as the slash key with Shift and the typed character "?".
    EXPECT_TRUE (editor->keyPressed (typed ('/', shift, '?')));
    ASSERT_NE (sheet(), nullptr);
    EXPECT_TRUE (sheet()->isVisible());

    processor.setCurrentProgram (4);
    // While the sheet is up, other keys are neither acted on nor consumed: the result is false and
    // the program stays at 4.
    EXPECT_FALSE (editor->keyPressed (typed ('[', 0, '[')));
    EXPECT_FALSE (editor->keyPressed (typed ('z', command)));
    EXPECT_EQ (processor.getCurrentProgram(), 4);

    // This sheet closes on Escape even with a modifier held, unlike the controller sheet.
    EXPECT_TRUE (editor->keyPressed (typed (KeyPress::escapeKey, shift)));
    EXPECT_FALSE (sheet()->isVisible());
    EXPECT_TRUE (editor->keyPressed (typed ('[', 0, '[')));
    EXPECT_EQ (processor.getCurrentProgram(), 3);
}

// While the user types, a preset or bypass letter must not act on the plug-in, so the editor
// reports every tested key as unhandled and changes nothing.
TEST_F (Shortcuts, ATextEditorWithTheFocusKeepsEveryKey)
{
    showOnDesktop();
    juce::TextEditor field;
    field.setBounds (10, 10, 100, 20);
    editor->addAndMakeVisible (field);
    field.grabKeyboardFocus();
    // Without the focus the checks below would test the ordinary key handling, so the test stops
    // here. Getting the focus needs a real window, hence showOnDesktop().
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    processor.setCurrentProgram (4);
    for (const auto& key : {typed ('[', 0, '['), typed ('/', shift, '?'), typed ('B', 0, 'b'), typed ('z', command)})
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    // The sheet is created on first use, so a null pointer proves that "?" never reached its
    // handler.
    EXPECT_EQ (editor->shortcutSheet, nullptr);
    editor->removeChildComponent (&field);
}

TEST_F (Shortcuts, AnOpenControllerSheetSwallowsKeysButTabAndClosesOnEscape)
{
    editor->showControllerSheet();
    ASSERT_NE (editor->controllerSheet, nullptr);
    ASSERT_TRUE (editor->controllerSheet->isVisible());

    processor.setCurrentProgram (4);
    // True with no effect means swallowed: the program stays at 4 and "?" makes no shortcut sheet.
    EXPECT_TRUE (editor->keyPressed (typed ('[', 0, '[')));
    EXPECT_TRUE (editor->keyPressed (typed ('/', shift, '?')));
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (editor->shortcutSheet, nullptr);
    // Tab is left unconsumed in both directions, so JUCE can still move the keyboard focus.
    EXPECT_FALSE (editor->keyPressed (typed (KeyPress::tabKey)));
    EXPECT_FALSE (editor->keyPressed (typed (KeyPress::tabKey, shift)));

    // Escape with a modifier is still swallowed; the plain one closes the sheet.
    EXPECT_TRUE (editor->keyPressed (typed (KeyPress::escapeKey, shift)));
    EXPECT_TRUE (editor->controllerSheet->isVisible());
    EXPECT_TRUE (editor->keyPressed (typed (KeyPress::escapeKey)));
    EXPECT_FALSE (editor->controllerSheet->isVisible());
}

TEST_F (Shortcuts, TheSheetIsMadeOnceAndGetsACopyOfTheListEachTime)
{
    editor->showShortcuts();
    auto* first = sheet();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), editor.get());
    EXPECT_EQ (first->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (first->look, editor->shortcutLook);
    EXPECT_FALSE (first->onDismiss);
    ASSERT_EQ (first->list.entries.size(), editor->shortcuts.entries.size());
    EXPECT_FALSE (first->list.rows.empty());
    EXPECT_FALSE (first->cardBounds.isEmpty());

    // Emptying the sheet's list must leave the editor's own list alone, and the next opening must
    // fill the sheet again.
    first->list.entries.clear();
    // Dismissing only hides the sheet. The object lives on, so the pointer stays valid for the
    // checks below.
    first->dismiss();
    EXPECT_FALSE (first->isVisible());

    // Size and accent change while the sheet is hidden, so opening it again must bring its bounds
    // and look up to date and not rely on what it got when it was made.
    editor->setSize (1000, 677);
    editor->updateAccent (false);
    editor->showShortcuts();
    EXPECT_EQ (sheet(), first);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (first->look, editor->shortcutLook);
    EXPECT_EQ (first->list.entries.size(), editor->shortcuts.entries.size());
    // In front of everything but what always stays on top (the resize corner).
    for (int i = editor->getIndexOfChildComponent (first) + 1; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->isAlwaysOnTop()) << i;
}
} // namespace
