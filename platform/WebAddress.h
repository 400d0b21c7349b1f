#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ostrel::platform
{
/** The pieces of an absolute web address that decide where it leads. */
struct WebAddressParts
{
    /** "http" or "https", lower case. */
    juce::String scheme;

    /** The host as written (a name, a dotted IPv4 literal or a bracketed IPv6 literal). */
    juce::String host;

    /** The explicit port, or -1 when the address names none. */
    int port = -1;
};

/** Splits an absolute http:// or https:// address into its parts.

    Returns nothing for anything else: another scheme, a relative address, an
    empty host, user information before the host ("user@host"), a malformed
    port, or any whitespace or control character anywhere in the text. Text that
    reaches a browser, a download tool or the network from outside (an update
    answer, the settings file) is checked with this first. */
std::optional<WebAddressParts> parseWebAddress (const juce::String& address);

/** True for a literal loopback host: a dotted IPv4 address in 127.0.0.0/8 or
    "[::1]". Host names, "localhost" included, are not literals and give false. */
bool isLoopbackHostLiteral (const juce::String& host);

/** Opens an http:// or https:// address in the user's browser.

    The address must pass parseWebAddress; anything else is refused and nothing
    is started. The browser is started without a shell in between (on Linux
    `xdg-open` with the address as its one argument), so no character of the
    address is ever interpreted as a command. Returns whether a launcher was
    started; whether the browser then shows the page is not known here. */
bool openWebAddress (const juce::String& address);
} // namespace ostrel::platform
