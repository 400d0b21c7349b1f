#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace tvn::face
{
/** The lighter second shade of an accent: every colour channel c becomes
    255 - (255 - c) x 0.7407407, the product truncated as a whole; alpha stays. */
juce::Colour secondShade (juce::Colour accent) noexcept;

/** A machine-character parameter's raw value as an index: rounded half away from zero. Callers
    clamp it as they need. */
int characterIndex (float raw) noexcept;

/** The machine character (0..3) a parameter's raw value stands for; 0 without a value. */
int machineCharacter (const std::atomic<float>* raw) noexcept;

/** The accent of a machine character: 1 Tape, 2 Bucket, 3 Ghost, anything else Studio. */
juce::Colour characterAccent (int character) noexcept;
} // namespace tvn::face
