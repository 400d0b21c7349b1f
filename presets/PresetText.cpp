/*
 * Holds the text rules for preset data: hex numbers, token checks, escaping of extra values,
 * strict UTF-8 decoding and conversion between UTF-8 and native paths. The functions keep no state
 * and report bad input through their return value. decodeUtf8 is the base of the UTF-8 part:
 * isValidUtf8 steps through text with it, and both path conversions rely on that check. Escaping
 * and unescaping form a pair and share the hex helpers.
 */
#include "presets/PresetText.h"

namespace ostrel::presets
{
namespace
{
constexpr const char* hexDigits = "0123456789abcdef";
constexpr int maxHexDigits = 16;
constexpr std::size_t maxParameterIdBytes = 128;
constexpr std::size_t maxExtraKeyBytes = 64;
constexpr std::size_t maxProductCodeBytes = 16;
constexpr unsigned char firstPrintable = 0x21;
constexpr unsigned char lastPrintable = 0x7E;
constexpr unsigned char deleteByte = 0x7F;
constexpr unsigned char firstNonControl = 0x20;

bool isLowerHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Expects a character that isLowerHexDigit has accepted; others give meaningless values.
int hexValue (char c) noexcept
{
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

bool isAlnumOrDashUnderscore (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}
} // namespace

// Changes single bytes only, so the length stays the same and the bytes of non-ASCII UTF-8
// characters are left alone.
std::string asciiLower (std::string_view text)
{
    std::string lowered (text);

    for (auto& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c + ('a' - 'A'));

    return lowered;
}

std::uint64_t fnv1aSeeded (std::string_view bytes) noexcept
{
    std::uint64_t hash = checkHashBasis;

    for (const char c : bytes)
    {
        // Without the cast, a byte from 0x80 up could be sign-extended and flip the upper hash
        // bits on platforms where char is signed. The multiplication wraps modulo 2^64 by design.
        hash ^= static_cast<unsigned char> (c);
        hash *= checkHashPrime;
    }

    return hash;
}

// Fills from the right and keeps leading zeros: 10 with two digits gives "0a". Higher digits that
// do not fit are dropped, so 0x1234 with two digits gives "34".
std::string toHex (std::uint64_t value, int digits)
{
    if (digits <= 0)
        return {};

    std::string text (static_cast<std::size_t> (digits), '0');

    for (int i = digits - 1; i >= 0 && value != 0; --i)
    {
        text[static_cast<std::size_t> (i)] = hexDigits[value & 0xF];
        value >>= 4;
    }

    return text;
}

// Accepts 1 to 16 lower-case digits, which fit 64 bits exactly, so the shift loses nothing. "1f"
// gives 1 * 16 + 15 = 31. `out` is written only on success.
bool parseHex (std::string_view text, std::uint64_t& out) noexcept
{
    if (text.empty() || text.size() > static_cast<std::size_t> (maxHexDigits))
        return false;

    std::uint64_t value = 0;

    for (const char c : text)
    {
        if (!isLowerHexDigit (c))
            return false;

        value = (value << 4) | static_cast<std::uint64_t> (hexValue (c));
    }

    out = value;
    return true;
}

bool isParameterIdToken (std::string_view id) noexcept
{
    if (id.empty() || id.size() > maxParameterIdBytes)
        return false;

    for (const char c : id)
    {
        const auto b = static_cast<unsigned char> (c);

        // The range starts above the space, so an accepted id holds no blanks, line breaks or
        // non-ASCII bytes.
        if (b < firstPrintable || b > lastPrintable)
            return false;
    }

    return true;
}

bool isExtraKeyToken (std::string_view key) noexcept
{
    if (key.empty() || key.size() > maxExtraKeyBytes)
        return false;

    for (const char c : key)
        if (!isAlnumOrDashUnderscore (c) && c != '.')
            return false;

    return true;
}

bool isProductCode (std::string_view code) noexcept
{
    if (code.empty() || code.size() > maxProductCodeBytes)
        return false;

    for (const char c : code)
        if (!isAlnumOrDashUnderscore (c))
            return false;

    return true;
}

std::string escapeExtraValue (std::string_view value)
{
    std::string escaped;
    escaped.reserve (value.size());

    for (const char c : value)
    {
        // The unsigned value keeps bytes from 0x80 up out of the control test below, so UTF-8 text
        // passes through unescaped. A tab becomes "\x09".
        const auto b = static_cast<unsigned char> (c);

        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (b < firstNonControl || b == deleteByte)
            escaped += "\\x" + toHex (b, 2);
        else
            escaped += c;
    }

    return escaped;
}

// Reverses escapeExtraValue, but also accepts escapes it would not write, such as "\x41" for 'A'.
// On failure `out` may hold the part decoded so far, so callers must go by the return value.
bool unescapeExtraValue (std::string_view escaped, std::string& out)
{
    out.clear();

    for (std::size_t i = 0; i < escaped.size(); ++i)
    {
        const char c = escaped[i];

        if (c != '\\')
        {
            out += c;
        }
        else
        {
            if (i + 1 >= escaped.size())
                return false;

            const char kind = escaped[++i];

            if (kind == '\\')
                out += '\\';
            else if (kind == 'n')
                out += '\n';
            else if (kind == 'r')
                out += '\r';
            else if (kind == 'x')
            {
                // `i` stands on the 'x' here, so both digits exist only if i + 2 is still inside
                // the text.
                if (i + 2 >= escaped.size())
                    return false;

                const char high = escaped[i + 1];
                const char low = escaped[i + 2];

                if (!isLowerHexDigit (high) || !isLowerHexDigit (low))
                    return false;

                out += static_cast<char> ((hexValue (high) << 4) | hexValue (low));
                // Skips the two digits; the loop's own step then moves past the last one.
                i += 2;
            }
            else
            {
                return false;
            }
        }

        // Checked on every byte, plain ones included, so a long run without
        // escapes cannot grow the output past the cap either.
        if (out.size() > maxExtraValueBytes)
            return false;
    }

    return out.size() <= maxExtraValueBytes;
}

bool hasPresetSuffix (std::string_view fileName)
{
    // The suffix alone is refused: at least one byte must come before it.
    if (fileName.size() <= presetSuffix.size())
        return false;

    return asciiLower (fileName.substr (fileName.size() - presetSuffix.size())) == presetSuffix;
}

// Returns the number of bytes used, or 0 at the end of the text or for a malformed sequence,
// leaving `codePoint` unchanged. The bytes C3 A9 give 3 from the lead byte, then 3 * 64 + 41 = 233
// (U+00E9), with length 2.
std::size_t decodeUtf8 (std::string_view text, std::size_t pos, char32_t& codePoint) noexcept
{
    if (pos >= text.size())
        return 0;

    const auto lead = static_cast<unsigned char> (text[pos]);

    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    std::size_t length = 0;
    char32_t value = 0;
    // The lowest code point that needs this length, used below to refuse overlong forms.
    char32_t smallest = 0;

    if (lead >= 0xC0 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF7)
    {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    }
    else
    {
        return 0; // a stray continuation byte or 0xF8..0xFF
    }

    // Subtracting is safe because `pos` is below the size, and it avoids an overflow that pos +
    // length could have.
    if (text.size() - pos < length)
        return 0;

    for (std::size_t k = 1; k < length; ++k)
    {
        const auto b = static_cast<unsigned char> (text[pos + k]);

        if (b < 0x80 || b > 0xBF)
            return 0;

        value = (value << 6) | (b & 0x3F);
    }

    constexpr char32_t surrogateFirst = 0xD800, surrogateLast = 0xDFFF, lastCodePoint = 0x10FFFF;

    // C0 AF would decode to 0x2F, a slash in disguise, but is refused as below 0x80. Surrogates
    // and values above U+10FFFF are not valid in UTF-8 either.
    if (value < smallest || (value >= surrogateFirst && value <= surrogateLast) || value > lastCodePoint)
        return 0;

    codePoint = value;
    return length;
}

bool isValidUtf8 (std::string_view text) noexcept
{
    char32_t cp = 0;

    for (std::size_t pos = 0; pos < text.size();)
    {
        const auto length = decodeUtf8 (text, pos, cp);

        if (length == 0)
            return false;

        pos += length;
    }

    return true;
}

bool utf8ToPath (std::string_view text, NativePath& out)
{
    // A zero byte is valid UTF-8, but would end the path early in system calls that take C
    // strings. `out` is left alone on failure.
    if (!isValidUtf8 (text) || text.find ('\0') != std::string_view::npos)
        return false;

    out.assign (text);
    return true;
}

std::string pathToUtf8 (const NativePath& path)
{
    // The empty result also stands for a path that cannot be converted, so callers cannot tell
    // that from an empty path.
    if (!isValidUtf8 (path) || path.find ('\0') != std::string::npos)
        return {};

    return path;
}

// Only joins: slashes or ".." in `fileName` are kept, so the caller must pass a single checked
// name. An empty folder gives the bare name, and a folder ending in '/' gets no second one.
bool appendFileName (const NativePath& folder, std::string_view fileName, NativePath& out)
{
    NativePath name;

    if (!utf8ToPath (fileName, name))
        return false;

    if (folder.empty() || folder.back() == '/')
        out = folder + name;
    else
        out = folder + "/" + name;

    return true;
}
} // namespace ostrel::presets
