#include "platform/GuardedXml.h"

namespace ostrel::platform
{
bool isSafeXmlText (const juce::String& text, const XmlLimits& limits)
{
    return isSafeXml (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), limits);
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text, const XmlLimits& limits)
{
    if (!isSafeXmlText (text, limits))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (std::string_view utf8, const XmlLimits& limits)
{
    // Refused before the copy, so an oversized or damaged text costs nothing more.
    if (!isSafeXml (utf8, limits))
        return {};

    const std::string copy (utf8.substr (0, utf8.find ('\0'))); // NUL-terminated for the conversion
    return parseGuardedXml (juce::String::fromUTF8 (copy.data(), (int) copy.size()), limits);
}
} // namespace ostrel::platform
