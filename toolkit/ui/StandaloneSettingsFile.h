#pragma once

#include "toolkit/ui/SettingsFileGuard.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <map>

namespace tovik2::ui
{
/**
    The standalone program's own settings file: the audio and MIDI device
    set-up, the input mute, the window position, the last state and the last
    state file, in the file, the place and the format the framework's
    standalone shell uses ("~/.config/<program name>.settings", a properties
    file in XML), so a file that shell wrote keeps loading.

    It is the property set handed to the framework's standalone holder and
    window, which read and write the values and never the file. The shell
    parses several values a second time (the device set-up as XML, the state
    as base64, the window position as numbers); so on top of the reading
    rules of every settings file (SettingsFileGuard.h), each of those values
    must be one the shell can take: readStandaloneSettings() says which. A
    file that fails is moved aside (".bad", ".bad.2", ...; never deleted),
    and the shell starts with its defaults.

    Like the framework's properties file it saves itself a few seconds after
    a change, and on saveIfNeeded(); it never writes over a file it could not
    read or could not move aside. Message thread only.
*/
class StandaloneSettingsFile final : public juce::PropertySet, private juce::Timer
{
public:
    /** The keys the framework's standalone shell stores. */
    struct Keys
    {
        static constexpr const char* audioSetup = "audioSetup";
        static constexpr const char* shouldMuteInput = "shouldMuteInput";
        static constexpr const char* filterState = "filterState";
        static constexpr const char* windowX = "windowX";
        static constexpr const char* windowY = "windowY";
        static constexpr const char* lastStateFile = "lastStateFile";
    };

    /** The largest file read: room for the largest state a processor of ours
        takes (16 MiB of state text, a third more once in base64) with the
        device set-up and the rest beside it. */
    static constexpr std::size_t maxFileBytes = 32 * 1024 * 1024;

    /** The largest stored state: the most bytes that fit the file in base64. */
    static constexpr std::size_t maxStateBytes = maxFileBytes / 4 * 3;

    /** How the file was found when it was opened. */
    enum class Opening
    {
        loaded,
        missing,     ///< a first start: nothing to read
        setAside,    ///< refused and moved aside (getSetAsideFile())
        keptDamaged, ///< refused, and no free name to move it to: left where it is, never written
        unreadable   ///< could not be opened (permissions, a folder there): never written
    };

    /** Reads the file (readStandaloneSettings) and, when it is refused, moves
        it aside; nothing is parsed by the framework. */
    explicit StandaloneSettingsFile (const juce::File& file);

    /** Saves what has changed, as the framework's properties file does. */
    ~StandaloneSettingsFile() override;

    /** Where the framework's shell keeps the file of a program of this name. */
    static juce::File defaultFile (const juce::String& programName);

    Opening getOpening() const noexcept { return opening; }

    /** The name a refused file was moved to (setAside only). */
    const juce::File& getSetAsideFile() const noexcept { return setAsideFile; }

    /** One line for the user about a file that was not loaded (empty when it
        was, or when there was none): which file, what became of it, and that
        the program starts with its default settings. */
    juce::String describeOpening() const;

    /** Writes every value now. False when it could not be written, or when
        the file found at opening must not be written over. */
    bool save();

    /** save() when something changed since the last save. */
    bool saveIfNeeded();

    bool needsToBeSaved() const;

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    Opening opening = Opening::missing;
    juce::File setAsideFile;
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSettingsFile)
};

/** Reads the standalone program's settings file: the rules of every
    settings file (readSettingsFile, with a cap of maxFileBytes), then the
    values the shell parses again: "audioSetup" empty or one XML element the
    guard accepts; "filterState" empty or a state in the framework's base64
    form (isStoredState); "windowX" and "windowY" whole numbers the shell's
    integers hold. Anything else refuses the whole file (unparsable), so the
    shell never starts from half a set-up. */
detail::SettingsFileRead readStandaloneSettings (const juce::File& file, std::map<juce::String, juce::String>& values);

/** Whether the text is a state as the framework's shell stores it: the byte
    count in decimal digits (at most maxBytes), a '.', then exactly as many
    characters of the framework's base64 alphabet as that count needs. The
    framework's own decoding sizes its memory from the count before it looks
    at a single character. */
bool isStoredState (juce::StringRef text, std::size_t maxBytes);

/** Whether the text is a whole number in int's range, as the shell writes a
    window position: an optional '-' and decimal digits. */
bool isStoredWindowPosition (juce::StringRef text);
} // namespace tovik2::ui
