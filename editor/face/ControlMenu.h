#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/** Opens a face control's right-click menu ("Learn controller") asynchronously: targeted at the
    control when the position's x is negative, else at that screen point. Nothing is shown, and
    the result is false, when the control offers no learn item (no parameter id on it or no
    controller context above it). The menu takes the look of the control's nearest ancestor. */
bool showControlMenu (juce::Component& control, juce::Point<int> screenPosition);

/** The face's keyboard-focus ring: a 1 px rounded outline with corners of 3 x scale. */
void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float scale);

/** Colours of face text and of the focus ring. */
namespace faceColours
{
inline constexpr juce::uint32 bright = 0xffeef1f5;
inline constexpr juce::uint32 mid = 0xffb4bbc6;
inline constexpr juce::uint32 dim = 0xff7a828e;
/** The dim colour at 74 % alpha. */
inline constexpr juce::uint32 disabled = 0xbd7a828e;
inline constexpr juce::uint32 focusRing = 0xd97a828e;
} // namespace faceColours
} // namespace tvn::face
