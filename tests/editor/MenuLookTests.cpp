// Every popup menu of the face comes up in the look of the control it belongs to: a menu without
// a look of its own would be drawn in the framework's stock grey, beside the face-styled options
// and preset menus.

#include "tests/editor/EditorFixture.h"
#include "tests/support/MouseEvents.h"

#include <functional>

namespace pendrel::test
{
namespace
{
void rightPress (juce::Component& control)
{
    MouseEvents mouse (control);
    control.mouseDown (mouse.press (control.getLocalBounds().getCentre().toFloat(), mods::right));
}
} // namespace

TEST_F (EditorFixture, EveryMenuOfTheFaceIsShownInTheLookOfItsControl)
{
    showOnDesktop();
    // A menu closes itself while no window of the program has the keyboard focus, and a bare X
    // server gives none by itself: take it and wait for it.
    editor->setWantsKeyboardFocus (true);
    ASSERT_TRUE (focusOnDesktop (*editor));
    auto& column = *editor->columns[0];
    ASSERT_TRUE (column.isShowing());
    ASSERT_NE (&column.getLookAndFeel(), &editor->look) << "the column has a look of its own";
    ASSERT_GT (processor.parameters.getRawParameterValue ("a_sync")->load(), 0.5f) << "Edit opens the division menu";

    struct Case
    {
        const char* menu;
        std::function<void()> open;
        const juce::LookAndFeel* look;
    };
    const Case cases[] = {
        {"lane menu", [&] { editor->stage.showLaneMenu (0); }, &editor->look},
        {"knob menu of the editor",
         [&] { rightPress (editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->slider); }, &editor->look},
        {"knob menu of the column", [&] { rightPress (column.feedbackKnob->slider); }, &column.getLookAndFeel()},
        {"division menu", [&] { column.timeBlock.openExact(); }, &column.getLookAndFeel()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        c.open();
        const auto* window = waitForMenuWindow (editor.get());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (&window->getLookAndFeel(), c.look);
        EXPECT_NE (&window->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        closeMenus();
        EXPECT_EQ (findOpenMenuWindow (editor.get()), nullptr);
    }
}
} // namespace pendrel::test
