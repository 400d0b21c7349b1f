#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <utility>

namespace ostrel::platform
{
class ProcessLock;
}

namespace tovik2::ui::detail
{
/**
    The one per-user settings file that every product of the maker shares, in
    every process: window sizes, the tooltip switch, reduced visual effects,
    the update-check switch and update state, and default MIDI mappings.

    One object per process owns it (getShared). Writers inside the process are
    serialised by `lock`, writers in other processes by an inter-process lock on
    the same file. Every write is a small transaction: reload from disk under
    the inter-process lock, apply, save, or roll back; so two processes that
    write different keys never lose each other's values, and memory always
    matches the disk after a write.

    Reads (getBool, getInt, getString, ...) only look at memory as last loaded
    and never fail. reload() and writes of "editor." or "controller." keys are
    for the message thread; other keys may be written from any thread (the
    update checker writes its "updates." keys from its worker).

    Lock order: `lock`, then the inter-process lock (150 ms timeout), then the
    properties file's own lock.
*/
class SharedSettingsFile
{
public:
    //==============================================================================
    /** Told when the tooltip switch changes, so every open editor follows it.
        A listener adds itself to tooltipsListeners when it is built and removes
        itself in its destructor. Called on the message thread. */
    class TooltipsListener
    {
    public:
        virtual ~TooltipsListener() = default;

        /** The "showTooltips" setting became `enabled`. */
        virtual void tooltipsChanged (bool enabled) = 0;
    };

    //==============================================================================
    /** Key names of the file. Nothing else is stored in it. */
    struct Keys
    {
        static constexpr const char* showTooltips = "showTooltips";
        static constexpr const char* tooltipsOffHintShown = "tooltipsOffHintShown";
        static constexpr const char* reduceVisualEffects = "reduceVisualEffects";
        static constexpr const char* checkForUpdates = "checkForUpdates";

        /** "editor.<key>.width" and "editor.<key>.height". */
        static juce::String editorWidth (const juce::String& editorKey);
        static juce::String editorHeight (const juce::String& editorKey);

        /** "controller.<scope>.default": the default MIDI mapping of a scope. */
        static juce::String controllerDefault (const juce::String& scope);

        /** "updates.<code>.<field>", field one of "latest", "page", "download",
            "checkedAt", "dismissed". */
        static juce::String updates (const juce::String& productCode, const juce::String& field);
    };

    /** Time allowed for another process to release the file before a reload or
        a write gives up and reports failure. */
    static constexpr int processLockTimeoutMs = 150;

    //==============================================================================
    /** The process's instance, created when none is alive. After the last holder
        lets go, the next call builds a fresh instance that reads the file again.
        Any thread may call this. */
    static std::shared_ptr<SharedSettingsFile> getShared();

    /** An instance on the default file (defaultFile()). Normally reached through
        getShared(); a second object on the same file behaves like another process. */
    SharedSettingsFile();

    /** An instance on the given file with the given options; the inter-process
        lock lives in the file's folder. For tools and tests (a test forces save
        failures with Options::doNotSave). The options' own process lock and
        automatic saving are not used. */
    SharedSettingsFile (const juce::PropertiesFile::Options& options, const juce::File& settingsFile);

    /** Saves nothing: every write has either been saved or rolled back. */
    ~SharedSettingsFile();

    /** The file options: application "OstrelUI", folder "Ostrel Audio", suffix
        ".settings", XML, never saved on its own, per user, case-sensitive keys. */
    static juce::PropertiesFile::Options defaultOptions();

    /** "<user application-data folder>/Ostrel Audio/OstrelUI.settings". */
    static juce::File defaultFile();

    /** The inter-process lock name for a settings file: "OstrelUI-" followed by
        the lower-case hexadecimal 64-bit string hash of its full path. Every
        process (plug-in or standalone) that opens the same file gets the same name. */
    static juce::String lockNameFor (const juce::File& settingsFile);

    /** The file the inter-process lock of a settings file is taken on: a hidden
        file named after lockNameFor() in the settings file's own folder. */
    static juce::File lockFileFor (const juce::File& settingsFile);

    //==============================================================================
    /** The settings as last loaded, opened (and read) on first call; null only if
        the file could not be set up. Read-only: writes go through setValues() or
        update(), which keep the file and the other processes consistent. Hold
        getLock() while reading several values that must belong together. */
    const juce::PropertiesFile* properties();

    /** The lock held by every operation (re-entrant). */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Re-reads the file from disk, so memory equals the file (a key deleted on
        disk is gone afterwards). A missing file counts as success (all defaults);
        an unreadable one, or the inter-process lock not obtained within 150 ms,
        as failure, which leaves memory unchanged. The file is outside input:
        anything but a regular file of at most 1 MiB whose text (and every value
        in it) the XML guard accepts is never parsed and counts as unreadable;
        the next write moves it aside (".bad", or ".bad.2" and on when that is
        taken) and starts a new file. Message thread only: false elsewhere. */
    bool reload();

    /** Writes all entries in one transaction (reload, apply, save) and returns
        whether they are on disk. Values are stored as text (a bool as "1" or "0",
        an int in decimal; text that parses as XML in the single-line form the
        file gives back on reading); a value equal to the stored text changes nothing, and
        when nothing changes the disk is not touched. On a failed save memory is
        rolled back to the file's content. Keys starting with "editor." or
        "controller." may be written only on the message thread. A value the
        XML guard refuses, or a write that would make a file the next reload
        refuses, writes nothing and fails. */
    bool setValues (const juce::NamedValueSet& values);

    /** setValues() with one entry. */
    bool setValue (juce::StringRef key, const juce::var& value);

    /** A read-modify-write in one transaction: after the reload under the
        inter-process lock, `change` is given the values on disk and returns the
        entries to write (for example a counter plus one), which are then applied
        and saved as by setValues(). Returning an empty set writes nothing and
        succeeds. The same thread rule applies to the keys it returns. `change`
        runs under the locks and must not call back into this object. */
    bool update (const std::function<juce::NamedValueSet (const juce::StringPairArray& stored)>& change);

    //==============================================================================
    /** The stored value, true when its integer value is not zero, or the default
        when the key is absent. Memory only; never fails. */
    bool getBool (juce::StringRef key, bool defaultValue);

    /** The stored integer, or the default when the key is absent. Memory only. */
    int getInt (juce::StringRef key, int defaultValue);

    /** The stored text, or the default when the key is absent. Memory only. */
    juce::String getString (juce::StringRef key, const juce::String& defaultValue = {});

    /** How often the hint about turning tooltips off was shown (default 0). */
    int getTooltipsOffHintShown();

    /** The stored size under "editor.<key>.width" and "editor.<key>.height", each
        defaulting to the matching component of the default. First is the width. */
    std::pair<int, int> getEditorSize (const juce::String& editorKey, int defaultWidth, int defaultHeight);

    //==============================================================================
    /** Listeners to the tooltip switch (not owned). Whoever changes
        "showTooltips" first writes the key, then calls tooltipsChanged on every
        listener. Message thread only. */
    juce::ListenerList<TooltipsListener> tooltipsListeners;

private:
    using Entries = juce::StringPairArray;

    juce::PropertiesFile* openFile();
    bool lockedReload (juce::PropertiesFile& file, bool moveAsideIfDamaged);
    bool save (const juce::StringPairArray& entries);
    bool transaction (const std::function<juce::NamedValueSet (const Entries&)>& change);

    juce::CriticalSection lock;
    juce::PropertiesFile::Options options;
    juce::File file;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<ostrel::platform::ProcessLock> processLock;

    JUCE_DECLARE_NON_COPYABLE (SharedSettingsFile)
};
} // namespace tovik2::ui::detail
