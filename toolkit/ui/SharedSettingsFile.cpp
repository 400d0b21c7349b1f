#include "toolkit/ui/SharedSettingsFile.h"

#include "platform/AppData.h"
#include "platform/ProcessLock.h"

namespace tovik2::ui::detail
{
namespace
{
constexpr const char* applicationName = "OstrelUI";
constexpr const char* folderName = "Ostrel Audio";
constexpr const char* fileSuffix = ".settings";
constexpr const char* macLibrarySubFolder = "Application Support";

/** Where an unparsable settings file is moved so that writing can start again. */
constexpr const char* damagedFileSuffix = ".bad";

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

    if (auto xml = juce::parseXML (text))
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return text;
}

/** The file exists and opens, but holds neither of the framework's formats.
    A file that cannot be opened at all (permissions, a folder in its place) is
    not damaged: moving it would not help and might lose it. */
bool isDamaged (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    juce::FileInputStream in (file);
    return in.openedOk();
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
        settings = std::make_unique<juce::PropertiesFile> (file, options);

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

    // The framework's reload only adds and overwrites; starting from an empty
    // set makes memory equal the file, so a key deleted on disk stays deleted.
    const Entries snapshot = entries;
    entries.clear();

    if (propertiesFile.reload())
        return true;

    if (moveAsideIfDamaged && isDamaged (file))
    {
        const auto damaged = file.getSiblingFile (file.getFileName() + damagedFileSuffix);

        if (file.moveFileTo (damaged))
        {
            entries.clear();
            return true;
        }
    }

    entries = snapshot;
    return false;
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
        const int index = entries.getAllKeys().indexOf (key, options.ignoreCaseOfKeyNames);

        if (index < 0 || entries.getAllValues()[index] != text)
        {
            entries.set (key, text);
            changed = true;
        }
    }

    if (!changed)
        return true;

    if (propertiesFile->save())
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
