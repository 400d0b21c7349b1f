#pragma once

#include "editor/PluginEditor.h"

/** The tab above an engine column: its letter and machine summary; a click selects the engine.
    A stand-in with the members the editor uses; it paints a marked placeholder. */
class TolvaneDelayAudioProcessorEditor::EngineTab : public juce::Component
{
public:
    EngineTab (TolvaneDelayAudioProcessorEditor& editor, int engine);

    /** Places the tab on the canvas at the editor's scale. */
    void setScale (float newScale);
    /** Brings the summary text up to date with the engine's machine character. */
    void engineSummary();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    TolvaneDelayAudioProcessorEditor& editor;
    const int engine;
    float scale = 1.0f;
    juce::String summary;
};
