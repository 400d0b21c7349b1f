#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovik2::ui
{
/**
    Whether a component can be seen, cheap enough to ask on every display frame.

    Seen means showing (visible up to a window that is on the desktop and not minimised) and that
    window viewable on the display. A host can hide the window it embeds an editor in without the
    framework hearing of it (it unmaps its own window around ours), and on Linux the framework's
    own minimised test asks the display server on every call; so the window's state is asked at
    most once per `recheckSeconds` and kept in between, while the components' own visibility is
    read on every call. An owner calls `forget` when it is put into another window or shown, so
    the next question asks the window again. Message thread only.
*/
class SeenWatch
{
public:
    explicit SeenWatch (juce::Component& owner);

    /** Whether the owner can be seen now (the window's part as last asked). */
    bool isSeen();

    /** Makes the next isSeen ask the window again. */
    void forget() noexcept { askedAt = -1.0; }

    /** Seconds between two questions to the window. */
    double recheckSeconds = 0.25;

    /** The clock in seconds: the high-resolution millisecond counter unless a test sets another. */
    std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };

    /** Answers for the window: not minimised and viewable on the display, unless a test sets
        another. */
    std::function<bool (juce::ComponentPeer&)> windowSeen;

private:
    juce::Component& owner;
    void* askedWindow = nullptr;
    double askedAt = -1.0;
    bool windowWasSeen = false;

    JUCE_DECLARE_NON_COPYABLE (SeenWatch)
};
} // namespace tovik2::ui
