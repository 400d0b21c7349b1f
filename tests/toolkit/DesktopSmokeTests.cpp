// The GUI test programs run on a bare X server: this proves that windows,
// synthesized mouse events and popup menus work there at all, so later
// failures point at the code under test and not at the harness.

#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PressRecorder : juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++presses;
        lastPosition = e.position;
        lastMods = e.mods;
    }

    int presses = 0;
    juce::Point<float> lastPosition;
    juce::ModifierKeys lastMods;
};
} // namespace

TEST (Desktop, AWindowTakesMouseEventsAndShowsAMenu)
{
    PressRecorder window;
    window.setBounds (100, 100, 240, 120);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);

    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (window.isShowing());
    EXPECT_TRUE (window.getPeer()->getAvailableRenderingEngines().contains ("Software Renderer"));

    pendrel::test::MouseEvents mouse (window);
    window.mouseDown (mouse.press ({12.0f, 34.0f}, pendrel::test::mods::right | pendrel::test::mods::shift));
    EXPECT_EQ (window.presses, 1);
    EXPECT_EQ (window.lastPosition, juce::Point<float> (12.0f, 34.0f));
    EXPECT_TRUE (window.lastMods.isRightButtonDown() && window.lastMods.isShiftDown());

    // A popup closes itself while no window of the program has the keyboard focus.
    ASSERT_TRUE (pendrel::test::focusOnDesktop (window)) << "the window never got the keyboard focus";
    int chosen = -1;
    pendrel::test::MenuPaintProbe probe; // outlives the menu that uses it
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.setLookAndFeel (&probe);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window), [&chosen] (int r) { chosen = r; });

    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return probe.paints > 0; })) << "the menu was never painted";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was on screen";
    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return chosen == 0; })) << "dismissed without a choice";

    window.removeFromDesktop();
}
