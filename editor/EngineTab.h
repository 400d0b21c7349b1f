#pragma once

#include "editor/PluginEditor.h"

/**
    The tab of one engine under the echo stage: a lamp, the engine's letter, its machine
    character and its delay time. A click on the tab selects the engine; a click on the lamp
    switches the engine on or off (one undo step) without selecting it. Message thread only.
*/
class TolvaneDelayAudioProcessorEditor::EngineTab : public juce::Component, public juce::SettableTooltipClient
{
public:
    EngineTab (TolvaneDelayAudioProcessorEditor& editor, int engine);
    ~EngineTab() override;

    /** Places the tab on the canvas at the editor's scale. */
    void setScale (float newScale);
    /** The lamp's box in the tab's own coordinates. */
    juce::Rectangle<float> lampBounds() const;
    /** The lamp box grown by 3 x scale: where a press toggles the engine (half-open). */
    bool inLampZone (juce::Point<float> position) const;
    /** Brings the character name and time text up to date; repaints only on a change. */
    void engineSummary();
    /** The on switch's attachment callback. */
    void onLampParameter (float value);

    /** The design geometry of a tab: x, width and lamp centre on the 1240 x 840 canvas. */
    struct Geometry
    {
        float x, width, lampCentreX;
    };
    static Geometry geometry (int engine) noexcept;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    TolvaneDelayAudioProcessorEditor& editor;
    const int engine;
    /** This engine's id of a parameter suffix ("a_time", "b_time"). */
    juce::String parameterId (const juce::String& suffix) const
    {
        return engineParameterId (engine, suffix).getParamID();
    }
    float scale = 1.0f;
    juce::String characterName, timeText;
    bool lampHover = false, tabHover = false;
    juce::ParameterAttachment onAttachment;
    bool on = true;

private:
    float raw (const char* suffix) const;
    void paintLamp (juce::Graphics& g, juce::Colour accent, float intensity);
    void toggleEngine();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineTab)
};
