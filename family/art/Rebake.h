#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostrel::family::art
{

/** Keeps a deck picture on screen while its window is being resized: the last picture is
    stretched over the new size, and the new size is baked once it has rested for `delayMs`.
    Lives in the component that paints the deck. Message thread only. */
class Rebake : public juce::Timer
{
public:
    /** A size in device pixels. */
    struct DeviceSize
    {
        int width = 0, height = 0;
        bool operator== (const DeviceSize& other) const noexcept
        {
            return width == other.width && height == other.height;
        }
        bool operator!= (const DeviceSize& other) const noexcept { return !(*this == other); }
    };

    explicit Rebake (juce::Component& owner, int delayMs = 200);
    ~Rebake() override;

    /** Draws the set's deck picture into the area of the owner, baked for the context's pixel
        density; while none is ready, the previous picture stretched, else the set's mean colour. */
    void drawDeck (juce::Graphics& g, const juce::String& artSet, juce::Rectangle<int> area);

    /** The rest period is over: the next paint bakes the size it finds. */
    void timerCallback() override;

    juce::Component& owner;
    int delayMs;
    /** Millisecond counter of the last size change; 0 means none. */
    juce::uint32 lastChange = 0;
    DeviceSize bakedSize, pendingSize, requestedSize;
    /** The last deck picture drawn, kept alive between paints. */
    juce::Image image;
    /** Replaces the framework's millisecond counter (tests). */
    std::function<juce::uint32()> clock;

private:
    juce::uint32 now() const;

    JUCE_DECLARE_NON_COPYABLE (Rebake)
};

} // namespace ostrel::family::art
