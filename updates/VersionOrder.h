#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::updates
{
/** True when `latest` names a higher version than `current`.

    Both are trimmed and split at "."; parts are compared in turn, a missing
    part counting as "0". Two all-digit parts compare by numeric value at any
    length (no fixed-width conversion, so a huge part cannot wrap round);
    other parts compare as UTF-8 bytes. The first differing part decides; equal
    versions and an empty text on either side give false. So "1.2" is not
    newer than "1.2.0", "1.10" is newer than "1.9", and "1.2b" is newer than
    "1.2a". */
bool isHigherVersion (const juce::String& latest, const juce::String& current);

/** True for text an update answer may offer as a version: 1 to 64 characters,
    starting with a digit, made of ASCII letters, digits and ". + - _" only.
    Anything else (descriptions, markup, addresses, control characters) is not
    a version and is never stored. */
bool isPlausibleVersion (const juce::String& version);
} // namespace ostrel::updates
