/*
 * Cuts widgets out of one picture of a whole deck and draws them in place. regionBounds must run
 * first: it records where the deck lies and how many component pixels a design pixel takes, and
 * the drawing methods use both to turn design coordinates into the component's own. Key lights and
 * lifts are built here as plain values for patch, which asks the art store for an image at device
 * resolution. Captions and focus rings are drawn directly, without an image.
 */
#include "family/DeckParts.h"

#include "family/art/ArtDrawing.h"
#include "toolkit/ui/GalleryHooks.h"

namespace ostrel::family::detail
{

// The property counts by being present, so even a stored value of false forces the ring.
bool showsFocus (const juce::Component& component)
{
    if (const auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (focused == &component || component.isParentOf (focused))
            return true;
    return component.getProperties().contains (tovik2::ui::hooks::forceFocus);
}

DeckPart::DeckPart (Theme themeToUse, juce::String set, juce::String partName)
    : theme (std::move (themeToUse))
    , artSet (std::move (set))
    , part (std::move (partName))
{
}

const art::Store::ArtSet::Region* DeckPart::region() const
{
    const auto* set = art::Store::getInstance().findSet (artSet);
    if (set == nullptr)
        return nullptr;
    const auto found = set->regions.find (part);
    return found != set->regions.end() ? &found->second : nullptr;
}

juce::Rectangle<int> DeckPart::regionBounds (juce::Rectangle<int> area)
{
    deckArea = area;
    const auto* set = art::Store::getInstance().findSet (artSet);
    const int frameWidth = set != nullptr ? set->frame[0] : 0;
    // A frame 1000 wide drawn 1500 wide gives 1.5. A missing set or a frame width of 0 falls back
    // to 1, which also avoids a division by zero. The area and scale stay stored even when the
    // region is missing.
    scale = frameWidth > 0 ? (float) area.getWidth() / (float) frameWidth : 1.0f;

    const auto* r = region();
    if (r == nullptr)
        return {};

    // One design pixel of margin keeps anti-aliased edges of the art inside the bounds.
    const auto& R = r->rect;
    // At scale 1.5 a region with x 10 and width 20 spans 13.5 to 46.5 once grown, and the integer
    // container widens that to 13 to 47.
    const juce::Rectangle<float> scaled ((float) (R.getX() - 1) * scale, (float) (R.getY() - 1) * scale,
                                         (float) std::max (0, R.getWidth() + 2) * scale,
                                         (float) std::max (0, R.getHeight() + 2) * scale);
    return scaled.getSmallestIntegerContainer() + area.getPosition();
}

void DeckPart::patch (juce::Graphics& g, const juce::Component& component, const juce::String& stateName,
                      const std::vector<art::Store::Lit>& lits, const std::vector<art::Lift>& lifts) const
{
    const float a = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int deckWidth = juce::roundToInt ((float) deckArea.getWidth() * a);
    const int deckHeight = juce::roundToInt ((float) deckArea.getHeight() * a);

    auto& store = art::Store::getInstance();
    // The job captures copies and not `this`, so it does not depend on the widget if the store
    // runs it later.
    const auto result = store.ask (
        component, {},
        [set = artSet, stateName, lits, lifts, deckWidth, deckHeight] (art::Store& s)
        { return s.renderPatch (set, stateName, lits, deckWidth, deckHeight, lifts); },
        nullptr);

    if (!result.image.isValid())
        return;
    // The patch position is in device pixels from the deck's corner, so the component's own offset
    // in the deck is taken off in the same unit: at density 2, a patch at 300 in a component 140
    // from the deck's left edge lands at 20.
    const float x = (float) result.x - (float) (component.getX() - deckArea.getX()) * a;
    const float y = (float) result.y - (float) (component.getY() - deckArea.getY()) * a;
    // A patch is a piece of the deck: it must cover it fully, whatever colour the parent painted
    // with last (a child inherits it, and images are drawn with its opacity).
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    art::drawArtImage (g, result.image, a, x, y);
}

void DeckPart::drawCaption (juce::Graphics& g, const juce::Component& component, const juce::String& text,
                            juce::Point<float> centre, juce::Colour colour, bool pressed, const KeyStyle& style) const
{
    constexpr float smallestTextSize = 11.0f;
    const float cx = (float) (deckArea.getX() - component.getX()) + scale * centre.x;
    const float cy = (float) (deckArea.getY() - component.getY()) + scale * centre.y;

    // The minimum applies to the design size, before scaling: at scale 0.5 the smallest caption is
    // 5.5 pixels high, not 11.
    const auto font = art::Store::getInstance().font (std::max (smallestTextSize, style.textSize) * scale,
                                                      style.semibold ? 1 : 0, 0.0f);
    auto box = art::centredTextBox (cx, cy, font.getHeight(), scale);

    if (pressed)
    {
        // Sink by whole device pixels, at least one, so the caption stays sharp.
        const float a = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // At density 2 and scale 1.3 this rounds 2.6 to 3 device pixels, which is 1.5 component
        // pixels.
        box.translate (0.0f, (float) std::max (1, juce::roundToInt (a * scale)) / a);
    }

    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centred, false);
}

void DeckPart::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area) const
{
    constexpr juce::uint8 ringAlpha = 0xd9;
    constexpr float inset = 3.0f, corner = 2.5f, thickness = 1.0f;
    g.setColour (theme.dimText.withAlpha (ringAlpha));
    g.drawRoundedRectangle (area.reduced (inset * scale), corner * scale, thickness);
}

art::Glow DeckPart::keyGlow() const
{
    return {theme.accent.getARGB(), theme.keyLightIntensity, 0.0f, 1.0f};
}

std::vector<art::Lift> DeckPart::keyLifts (juce::Rectangle<float> key, bool down, bool hovered) const
{
    // The pressed lift darkens the key face inside its bevel; the hover lift brightens a smaller
    // area in its middle.
    constexpr float bevel = 1.8f, bevels = 3.6f, hoverOffset = 4.2f, hoverInsets = 4.8f;
    constexpr float pressRadius = 2.2f, hoverRadius = 0.5f;
    // For a key 40 wide the face is 36.4 wide and starts 1.8 in; the hover area is 31.6 wide and
    // starts 4.2 in, so both stay centred. The clamps keep tiny keys from giving negative sizes.
    const float faceWidth = std::max (0.0f, key.getWidth() - bevels);
    const float faceHeight = std::max (0.0f, key.getHeight() - bevels);
    // Tested before hover, so a key that is both held and hovered gets the dark lift alone.
    if (down)
        return {
            {{key.getX() + bevel, key.getY() + bevel, faceWidth, faceHeight}, pressRadius, theme.keyPressGain, 0.0f}};
    if (hovered)
        return {{{key.getX() + hoverOffset, key.getY() + hoverOffset, std::max (0.0f, faceWidth - hoverInsets),
                  std::max (0.0f, faceHeight - hoverInsets)},
                 hoverRadius,
                 theme.keyHoverGain,
                 0.0f}};
    return {};
}

juce::Rectangle<float> DeckPart::toComponent (const juce::Component& component, juce::Rectangle<float> design) const
{
    // Both positions are in the parent's coordinates, so this holds only for a component whose
    // parent is the one the deck area was given in.
    return {(float) (deckArea.getX() - component.getX()) + scale * design.getX(),
            (float) (deckArea.getY() - component.getY()) + scale * design.getY(), scale * design.getWidth(),
            scale * design.getHeight()};
}

juce::Point<float> DeckPart::captionCentre (juce::Rectangle<float> key)
{
    constexpr float raise = 3.0f;
    return {key.getCentreX(), key.getCentreY() - raise};
}

} // namespace ostrel::family::detail
