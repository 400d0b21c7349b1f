#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/** The glass pane over the echo stage. A stand-in with the members the editor uses: it keeps
    its window and ignores clicks, and paints nothing. */
class GlassTop : public juce::Component
{
public:
    explicit GlassTop (juce::Component* owner);

    /** The stage's window inside the glass (local coordinates) and its corner radius. */
    void setWindow (juce::Rectangle<int> window, float radius);

    juce::Component* owner = nullptr;
    juce::Rectangle<int> window;
    float radius = 0.0f;
};
} // namespace tvn::face
