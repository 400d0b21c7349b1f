/*
 * Pins down three pieces of update logic with tables and boundary values: how two version texts
 * are ordered, which texts count as a version at all, and when a check or a retry is due. The
 * ordering rows run through one parameterised test, while the other tests loop over lists or probe
 * both sides of a limit. The pacing functions get the current time as an argument, so no test here
 * reads a clock or waits.
 */
#include "updates/Pacing.h"
#include "updates/VersionOrder.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::updates::isHigherVersion;
using ostrel::updates::isPlausibleVersion;
namespace pacing = ostrel::updates::pacing;

// One row of the ordering table; newer is true only where latest must rank strictly above current,
// so equal versions expect false.
struct VersionCase
{
    const char* latest;
    const char* current;
    bool newer;
};

class VersionOrder : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P (VersionOrder, DecidesOnTheFirstDifferentPart)
{
    const auto& c = GetParam();
    EXPECT_EQ (isHigherVersion (c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

INSTANTIATE_TEST_SUITE_P (
    Table, VersionOrder,
    ::testing::Values (VersionCase{"1.2", "1.2.0", false}, VersionCase{"1.2.0", "1.2", false},
                       VersionCase{"1.10", "1.9", true}, VersionCase{"1.9", "1.10", false},
                       VersionCase{"1.2b", "1.2a", true}, VersionCase{"2.0", "1.1.19", true},
                       VersionCase{"1.1.19", "1.1.19", false}, VersionCase{"", "1.1.19", false},
                       VersionCase{"2.0", "", false}, VersionCase{" 1.3 ", "1.2", true},
                       VersionCase{"1.x", "1.2", true}, VersionCase{"1.02", "1.2", false},
                       // Parts too large for 32 or 64 bits must not wrap round.
                       VersionCase{"1.4294967297", "1.2", true}, VersionCase{"1.2", "1.4294967297", false},
                       VersionCase{"1.99999999999999999999999", "1.99999999999999999999998", true},
                       VersionCase{"1.1.20", "1.1.19", true}));

TEST (PlausibleVersion, AcceptsVersionTextsAndRefusesEverythingElse)
{
    for (const char* good : {"1", "1.1.19", "2.0.0-beta+5", "10.4_rc1"})
        EXPECT_TRUE (isPlausibleVersion (good)) << good;

    // Built only from a character that is accepted elsewhere, so length alone can be the reason
    // for refusal.
    const juce::String tooLong = juce::String::repeatedString ("1", 65);

    for (const juce::String& bad :
         {juce::String(), juce::String ("v1.2"), juce::String ("Object 0x55d0"), juce::String ("[Array]"),
          juce::String ("1.2 beta"), juce::String ("1.2\n"), juce::String ("-1"), juce::String ("<b>2</b>"), tooLong})
        EXPECT_FALSE (isPlausibleVersion (bad)) << bad;
}

TEST (Pacing, ADayMustPassAfterASuccessAndAFutureStampCountsAsDue)
{
    constexpr juce::int64 now = 1'800'000'000'000;
    constexpr juce::int64 minute = 60'000;

    EXPECT_TRUE (pacing::isCheckDue (0, now));
    EXPECT_TRUE (pacing::isCheckDue (-5, now));
    // The limit is inclusive: one millisecond short of the interval is not due, exactly the
    // interval is.
    EXPECT_FALSE (pacing::isCheckDue (now - (pacing::checkIntervalMs - minute), now));
    EXPECT_FALSE (pacing::isCheckDue (now - pacing::checkIntervalMs + 1, now));
    EXPECT_TRUE (pacing::isCheckDue (now - pacing::checkIntervalMs, now));
    EXPECT_TRUE (pacing::isCheckDue (now - pacing::checkIntervalMs - 1'000, now));
    // A stamp ahead of now must not block checks until the clock catches up with it.
    EXPECT_TRUE (pacing::isCheckDue (now + minute, now));
}

TEST (Pacing, RetryDelayDoublesUpToSixHours)
{
    // Each entry is 60 s times 2^failures until the cap: eight failures give 15360 s, and the
    // ninth would give 30720 s but is held at 21600 s.
    const juce::int64 expectedSeconds[] = {60, 120, 240, 480, 960, 1920, 3840, 7680, 15360, 21600, 21600, 21600};

    for (int failuresBefore = 0; failuresBefore < 12; ++failuresBefore)
        EXPECT_EQ (pacing::retryDelayMs (failuresBefore), expectedSeconds[failuresBefore] * 1000) << failuresBefore;

    // A count far beyond the table must still give the cap, though 2^1000 fits no integer type.
    EXPECT_EQ (pacing::retryDelayMs (1000), pacing::longestRetryDelayMs);
    EXPECT_EQ (pacing::largestJitterMs (240'000), 60'000);
}
} // namespace
