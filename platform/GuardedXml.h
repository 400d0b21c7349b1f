#pragma once

#include "platform/XmlGuard.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

namespace ostrel::platform
{
/** The framework's XML parse of text from outside, behind the guard: null
    when the guard refuses the text or the parser finds no element. The guard
    reads the text as the parser will (after the framework's own UTF-8
    conversion), so the two cannot disagree about where markup is. */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text, const XmlLimits& limits = {});

/** The same for UTF-8 bytes. */
std::unique_ptr<juce::XmlElement> parseGuardedXml (std::string_view utf8, const XmlLimits& limits = {});

/** Whether the framework's parser may be given this text (scanXml on the
    text as the parser will read it). */
bool isSafeXmlText (const juce::String& text, const XmlLimits& limits = {});
} // namespace ostrel::platform
