#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::platform
{
/** The user's application-data folder: $XDG_CONFIG_HOME, else ~/.config.
    Read on every call, so a test that points the environment at a temporary
    folder is honoured at once. */
juce::File userDataRoot();

/** The maker's folder inside userDataRoot(), "Ostrel Audio", shared by every
    product of the maker (presets, the shared settings file). */
juce::File makerFolder();
} // namespace ostrel::platform
