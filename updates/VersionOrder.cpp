/*
 * Compares dotted version texts part by part, and separately screens texts offered as versions.
 * The comparison does not call the screening, so text that is not a version still gets an order.
 * Parts made only of digits go by value, all others by bytes.
 */
#include "updates/VersionOrder.h"

#include <cstring>

namespace ostrel::updates
{
namespace
{
constexpr int longestVersionText = 64;

bool isAllDigits (const juce::String& part)
{
    return part.isNotEmpty() && part.containsOnly ("0123456789");
}

/** Orders two all-digit texts by value: leading zeros dropped, then the longer
    number is the larger, and equal lengths compare digit by digit. */
int compareDigitRuns (const juce::String& a, const juce::String& b)
{
    // An all-zero part becomes empty here, so "0" and "000" compare equal; "007" against "10"
    // becomes "7" against "10", and the shorter is the smaller.
    const juce::String x = a.trimCharactersAtStart ("0");
    const juce::String y = b.trimCharactersAtStart ("0");

    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;

    return std::strcmp (x.toRawUTF8(), y.toRawUTF8());
}

int compareParts (const juce::String& a, const juce::String& b)
{
    if (isAllDigits (a) && isAllDigits (b))
        return compareDigitRuns (a, b);

    // One part with a non-digit is enough to land here, so "10b" sorts below "9".
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8());
}
} // namespace

bool isHigherVersion (const juce::String& latest, const juce::String& current)
{
    if (latest.isEmpty() || current.isEmpty())
        return false;

    const auto latestParts = juce::StringArray::fromTokens (latest.trim(), ".", "");
    const auto currentParts = juce::StringArray::fromTokens (current.trim(), ".", "");
    const int count = juce::jmax (latestParts.size(), currentParts.size());

    for (int i = 0; i < count; ++i)
    {
        // Only a part past the end becomes "0"; an empty one between two dots stays empty, so
        // "1..2" sorts below "1.0.2".
        const juce::String a = i < latestParts.size() ? latestParts[i].trim() : juce::String ("0");
        const juce::String b = i < currentParts.size() ? currentParts[i].trim() : juce::String ("0");

        if (const int order = compareParts (a, b); order != 0)
            return order > 0;
    }

    return false;
}

bool isPlausibleVersion (const juce::String& version)
{
    if (version.isEmpty() || version.length() > longestVersionText)
        return false;

    if (!juce::CharacterFunctions::isDigit (version[0]))
        return false;

    return version.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.+-_");
}
} // namespace ostrel::updates
