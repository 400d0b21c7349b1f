/*
 * Checks which texts count as web addresses, which hosts count as loopback, and what reaches the
 * browser when an address is opened. The parsing table compares the parts of accepted texts and
 * expects nothing for the others. The launch tests use a fake browser that records its arguments,
 * so they can tell an address passed on unchanged from one that a shell has read, and a refused
 * address from one that was launched.
 */
#include "platform/WebAddress.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using ostrel::platform::isLoopbackHostLiteral;
using ostrel::platform::openWebAddress;
using ostrel::platform::parseWebAddress;

struct AddressCase
{
    const char* text;
    bool accepted;
    const char* scheme = nullptr;
    const char* host = nullptr;
    // -1 stands for an address that names no port; no default such as 443 is filled in.
    int port = -1;
};

class WebAddressParsing : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P (WebAddressParsing, SplitsOnlyAbsoluteWebAddresses)
{
    const auto& c = GetParam();
    const auto parts = parseWebAddress (juce::String::fromUTF8 (c.text));

    // Has to be fatal: a row that expects refusal has null scheme and host, which must not reach
    // the comparisons below.
    ASSERT_EQ (parts.has_value(), c.accepted) << c.text;

    if (parts)
    {
        EXPECT_EQ (parts->scheme, c.scheme);
        EXPECT_EQ (parts->host, c.host);
        EXPECT_EQ (parts->port, c.port);
    }
}

// The scheme comes back in lower case, an IPv6 host keeps its brackets, and a host may end at '?'
// as well as at '/'. Ports 0 and 65536 lie just outside the valid range on either side. Blanks and
// control characters are refused wherever they stand, also outside ASCII, whereas shell characters
// in the path are accepted.
INSTANTIATE_TEST_SUITE_P (
    Table, WebAddressParsing,
    ::testing::Values (
        AddressCase{"https://h/", true, "https", "h", -1},
        AddressCase{"HTTP://h.x:8080/a?b=c#d", true, "http", "h.x", 8080},
        AddressCase{"https://h?x", true, "https", "h", -1}, AddressCase{"http://[::1]:9/", true, "http", "[::1]", 9},
        AddressCase{"https://h/$(touch${IFS}x)`id`", true, "https", "h", -1}, AddressCase{"https://", false},
        AddressCase{"https:///path", false}, AddressCase{"https://h:0/", false}, AddressCase{"https://h:65536/", false},
        AddressCase{"https://h:/", false}, AddressCase{"https://h:8a/", false}, AddressCase{"https://user@h/", false},
        AddressCase{"https://h\\@x/", false}, AddressCase{"https://h/a b", false}, AddressCase{"https://h/\t", false},
        AddressCase{"https://h/\n", false}, AddressCase{"https://h/\xc2\xa0", false},
        AddressCase{"https://h/\xe2\x80\xa8", false}, AddressCase{" https://h/", false},
        AddressCase{"file:///bin/sh", false}, AddressCase{"/usr/bin/xterm", false},
        AddressCase{"javascript:alert(1)", false}, AddressCase{"smb://h/share", false}, AddressCase{"ftp://h/", false},
        AddressCase{"", false}, AddressCase{"https://[g::1]/", false}, AddressCase{"https://h\xc3\xa9/", false}));

TEST (WebAddress, LoopbackLiteralsOnly)
{
    for (const char* yes : {"127.0.0.1", "127.1.2.3", "127.255.255.255", "[::1]"})
        EXPECT_TRUE (isLoopbackHostLiteral (yes)) << yes;

    // localhost is a name, and what it resolves to depends on the machine, so only literal
    // addresses count. Four decimal parts are required, although some address parsers also take
    // short forms such as 127.0.0.
    for (const char* no :
         {"localhost", "127.0.0", "127.0.0.1.2", "127.0.0.256", "128.0.0.1", "127.0.0.x", "127..0.1", "[::2]", ""})
        EXPECT_FALSE (isLoopbackHostLiteral (no)) << no;
}

//==============================================================================
class FakeLauncher : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (browser.isReady()); }

    juce::StringArray launchedWith() const { return browser.launchedWith(); }

    // The order of these three is fixed: each is initialised from the one above it, and
    // destruction in reverse keeps the home until the browser is gone.
    pendrel::test::TempHome home;
    pendrel::test::FakeBrowser browser{home.home()};
    const juce::File& record = browser.recordFile();
};

TEST_F (FakeLauncher, AddressIsPassedVerbatimWithoutAShell)
{
    // ${IFS} is how a shell would read a space, which an address may not contain.
    const auto marker = home.home().getChildFile ("ran");
    // Both command forms would create the marker if a shell saw them, and the closing quotes and
    // semicolon would upset one that merely wrapped the address in quotes.
    const juce::String address =
        "https://h/$(touch${IFS}" + marker.getFullPathName() + ")`touch${IFS}" + marker.getFullPathName() + "`\"';x";

    ASSERT_TRUE (openWebAddress (address));
    // One element equal to the input shows that nothing was split, escaped or added.
    EXPECT_EQ (launchedWith(), juce::StringArray (address));
    EXPECT_FALSE (marker.exists());
}

TEST_F (FakeLauncher, AnythingButAWebAddressStartsNothing)
{
    for (const char* refused : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "smb://h/share",
                                "https://h/ --help", "https://h/\n/usr/bin/xterm", "-h", ""})
        EXPECT_FALSE (openWebAddress (juce::String::fromUTF8 (refused))) << refused;

    // There is no event to wait for when nothing should start, so a browser started by mistake
    // gets this long to write its record.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (record.exists());
}
} // namespace
