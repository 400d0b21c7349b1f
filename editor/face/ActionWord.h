#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tvn::face
{
/** A button drawn as one plain word (the time block's "Edit"): bright while hovered or held,
    muted while disabled. A right press only runs `onRightClick`; the button never sees it, so it
    never clicks. */
class ActionWord : public juce::Button
{
public:
    explicit ActionWord (const juce::String& word);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onRightClick;
    /** Design pixels. */
    float textSize = 13.0f;
    float scale = 1.0f;
    /** The word's colour at rest. */
    juce::Colour colour{0xff7a828e};

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionWord)
};
} // namespace tvn::face
