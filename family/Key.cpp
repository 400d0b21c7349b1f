/*
 * Draws a push or toggle key as a patch of deck art with a caption on top, and limits clicks to
 * the key's face. The art's region supplies the face, the lights and the state names, and both
 * hitTest() and paintButton() look it up afresh, so without a region the key is neither visible
 * nor clickable. Right-button events are kept away from juce::Button and go to onContextClick
 * instead. Painting turns the button's toggle, hover and press state into a state name, lights and
 * lifts for the patch.
 */
#include "family/Key.h"

namespace ostrel::family
{

Key::Key (const juce::String& name, Theme themeToUse, juce::String set, juce::String partName, bool togglesOnClick)
    : juce::Button (name)
    , detail::DeckPart (std::move (themeToUse), std::move (set), std::move (partName))
{
    setButtonText (name);
    setTitle (name);
    setClickingTogglesState (togglesOnClick);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Key::mouseDown (const juce::MouseEvent& e)
{
    // Returning before the base class sees the press keeps a right click from pressing or toggling
    // the key. The drag and release handlers filter in the same way.
    if (e.mods.isRightButtonDown())
    {
        if (onContextClick)
            onContextClick (*this, e);
        return;
    }
    juce::Button::mouseDown (e);
}

void Key::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseDrag (e);
}

void Key::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}

// Points outside the face fall through to whatever lies behind the key.
bool Key::hitTest (int x, int y)
{
    const auto* r = region();
    if (r == nullptr || r->keys.empty())
        return false;

    // Two design pixels of slack around the key face; the rest of the bounds belongs to the deck.
    constexpr float slack = 2.0f;
    const auto K = toComponent (*this, r->keys.front());
    const float left = K.getX() - slack * scale, top = K.getY() - slack * scale;
    const float width = std::max (0.0f, K.getWidth() + 2.0f * slack * scale);
    const float height = std::max (0.0f, K.getHeight() + 2.0f * slack * scale);
    // The far edges are exclusive. A face from 10 to 50 at scale 1 accepts x from 8 up to but not
    // including 52.
    return (float) x >= left && (float) y >= top && (float) x < left + width && (float) y < top + height;
}

void Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto* r = region();
    if (r == nullptr || r->keys.empty())
        return;
    const auto K = r->keys.front();

    const bool toggle = getToggleState();
    // A held key already looks switched on, before the click has changed its toggle state.
    const bool drawnLit = toggle || down;
    // The light ignores the press. It follows lit when that holds a value and the toggle state
    // otherwise.
    const bool lightOn = lit.value_or (toggle) && !r->lights.empty();

    std::vector<art::Store::Lit> lits;
    if (lightOn)
        lits.push_back ({r->lights.front().file, keyGlow()});

    const bool enabled = isEnabled();
    // A disabled key gets no hover or press lifts, though its light and state still show.
    const auto lifts = enabled ? keyLifts (K, down, highlighted) : std::vector<art::Lift>();
    const auto stateName = drawnLit && r->states.size() > 1 ? r->states[1] : juce::String();

    // The patch goes first, as the caption and the focus ring have to lie on top of it.
    patch (g, *this, stateName, lits, lifts);

    const auto colour =
        enabled ? theme.keyTextColour (toggle, highlighted, down, style, theme.accent) : theme.disabledTextColour();
    drawCaption (g, *this, getButtonText(), captionCentre (K), colour, down, style);

    if (detail::showsFocus (*this))
        drawFocusRing (g, toComponent (*this, K));
}

} // namespace ostrel::family
