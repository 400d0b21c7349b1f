#pragma once

#include <juce_core/juce_core.h>

/** Writes the contact sheet of the art store's renders as a PNG; false (with a message on the
    error stream) when a render is missing or the file cannot be written. */
bool writeContactSheet (const juce::File& file);
