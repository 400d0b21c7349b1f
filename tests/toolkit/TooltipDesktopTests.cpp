// The card window and the options menu on a real (virtual) display: presses
// reach the window through the desktop's global mouse listener, and the
// menu the host builds shows as a popup window.

#include "toolkit/ui/TooltipHost.h"

#include "tests/support/TestSupport.h"
#include "tests/toolkit/TooltipTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct OnScreenEditor
{
    juce::Component editor;
    juce::TextButton a{"A"}, b{"B"};

    OnScreenEditor()
    {
        editor.setBounds (200, 200, 400, 300);
        for (auto* button : {&a, &b})
        {
            editor.addAndMakeVisible (*button);
            button->setTooltip (button->getButtonText() + " - a key");
        }
        a.setBounds (20, 20, 80, 24);
        b.setBounds (120, 20, 80, 24);
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    ~OnScreenEditor() { editor.removeFromDesktop(); }

    /** Sends the mouse event to the editor's window as the platform would. */
    void send (juce::Point<float> inEditor, juce::ModifierKeys mods)
    {
        editor.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, inEditor, mods, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

/** Polls as the framework does, in 10 ms steps of the window's own clock. */
int offeredAfter (pendrel::test::DrivenWindow& w, juce::Component& target, int limitMs)
{
    for (int t = 0; t <= limitMs; t += 10, w.now += 10)
        if (w.getTipFor (target).isNotEmpty())
            return t;

    return -1;
}
} // namespace

TEST (TooltipOnDesktop, APressInTheEditorReachesTheCardWindow)
{
    OnScreenEditor screen;
    ASSERT_NE (screen.editor.getPeer(), nullptr);
    pendrel::test::DrivenWindow window (&screen.editor, 850);

    ASSERT_EQ (offeredAfter (window, screen.a, 2000), 850);

    const juce::Point<float> onA (40.0f, 30.0f);
    screen.send (onA, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    screen.send (onA, juce::ModifierKeys());

    // The pressed key's card stays away; the other key's waits out the press.
    EXPECT_EQ (offeredAfter (window, screen.a, 3000), -1);
    window.pressedOn (&screen.a);
    EXPECT_EQ (offeredAfter (window, screen.b, 3000), 1200);
}

TEST (TooltipOnDesktop, TheOptionsMenuShowsOnScreen)
{
    pendrel::test::TempHome home;
    OnScreenEditor screen;
    auto settings = std::make_shared<tovik2::ui::detail::SharedSettingsFile> (
        tovik2::ui::detail::SharedSettingsFile::defaultOptions(), home.home().getChildFile ("OstrelUI.settings"));
    tovik2::ui::TooltipHost host (screen.editor, 850, settings);

    pendrel::test::MenuPaintProbe probe; // outlives the menu that uses it
    juce::PopupMenu menu;
    host.addOptionsSection (menu, true);
    host.addReduceEffectsOption (menu, [] (bool) {});
    host.addShortcutsItem (menu, [] {});
    menu.setLookAndFeel (&probe);

    ASSERT_TRUE (pendrel::test::focusOnDesktop (screen.editor)) << "the window never got the keyboard focus";
    int chosen = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&screen.a), [&] (int r) { chosen = r; });

    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return probe.paints > 0; })) << "the menu was never painted";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was on screen";
    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return chosen == 0; }));
}
