#pragma once

#include "family/KeyStyle.h"
#include "family/Theme.h"
#include "family/art/Store.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ostrel::family::detail
{

/** Whether the component shows a focus ring: it (or a child of it) has keyboard focus, or it
    carries the property "t2ForceFocus" (tovik2::ui::hooks::forceFocus). */
bool showsFocus (const juce::Component& component);

/** What every widget cut out of the deck picture carries: its theme, its art set, the name of its
    region in the set's contract and where the whole deck is drawn. It draws patches of the deck,
    captions and focus rings at the context's pixel density. Layout is in design pixels (those of
    the set's frame) times `scale`. */
class DeckPart
{
public:
    DeckPart (Theme theme, juce::String artSet, juce::String part);
    virtual ~DeckPart() = default;

    /** The contract region named `part` in the set, or null when the set or region is missing. */
    const art::Store::ArtSet::Region* region() const;

    /** Stores the deck area (parent coordinates) and its scale, and returns the region's rectangle,
        grown by one design pixel, in the parent's coordinates; empty without a region. */
    juce::Rectangle<int> regionBounds (juce::Rectangle<int> deckArea);

    /** Draws a caption centred on `centre` (design pixels of the deck); a pressed caption sinks by
        a whole number of device pixels. */
    void drawCaption (juce::Graphics& g, const juce::Component& component, const juce::String& text,
                      juce::Point<float> centre, juce::Colour colour, bool pressed, const KeyStyle& style) const;

    /** A thin rounded ring inside `area` (component pixels). */
    void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area) const;

    Theme theme;
    juce::String artSet;
    juce::String part;
    /** Where the whole deck is drawn, in the parent's coordinates; empty until placed. */
    juce::Rectangle<int> deckArea;
    /** Component pixels per design pixel. */
    float scale = 1.0f;

protected:
    /** Draws the deck's patch for the state, lights and lifts over the component. While the art
        store bakes it, nothing is drawn and the component is repainted when it is ready. */
    void patch (juce::Graphics& g, const juce::Component& component, const juce::String& stateName,
                const std::vector<art::Store::Lit>& lits, const std::vector<art::Lift>& lifts) const;

    /** The accent light of a lit key. */
    art::Glow keyGlow() const;

    /** The lift of a key drawn held down (dark) or hovered (bright); none otherwise. */
    std::vector<art::Lift> keyLifts (juce::Rectangle<float> key, bool down, bool hovered) const;

    /** A design rectangle of the deck in the component's pixels. */
    juce::Rectangle<float> toComponent (const juce::Component& component, juce::Rectangle<float> design) const;

    /** Where a key's caption sits, in design pixels: a little above the key's centre, clear of its light. */
    static juce::Point<float> captionCentre (juce::Rectangle<float> key);
};

} // namespace ostrel::family::detail
