/*
 * Loads, writes and sets aside a settings file, checking its XML against the caller's limits in
 * both directions. Reading fills a local map and hands it over only when the whole file has
 * passed. Writing builds the text, puts it through the same text check and replaces the target
 * through a temporary file. A file refused as unparsable can be renamed, which frees its path for
 * a new one.
 */
#include "toolkit/ui/SettingsFileGuard.h"

#include "platform/FileSystem.h"
#include "platform/GuardedXml.h"

#include <string>

namespace tovik2::ui::detail
{
namespace
{
/** Where an unparsable settings file is moved so that writing can start
    again; a number follows when an earlier one is still there. */
constexpr const char* damagedFileSuffix = ".bad";
constexpr int maxDamagedCopies = 9;

/** The framework's properties XML. */
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
} // namespace

SettingsFileRead readSettingsFile (const juce::File& file, const ostrel::platform::XmlLimits& limits,
                                   std::map<juce::String, juce::String>& values)
{
    namespace fs = ostrel::platform;
    const auto path = file.getFullPathName().toStdString();
    std::string bytes;

    switch (fs::readRegularFile (path, limits.maxBytes, true, bytes))
    {
        case fs::ReadStatus::ok:
            break;
        case fs::ReadStatus::tooLarge:
            return SettingsFileRead::unparsable;
        case fs::ReadStatus::failed:
            return SettingsFileRead::unreadable;
        case fs::ReadStatus::notRegular:
        {
            // Looks at the path itself to tell three cases apart: nothing there, a folder, which
            // is not to be moved, and anything else, which counts as unparsable.
            const auto type = fs::linkStatus (path).type;

            if (type == fs::EntryType::missing)
                return SettingsFileRead::missing;

            return type == fs::EntryType::directory ? SettingsFileRead::unreadable : SettingsFileRead::unparsable;
        }
    }

    std::string_view text (bytes);
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

    // Skips a UTF-8 byte order mark, so the parser starts at the XML itself. Text shorter than
    // three bytes simply does not match.
    if (text.substr (0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix (byteOrderMark.size());

    const auto xml = fs::parseGuardedXml (text, limits);

    if (xml == nullptr || !xml->hasTagName (fileTag))
        return SettingsFileRead::unparsable;

    std::map<juce::String, juce::String> read;

    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        // A child element wins over "val". It is flattened to one line without a header, text that
        // settingsFileText can parse back into an element.
        auto value =
            e->getFirstChildElement() != nullptr
                ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                : e->getStringAttribute (valueAttribute);

        // One refused value fails the whole file; the caller's map is still untouched here.
        if (!fs::isSafeXmlText (value, limits))
            return SettingsFileRead::unparsable;

        read[name] = std::move (value);
    }

    values = std::move (read);
    return SettingsFileRead::loaded;
}

juce::String settingsFileText (const juce::StringPairArray& entries, const ostrel::platform::XmlLimits& limits)
{
    juce::XmlElement doc (fileTag);
    const auto& keys = entries.getAllKeys();
    const auto& values = entries.getAllValues();

    // Built back to front: appending walks the list of children every time.
    for (int i = entries.size(); --i >= 0;)
    {
        // Owned by doc only once it is prepended at the end of the loop. Three entries are visited
        // as 2, 1, 0 and so end up in the order 0, 1, 2.
        auto* e = new juce::XmlElement (valueTag);
        e->setAttribute (nameAttribute, keys[i]);

        if (auto child = ostrel::platform::parseGuardedXml (values[i], limits))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values[i]);

        doc.prependChildElement (e);
    }

    return doc.toString();
}

bool writeSettingsFile (const juce::File& file, const juce::StringPairArray& entries,
                        const ostrel::platform::XmlLimits& limits)
{
    if (file == juce::File() || file.isDirectory() || !file.getParentDirectory().createDirectory())
        return false;

    // Never write a file that the next reading would refuse.
    const auto text = settingsFileText (entries, limits);

    // Checked before the temporary file is made, so a refusal leaves the old file as it was.
    if (!ostrel::platform::isSafeXmlText (text, limits))
        return false;

    juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the stream before the move below, since Windows may refuse to
        // move a file that is still open.
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return false;

        out << text;
        // Pushes out buffered bytes first, so that the status also covers a failure in the last
        // write, such as a full disk.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::File moveSettingsFileAside (const juce::File& file)
{
    const auto from = file.getFullPathName().toStdString();

    for (int copy = 1; copy <= maxDamagedCopies; ++copy)
    {
        auto to = from + damagedFileSuffix;

        if (copy > 1)
            to += "." + std::to_string (copy);

        // The move itself reports a taken name, so no separate check can go stale in between. With
        // ".bad" and ".bad.2" taken, the third round tries ".bad.3".
        const auto moved = ostrel::platform::moveWithoutReplacing (from, to);

        if (moved == ostrel::platform::MoveStatus::moved)
            return juce::File (juce::String::fromUTF8 (to.c_str()));

        // Only a taken name is worth another round; other failures end the search.
        if (moved != ostrel::platform::MoveStatus::exists)
            return {};
    }

    return {};
}
} // namespace tovik2::ui::detail
