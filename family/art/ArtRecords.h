#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace ostrel::family::art
{

/** The light added to a lit layer: a colour, how strongly it shines, how much it is
    washed towards white and how much of a lit pixel's own hue survives. */
struct Glow
{
    /** ARGB; its lowest byte meets a pixel's first byte. */
    uint32_t colour = 0;
    /** Zero or less means no light at all. */
    float intensity = 0.0f;
    /** 0..1: how far the light's colour is mixed towards white. */
    float whiten = 0.0f;
    /** 0..1: 1 keeps the lit pixel's hue, lower values pull it towards the light's hue. */
    float keepHue = 1.0f;
};

/** A rounded area of the deck whose brightness is scaled in linear light. */
struct Lift
{
    /** Design pixels of the set's frame. */
    juce::Rectangle<float> area;
    /** Corner radius in design pixels. */
    float radius = 0.0f;
    /** Brightness factor in linear light; 1 changes nothing. */
    float gain = 1.0f;
    /** Soft edge in design pixels; zero or less means one master pixel. */
    float feather = 0.0f;
};

} // namespace ostrel::family::art
