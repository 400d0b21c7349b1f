// The way to MIDI learn from the face: a right click on a knob, "Learn
// controller" from its menu on screen, and the controller sheet opens over
// the editor while the engine listens for that knob's parameter.

#include "tests/editor/EditorFixture.h"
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

TEST_F (EditorFixture, RightClickLearnControllerOpensTheSheetAndListensForThatKnob)
{
    showOnDesktop();
    // A popup closes itself while no window of the program has the keyboard
    // focus, and a bare X server gives none by itself: take it and wait for it.
    editor->setWantsKeyboardFocus (true);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 2000));

    auto& slider = editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->slider;
    ASSERT_TRUE (slider.isShowing());
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();

    MouseEvents mouse (slider);
    slider.mouseDown (mouse.press (slider.getLocalBounds().getCentre().toFloat(), mods::right));
    ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore; }, 2000)) << "no menu";

    // The menu is modal: keys reach it through the editor's window. The first
    // item is "Learn controller". On a slow (sanitized) build the menu's window
    // arrives well before the menu takes keys, so it gets time to settle.
    pumpMessages (300);
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    pumpMessages (100);
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (
        pumpUntil ([&] { return editor->controllerSheet != nullptr && editor->controllerSheet->isVisible(); }, 2000))
        << "the sheet did not open";
    auto& sheet = *editor->controllerSheet;
    EXPECT_EQ (processor.midiLearn.getLearnTarget(), "mix");
    EXPECT_EQ (sheet.getParentComponent(), editor.get());
    EXPECT_EQ (sheet.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (sheet.hasKeyboardFocus (true));

    // Within a tick of the sheet's poll the learned control is the selected one.
    auto* list = findList (sheet);
    ASSERT_NE (list, nullptr);
    const auto mixName = processor.parameters.getParameter ("mix")->getName (128);
    EXPECT_TRUE (pumpUntil ([&] { return sheet.getNameForRow (list->getSelectedRow()) == mixName; },
                            3 * ostrel::midi::ControllerSheet::pollIntervalMs));

    // Escape closes it and learning stops.
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_TRUE (processor.midiLearn.getLearnTarget().isEmpty());
}
} // namespace
} // namespace pendrel::test
