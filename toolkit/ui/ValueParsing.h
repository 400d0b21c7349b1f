#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tovik2::ui
{
/** Reads a typed number, optionally followed by a unit ("2.5 kHz", "2.5kHz",
    "2.5 KHZ" with the unit "kHz"). White space around the number and the unit
    is ignored and the unit is matched without regard to case. The number is
    read the way C reads it ("+3", "1e-3", "0x10"), always with "." as the
    decimal point whatever locale the host has set. Gives no value for empty
    text, for anything left over after the number, for a number out of the
    double range, for infinity or NaN, and for a magnitude above the largest
    float. Any thread. */
std::optional<float> parseValueWithUnit (const juce::String& text, const juce::String& unit);
} // namespace tovik2::ui
