#include "processor/StateText.h"

#include "platform/GuardedXml.h"
#include "processor/dsp/SavedNames.h"

#include <algorithm>
#include <set>
#include <vector>

namespace pendrel
{
namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" in file order
constexpr int headerBytes = 8;

const juce::Identifier paramType{savednames::parameterType};
const juce::Identifier controllerType{savednames::controllerType};
const juce::Identifier idProperty{savednames::parameterIdProperty};

/** A save adds at most an entry per parameter to each of the three trees,
    each well under this many bytes, plus the root's few labels. */
constexpr std::size_t addedBytesPerParameter = 96;
constexpr std::size_t addedLabelBytes = 4096;
constexpr std::size_t treesPerBlob = 3;
} // namespace

ostrel::platform::XmlLimits StateTextLimits::xml()
{
    ostrel::platform::XmlLimits limits;
    limits.maxBytes = (std::size_t) maxBytes;
    limits.maxDepth = maxDepth;
    return limits;
}

std::string_view stateTextFromBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0 || length > StateTextLimits::maxBytes)
        return {};

    std::string_view text (bytes + headerBytes, (size_t) juce::jmin (length, sizeInBytes - headerBytes));

    // The text ends at its terminating NUL when there is one.
    return text.substr (0, text.find ('\0'));
}

std::unique_ptr<juce::XmlElement> parseStateText (std::string_view text)
{
    return ostrel::platform::parseGuardedXml (text, StateTextLimits::xml());
}

namespace
{
/** Removes every property whose name is not in the list. */
void keepOnlyProperties (juce::ValueTree tree, const juce::Array<juce::Identifier>& names)
{
    juce::Array<juce::Identifier> unused;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (!names.contains (tree.getPropertyName (i)))
            unused.add (tree.getPropertyName (i));

    for (const auto& name : unused)
        tree.removeProperty (name, nullptr);
}
} // namespace

void dropUnusedStateContent (juce::ValueTree& tree, const std::function<bool (const juce::String&)>& isParameter,
                             const juce::Array<juce::Identifier>& rootAttributes)
{
    static const juce::Identifier valueProperty{"value"};
    keepOnlyProperties (tree, rootAttributes);

    const int count = tree.getNumChildren();
    std::vector<bool> keep ((size_t) count, false);
    std::set<juce::String> laterParams;
    int firstController = -1;

    // From the end, so that the last entry of an identifier is the one met first.
    for (int i = count; --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasType (paramType))
        {
            const auto id = child.getProperty (idProperty).toString();
            keep[(size_t) i] = isParameter (id) && laterParams.insert (id).second;

            if (keep[(size_t) i])
                keepOnlyProperties (tree.getChild (i), {idProperty, valueProperty});
        }
        else if (child.hasType (controllerType))
        {
            firstController = i;
        }
    }

    if (firstController >= 0)
    {
        keep[(size_t) firstController] = true;
        tree.getChild (firstController).removeProperty (idProperty, nullptr);
    }

    if (std::find (keep.begin(), keep.end(), false) == keep.end())
        return;

    // Rebuilt in one pass: removing children one by one costs the square of
    // their number.
    std::vector<juce::ValueTree> kept;

    for (int i = 0; i < count; ++i)
        if (keep[(size_t) i])
            kept.push_back (tree.getChild (i));

    tree.removeAllChildren (nullptr);

    for (auto& child : kept)
        tree.appendChild (child, nullptr);
}

bool savedStateWouldLoad (const juce::ValueTree& blobTree, int numParameters)
{
    const auto xml = blobTree.createXml();

    if (xml == nullptr)
        return false;

    // The text exactly as the framework's binary wrapper writes it.
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());

    auto limits = StateTextLimits::xml();
    const auto added = treesPerBlob * (std::size_t) juce::jmax (0, numParameters);
    limits.maxBytes -= added * addedBytesPerParameter + addedLabelBytes;
    limits.maxElements -= added;
    limits.maxAttributes -= 2 * added + treesPerBlob * 8;
    return ostrel::platform::isSafeXmlText (text, limits);
}
} // namespace pendrel
