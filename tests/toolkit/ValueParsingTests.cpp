/*
 * Runs one table of texts and units through parseValueWithUnit twice, first under the current
 * locale and then under one with a decimal comma, expecting the same results.
 */
#include "toolkit/ui/ValueParsing.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

using tovik2::ui::parseValueWithUnit;

namespace
{
// An empty expected means the text must be refused, not read as zero.
struct ParseCase
{
    const char* text;
    const char* unit;
    std::optional<float> expected;
};

void expectParses (const ParseCase& c)
{
    SCOPED_TRACE (std::string ("\"") + c.text + "\" with unit \"" + c.unit + "\"");
    const auto value = parseValueWithUnit (juce::CharPointer_UTF8 (c.text), juce::CharPointer_UTF8 (c.unit));
    // Stops before an empty value is dereferenced, but leaves only this helper, so the remaining
    // cases still run.
    ASSERT_EQ (value.has_value(), c.expected.has_value());

    if (value.has_value())
        EXPECT_FLOAT_EQ (*value, *c.expected);
}

// The unit is optional in the text, ignores case and may appear once; without a unit argument,
// trailing letters are refused.
const ParseCase parseCases[] = {
    {"+3", "", 3.0f},
    {" 7 ", "", 7.0f},
    {"-0.25", "", -0.25f},
    {"1e3", "", 1000.0f},
    {"0x10", "", 16.0f}, // as C reads it
    {"3.4028234e38", "", 3.4028234e38f},
    {"1e-400", "", std::nullopt}, // below the double range
    {"1e40", "", std::nullopt},   // above the largest float
    {"inf", "", std::nullopt},
    {"-infinity", "", std::nullopt},
    {"nan", "", std::nullopt},
    {"", "", std::nullopt},
    {"   ", "", std::nullopt},
    {"12abc", "", std::nullopt},
    {"1,5", "", std::nullopt}, // the decimal mark is always "."
    {"2.5 kHz", "", std::nullopt},
    {"2.5 kHz", "kHz", 2.5f},
    {"2.5kHz", "kHz", 2.5f},
    {" 2.5 KHZ ", "kHz", 2.5f},
    {"2.5", "kHz", 2.5f},
    {"kHz", "kHz", std::nullopt},
    {"2.5 kHz kHz", "kHz", std::nullopt},
    {"2.5 Hz", "kHz", std::nullopt},
};
} // namespace

TEST (ParseValueWithUnit, ReadsNumbersAndUnitsAndRefusesTheRest)
{
    for (const auto& c : parseCases)
        expectParses (c);
}

TEST (ParseValueWithUnit, IgnoresTheHostsNumericLocale)
{
    // Copied, because a later setlocale call may overwrite the returned text.
    const std::string before = std::setlocale (LC_NUMERIC, nullptr);

    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the comma-decimal locale de_DE.UTF-8 is not installed (tools/deps.sh generates it)";

    // The locale really is in force: the C library now stops at the ".".
    const bool commaLocale = std::strtod ("2.5", nullptr) == 2.0;

    for (const auto& c : parseCases)
        expectParses (c);

    // A parser that followed the locale would stop at the "." and not give 2.5.
    expectParses ({"2.5", "", 2.5f});
    // The locale belongs to the whole process, so it is restored before the last check for the
    // tests that follow.
    std::setlocale (LC_NUMERIC, before.c_str());
    EXPECT_TRUE (commaLocale);
}
