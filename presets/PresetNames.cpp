/*
 * Checks typed preset names and turns a name into a file name stem. Validation trims spaces and
 * stops at the first broken rule, while the stem builder takes any bytes and repairs what a file
 * system would refuse. Both walk the text with decodeUtf8 and advance by the length it returns.
 * They share no state, and the stem builder does not rely on validation having run.
 */
#include "presets/PresetNames.h"

#include "presets/PresetText.h"

#include <array>

namespace ostrel::presets
{
namespace
{
/** Code points that may not appear in a name: C0 and C1 controls, and the
    invisible marks that reorder or hide text (so that a name cannot pose as
    another one in the selector). */
bool isForbiddenInName (char32_t c) noexcept
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

/** Characters a file name keeps as they are. */
bool isAllowedInFileName (char32_t c) noexcept
{
    constexpr std::string_view windowsReserved = "\"*/:<>?\\|";
    constexpr char32_t firstHighCharacter = 0xA0;

    if (c == ' ')
        return true;

    if (c >= 0x21 && c <= 0x7E)
        return windowsReserved.find (static_cast<char> (c)) == std::string_view::npos;

    // DEL and the C1 controls (0x7F to 0x9F) pass both tests above and are refused here.
    return c >= firstHighCharacter;
}

void stripTrailingDotsAndSpaces (std::string& text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
}

// Windows reserves device names with an extension too, so only the part before the first dot
// counts: "Con.old" gives "con". Without a dot, the whole text is compared.
bool isReservedDeviceStem (const std::string& result)
{
    const auto stem = asciiLower (std::string_view (result).substr (0, result.find ('.')));

    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;

    if (stem.size() < 4 || (stem.compare (0, 3, "com") != 0 && stem.compare (0, 3, "lpt") != 0))
        return false;

    const auto rest = std::string_view (stem).substr (3);
    // UTF-8 for superscript 1, 2 and 3, which Windows also accepts as port digits.
    static constexpr std::array<std::string_view, 3> superscripts{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9')
        return true;

    for (const auto s : superscripts)
        if (rest == s)
            return true;

    return false;
}
} // namespace

// `name` must not view into `trimmed`, which is cleared before the name is read.
Result validatePresetName (std::string_view name, std::string& trimmed)
{
    trimmed.clear();

    // Must come before the loop below: decodeUtf8 returns 0 for bad bytes, and `pos` would then
    // stand still.
    if (!isValidUtf8 (name))
        return Result::failure (ResultCode::badName, Sentence::nameNotText);

    const auto first = name.find_first_not_of (' ');

    if (first == std::string_view::npos)
        return Result::failure (ResultCode::badName, Sentence::nameEmpty);

    const auto last = name.find_last_not_of (' ');
    const auto text = name.substr (first, last - first + 1);

    std::size_t characters = 0;
    bool onlyDots = true;
    char32_t cp = 0;

    for (std::size_t pos = 0; pos < text.size();)
    {
        pos += decodeUtf8 (text, pos, cp); // the text is known to be valid

        if (isForbiddenInName (cp))
            return Result::failure (ResultCode::badName, Sentence::nameControl);

        ++characters;
        onlyDots = onlyDots && cp == '.';
    }

    if (characters > maxPresetNameCharacters)
        return Result::failure (ResultCode::badName, Sentence::nameTooLong);

    if (onlyDots)
        return Result::failure (ResultCode::badName, Sentence::nameOnlyDots);

    trimmed.assign (text);
    return Result::success();
}

std::string presetFileName (std::string_view name)
{
    std::string result;
    result.reserve (name.size());
    char32_t cp = 0;

    for (std::size_t pos = 0; pos < name.size();)
    {
        const auto length = decodeUtf8 (name, pos, cp);

        // One bad byte becomes one '_', and decoding resumes at the next byte.
        if (length == 0)
        {
            result += '_';
            ++pos;
            continue;
        }

        if (isAllowedInFileName (cp))
            result.append (name.substr (pos, length));
        else
            result += '_';

        pos += length;
    }

    // Also defuses "..": it becomes "_." here and "_" after the stripping below.
    if (!result.empty() && result.front() == '.')
        result.front() = '_';

    stripTrailingDotsAndSpaces (result);

    if (result.empty())
        result = "preset";

    // Tested after stripping, so that "con " is caught as "con", and before the length check, so
    // that the added '_' counts towards the limit.
    if (isReservedDeviceStem (result))
        result.insert (0, 1, '_');

    if (result.size() > maxPresetStemBytes)
    {
        // 87 bytes of the name, "-" and 8 hex digits make at most 96.
        constexpr std::size_t keptBytes = 87;
        constexpr int suffixDigits = 8;
        std::size_t cut = keptBytes;

        // If the first dropped byte is a continuation byte, the cut would split a character, so it
        // moves back to that character's lead byte.
        while (cut > 0 && (static_cast<unsigned char> (result[cut]) & 0xC0) == 0x80)
            --cut;

        result.resize (cut);
        stripTrailingDotsAndSpaces (result);
        result += '-';
        // Hashes the whole original name, so long names that differ only after the cut normally
        // still get different stems.
        result += toHex (fnv1aSeeded (name) & 0xFFFFFFFFull, suffixDigits);
    }

    return result;
}
} // namespace ostrel::presets
