// The way to MIDI learn from the face: a right click on a knob or an engine
// tab, "Learn controller" from its menu on screen, and the controller sheet
// opens over the editor, with no stepping gesture left open under it, while
// the engine listens for that control's parameter.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenEntry.h"
#include "tests/support/GestureLog.h"
#include "tests/support/MouseEvents.h"

namespace pendrel::test
{
namespace
{
juce::ListBox* findList (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* list = dynamic_cast<juce::ListBox*> (child))
            return list;

        if (auto* found = findList (*child))
            return found;
    }

    return nullptr;
}

bool sheetIsOpen (const TolvaneDelayAudioProcessorEditor& editor)
{
    return editor.controllerSheet != nullptr && editor.controllerSheet->isVisible();
}

bool aMenuTakesKeys()
{
    return juce::Component::getCurrentlyModalComponent() != nullptr;
}

/** Right-presses a control of the editor (on screen) until its menu is up and
    picks the menu's first item with the keys, as a user would; returns whether
    the controller sheet opened. The menu is modal: keys reach it through the
    editor's window once it is the modal component. A bare X server can move
    the focus while the window maps, which closes the menu; so a try whose keys
    were lost closes what is left of the menu and starts again. */
bool chooseTheFirstItemOfItsMenu (TolvaneDelayAudioProcessorEditor& editor, juce::Component& control)
{
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    MouseEvents mouse (control);
    // The pointer rests clear of where the menu opens: an item under it would be highlighted, and
    // the Down key would then move past "Learn controller".
    juce::Desktop::setMousePosition (editor.getScreenPosition());

    for (int attempt = 0; attempt < 3 && !sheetIsOpen (editor); ++attempt)
    {
        if (!focusOnDesktop (editor))
            return false;

        control.mouseDown (mouse.press (control.getLocalBounds().getCentre().toFloat(), mods::right));
        if (!pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore && aMenuTakesKeys(); }))
        {
            ADD_FAILURE() << "no menu";
            return false;
        }

        editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        if (!pumpUntil ([&] { return sheetIsOpen (editor); }))
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore && !aMenuTakesKeys(); });
        }
    }

    return sheetIsOpen (editor);
}

TEST_F (EditorFixture, RightClickLearnControllerOpensTheSheetAndListensForThatKnob)
{
    showOnDesktop();
    // A popup closes itself while no window of the program has the keyboard
    // focus, and a bare X server gives none by itself: the helper takes it.
    editor->setWantsKeyboardFocus (true);

    auto& slider = editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->slider;
    ASSERT_TRUE (slider.isShowing());
    ASSERT_TRUE (chooseTheFirstItemOfItsMenu (*editor, slider)) << "the sheet did not open";
    auto& sheet = *editor->controllerSheet;
    EXPECT_EQ (processor.midiLearn.getLearnTarget(), "mix");
    EXPECT_EQ (sheet.getParentComponent(), editor.get());
    EXPECT_EQ (sheet.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (sheet.hasKeyboardFocus (true));

    // The sheet's poll makes the learned control the selected one (its timer
    // may come late on a busy machine, hence no tighter limit).
    auto* list = findList (sheet);
    ASSERT_NE (list, nullptr);
    const auto mixName = processor.parameters.getParameter ("mix")->getName (128);
    EXPECT_TRUE (pumpUntil ([&] { return sheet.getNameForRow (list->getSelectedRow()) == mixName; }));

    // Escape closes it and learning stops.
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_TRUE (processor.midiLearn.getLearnTarget().isEmpty());
}

TEST_F (EditorFixture, AnEngineTabsRightPressOffersOnlyLearningItsOnSwitch)
{
    showOnDesktop();
    editor->setWantsKeyboardFocus (true);
    ASSERT_TRUE (focusOnDesktop (*editor));
    auto& tab = *editor->tabs[1];
    MenuPaintProbe probe; // the menu takes the look of its control
    tab.setLookAndFeel (&probe);
    openStageEntry (*editor);

    MouseEvents mouse (tab);
    tab.mouseDown (mouse.press ({100.0f, 12.0f}, mods::right));
    EXPECT_FALSE (editor->stage.isWheelGestureOpen()) << "open entries close first";
    EXPECT_EQ (editor->stage.selectedLane, 0) << "a right press selects no engine";
    EXPECT_TRUE (pumpUntil ([&] { return probe.paints > 0 && !probe.items.isEmpty(); })) << "no menu on screen";
    EXPECT_EQ (probe.items, juce::StringArray ("Learn controller"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return !aMenuTakesKeys(); });
    tab.setLookAndFeel (nullptr);

    // Its one item learns the engine's on switch.
    ASSERT_TRUE (chooseTheFirstItemOfItsMenu (*editor, tab)) << "the sheet did not open";
    EXPECT_EQ (processor.midiLearn.getLearnTarget(), "b_on");
    EXPECT_GT (processor.parameters.getRawParameterValue ("b_on")->load(), 0.5f) << "the lamp was not switched";
}

TEST_F (EditorFixture, OpeningTheControllerSheetEndsEveryKnobsStepGesture)
{
    // The sheet exists and is closed again, so that opening it is all that happens below.
    editor->showControllerSheet();
    ASSERT_NE (editor->controllerSheet, nullptr);
    editor->controllerSheet->close();

    // Arrow steps open a host gesture that stays open until a quiet moment: one on a global
    // knob, one on a knob deeper in the editor, inside an engine column.
    auto& mix = editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->slider;
    auto& feedback = editor->columns[0]->feedbackKnob->slider;
    GestureLog log ({processor.parameters.getParameter ("mix"), processor.parameters.getParameter ("a_feedback")});
    for (auto* slider : {&mix, &feedback})
    {
        ASSERT_TRUE (slider->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        ASSERT_TRUE (slider->isStepGestureOpen());
    }
    ASSERT_EQ (log.count (GestureLog::Kind::end), 0);

    editor->controllerSheet->open();
    EXPECT_FALSE (mix.isStepGestureOpen());
    EXPECT_FALSE (feedback.isStepGestureOpen());
    EXPECT_EQ (log.count (GestureLog::Kind::end), 2) << "the host heard both gestures end";
    EXPECT_TRUE (editor->controllerSheet->isVisible());
}
} // namespace
} // namespace pendrel::test
