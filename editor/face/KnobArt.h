#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tvn::face
{
/** The light colour of a knob by engine character: 1 0xffffa94d, 2 0xffc46bff, 3 0xff86efc1,
    anything else 0xff6fd8ff. */
juce::Colour glowColour (int type) noexcept;

/** One band of a knob's lit ring: between two angles (radians clockwise from twelve o'clock),
    drawn at an opacity. */
struct RingPiece
{
    float from, to, opacity;
};

/** The lit arc from `start` to `end` and the three one-degree pieces of its fading tail, which
    continue beyond `end` in the direction of travel. */
std::array<RingPiece, 4> ringPieces (float start, float end) noexcept;

/** Draws the lit ring arc of a knob from the host's deck art: the deck of the product set at the
    host's size, lit by the layer "ring_l<ringIndex>", shown only in the band around the knob
    between the two angles, with its tail. `centre` is in the knob's coordinates. */
void drawRing (juce::Graphics& g, const juce::Component& knob, const juce::Component& host, int ringIndex,
               juce::Point<float> centre, float artSize, float scale, juce::Colour colour, float intensity,
               float startAngle, float endAngle);
} // namespace tvn::face
