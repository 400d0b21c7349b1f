#include "toolkit/ui/SharedSettingsFile.h"

#include "platform/AppData.h"
#include "platform/GuardedXml.h"
#include "platform/ProcessLock.h"
#include "toolkit/ui/SettingsFileGuard.h"

#include <map>

namespace tovik2::ui::detail
{
namespace
{
constexpr const char* applicationName = "OstrelUI";
constexpr const char* folderName = "Ostrel Audio";
constexpr const char* fileSuffix = ".settings";
constexpr const char* macLibrarySubFolder = "Application Support";

/** Far beyond what the keys in use need; a larger file is not ours. */
constexpr std::size_t maxFileBytes = 1024 * 1024;

/** Every instance in every process reads this file: it is outside input.
    The same limits hold for the values in it, which are parsed again (on
    saving, and by MIDI learn for its default mapping). */
ostrel::platform::XmlLimits settingsLimits()
{
    ostrel::platform::XmlLimits limits;
    limits.maxBytes = maxFileBytes;
    return limits;
}

/** Keys of editors and MIDI mappings belong to the interface and are written
    only from the message thread. */
bool needsMessageThread (const juce::NamedValueSet& values)
{
    for (const auto& entry : values)
    {
        const auto key = entry.name.toString();

        if (key.startsWith ("editor.") || key.startsWith ("controller."))
            return true;
    }

    return false;
}

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** The text a value is stored as, in the form it comes back in after a reload:
    the file keeps text that parses as XML as an element and re-serialises it
    on load, so such text is normalised the same way before it is compared and
    stored. Without that, an XML value would never compare equal to itself and
    every write of it would touch the disk. */
juce::String storedText (const juce::var& value)
{
    const auto text = value.toString();

    if (auto xml = ostrel::platform::parseGuardedXml (text, settingsLimits()))
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return text;
}

/** Releases the process lock when a transaction ends, whichever way. */
struct ProcessLockExit
{
    ostrel::platform::ProcessLock& processLock;
    ~ProcessLockExit() { processLock.exit(); }
};
} // namespace

//==============================================================================
juce::String SharedSettingsFile::Keys::editorWidth (const juce::String& editorKey)
{
    return "editor." + editorKey + ".width";
}

juce::String SharedSettingsFile::Keys::editorHeight (const juce::String& editorKey)
{
    return "editor." + editorKey + ".height";
}

juce::String SharedSettingsFile::Keys::controllerDefault (const juce::String& scope)
{
    return "controller." + scope + ".default";
}

juce::String SharedSettingsFile::Keys::updates (const juce::String& productCode, const juce::String& field)
{
    return "updates." + productCode + "." + field;
}

//==============================================================================
std::shared_ptr<SharedSettingsFile> SharedSettingsFile::getShared()
{
    static juce::SpinLock instanceLock;
    static std::weak_ptr<SharedSettingsFile> instance;

    const juce::SpinLock::ScopedLockType sl (instanceLock);

    if (auto live = instance.lock())
        return live;

    auto created = std::make_shared<SharedSettingsFile>();
    instance = created;
    return created;
}

SharedSettingsFile::SharedSettingsFile()
    : SharedSettingsFile (defaultOptions(), defaultFile())
{
}

SharedSettingsFile::SharedSettingsFile (const juce::PropertiesFile::Options& fileOptions,
                                        const juce::File& settingsFile)
    : options (fileOptions)
    , file (settingsFile)
{
    // Saving happens only inside a transaction, under this object's own
    // inter-process lock.
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;

    processLock = std::make_unique<ostrel::platform::ProcessLock> (lockFileFor (file));
}

SharedSettingsFile::~SharedSettingsFile()
{
    const juce::ScopedLock sl (lock);

    if (settings != nullptr)
        settings->setNeedsToBeSaved (false);

    settings.reset();
}

juce::PropertiesFile::Options SharedSettingsFile::defaultOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.folderName = folderName;
    o.filenameSuffix = fileSuffix;
    o.osxLibrarySubFolder = macLibrarySubFolder;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = -1;
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.processLock = nullptr;
    return o;
}

juce::File SharedSettingsFile::defaultFile()
{
    return ostrel::platform::makerFolder().getChildFile (juce::String (applicationName) + fileSuffix);
}

juce::String SharedSettingsFile::lockNameFor (const juce::File& settingsFile)
{
    juce::uint64 h = 0;
    constexpr juce::uint64 multiplier = 101;

    for (auto p = settingsFile.getFullPathName().getCharPointer(); !p.isEmpty(); ++p)
        h = h * multiplier + (juce::uint64) *p;

    return juce::String (applicationName) + "-" + juce::String::toHexString (h);
}

juce::File SharedSettingsFile::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile ("." + lockNameFor (settingsFile) + ".lock");
}

//==============================================================================
juce::PropertiesFile* SharedSettingsFile::openFile()
{
    const juce::ScopedLock sl (lock);

    if (settings == nullptr && file != juce::File())
    {
        // The holder is given no file: the framework's own reading would open
        // whatever stands at the path (and block on a FIFO) and hand any
        // text to its parser. It only keeps the values; this object reads and
        // writes the file itself.
        settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
        lockedReload (*settings, false);
    }

    return settings.get();
}

const juce::PropertiesFile* SharedSettingsFile::properties()
{
    return openFile();
}

bool SharedSettingsFile::lockedReload (juce::PropertiesFile& propertiesFile, bool moveAsideIfDamaged)
{
    const juce::ScopedLock fileLock (propertiesFile.getLock());
    auto& entries = propertiesFile.getAllProperties();
    std::map<juce::String, juce::String> values;

    switch (readSettingsFile (file, settingsLimits(), values))
    {
        case SettingsFileRead::loaded:
        case SettingsFileRead::missing:
            // Memory equals the file afterwards: a key deleted on disk stays deleted.
            entries.clear();
            entries.addMap (values);
            return true;

        case SettingsFileRead::unparsable:
            if (moveAsideIfDamaged && moveSettingsFileAside (file) != juce::File())
            {
                entries.clear();
                return true;
            }

            return false;

        case SettingsFileRead::unreadable:
            break;
    }

    return false;
}

bool SharedSettingsFile::save (const juce::StringPairArray& entries)
{
    if (options.doNotSave)
        return false;

    return writeSettingsFile (file, entries, settingsLimits());
}

bool SharedSettingsFile::reload()
{
    if (!onMessageThread())
        return false;

    const juce::ScopedLock sl (lock);
    auto* propertiesFile = openFile();

    if (propertiesFile == nullptr || !processLock->enter (processLockTimeoutMs))
        return false;

    const ProcessLockExit release{*processLock};
    return lockedReload (*propertiesFile, false);
}

bool SharedSettingsFile::transaction (const std::function<juce::NamedValueSet (const Entries&)>& change)
{
    const juce::ScopedLock sl (lock);
    auto* propertiesFile = openFile();

    if (propertiesFile == nullptr || !processLock->enter (processLockTimeoutMs))
        return false;

    const ProcessLockExit release{*processLock};
    const juce::ScopedLock fileLock (propertiesFile->getLock());

    if (!lockedReload (*propertiesFile, true))
        return false;

    auto& entries = propertiesFile->getAllProperties();
    const Entries snapshot = entries;
    const auto values = change (snapshot);

    if (needsMessageThread (values) && !onMessageThread())
        return false;

    bool changed = false;

    for (const auto& entry : values)
    {
        const auto key = entry.name.toString();

        if (key.isEmpty())
            continue;

        const auto text = storedText (entry.value);

        // A value is parsed again on every later save and by its readers.
        if (!ostrel::platform::isSafeXmlText (text, settingsLimits()))
        {
            entries = snapshot;
            return false;
        }
        const int index = entries.getAllKeys().indexOf (key, options.ignoreCaseOfKeyNames);

        if (index < 0 || entries.getAllValues()[index] != text)
        {
            entries.set (key, text);
            changed = true;
        }
    }

    if (!changed)
        return true;

    if (save (entries))
        return true;

    entries = snapshot;
    propertiesFile->setNeedsToBeSaved (false);
    return false;
}

bool SharedSettingsFile::setValues (const juce::NamedValueSet& values)
{
    if (needsMessageThread (values) && !onMessageThread())
        return false;

    return transaction ([&values] (const Entries&) { return values; });
}

bool SharedSettingsFile::setValue (juce::StringRef key, const juce::var& value)
{
    juce::NamedValueSet values;
    values.set (juce::Identifier (juce::String (key)), value);
    return setValues (values);
}

bool SharedSettingsFile::update (const std::function<juce::NamedValueSet (const juce::StringPairArray& stored)>& change)
{
    if (change == nullptr)
        return false;

    return transaction (change);
}

//==============================================================================
bool SharedSettingsFile::getBool (juce::StringRef key, bool defaultValue)
{
    const juce::ScopedLock sl (lock);
    auto* propertiesFile = openFile();
    return propertiesFile != nullptr ? propertiesFile->getBoolValue (key, defaultValue) : defaultValue;
}

int SharedSettingsFile::getInt (juce::StringRef key, int defaultValue)
{
    const juce::ScopedLock sl (lock);
    auto* propertiesFile = openFile();
    return propertiesFile != nullptr ? propertiesFile->getIntValue (key, defaultValue) : defaultValue;
}

juce::String SharedSettingsFile::getString (juce::StringRef key, const juce::String& defaultValue)
{
    const juce::ScopedLock sl (lock);
    auto* propertiesFile = openFile();
    return propertiesFile != nullptr ? propertiesFile->getValue (key, defaultValue) : defaultValue;
}

int SharedSettingsFile::getTooltipsOffHintShown()
{
    return getInt (Keys::tooltipsOffHintShown, 0);
}

std::pair<int, int> SharedSettingsFile::getEditorSize (const juce::String& editorKey, int defaultWidth,
                                                       int defaultHeight)
{
    const juce::ScopedLock sl (lock);
    return {getInt (Keys::editorWidth (editorKey), defaultWidth),
            getInt (Keys::editorHeight (editorKey), defaultHeight)};
}
} // namespace tovik2::ui::detail
