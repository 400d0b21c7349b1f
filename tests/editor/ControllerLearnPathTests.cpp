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

    // The menu is modal: keys reach it through the editor's window. The first
    // item is "Learn controller". On a slow (sanitized) build under load the
    // menu's window arrives before the menu takes keys, and a bare X server can
    // move the focus while the window maps, which closes the menu; so a try
    // whose keys were lost closes what is left of the menu and starts again.
    const auto sheetOpen = [&] { return editor->controllerSheet != nullptr && editor->controllerSheet->isVisible(); };
    // The pointer rests clear of where the menu opens: an item under it would be highlighted, and
    // the Down key would then move past "Learn controller".
    juce::Desktop::setMousePosition (editor->getScreenPosition());
    MouseEvents mouse (slider);
    for (int attempt = 0; attempt < 3 && !sheetOpen(); ++attempt)
    {
        editor->grabKeyboardFocus();
        slider.mouseDown (mouse.press (slider.getLocalBounds().getCentre().toFloat(), mods::right));
        ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore; }, 5000)) << "no menu";

        pumpMessages (300);
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        pumpMessages (100);
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        if (!pumpUntil (sheetOpen, 3000))
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore; }, 2000);
        }
    }
    ASSERT_TRUE (sheetOpen()) << "the sheet did not open";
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
