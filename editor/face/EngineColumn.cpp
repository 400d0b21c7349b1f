/*
 * Builds one engine's knobs on the shared parameters and gives them a common look. The engine
 * number is turned into an id prefix once, in the constructor, so a column stays bound to its
 * engine. Accent changes go through the look, which the child knobs inherit.
 */
#include "editor/face/EngineColumn.h"

#include "editor/face/Accent.h"
#include "editor/face/StandInPaint.h"
#include "processor/PluginProcessor.h"

EngineColumn::EngineColumn (TolvaneDelayAudioProcessor& p, int e)
    : processor (p)
    , engine (e)
{
    setLookAndFeel (&look);
    const juce::String prefix = e == 0 ? "a_" : "b_";
    feedbackKnob = std::make_unique<tvnui::PrecisionKnob> (p.parameters, prefix + "feedback", "Feedback", 0.0,
                                                           tovik2::ui::FeelSpec{}, tvnui::PrecisionKnob::stacked);
    // The order fixes the indices, from knobs[0] for age to knobs[8] for level, and the count must
    // match the array's size.
    const char* suffixes[] = {"age", "filterFreq", "filterRes", "drive", "diffuse", "pitch", "pan", "width", "level"};
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<tvnui::PrecisionKnob> (p.parameters, prefix + suffixes[i], suffixes[i], 0.0,
                                                           tovik2::ui::FeelSpec{}, tvnui::PrecisionKnob::side);
}

EngineColumn::~EngineColumn()
{
    // The look is a member and dies after this body, so the component must let go of it first.
    setLookAndFeel (nullptr);
}

void EngineColumn::closeEntries()
{
    timeBlock.closeEntry();
    depthRail.closeEntry();
    feedbackKnob->closeEntry();
}

bool EngineColumn::updateControls()
{
    return accentFade.isFading();
}

void EngineColumn::setAccent (juce::Colour colour)
{
    accent = colour;
    look.setAccent (colour, tvn::face::secondShade (colour));
    repaint();
}

void EngineColumn::resized() {}

void EngineColumn::paint (juce::Graphics& g)
{
    tvn::face::paintStandIn (g, getLocalBounds().reduced (juce::roundToInt (20.0f * scale)),
                             juce::String ("Engine ") + (engine == 0 ? "A" : "B") + " column");
}
