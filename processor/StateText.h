#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace pendrel
{
/** Limits for state text that arrives from a project file. Our own state is a
    few tens of kilobytes and three levels deep; anything far beyond that is
    not ours. */
struct StateTextLimits
{
    static constexpr int maxBytes = 16 * 1024 * 1024;
    static constexpr int maxDepth = 64;
};

/** The XML text inside a binary state blob ("VC2!", a 32-bit little-endian
    length, the text, a NUL), or nothing when the header is not ours or the
    length is not positive or beyond the limit. The text is the shorter of the
    length and the bytes present, up to its terminating NUL. The view points
    into the blob. */
std::string_view stateTextFromBlob (const void* data, int sizeInBytes);

/** True when the text may be handed to the XML parser: no document type or
    entity declarations (which the parser would expand) and elements nested no
    deeper than the limit (the parser recurses once per level). */
bool isSafeStateText (std::string_view text);
} // namespace pendrel
