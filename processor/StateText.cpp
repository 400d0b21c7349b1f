#include "processor/StateText.h"

namespace pendrel
{
namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" in file order
constexpr int headerBytes = 8;

/** Index just past the first occurrence of terminator at or after from, or npos. */
size_t skipPast (std::string_view text, size_t from, std::string_view terminator)
{
    const size_t at = text.find (terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
}

bool containsIgnoringCase (std::string_view text, std::string_view word)
{
    const auto lower = [] (char c) { return (char) std::tolower ((unsigned char) c); };

    for (size_t i = 0; i + word.size() <= text.size(); ++i)
    {
        size_t k = 0;

        while (k < word.size() && lower (text[i + k]) == lower (word[k]))
            ++k;

        if (k == word.size())
            return true;
    }

    return false;
}
} // namespace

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

bool isSafeStateText (std::string_view text)
{
    if (containsIgnoringCase (text, "<!doctype") || containsIgnoringCase (text, "<!entity"))
        return false;

    constexpr auto npos = std::string_view::npos;
    const size_t length = text.size();
    int depth = 0;
    size_t i = 0;

    while (i < length)
    {
        i = text.find ('<', i);

        if (i == npos)
            break;

        const auto rest = text.substr (i);

        if (rest.substr (0, 4) == "<!--")
            i = skipPast (text, i, "-->");
        else if (rest.substr (0, 9) == "<![CDATA[")
            i = skipPast (text, i, "]]>");
        else if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!'))
            i = skipPast (text, i, ">");
        else if (rest.size() > 1 && rest[1] == '/')
        {
            --depth;
            i = skipPast (text, i, ">");
        }
        else
        {
            if (++depth > StateTextLimits::maxDepth)
                return false;

            // Walk to the end of the tag; quoted attribute values may hold '>' or '/'.
            char quote = 0;
            char previous = 0;
            size_t j = i + 1;

            for (; j < length; ++j)
            {
                const char c = text[j];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;

                previous = c;
            }

            if (j >= length)
                return true; // an unterminated tag: the parser refuses it

            if (previous == '/')
                --depth;

            i = j + 1;
        }
    }

    return true;
}
} // namespace pendrel
