#include "midi/MidiLearn.h"

#include "midi/MidiLearnTexts.h"
#include "platform/GuardedXml.h"
#include "toolkit/ui/SharedSettingsFile.h"

#include <algorithm>

namespace ostrel::midi
{
using tovik2::ui::detail::SharedSettingsFile;

juce::String MidiLearn::defaultMappingKey() const
{
    return SharedSettingsFile::Keys::controllerDefault (scope);
}

void MidiLearn::loadDefaultIfEmpty()
{
    // Once per instance, and only for one that neither the host nor the
    // user has given a "Controller" child yet.
    if (defaultSettled)
        return;

    defaultSettled = true;

    if (controllerChild().isValid())
        return;

    auto settings = SharedSettingsFile::getShared();
    settings->reload();
    const auto text = settings->getString (defaultMappingKey());

    if (text.isEmpty())
        return;

    // The shared file is written by every product of the maker: its text is
    // outside input, as a project's state is.
    const auto xml = ostrel::platform::parseGuardedXml (text);

    if (xml == nullptr)
        return;

    auto list = readMappings (juce::ValueTree::fromXml (*xml));
    list.erase (std::remove_if (list.begin(), list.end(), [this] (const Mapping& m) { return !isUsable (m); }),
                list.end());

    if (!list.empty())
        replaceControllerTree (writeMappings (list), false);
}

bool MidiLearn::hasDefault()
{
    return SharedSettingsFile::getShared()->getString (defaultMappingKey()).isNotEmpty();
}

bool MidiLearn::saveDefault()
{
    juce::String text;

    if (const auto xml = writeMappings (getMappings()).createXml())
        text = xml->toString();

    const bool saved = text.isNotEmpty() && SharedSettingsFile::getShared()->setValue (defaultMappingKey(), text);
    status = saved ? texts::defaultSaved : texts::defaultNotSaved;
    return saved;
}

bool MidiLearn::clearDefault()
{
    const bool cleared = SharedSettingsFile::getShared()->setValue (defaultMappingKey(), juce::String());
    status = cleared ? texts::defaultCleared : texts::defaultNotCleared;
    return cleared;
}
} // namespace ostrel::midi
