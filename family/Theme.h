#pragma once

#include "family/KeyStyle.h"

#include <juce_graphics/juce_graphics.h>

namespace ostrel::family
{

/** The colours and tuning numbers of the maker's product family, carried by value into every
    family widget. The product changes only the accent (the engine's machine colour): the owner
    assigns a new `Theme (accent)` over a widget's copy and repaints it. */
struct Theme
{
    Theme() = default;
    explicit Theme (juce::Colour accentColour);

    Theme (const Theme&) = default;
    /** Leaves the source's `artSet` empty. */
    Theme (Theme&&) noexcept = default;
    Theme& operator= (const Theme&) = default;
    /** As the move constructor: every field arrives, the source's `artSet` is left empty (a
        defaulted move would swap the strings instead). */
    Theme& operator= (Theme&& other) noexcept;
    ~Theme() = default;

    juce::Colour accent{0xff7ed4e6};
    /** Carried with the theme; no family widget reads it. */
    juce::Colour red{0xffe8323c};
    juce::Colour brightText{0xffeef1f5};
    juce::Colour midText{0xffb4bbc6};
    juce::Colour dimText{0xff7a828e};
    juce::Colour hairline{0x14ffffff};
    /** Carried with the theme; widgets take their art set as an argument of their own. */
    juce::String artSet{"family"};
    int variant = 0;
    // The spare values travel with the theme so that every product of the family carries the same
    // record; nothing here reads them.
    float spare1 = 0.7f;
    float spare2 = 0.91f;
    float spare3 = 1.54f;
    /** Strength of the accent light on lit deck keys. */
    float keyLightIntensity = 0.92f;
    float spare4 = 0.6f;
    float spare5 = 2.2f;
    float spare6 = 0.12f;
    /** Share of the accent's saturation removed in lamp colours. */
    float lampSaturationCut = 0.12f;
    float lampBrightness = 0.9f;
    float lampPressedBrightness = 0.8f;
    /** The idle lamp colour is brightened until its relative luminance reaches this. */
    float lampMinLuminance = 0.21f;
    float spare7 = 6.0f;
    float spare8 = 0.11f;
    float spare9 = 0.41f;
    float spare10 = 0.9f;
    /** Share of `midText` mixed into `dimText` for secondary text. */
    float dimMix = 0.2f;
    /** Factor on `dimText`'s alpha for disabled captions. */
    float disabledAlpha = 0.74f;
    float keyHoverGain = 1.85f;
    float keyPressGain = 0.35f;
    float pitHoverGain = 1.7f;
    float pitPressGain = 0.6f;
    float seatGain = 2.0f;
    float seatSoftAlpha = 0.055f;

    /** The base's hue, its saturation reduced by the cut, the brightness clamped to 0..1, opaque. */
    static juce::Colour colourFromHsb (juce::Colour base, float brightness, float saturationCut);

    /** The accent as a lamp: raised in brightness until legible on the dark deck, at full
        brightness while hovered, dimmer while pressed (pressed wins over hover). */
    juce::Colour lampColour (bool hover, bool pressed) const;

    /** One of six steps from dim to white: the hover step while hovered, and while pressed the
        step just below the hover step (or below the idle one when hovering only adds one). */
    juce::Colour stateColour (int idleStep, int hoverStep, bool hover, bool pressed) const;

    /** A key caption's colour: the lamp colour of `accent` for a lit key with a lamp caption,
        else bright (lit) or mid (unlit) tones that follow hover and press. */
    juce::Colour keyTextColour (bool lit, bool hover, bool pressed, const KeyStyle& style, juce::Colour accent) const;

    /** `dimText` with its alpha scaled by `disabledAlpha`. */
    juce::Colour disabledTextColour() const;
};

/** The disabled caption colour of the default theme (0xbd7a828e). */
juce::Colour mutedColour();

} // namespace ostrel::family
