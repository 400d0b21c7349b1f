/*
 * Sets the calling thread's name and scheduling class; outside Linux the name passes through
 * unshortened and lowering the priority reports false.
 */
#include "platform/ThreadTraits.h"

#if JUCE_LINUX || JUCE_BSD
#include <pthread.h>
#include <sched.h>
#endif

namespace ostrel::platform
{
juce::String fittedThreadName (const juce::String& name)
{
#if JUCE_LINUX
    // The kernel's task name holds 16 bytes including the terminating zero.
    constexpr size_t longestNameBytes = 15;

    juce::String fitted;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        // Grows by whole characters but is measured in bytes: after 14 ASCII letters, a two-byte
        // character would make 16, so it is dropped, not split.
        const juce::String next = fitted + juce::String::charToString (*p);

        if (next.getNumBytesAsUTF8() > longestNameBytes)
            break;

        fitted = next;
    }

    return fitted;
#else
    return name;
#endif
}

void nameCurrentThread (const juce::String& name)
{
    juce::Thread::setCurrentThreadName (fittedThreadName (name));
}

bool lowerCurrentThreadPriority()
{
#if JUCE_LINUX
    sched_param parameters{};
    parameters.sched_priority = 0;
    return pthread_setschedparam (pthread_self(), SCHED_IDLE, &parameters) == 0;
#else
    return false;
#endif
}
} // namespace ostrel::platform
