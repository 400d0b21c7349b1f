#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/*
    The one vocabulary of the face's value fields: what a knob readout, the time block or the
    depth rail shows can always be typed back. Every function here is pure and independent of the
    process locale (a host may install a comma-decimal global C++ locale; the face still writes
    and reads "2.5").
*/
namespace tvn::face
{
/** Typed text as a value in the parameter's own units (Hz, ms, semitones, percent, dB), with the
    rules chosen by the parameter id. No value when the text is refused. The range is not checked:
    the entry that calls this does that. */
std::optional<float> parseNativeValue (const juce::String& parameterId, const juce::String& text);

/** Drops redundant zeros of a formatted number and keeps the rest: "2.5000 kHz" -> "2.5 kHz",
    "22.0 %" -> "22 %", "-0.0 dB" -> "0 dB". */
juce::String tidyValueText (const juce::String& text);

/** The number with exactly `decimals` decimals in plain notation, always with ".". */
juce::String fixedText (double value, int decimals);

/** A parameter's range as tooltips write it, from the parameter table's own bounds: "0\u2013200 %",
    "0.1\u2013100 ms", or "\u00b124 dB" where the range is symmetric about zero. Whole bounds are written
    without decimals, others with one. */
juce::String rangeText (float start, float end, const char* unit);

//==============================================================================
// Display formats, one per family of ids.

/** "mix", "globalWidth", "swing", "duckAmount" and the engines' "feedback", "age", "drive",
    "filterRes", "diffuse", "width": "22.0 %". */
juce::String percentText (double value);

/** "outTrim" and the engines' "level": "-6.0 dB". */
juce::String decibelText (double value);

/** "nudge", "duckAttack": "5.0 ms". */
juce::String millisecondText (double value);

/** "duckRelease": whole milliseconds, "250 ms". */
juce::String wholeMillisecondText (double value);

/** The engines' "filterFreq": "2.5000 kHz" from 1000 Hz up, else "440.0 Hz". */
juce::String frequencyText (double value);

/** The engines' "pitch": "Off" within 0.005 of zero, else "7.00 st". */
juce::String pitchText (double value);

/** The engines' "pan": "C", "L30", "R25" (whole percent, no unit). */
juce::String panText (double value);

/** The engines' "time" in the time block: "375.00 ms" (shown as it is, not tidied). */
juce::String delayTimeText (double value);

/** The engines' "depth" in the depth rail: "25 %" (one decimal, tidied). */
juce::String depthText (double value);

/** The display format of a parameter id ("a_"/"b_" engine ids included); empty for ids that
    have none (switches and choices). */
std::function<juce::String (double)> valueTextFor (const juce::String& parameterId);
} // namespace tvn::face
