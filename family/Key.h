#pragma once

#include "family/DeckParts.h"

#include <functional>
#include <optional>

namespace ostrel::family
{

/** A single key cut out of the deck picture: it draws its pressed state, its light and its
    caption from the art set through the art store. Only the key's own rectangle (grown by two
    design pixels) takes clicks; the rest of its bounds lets them through. A right-button press
    goes to `onContextClick` and never clicks. */
class Key : public juce::Button, public detail::DeckPart
{
public:
    Key (const juce::String& name, Theme theme, juce::String artSet, juce::String part, bool clickTogglesState);

    /** A right-button press, given the key and the event. */
    std::function<void (juce::Component&, const juce::MouseEvent&)> onContextClick;
    /** When set, the light follows it instead of the toggle state (the caption still follows the
        toggle). Repaint after changing it. */
    std::optional<bool> lit;
    /** Repaint after changing it. */
    KeyStyle style;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

} // namespace ostrel::family
