/*
 * Splits http and https addresses into scheme, host and port, recognises literal loopback hosts,
 * and opens addresses in the browser. parseWebAddress first refuses spaces and control characters,
 * then cuts off the scheme, isolates the authority in front of the path, and checks host and port
 * against the characters they may hold. openWebAddress uses that parse only as a gate and hands on
 * the address as it was written, not one rebuilt from the parts.
 */
#include "platform/WebAddress.h"

#if JUCE_WINDOWS
// Opening goes through JUCE's URL launcher, which calls ShellExecute directly.
#else
#include "platform/Spawn.h"
#endif

namespace ostrel::platform
{
namespace
{
constexpr int largestPort = 65535;
constexpr int longestPortText = 5;

/** Whitespace and control characters, including the Unicode spaces and
    separators a browser or a terminal would treat as breaks. */
bool isSpaceOrControl (juce::juce_wchar c)
{
    if (c <= 0x20 || (c >= 0x7f && c <= 0xa0))
        return true;

    switch (c)
    {
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202f:
        case 0x205f:
        case 0x3000:
        case 0xfeff:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200b;
    }
}

bool isHostNameCharacter (juce::juce_wchar c)
{
    // The ASCII test comes first because isLetterOrDigit also accepts letters of other scripts,
    // which are refused here.
    return (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '.' || c == '-' || c == '_';
}

bool isIpv6LiteralCharacter (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

std::optional<int> parsePort (const juce::String& text)
{
    // Capping the length before converting keeps the number at 99999 or less, so getIntValue
    // cannot overflow. Signs are refused by the digit test.
    if (text.isEmpty() || text.length() > longestPortText || !text.containsOnly ("0123456789"))
        return std::nullopt;

    const int port = text.getIntValue();

    if (port < 1 || port > largestPort)
        return std::nullopt;

    return port;
}
} // namespace

std::optional<WebAddressParts> parseWebAddress (const juce::String& address)
{
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (isSpaceOrControl (*p))
            return std::nullopt;

    const int schemeEnd = address.indexOf ("://");

    // Covers both a missing separator (-1) and an empty scheme (0).
    if (schemeEnd <= 0)
        return std::nullopt;

    WebAddressParts parts;
    parts.scheme = address.substring (0, schemeEnd).toLowerCase();

    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;

    const juce::String rest = address.substring (schemeEnd + 3);
    // The authority ends at the first of these characters, so "host:8080/a?b" leaves "host:8080".
    // An "@" later in the path or query is therefore accepted.
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const juce::String authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.isEmpty() || authority.containsChar ('@'))
        return std::nullopt;

    juce::String portText;
    bool hasPort = false;

    if (authority.startsWithChar ('['))
    {
        const int close = authority.indexOfChar (']');

        // Refuses a missing bracket (-1) and the empty literal "[]" (1).
        if (close < 2)
            return std::nullopt;

        // The brackets stay part of the host, the form isLoopbackHostLiteral compares with.
        parts.host = authority.substring (0, close + 1);

        const juce::String literal = parts.host.substring (1, close);

        for (auto p = literal.getCharPointer(); !p.isEmpty(); ++p)
            if (!isIpv6LiteralCharacter (*p))
                return std::nullopt;

        const juce::String afterHost = authority.substring (close + 1);

        if (afterHost.isNotEmpty())
        {
            if (!afterHost.startsWithChar (':'))
                return std::nullopt;

            // Kept apart from the text so that a bare trailing colon, as in "host:", reaches
            // parsePort as an empty port and is refused instead of passing as no port.
            hasPort = true;
            portText = afterHost.substring (1);
        }
    }
    else
    {
        // Splitting at the first colon leaves any further one in the port text, where the digit
        // test refuses it: "a:1:2" gives the port text "1:2".
        const int colon = authority.indexOfChar (':');
        parts.host = colon < 0 ? authority : authority.substring (0, colon);

        if (colon >= 0)
        {
            hasPort = true;
            portText = authority.substring (colon + 1);
        }

        if (parts.host.isEmpty())
            return std::nullopt;

        for (auto p = parts.host.getCharPointer(); !p.isEmpty(); ++p)
            if (!isHostNameCharacter (*p))
                return std::nullopt;
    }

    if (hasPort)
    {
        const auto port = parsePort (portText);

        if (!port)
            return std::nullopt;

        parts.port = *port;
    }

    return parts;
}

bool isLoopbackHostLiteral (const juce::String& host)
{
    if (host == "[::1]")
        return true;

    juce::StringArray octets;
    octets.addTokens (host, ".", "");

    // Short forms such as "127.1" have too few parts and are not taken as loopback.
    if (octets.size() != 4 || octets[0] != "127")
        return false;

    for (const auto& octet : octets)
    {
        constexpr int longestOctetText = 3;
        constexpr int largestOctet = 255;

        // The length and digit tests run before the conversion, so at most 999 is compared with
        // the limit.
        if (octet.isEmpty() || octet.length() > longestOctetText || !octet.containsOnly ("0123456789") ||
            octet.getIntValue() > largestOctet)
            return false;
    }

    return true;
}

bool openWebAddress (const juce::String& address)
{
    if (!parseWebAddress (address))
        return false;

#if JUCE_WINDOWS
    return juce::URL (address).launchInDefaultBrowser();
#else
    // The address goes to the launcher as one argument of its own. A shell
    // (as the framework's launcher on Linux uses) would run "$(...)" or
    // backticks inside the address.
    return launchDetached ("xdg-open", {address.toStdString()});
#endif
}
} // namespace ostrel::platform
