/*
 * Holds the fixed status messages and builds the two that carry numbers, so the wording is kept in
 * one place. The pump assigns unsupportedController and receiving to its status while it handles
 * events.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The status texts of MIDI learn, shown by the controller sheet. */
namespace ostrel::midi::texts
{
inline const char* const nothingReceived = "Nothing received";
inline const char* const listening = "Listening: move a controller";
inline const char* const unsupportedController = "RPN/NRPN and channel-mode commands are not supported; send a CC";
inline const char* const deviceUnavailable = "Device unavailable: choose a device or rescan";
inline const char* const mappingRemoved = "Mapping removed";
inline const char* const defaultSaved = "Default saved for new instances";
inline const char* const defaultNotSaved = "Could not save default - please try again";
inline const char* const defaultCleared = "Default cleared";
inline const char* const defaultNotCleared = "Could not clear default - please try again";

/** "Bound: CC <n>, channel <c>" */
inline juce::String bound (int controller, int channel)
{
    // Numbers are printed as given, with no shift from a count that starts at 0: bound (7, 1)
    // reads "Bound: CC 7, channel 1".
    return "Bound: CC " + juce::String (controller) + ", channel " + juce::String (channel);
}

/** "Receiving: CC <n>" */
inline juce::String receiving (int controller)
{
    return "Receiving: CC " + juce::String (controller);
}
} // namespace ostrel::midi::texts
