/*
 * Loads a settings file into a property set after checking its values, and writes the set back
 * after changes. The constructor reads the file once, and the outcome kept in `opening` decides
 * from then on whether save() may write to it. A change sets `changed` and restarts a timer; the
 * timer, saveIfNeeded() and the destructor all lead to save(), which clears the flag only after a
 * successful write. The property set's own lock guards both the values and the flag.
 */
#include "toolkit/ui/StandaloneSettingsFile.h"

#include "platform/GuardedXml.h"

#include <limits>

namespace tovik2::ui
{
namespace
{
/** The framework's properties file saves this long after the last change. */
constexpr int saveDelayMs = 3000;

/** Digits of the largest count isStoredState can be asked to accept: enough
    to hold any size_t, few enough that reading them cannot overflow. */
constexpr int maxCountDigits = std::numeric_limits<std::size_t>::digits10;

// Shared by the reading of the whole file, the parse of the device set-up nested in it, and the
// write. Limits other than the byte count keep the defaults of XmlLimits.
ostrel::platform::XmlLimits fileLimits()
{
    ostrel::platform::XmlLimits limits;
    limits.maxBytes = StandaloneSettingsFile::maxFileBytes;
    return limits;
}

// ASCII digits only, so the number loops below can rely on `*p - '0'` being 0 to 9.
bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** The characters of the framework's base64 form (MemoryBlock::toBase64Encoding). */
bool isStoredStateCharacter (juce::juce_wchar c)
{
    return isDigit (c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+';
}

/** The device set-up is parsed again as XML by the shell; what the
    framework stores there is one element or nothing. */
bool isStoredAudioSetup (const juce::String& text)
{
    return text.isEmpty() || ostrel::platform::parseGuardedXml (text, fileLimits()) != nullptr;
}

// Chooses the check by key. A key without a rule passes with any value, so a new key that the
// shell parses a second time needs its own branch here.
bool isAcceptable (const juce::String& key, const juce::String& value)
{
    using Keys = StandaloneSettingsFile::Keys;

    if (key == Keys::audioSetup)
        return isStoredAudioSetup (value);

    if (key == Keys::filterState)
        return value.isEmpty() || isStoredState (value, StandaloneSettingsFile::maxStateBytes);

    if (key == Keys::windowX || key == Keys::windowY)
        return isStoredWindowPosition (value);

    return true;
}
} // namespace

// Works in one pass without decoding or allocating. "3.abcd" passes: the count 3 needs (3 * 8 + 5)
// / 6 = 4 characters and four follow. "3.abc" and "3.abcde" fail, and so does ".abcd", which has
// no count.
bool isStoredState (juce::StringRef text, std::size_t maxBytes)
{
    auto p = text.text;
    std::size_t count = 0;
    int digits = 0;

    for (; isDigit (*p); ++p)
    {
        if (++digits > maxCountDigits)
            return false;

        count = count * 10 + (std::size_t) (*p - '0');
    }

    // The cap is tested before the count is multiplied by eight; with maxStateBytes that product
    // fits even a 32-bit size_t. The test for '.' also stops at the end of the text, so the step
    // past it never leaves the string.
    if (digits == 0 || count > maxBytes || *p != '.')
        return false;

    ++p;

    // Six bits a character, as the framework writes it.
    const auto expected = (count * 8 + 5) / 6;
    std::size_t characters = 0;

    // Gives up at the first character beyond the expected number, so an overlong text is not
    // scanned to its end.
    for (; !p.isEmpty(); ++p)
        if (!isStoredStateCharacter (*p) || ++characters > expected)
            return false;

    return characters == expected;
}

bool isStoredWindowPosition (juce::StringRef text)
{
    auto p = text.text;
    const bool negative = *p == '-';

    if (negative)
        ++p;

    // Wider than int, because ten digits can reach 9999999999 and the range is tested only after
    // the loop. The lowest int shows why the sign is applied last: "-2147483648" passes, while
    // "2147483648" is refused.
    long long magnitude = 0;
    int digits = 0;
    // An int holds no more digits than this; leading zeros aside, more would overflow.
    constexpr int maxDigits = std::numeric_limits<int>::digits10 + 1;

    for (; isDigit (*p); ++p)
    {
        if (++digits > maxDigits)
            return false;

        magnitude = magnitude * 10 + (*p - '0');
    }

    // Refuses an empty text, a lone '-' and anything left after the digits, such as "12px" or "12
    // ".
    if (digits == 0 || !p.isEmpty())
        return false;

    const auto value = negative ? -magnitude : magnitude;
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Fills a local map first, so `values` stays untouched unless the result is `loaded`.
detail::SettingsFileRead readStandaloneSettings (const juce::File& file, std::map<juce::String, juce::String>& values)
{
    std::map<juce::String, juce::String> read;
    const auto result = detail::readSettingsFile (file, fileLimits(), read);

    if (result != detail::SettingsFileRead::loaded)
        return result;

    for (const auto& [key, value] : read)
        if (!isAcceptable (key, value))
            return detail::SettingsFileRead::unparsable;

    values = std::move (read);
    return result;
}

//==============================================================================
StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& settingsFile)
    : file (settingsFile)
{
    std::map<juce::String, juce::String> values;

    switch (readStandaloneSettings (file, values))
    {
        // Goes straight into the array instead of through setValue(), so propertyChanged() is not
        // called and a freshly loaded file does not count as changed.
        case detail::SettingsFileRead::loaded:
            opening = Opening::loaded;
            getAllProperties().addMap (values);
            break;

        case detail::SettingsFileRead::missing:
            opening = Opening::missing;
            break;

        // An empty file from the move means that the damaged file still has its name, and
        // keptDamaged then blocks every save. After a successful move the name is free and saving
        // works as on a first start.
        case detail::SettingsFileRead::unparsable:
            setAsideFile = detail::moveSettingsFileAside (file);
            opening = setAsideFile != juce::File() ? Opening::setAside : Opening::keptDamaged;
            break;

        case detail::SettingsFileRead::unreadable:
            opening = Opening::unreadable;
            break;
    }
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

juce::File StandaloneSettingsFile::defaultFile (const juce::String& programName)
{
    // The framework's standalone shell (juce_StandaloneFilterApp.cpp) uses these options.
    juce::PropertiesFile::Options options;
    options.applicationName = programName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    return options.getDefaultFile();
}

juce::String StandaloneSettingsFile::describeOpening() const
{
    const auto name = "the settings file \"" + file.getFullPathName() + "\"";

    switch (opening)
    {
        case Opening::loaded:
        case Opening::missing:
            return {};
        case Opening::setAside:
            return name + " could not be read and was moved to \"" + setAsideFile.getFullPathName() +
                   "\"; starting with the default settings.";
        case Opening::keptDamaged:
            return name + " could not be read, and there is no free name to move it to; starting with the "
                          "default settings, which will not be saved over it.";
        case Opening::unreadable:
            return name + " could not be opened; starting with the default settings, which will not be saved.";
    }

    return {};
}

// The lock is held from the write until the flag is cleared; otherwise a change made on another
// thread in between would be marked as saved without being in the file. After a failure `changed`
// stays set, so a later call tries again.
bool StandaloneSettingsFile::save()
{
    stopTimer();

    if (opening == Opening::keptDamaged || opening == Opening::unreadable)
        return false;

    const juce::ScopedLock sl (getLock());

    if (!detail::writeSettingsFile (file, getAllProperties(), fileLimits()))
        return false;

    changed = false;
    return true;
}

bool StandaloneSettingsFile::saveIfNeeded()
{
    return !needsToBeSaved() || save();
}

bool StandaloneSettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return changed;
}

// Restarting a running timer begins its delay anew, so a burst of changes ends in one write, three
// seconds after the last of them.
void StandaloneSettingsFile::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        changed = true;
    }

    startTimer (saveDelayMs);
}

// save() stops the timer first, so this runs once for a burst and not every three seconds.
void StandaloneSettingsFile::timerCallback()
{
    save();
}
} // namespace tovik2::ui
