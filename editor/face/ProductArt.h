#pragma once

#include "family/art/Store.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/** The name of the product's own art set. */
inline constexpr const char* productSet = "pendeck";

/** The art store with the product's set registered (once per store). */
ostrel::family::art::Store& deckStore();

/** Registers the product set and its two fader-master overrides with `store` unless the store
    already knows the set with a resource lookup. Message thread or any thread: the store's own
    calls lock. */
void registerProductSet (ostrel::family::art::Store& store);

/** Makes sure a product master is decoded for art at `scale` device pixels per design pixel
    (off the message thread it only queues the job). */
void prepareArt (const char* name, double scale);

//==============================================================================
/** The family typeface from the store (weight 0 regular, 1 semibold). */
juce::Font storeFont (double height, int weight, float extraKerning);

/** The width of the text on one line, trailing spaces included. */
float storeTextWidth (const juce::Font& font, const juce::String& text);

/** Draws the text centred on (cx, cy), never shortened. */
void drawTextCentred (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text,
                      float cx, float cy);

/** Draws the text starting at x, vertically centred on cy, never shortened. */
void drawTextLeft (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text, float x,
                   float cy);

/** A leading hyphen-minus becomes the typographic minus sign (U+2212). */
juce::String withMinusSign (const juce::String& text);

//==============================================================================
/** The whole deck at width x height with one lit layer, as a patch. */
ostrel::family::art::Store::Patch ringPatch (const ostrel::family::art::Store::Lit& lit, int width, int height);

/** The band of a ring between radius - halfWidth and radius + halfWidth, from the smaller to the
    larger angle (radians, clockwise from twelve o'clock). */
juce::Path ringSegment (juce::Point<float> centre, float radius, float halfWidth, float angleA, float angleB);

/** Draws the patch (made at `artScale`) with the deck's origin at `origin`, inside `clip` only. */
void drawPatchClipped (juce::Graphics& g, const ostrel::family::art::Store::Patch& patch, float artScale,
                       juce::Point<float> origin, const juce::Path& clip, float opacity);
} // namespace tvn::face
