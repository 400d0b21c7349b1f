#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/Accent.h"
#include "family/art/ArtDrawing.h"

// When the stage's baked art is laid out, at which scale and phase, and for what. The images
// themselves are plain placeholders for now: each bake records what it was asked for and leaves
// a one-pixel image where the art will go, so that the stage's state (sprites present, a light
// to fade from) behaves as it will with the real art.

namespace
{
juce::Image placeholderImage()
{
    return juce::Image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
}
} // namespace

juce::Point<int> EchoStageDisplay::bakePhaseFor (float scale) const
{
    // Only bakes drawn at exactly their own scale land on device pixels; others are stretched.
    if (juce::jlimit (1.0f, 2.0f, scale) != scale)
        return {};

    const auto p = devicePoint ({}, scale);
    const auto phase = [] (float v)
    {
        const auto n = juce::roundToInt ((v - std::floor (v)) * 256.0f);
        return n >= 256 ? 0 : n;
    };
    return {phase (p.x), phase (p.y)};
}

void EchoStageDisplay::prepareArt()
{
    auto s = pixelScale;
    artDirty = false;

    if (s <= 0.0f)
        s = ostrel::family::art::artScale (this);

    bakeScale = juce::jlimit (1.0f, 2.0f, s);
    bakePhase = bakePhaseFor (s);
    setLampSize (lampSizeFor (s));
    bakeStage();

    // No cross-fade survives a new layout.
    previousLight = {};
    previousLightLease.release();
    accentBlend = 1.0f;

    if (getWidth() < 1 || getHeight() < 1)
    {
        light = {};
        lightLease.release();
    }
    else
        light = bakeLight (accent);
}

void EchoStageDisplay::bakeStage()
{
    bakeRequests.add ("stage");
    stageImage = placeholderImage();
}

juce::Image EchoStageDisplay::bakeLight (juce::Colour colour)
{
    bakeRequests.add ("light " + juce::String::toHexString ((int) colour.getARGB()));
    return placeholderImage();
}

void EchoStageDisplay::bakeLamps (int laneIndex, int character)
{
    auto& lane = lanes[(size_t) laneIndex];
    const auto size = juce::jmax (lampSize, 192);
    bakeRequests.add ("lamps " + juce::String (laneIndex) + " " + juce::String (character) + " " + juce::String (size));

    for (auto& sprite : lane.lampImages)
        sprite = placeholderImage();

    lane.bakedCharacter = character;
    lane.bakedSize = size;
    lane.colour = tvn::face::characterAccent (character);
}
