#pragma once

#include <juce_core/juce_core.h>

namespace pendrel::test
{
/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the
    object's life, so tests never read or write the real user's files.
    The previous values are restored and the folder removed afterwards. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    /** The temporary home folder. */
    const juce::File& home() const noexcept { return folder; }

    /** The application-data folder inside it (XDG_CONFIG_HOME). */
    juce::File configFolder() const { return folder.getChildFile (".config"); }

private:
    juce::File folder;
    juce::String oldHome, oldConfigHome;
    bool hadHome = false, hadConfigHome = false;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};
} // namespace pendrel::test
