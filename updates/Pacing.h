#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::updates::pacing
{
/** A successful check holds off the next one for a day. */
constexpr juce::int64 checkIntervalMs = 86'400'000;

/** Failed checks in a row are counted up to this. */
constexpr int mostFailuresCounted = 16;

/** The wait after the first failure; each further failure doubles it... */
constexpr juce::int64 firstRetryDelayMs = 60'000;

/** ...at most this many times... */
constexpr int mostDoublings = 9;

/** ...and never beyond six hours. */
constexpr juce::int64 longestRetryDelayMs = 21'600'000;

/** True when a check may run now, given the wall-clock time (ms since 1970) of
    the last successful check (0 or less: never). A last check in the future
    (a clock that was once wrong, a copied settings file) counts as due, so a
    bad time stamp cannot hold checks off indefinitely. */
bool isCheckDue (juce::int64 checkedAtMs, juce::int64 wallNowMs);

/** The wait before the next attempt, before jitter, when `failuresBefore`
    checks had already failed in a row before the one that just failed. */
juce::int64 retryDelayMs (int failuresBefore);

/** The largest random extra wait added to a retry delay (a quarter of it), so
    that many instances that failed together do not retry together. */
constexpr juce::int64 largestJitterMs (juce::int64 delayMs)
{
    return delayMs / 4;
}
} // namespace ostrel::updates::pacing
