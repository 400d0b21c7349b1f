#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pendrel::test
{
/**
    What a host's plug-in view holds: a component as large as the editor with the editor inside
    it (the framework's VST3 wrapper puts the editor into one), and what goes on the window. It
    counts the window's paints: every paint of the window paints this component, whichever part
    of the editor asked for it.
*/
class HostView : public juce::Component
{
public:
    explicit HostView (juce::Component& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    void paintOverChildren (juce::Graphics&) override { ++paints; }

    /** Puts the view on a borderless window of its own, or inside a native window of a host's. */
    void open (void* parentWindow = nullptr)
    {
        setTopLeftPosition (0, 0);
        addToDesktop (0, parentWindow);
        setVisible (true);
    }

    int paints = 0;
};
} // namespace pendrel::test
