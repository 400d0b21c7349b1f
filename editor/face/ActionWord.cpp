/*
 * Draws a button as a single centred word and keeps right presses away from the base button. The
 * three mouse handlers filter by the same test, so the base sees a whole left-button gesture or
 * none of it.
 */
#include "editor/face/ActionWord.h"

#include "editor/face/ControlMenu.h"
#include "editor/face/ProductArt.h"
#include "toolkit/ui/GalleryHooks.h"

namespace tvn::face
{
ActionWord::ActionWord (const juce::String& word)
    : juce::Button (word)
{
    setButtonText (word);
}

void ActionWord::mouseDown (const juce::MouseEvent& e)
{
    // The base would enter its down state for a right press too, so this returns even when no
    // callback is set.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    juce::Button::mouseDown (e);
}

void ActionWord::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseDrag (e);
}

void ActionWord::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}

void ActionWord::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The hook properties force the hover and focus looks without a real mouse or focus.
    const bool hover = highlighted || down || getProperties().contains (tovik2::ui::hooks::forceHover);
    juce::Colour c = colour;
    if (!isEnabled())
        c = juce::Colour (faceColours::disabled);
    else if (hover)
        c = juce::Colour (faceColours::bright);

    drawTextCentred (g, storeFont (textSize * scale, 0, 0.0f), c, getButtonText(), (float) getWidth() / 2.0f,
                     (float) getHeight() / 2.0f);

    if (hasKeyboardFocus (false) || getProperties().contains (tovik2::ui::hooks::forceFocus))
        drawFocusRing (g, {1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0)},
                       scale);
}
} // namespace tvn::face
