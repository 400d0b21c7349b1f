#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace pendrel::test
{
/** A home folder of its own for a tool's whole run (HOME and XDG_CONFIG_HOME point into it), so
    the program sees a first start and no user file is touched. Removed again at the end. */
struct FreshHome
{
    explicit FreshHome (const char* prefix)
        : folder (juce::File::createTempFile (prefix))
    {
        folder.getChildFile (".config").createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    ~FreshHome() { folder.deleteRecursively(); }

    const juce::File folder;
};
} // namespace pendrel::test
