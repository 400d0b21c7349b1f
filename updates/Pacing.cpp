/*
 * Works out, without keeping state, when update checks may run or retry.
 */
#include "updates/Pacing.h"

namespace ostrel::updates::pacing
{
bool isCheckDue (juce::int64 checkedAtMs, juce::int64 wallNowMs)
{
    if (checkedAtMs <= 0 || wallNowMs < checkedAtMs)
        return true;

    return wallNowMs - checkedAtMs >= checkIntervalMs;
}

juce::int64 retryDelayMs (int failuresBefore)
{
    const int doublings = juce::jlimit (0, mostDoublings, failuresBefore);
    // Eight doublings give 15,360,000 ms; the ninth, 30,720,000, is cut to 21,600,000.
    return juce::jmin (firstRetryDelayMs << doublings, longestRetryDelayMs);
}
} // namespace ostrel::updates::pacing
