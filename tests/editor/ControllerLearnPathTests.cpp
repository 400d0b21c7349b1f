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
    ASSERT_TRUE (focusOnDesktop (*editor));

    auto& slider = editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->slider;
    ASSERT_TRUE (slider.isShowing());
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();

    // The menu is modal: keys reach it through the editor's window once it is
    // the modal component. The first item is "Learn controller". A bare X
    // server can move the focus while the window maps, which closes the menu;
    // so a try whose keys were lost closes what is left of the menu and starts
    // again.
    const auto sheetOpen = [&] { return editor->controllerSheet != nullptr && editor->controllerSheet->isVisible(); };
    const auto menuTakesKeys = [] { return juce::Component::getCurrentlyModalComponent() != nullptr; };
    MouseEvents mouse (slider);
    for (int attempt = 0; attempt < 3 && !sheetOpen(); ++attempt)
    {
        ASSERT_TRUE (focusOnDesktop (*editor));
        slider.mouseDown (mouse.press (slider.getLocalBounds().getCentre().toFloat(), mods::right));
        ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore && menuTakesKeys(); }))
            << "no menu";

        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        if (!pumpUntil (sheetOpen))
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore && !menuTakesKeys(); });
        }
    }
    ASSERT_TRUE (sheetOpen()) << "the sheet did not open";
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
} // namespace
} // namespace pendrel::test
