/*
 * Turns a preset into line-based text and strictly back again. The writer gathers the header, the
 * counted parameter lines and the counted extra lines in a buffer, then closes it with a hash of
 * all the bytes before the end line. The reader walks the same lines in the same order, handing
 * one position from readPresetHeader to readBody, and compares the hash last. Both sides share the
 * prefixes, limits and token checks, so a change to one has to be matched in the other. The
 * caller's text or PresetData is filled only after everything has succeeded.
 */
#include "presets/PresetData.h"

#include "presets/PresetNames.h"
#include "presets/PresetText.h"

#include <cstdint>
#include <cstring>

namespace ostrel::presets
{
namespace
{
constexpr std::string_view formatPrefix = "OSTREL-PRESET ";
constexpr std::string_view productPrefix = "product ";
constexpr std::string_view namePrefix = "name ";
constexpr std::string_view paramsPrefix = "params ";
constexpr std::string_view paramPrefix = "p ";
constexpr std::string_view extrasPrefix = "extras ";
constexpr std::string_view extraPrefix = "x ";
constexpr std::string_view endPrefix = "end ";

// Six digits reach 999999, so decimalValue cannot overflow; the real limits are checked on the
// value afterwards.
constexpr std::size_t maxCountDigits = 6;
constexpr int floatHexDigits = 8;
constexpr int hashHexDigits = 16;
constexpr std::size_t endLineBytes = 4 + 16; // "end " and the hash
// Room kept for the end line and its line feed when the writer checks the size.
constexpr std::size_t endLineReserve = 32;
// The eight exponent bits of an IEEE 754 single; all of them set means infinity or NaN.
constexpr std::uint32_t exponentMask = 0x7F800000u;

// Copies the bit pattern, so a value written as hex digits comes back exactly, with no rounding
// through decimal text: 0.5f is kept as the bits 0x3F000000. A pointer cast instead of memcpy
// would break the aliasing rules of C++.
std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

float bitsToFloat (std::uint32_t bits) noexcept
{
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// 1.0f is 0x3F800000 and stays so when masked, so it is finite; infinity is 0x7F800000 and equals
// the mask, as does a NaN once its fraction bits are masked off.
bool isFiniteBits (std::uint32_t bits) noexcept
{
    return (bits & exponentMask) != exponentMask;
}

/** The next line from `position` (without its line feed); false when no
    line feed follows, in which case the position is not moved. */
bool readLine (std::string_view text, std::size_t& position, std::string_view& line) noexcept
{
    if (position > text.size())
        return false;

    const auto lineFeed = text.find ('\n', position);

    // Text after the last line feed is not a line, so a file cut off in the middle of a line fails
    // here.
    if (lineFeed == std::string_view::npos)
        return false;

    line = text.substr (position, lineFeed - position);
    // After the last line this equals text.size(), which readBody relies on to see that nothing
    // follows.
    position = lineFeed + 1;
    return true;
}

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    // substr shortens to what is there, so a text shorter than the prefix compares unequal.
    return text.substr (0, prefix.size()) == prefix;
}

bool isDecimal (std::string_view digits) noexcept
{
    // An empty string has to fail here, because the loop below would let it through and it would
    // count as 0.
    if (digits.empty())
        return false;

    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;

    return true;
}

// The caller must have checked the digits with isDecimal and limited them to six; this neither
// rejects other characters nor notices an overflow.
std::size_t decimalValue (std::string_view digits) noexcept
{
    std::size_t value = 0;

    for (const char c : digits)
        value = value * 10 + static_cast<std::size_t> (c - '0');

    return value;
}

/** "<prefix><1 to 6 digits>" with a value of at most `limit`. */
bool readCountLine (std::string_view text, std::size_t& position, std::string_view prefix, std::size_t limit,
                    std::size_t& count) noexcept
{
    std::string_view line;

    if (!readLine (text, position, line) || !startsWith (line, prefix))
        return false;

    const auto digits = line.substr (prefix.size());

    // Length and digits are checked before the value is computed. A sign fails isDecimal, so
    // "params -1" is refused.
    if (digits.size() > maxCountDigits || !isDecimal (digits))
        return false;

    count = decimalValue (digits);
    return count <= limit;
}

/** "<prefix><first> <rest>", split at the first space after the prefix. */
bool splitFieldLine (std::string_view line, std::string_view prefix, std::string_view& first, std::string_view& rest)
{
    if (!startsWith (line, prefix))
        return false;

    const auto body = line.substr (prefix.size());
    // Later spaces belong to `rest`: "x note a b" gives "note" and "a b", and "x note " gives an
    // empty rest. Whether the parts are usable is left to the caller.
    const auto space = body.find (' ');

    if (space == std::string_view::npos)
        return false;

    first = body.substr (0, space);
    rest = body.substr (space + 1);
    return true;
}

// Reads from the params line to the end of the text. On false `data` may be partly filled, and
// readPresetText then drops it.
bool readBody (std::string_view text, std::size_t position, PresetData& data)
{
    std::size_t count = 0;

    // The count is known to be within its limit before memory is reserved for it, so a wrong
    // number cannot ask for a huge block.
    if (!readCountLine (text, position, paramsPrefix, maxPresetParameters, count))
        return false;

    data.parameters.reserve (count);

    for (std::size_t i = 0; i < count; ++i)
    {
        std::string_view line, id, hex;
        std::uint64_t bits = 0;

        if (!readLine (text, position, line) || !splitFieldLine (line, paramPrefix, id, hex))
            return false;

        // Eight hex digits hold at most 32 bits, so narrowing the 64-bit result loses nothing.
        // Infinity and NaN are refused here as they are in the writer.
        if (!isParameterIdToken (id) || hex.size() != static_cast<std::size_t> (floatHexDigits) ||
            !parseHex (hex, bits) || !isFiniteBits (static_cast<std::uint32_t> (bits)))
            return false;

        // Linear search: a preset holds a few dozen values, and the count is
        // capped, so this stays small and allocation-free.
        for (const auto& p : data.parameters)
            if (p.id == id)
                return false;

        data.parameters.push_back ({std::string (id), bitsToFloat (static_cast<std::uint32_t> (bits))});
    }

    if (!readCountLine (text, position, extrasPrefix, maxPresetExtras, count))
        return false;

    for (std::size_t i = 0; i < count; ++i)
    {
        std::string_view line, key, escaped;
        std::string value;

        if (!readLine (text, position, line) || !splitFieldLine (line, extraPrefix, key, escaped))
            return false;

        if (!isExtraKeyToken (key) || !unescapeExtraValue (escaped, value))
            return false;

        // A key given twice would leave it open which value counts, so it makes the whole preset
        // invalid, like a repeated parameter id above.
        for (const auto& e : data.extras)
            if (e.key == key)
                return false;

        data.extras.push_back ({std::string (key), std::move (value)});
    }

    // The hash covers the text up to here, including the line feed before the end line, so this
    // must be noted before readLine moves the position.
    const auto endLineStart = position;
    std::string_view line;
    std::uint64_t expected = 0;

    if (!readLine (text, position, line) || line.size() != endLineBytes || !startsWith (line, endPrefix) ||
        !parseHex (line.substr (endPrefix.size()), expected))
        return false;

    // Bytes after the end line are outside the hash, so they are refused by requiring the position
    // to be at the very end.
    return position == text.size() && fnv1aSeeded (text.substr (0, endLineStart)) == expected;
}
} // namespace

Result writePresetText (const PresetData& data, std::string& text)
{
    text.clear();

    if (!isProductCode (data.productCode))
        return Result::failure (ResultCode::damaged, Sentence::badProductCode);

    std::string trimmed;
    auto nameCheck = validatePresetName (data.name, trimmed);

    if (!nameCheck.ok())
        return nameCheck;

    // Refused rather than trimmed, because the reader accepts only a name equal to its trimmed
    // form; savePreset and renamePreset put the trimmed name in before they call.
    if (trimmed != data.name)
        return Result::failure (ResultCode::badName, Sentence::nameNotTrimmed);

    if (data.parameters.size() > maxPresetParameters || data.extras.size() > maxPresetExtras)
        return Result::failure (ResultCode::tooLarge, Sentence::tooManySettings);

    // Built apart from `text`, so an early return halfway through cannot leave half a preset with
    // the caller.
    std::string buffer;
    // The header lines and one "p" line are each well below these sizes.
    constexpr std::size_t headerGuess = 256, parameterLineGuess = 32;
    // Only a first guess to avoid regrowing: 40 parameters reserve 256 + 40 * 32 = 1536 bytes, and
    // the string still grows when more is needed.
    buffer.reserve (headerGuess + data.parameters.size() * parameterLineGuess);
    buffer.append (formatPrefix).append (std::to_string (presetFormatVersion)).append ("\n");
    buffer.append (productPrefix).append (data.productCode).append ("\n");
    buffer.append (namePrefix).append (data.name).append ("\n");
    buffer.append (paramsPrefix).append (std::to_string (data.parameters.size())).append ("\n");

    for (const auto& p : data.parameters)
    {
        const auto bits = floatBits (p.value);

        if (!isParameterIdToken (p.id) || !isFiniteBits (bits))
            return Result::failure (ResultCode::damaged, Sentence::parameterNotSaved + p.id);

        buffer.append (paramPrefix).append (p.id).append (" ").append (toHex (bits, floatHexDigits)).append ("\n");
    }

    buffer.append (extrasPrefix).append (std::to_string (data.extras.size())).append ("\n");

    for (const auto& e : data.extras)
    {
        // The limit is on the value before escaping; the escaped length is covered by the check on
        // the whole buffer below.
        if (!isExtraKeyToken (e.key) || e.value.size() > maxExtraValueBytes)
            return Result::failure (ResultCode::tooLarge, Sentence::extraNotSaved + e.key);

        buffer.append (extraPrefix).append (e.key).append (" ").append (escapeExtraValue (e.value)).append ("\n");
    }

    // The end line takes 21 bytes with its line feed, less than the 32 reserved, so a buffer of at
    // most 1048544 bytes ends up within the 1048576 the reader allows.
    if (buffer.size() + endLineReserve > maxPresetFileBytes)
        return Result::failure (ResultCode::tooLarge, Sentence::presetTooLarge);

    const auto hash = fnv1aSeeded (buffer); // of everything before the end line
    buffer.append (endPrefix).append (toHex (hash, hashHexDigits)).append ("\n");
    text = std::move (buffer);
    return Result::success();
}

// On failure the position may have moved, and productCode or name may already hold text from a
// refused line, so callers must look at the Result first.
Result readPresetHeader (std::string_view text, std::size_t& position, std::string& productCode, std::string& name)
{
    // The prefix has 14 characters, so these lengths allow one to six version digits and keep
    // decimalValue in range.
    constexpr std::size_t shortestFormatLine = 15, longestFormatLine = 20;
    std::string_view line;

    if (!readLine (text, position, line) || !startsWith (line, formatPrefix) || line.size() < shortestFormatLine ||
        line.size() > longestFormatLine || !isDecimal (line.substr (formatPrefix.size())))
        return Result::failure (ResultCode::damaged, Sentence::notOstrel);

    const auto version = decimalValue (line.substr (formatPrefix.size()));

    if (version < 1)
        return Result::failure (ResultCode::damaged, Sentence::notOstrel);

    // Tested before the product and name lines are read, so a file of a higher version is reported
    // as newer even if those lines have a form unknown here.
    if (version > static_cast<std::size_t> (presetFormatVersion))
        return Result::failure (ResultCode::newerFormat, Sentence::newerFormat);

    const auto damaged = [] { return Result::failure (ResultCode::damaged, Sentence::damaged); };

    if (!readLine (text, position, line) || !startsWith (line, productPrefix))
        return damaged();

    productCode.assign (line.substr (productPrefix.size()));

    if (!isProductCode (productCode))
        return damaged();

    if (!readLine (text, position, line) || !startsWith (line, namePrefix))
        return damaged();

    name.assign (line.substr (namePrefix.size()));
    std::string trimmed;

    if (!validatePresetName (name, trimmed).ok() || trimmed != name)
        return damaged();

    return Result::success();
}

Result readPresetText (std::string_view text, const std::string& expectedProductCode, PresetData& out)
{
    out = PresetData{};

    // Comes before the scans below, so their cost is bounded.
    if (text.size() > maxPresetFileBytes)
        return Result::failure (ResultCode::tooLarge, Sentence::fileTooLarge);

    // Lines end in a line feed alone: a file whose line ends were converted to CR LF is refused
    // here, before a line is read.
    if (text.find ('\0') != std::string_view::npos || text.find ('\r') != std::string_view::npos)
        return Result::failure (ResultCode::damaged, Sentence::damaged);

    PresetData data;
    std::size_t position = 0;
    auto header = readPresetHeader (text, position, data.productCode, data.name);

    if (!header.ok())
        return header;

    // Told apart before the body is read, so a preset of another plug-in gets its own message even
    // when its body is damaged.
    if (data.productCode != expectedProductCode)
        return Result::failure (ResultCode::otherPlugin, Sentence::otherPlugin);

    if (!readBody (text, position, data))
        return Result::failure (ResultCode::damaged, Sentence::damaged);

    out = std::move (data);
    return Result::success();
}
} // namespace ostrel::presets
