#include "editor/EngineTab.h"

#include "editor/face/Accent.h"
#include "editor/face/StandInPaint.h"
#include "processor/PluginProcessor.h"

TolvaneDelayAudioProcessorEditor::EngineTab::EngineTab (TolvaneDelayAudioProcessorEditor& e, int index)
    : editor (e)
    , engine (index)
{
    engineSummary();
}

void TolvaneDelayAudioProcessorEditor::EngineTab::setScale (float newScale)
{
    scale = newScale;
    const auto design = engine == 0 ? juce::Rectangle<float> (20.0f, 480.0f, 156.0f, 24.0f)
                                    : juce::Rectangle<float> (180.0f, 480.0f, 180.0f, 24.0f);
    setBounds (juce::roundToInt (design.getX() * scale), juce::roundToInt (design.getY() * scale),
               juce::roundToInt (design.getWidth() * scale), juce::roundToInt (design.getHeight() * scale));
}

void TolvaneDelayAudioProcessorEditor::EngineTab::engineSummary()
{
    static const char* const names[] = {"Studio", "Tape", "Bucket", "Ghost"};
    summary = names[tvn::face::machineCharacter (editor.characterValues[engine])];
}

void TolvaneDelayAudioProcessorEditor::EngineTab::paint (juce::Graphics& g)
{
    tvn::face::paintStandIn (g, getLocalBounds(), juce::String (engine == 0 ? "A " : "B ") + summary);
}

void TolvaneDelayAudioProcessorEditor::EngineTab::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasClicked() && !e.mods.isPopupMenu())
        editor.selectEngine (engine);
}
