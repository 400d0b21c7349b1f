#include "platform/AppData.h"

#include <cstdlib>

namespace ostrel::platform
{
juce::File userDataRoot()
{
    // JUCE 7 only looks for XDG_CONFIG_HOME in user-dirs.dirs, so the
    // environment variable the XDG convention defines is honoured here first.
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        const juce::String path = juce::String::fromUTF8 (configHome);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File makerFolder()
{
    return userDataRoot().getChildFile ("Ostrel Audio");
}
} // namespace ostrel::platform
