#pragma once

#include "platform/XmlGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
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

    /** What the XML guard lets through in a state text. */
    static ostrel::platform::XmlLimits xml();
};

/** The XML text inside a binary state blob ("VC2!", a 32-bit little-endian
    length, the text, a NUL), or nothing when the header is not ours or the
    length is not positive or beyond the limit. The text is the shorter of the
    length and the bytes present, up to its terminating NUL. The view points
    into the blob. */
std::string_view stateTextFromBlob (const void* data, int sizeInBytes);

/** The state text parsed behind the XML guard; null when the guard refuses
    it or it is not XML. */
std::unique_ptr<juce::XmlElement> parseStateText (std::string_view text);

/** Removes from a loaded state tree (the live tree, its slot wrappers already
    taken, or a slot tree) what the state never uses, so that a save does not
    carry it three times, and what would reach the parameters by another way
    than a "PARAM" child: root attributes other than `rootAttributes`, every
    direct child that is neither a "PARAM" nor the first "Controller", every
    "PARAM" whose "id" names no parameter (`isParameter` says which do),
    every "PARAM" but the last of each identifier (the last is the one the
    parameter tree applies), attributes of a "PARAM" other than "id" and
    "value", and an "id" on the "Controller" (the parameter tree attaches a
    child of any type by its "id"). */
void dropUnusedStateContent (juce::ValueTree& tree, const std::function<bool (const juce::String&)>& isParameter,
                             const juce::Array<juce::Identifier>& rootAttributes);

/** Whether a blob holding this tree can be loaded again, with room for what a
    save adds to it (the parameters missing from it, the root's labels). */
bool savedStateWouldLoad (const juce::ValueTree& blobTree, int numParameters);
} // namespace pendrel
