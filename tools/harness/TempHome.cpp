/*
 * Claims a private folder in the system's temporary directory, remembers the two environment
 * variables and then points them into that folder; destruction undoes this in reverse. The
 * environment belongs to the whole process, so objects whose lives overlap must be destroyed in
 * the opposite order to their creation.
 */
#include "tools/harness/TempHome.h"

#include <atomic>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::test
{
namespace
{
void setVariable (const char* name, const juce::String& value)
{
    ::setenv (name, value.toRawUTF8(), 1);
}

// The flag tells an unset variable from an empty one: the first is removed again, the second is
// set back to empty.
void restoreVariable (const char* name, bool had, const juce::String& value)
{
    if (had)
        setVariable (name, value);
    else
        ::unsetenv (name);
}
} // namespace

TempHome::TempHome()
{
    // Test programs run in parallel, so the folder is claimed with mkdir,
    // which fails when another process got there first, and its name carries
    // this process's id.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Shared by all objects of the process, so two of them never try the same number.
    static std::atomic<int> serial { 0 };

    temp.createDirectory();

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        folder = temp.getChildFile ("pendrel-home-" + juce::String (::getpid()) + "-" + juce::String (serial++) + "-"
                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            break;
    }

    configFolder().createDirectory();

    if (const char* h = std::getenv ("HOME"))
    {
        // The text is copied before setVariable runs, because setenv may invalidate the pointer
        // that getenv gave.
        hadHome = true;
        oldHome = juce::String::fromUTF8 (h);
    }

    if (const char* c = std::getenv ("XDG_CONFIG_HOME"))
    {
        hadConfigHome = true;
        oldConfigHome = juce::String::fromUTF8 (c);
    }

    setVariable ("HOME", folder.getFullPathName());
    setVariable ("XDG_CONFIG_HOME", configFolder().getFullPathName());
}

TempHome::~TempHome()
{
    restoreVariable ("HOME", hadHome, oldHome);
    restoreVariable ("XDG_CONFIG_HOME", hadConfigHome, oldConfigHome);
    folder.deleteRecursively();
}
} // namespace pendrel::test
