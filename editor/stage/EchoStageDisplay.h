#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TolvaneDelayAudioProcessor;

/** The echo stage above the engine columns. This is a stand-in with the members the editor
    uses; it paints a marked placeholder until the stage itself is built. */
class EchoStageDisplay : public juce::Component
{
public:
    explicit EchoStageDisplay (TolvaneDelayAudioProcessor& processor);
    ~EchoStageDisplay() override;

    void setScale (float newScale);
    void selectLane (int lane);
    void closeEntry();
    void tick (float dtMs);
    void setLightLevel (float level);
    void setAccent (juce::Colour colour, bool animate);
    void setReduceVisualEffects (bool reduce);
    void prepareArt();

    void paint (juce::Graphics& g) override;

    TolvaneDelayAudioProcessor& processor;
    int selectedLane = 0;
    float scale = 1.0f;
    float lightLevel = 1.0f;
    juce::Colour accent{0xff6fd8ff};
    bool accentAnimated = false;
    bool reduceVisualEffects = false;
    bool artDirty = true;
    /** Ticks seen; tests read it. */
    int ticks = 0;
    /** Calls of closeEntry (the editor closes every entry through it first); tests read it. */
    int entryCloses = 0;
    /** Repaints of the whole stage for a change of the reduced-effects flag; tests read it. */
    int wholeRepaints = 0;

    std::function<void (int)> onLaneSelected;
    std::function<void (int)> onBeforeLaneEdit;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EchoStageDisplay)
};
