/*
 * Shows the controller-learn menu and draws the focus ring for face controls.
 */
#include "editor/face/ControlMenu.h"

#include "toolkit/ui/ControllerHooks.h"

namespace tvn::face
{
bool showControlMenu (juce::Component& control, juce::Point<int> screenPosition)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&control.getLookAndFeel());
    // Leaving before showMenuAsync means a control without a learn item never opens an empty menu.
    if (!tovik2::ui::addControllerLearnItem (menu, control))
        return false;

    auto options = juce::PopupMenu::Options();
    // Only x is tested: (-1, 50) targets the control and its y is ignored.
    options = screenPosition.x < 0 ? options.withTargetComponent (&control)
                                   : options.withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1});
    menu.showMenuAsync (options);
    return true;
}

void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    g.setColour (juce::Colour (faceColours::focusRing));
    g.drawRoundedRectangle (area, 3.0f * scale, 1.0f);
}
} // namespace tvn::face
