#include "editor/face/GlassTop.h"

#include "editor/face/ProductArt.h"
#include "family/art/ArtDrawing.h"

namespace tvn::face
{
GlassTop::GlassTop (juce::Component* o)
    : owner (o)
{
    setInterceptsMouseClicks (false, false);
}

void GlassTop::setWindow (juce::Rectangle<int> windowInGlass, float cornerRadius)
{
    window = windowInGlass;
    radius = cornerRadius;
    repaint();
}

void GlassTop::paint (juce::Graphics& g)
{
    (void) paintCorners (g, g.getInternalContext().getPhysicalPixelScaleFactor());
}

bool GlassTop::paintCorners (juce::Graphics& g, float scale)
{
    const float a = std::max (scale, 1.0f);
    if (window.isEmpty() || !(radius > 0.0f) || owner == nullptr)
        return false;

    const int deckWidth = juce::roundToInt ((float) owner->getWidth() * a);
    const int deckHeight = juce::roundToInt ((float) owner->getHeight() * a);
    // Off screen the store renders at once; on screen a missing master drops this paint, and the
    // store repaints the glass when it has decoded it.
    const auto deck = deckStore().ask (
        *this, {},
        [deckWidth, deckHeight] (ostrel::family::art::Store& store)
        { return store.renderDeck (productSet, deckWidth, deckHeight); },
        nullptr);
    if (!deck.isValid())
        return false;

    juce::Path corners;
    corners.addRectangle (window.toFloat());
    corners.addRoundedRectangle (window.toFloat(), radius);
    corners.setUsingNonZeroWinding (false);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (corners);

    // The owner's background sits on whole device pixels of the owner, so the glass's offset is
    // rounded the same way before the deck is drawn 1:1 (or through the scale when it cannot be).
    const auto origin = owner->getLocalPoint (this, juce::Point<float>());
    const float ox = std::round (origin.x * a);
    const float oy = std::round (origin.y * a);
    ostrel::family::art::drawArtImage (g, deck, a, -ox, -oy);
    return true;
}
} // namespace tvn::face
