#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::platform
{
/** Names the calling thread for debuggers and process lists.

    Linux keeps at most 15 bytes of a thread name and refuses longer names
    outright (the framework's call then silently leaves the old name), so the
    name is shortened there to its longest prefix of whole characters that fits. */
void nameCurrentThread (const juce::String& name);

/** The thread name as the platform will keep it (see nameCurrentThread). */
juce::String fittedThreadName (const juce::String& name);

/** Moves the calling thread to the lowest scheduling priority the platform
    offers to an unprivileged process (the idle class on Linux). Returns whether
    the platform accepted the change. */
bool lowerCurrentThreadPriority();
} // namespace ostrel::platform
