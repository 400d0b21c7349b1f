/*
 * Screens the text, values and addresses that the update check deals with. isSafeToParse scans raw
 * text in a single pass without building anything, textOf narrows a parsed value to plain text,
 * and the two address tests decide by scheme and host once platform::parseWebAddress has split the
 * address. No function here keeps state between calls.
 */
#include "updates/AnswerChecks.h"

#include "platform/WebAddress.h"

namespace ostrel::updates::answer
{
bool isSafeToParse (const juce::String& text)
{
    int depth = 0;
    int digitRun = 0;
    int digitLimit = longestDigitRun;
    bool exponentSignAllowed = false;
    juce::juce_wchar quote = 0;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;

        if (quote != 0)
        {
            // Skips the escaped character, so the \" in "a\"[" does not end the string early and
            // the bracket after it stays uncounted.
            if (c == '\\')
            {
                ++p;

                if (p.isEmpty())
                    break;
            }
            else if (c == quote)
            {
                quote = 0;
            }

            previous = c;
            continue;
        }

        const bool isDigit = c >= '0' && c <= '9';

        if (isDigit)
        {
            if (++digitRun > digitLimit)
                return false;
        }
        else if ((c == '+' || c == '-') && exponentSignAllowed)
        {
            // The sign of an exponent: its digits still count as the exponent's.
        }
        else
        {
            // In 1e+12345 the e resets the run and lowers the limit to 4, the sign leaves both
            // alone, and the fifth digit fails. The e of true follows a letter, so the limit stays
            // at 18.
            const bool startsExponent =
                (c == 'e' || c == 'E') && ((previous >= '0' && previous <= '9') || previous == '.');
            digitRun = 0;
            digitLimit = startsExponent ? longestExponentDigits : longestDigitRun;
        }

        exponentSignAllowed = (c == 'e' || c == 'E') && digitLimit == longestExponentDigits;

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > deepestNesting)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // Stops at zero, so surplus closing brackets cannot offset later opening ones.
            depth = juce::jmax (0, depth - 1);
        }

        previous = c;
    }

    return true;
}

juce::String textOf (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();

    return {};
}

bool isServiceAddress (const juce::String& address)
{
    const auto parts = platform::parseWebAddress (address);

    if (!parts)
        return false;

    return parts->scheme == "https" || platform::isLoopbackHostLiteral (parts->host);
}

bool isNoticeAddress (const juce::String& address)
{
    const auto parts = platform::parseWebAddress (address);
    return parts && parts->scheme == "https";
}
} // namespace ostrel::updates::answer
