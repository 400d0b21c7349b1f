#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovik2::ui
{
/**
    Chooses the engine a window draws with, once, as soon as the editor has a
    window peer: the software renderer, unless "TOVIK2_ENABLE_NATIVE_RENDERER"
    asks for the native engine ("Direct2D" or "CoreGraphics Renderer") and
    "TOVIK2_FORCE_SOFTWARE_RENDERER" does not override it. Both are read as
    whole numbers (missing or not a number reads 0; anything else is on).

    The editor calls apply from visibilityChanged and parentHierarchyChanged.
    The record keeps what was offered and chosen. Message thread only.
*/
struct RendererChoice
{
    /** What the peer offers, joined by ", ". */
    juce::String offered;
    /** The engine in use after the choice, or "unknown" for an index outside the list. */
    juce::String engine;
    int engineIndex = -1;
    /** The native engine was asked for and not overridden. */
    bool nativeRequested = false;
    /** A native engine was actually selected. */
    bool nativeApplied = false;
    /** The choice has been made. */
    bool applied = false;

    /** Makes the choice when the component has a peer; true only on the call that made it. */
    bool apply (juce::Component& component);

    /** The outcome of a choice among offered engines. */
    struct Pick
    {
        /** The engine to select, or -1 to leave the current one. */
        int index = -1;
        bool nativeRequested = false;
        bool nativeApplied = false;
    };

    /** The choice itself, from the engines offered and the two switches' texts. */
    static Pick choose (const juce::StringArray& engines, const juce::String& nativeSwitch,
                        const juce::String& forceSwitch);
};
} // namespace tovik2::ui
