#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/StandInPaint.h"

EchoStageDisplay::EchoStageDisplay (TolvaneDelayAudioProcessor& p)
    : processor (p)
{
}

EchoStageDisplay::~EchoStageDisplay() = default;

void EchoStageDisplay::setScale (float newScale)
{
    if (std::abs (newScale - scale) > 0.0001f)
    {
        scale = newScale;
        artDirty = true;
    }
}

void EchoStageDisplay::selectLane (int lane)
{
    selectedLane = juce::jlimit (0, 1, lane);
    repaint();
}

void EchoStageDisplay::closeEntry()
{
    ++entryCloses;
}

void EchoStageDisplay::tick (float)
{
    ++ticks;
}

void EchoStageDisplay::setLightLevel (float level)
{
    if (std::abs (level - lightLevel) > 0.002f)
    {
        lightLevel = level;
        repaint();
    }
}

void EchoStageDisplay::setAccent (juce::Colour colour, bool animate)
{
    accent = colour;
    accentAnimated = animate;
}

void EchoStageDisplay::setReduceVisualEffects (bool reduce)
{
    if (reduce == reduceVisualEffects)
        return;
    reduceVisualEffects = reduce;
    ++wholeRepaints;
    repaint();
}

void EchoStageDisplay::prepareArt()
{
    artDirty = false;
}

void EchoStageDisplay::paint (juce::Graphics& g)
{
    tvn::face::paintStandIn (g, getLocalBounds(), "Echo stage, lane " + juce::String (selectedLane == 0 ? "A" : "B"));
}
