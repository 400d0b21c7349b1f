#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tovik2::ui
{
/**
    Delivers animation frames when the display's frame callbacks stop while
    the editor is still shown (some hosts and systems stop them for covered
    windows, remote sessions or sleeping displays).

    The owner stamps `lastExternalFrame` from its display callback with
    juce::Time::getMillisecondCounterHiRes() * 0.001 (the clock `now` reads),
    sets `onFrame` and `isActive`, and starts the timer at 1000 / nominalFps
    ms (or stops it when nominalFps is below 1). Once no display frame has come
    for `graceSeconds`, each tick delivers a frame with the measured time since
    the previous one, clamped to 100 ms so a stalled thread never makes the
    animation jump. Message thread only.
*/
class FrameWatchdog : public juce::Timer
{
public:
    FrameWatchdog() = default;
    ~FrameWatchdog() override;

    void timerCallback() override;

    /** Called for each frame the watchdog delivers, with the frame time in ms. */
    std::function<void (float dtMs)> onFrame;
    /** False while the owner cannot animate (hidden, minimised); empty means always active. */
    std::function<bool()> isActive;

    double graceSeconds = 0.25;
    int nominalFps = 30;
    /** Seconds: the time of the last display frame, written by the owner. */
    double lastExternalFrame = -1.0;
    /** Seconds: when the watchdog last became active. */
    double activeSince = -1.0;
    /** Seconds: the time of the last frame the watchdog delivered. */
    double lastTick = -1.0;
    /** Frames delivered so far. */
    juce::uint32 ticks = 0;

    /** The clock in seconds: the high-resolution millisecond counter unless a test sets another. */
    std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameWatchdog)
};
} // namespace tovik2::ui
