#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/**
    The glass over the echo stage: a click-through layer that paints the editor's own deck image
    into the four corner pieces between the stage's rectangle and a rounded rectangle of the same
    bounds, so the stage looks set into the deck with rounded corners.

    The deck comes from the art store at the owner's size in device pixels, the same image the
    owner paints as its background, and is placed on whole device pixels of the owner, so the
    corners match the background pixel for pixel. Message thread only.
*/
class GlassTop : public juce::Component
{
public:
    /** `owner` is the component whose background the corners copy (the editor). */
    explicit GlassTop (juce::Component* owner);

    /** The stage's rectangle in the glass top's coordinates and the corners' radius in pixels. */
    void setWindow (juce::Rectangle<int> windowInGlass, float cornerRadius);

    void paint (juce::Graphics&) override;

    /** Paints the corners for a context of `scale` device pixels per pixel. False when nothing
        was painted: no window, no radius, or the deck not ready yet (the store then repaints the
        glass once it is). */
    bool paintCorners (juce::Graphics& g, float scale);

    juce::Component* const owner;
    juce::Rectangle<int> window;
    float radius = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTop)
};
} // namespace tvn::face
