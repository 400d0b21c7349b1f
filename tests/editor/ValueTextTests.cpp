// The face's value text: typed text read back by parameter id, zeros tidied away, and every
// display format read back within its precision. All of it once under the classic locale and
// once with a comma-decimal global C++ locale, as some hosts install.

#include "editor/face/ValueText.h"
#include "processor/PluginProcessor.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using tvn::face::parseNativeValue;
using tvn::face::tidyValueText;

/** Runs each case once with the classic locale and once with a comma-decimal global one. */
class ValueText : public pendrel::test::InBothLocales<::testing::Test>
{
};

// The flag chooses the locale for the whole test, so each TEST_P below runs twice and carries the
// locale in its name.
INSTANTIATE_TEST_SUITE_P (Locales, ValueText, ::testing::Values (false, true), pendrel::test::localeName);

// One typed text and the native value it stands for. No expected value means that the parser must
// refuse the text.
struct ParseCase
{
    const char* id;
    const char* text;
    std::optional<float> expected;
};

TEST_P (ValueText, ParsesTypedTextByTheParameterIdsRules)
{
    const std::optional<float> none;
    // Units scale to the parameter's native one whatever their case: "2.5k" is 2500 Hz and "1.5s"
    // is 1500 ms. Pan counts left as negative, so "L30" is -30, but a sign after the letter is
    // refused. "inf" and "nan" are refused although the C library's number parsing accepts them,
    // and "2,5" is refused even when the global locale writes decimals with a comma.
    const ParseCase cases[] = {
        {"a_filterFreq", "2.5k", 2500.0f},
        {"a_filterFreq", "2.5 kHz", 2500.0f},
        {"b_filterFreq", "2.5KHZ", 2500.0f},
        {"a_filterFreq", "2500", 2500.0f},
        {"a_filterFreq", "440hz", 440.0f},
        {"a_filterFreq", "2 kilohertz", none},
        {"a_time", "1.5s", 1500.0f},
        {"b_time", "1.5 S", 1500.0f},
        {"duckAttack", "20 MS", 20.0f},
        {"duckRelease", "20ms", 20.0f},
        {"nudge", "250", 250.0f},
        {"a_time", "2 sec", none},
        {"a_pitch", "off", 0.0f},
        {"b_pitch", "OFF", 0.0f},
        {"a_pitch", "+7 st", 7.0f},
        {"a_pitch", "7ST", 7.0f},
        {"a_pitch", "-12", -12.0f},
        {"a_pan", "C", 0.0f},
        {"b_pan", "c", 0.0f},
        {"a_pan", "L30", -30.0f},
        {"a_pan", "r 25 %", 25.0f},
        {"a_pan", "-25", -25.0f},
        {"a_pan", "L", none},
        {"a_pan", "L-5", none},
        {"a_pan", "left", none},
        {"outTrim", "-6dB", -6.0f},
        {"outTrim", "-6 db", -6.0f},
        {"a_level", "-3 DB", -3.0f},
        {"mix", "50%", 50.0f},
        {"mix", " 50 % ", 50.0f},
        {"a_feedback", "50", 50.0f},
        {"mix", "1e2", 100.0f},
        {"mix", "inf", none},
        {"mix", "nan", none},
        {"mix", "", none},
        {"mix", "12abc", none},
        // Not durations or pitches: the rules go by the end of the full id.
        {"a_timeMode", "2s", none},
        {"a_pitchMode", "off", none},
        {"mix", "2,5", none},
    };

    for (const auto& c : cases)
    {
        const auto got = parseNativeValue (c.id, c.text);
        // A mismatch stops here, so the value is never read from an empty result; the check below
        // then skips the texts that both sides refuse.
        ASSERT_EQ (got.has_value(), c.expected.has_value()) << c.id << " \"" << c.text << "\"";
        if (got.has_value())
            EXPECT_FLOAT_EQ (*got, *c.expected) << c.id << " \"" << c.text << "\"";
    }
}

TEST_P (ValueText, TidyingDropsRedundantZerosAndKeepsTheUnit)
{
    // Only zeros after a decimal point may go, so "100 %" and "10" keep theirs. A value that
    // tidies to zero also loses its minus sign, and empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"2.5000 kHz", "2.5 kHz"}, {"22.0 %", "22 %"}, {"-0.0 dB", "0 dB"}, {"0.0", "0"},   {"-0.00 st", "0 st"},
        {"100 %", "100 %"},        {"10", "10"},       {"Off", "Off"},      {"L30", "L30"}, {"20.0000 kHz", "20 kHz"},
        {"-12.50 st", "-12.5 st"}, {"", ""},
    };
    for (const auto& [text, tidied] : cases)
        EXPECT_EQ (tidyValueText (text), tidied) << text;
}

// How far a value may move when it is shown and read back. For the plain formats this is half of
// the last digit shown, such as 0.05 for one decimal and 0.5 for whole milliseconds.
struct Format
{
    const char* id;
    float precision;
    bool tidied;
};

TEST_P (ValueText, EveryDisplayFormatReadsBackWithinItsPrecision)
{
    // Declared before the processor, so the temporary home is there when the processor is built
    // and is removed only after the processor has gone.
    const pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;

    const Format formats[] = {
        {"mix", 0.05f, true},        {"globalWidth", 0.05f, true}, {"swing", 0.05f, true},
        {"duckAmount", 0.05f, true}, {"outTrim", 0.05f, true},     {"nudge", 0.05f, true},
        {"duckAttack", 0.05f, true}, {"duckRelease", 0.5f, true},  {"a_feedback", 0.05f, true},
        {"a_age", 0.05f, true},      {"b_drive", 0.05f, true},     {"a_filterRes", 0.05f, true},
        {"a_diffuse", 0.05f, true},  {"b_width", 0.05f, true},     {"a_filterFreq", 0.05f, true},
        {"b_pitch", 0.005f, true},   {"a_pan", 0.5f, true},        {"b_level", 0.05f, true},
        {"a_time", 0.005f, false},   {"b_depth", 0.05f, true},
    };

    for (const auto& f : formats)
    {
        const auto format = tvn::face::valueTextFor (f.id);
        // An id without a format gives null, and the format is called below, so the test has to
        // stop here.
        ASSERT_NE (format, nullptr) << f.id;
        auto* parameter = processor.parameters.getParameter (f.id);
        ASSERT_NE (parameter, nullptr) << f.id;
        const auto& range = parameter->getNormalisableRange();

        const auto show = [&] (double v) { return f.tidied ? tidyValueText (format (v)) : format (v); };
        // A failed read is reported and becomes NaN, which fails the comparisons that follow
        // without reading an empty optional. ASSERT cannot be used here, because it needs a
        // function that returns nothing.
        const auto read = [&] (const juce::String& text)
        {
            const auto value = parseNativeValue (f.id, text);
            EXPECT_TRUE (value.has_value()) << f.id << " cannot read back \"" << text << "\"";
            return value.value_or (std::nanf (""));
        };

        // The fixed values sit where rounding changes the text: -0.04 can round to a negative
        // zero, 999.96 to 1000.0, and 0.004 is a pitch that shows as off. They go through every
        // format, even outside the parameter's range, as -0.6 is for the filter, so the parser
        // must not clamp.
        const double values[] = {range.start, range.end, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                 0.0,         -0.04,     999.96,
                                 1000.0,      0.004,     -0.6};
        for (const double v : values)
        {
            const auto shown = show (v);
            EXPECT_FALSE (shown.containsChar (',')) << f.id << " " << shown;
            const float back = read (shown);
            // The relative part covers the rounding of large values. At 999.96 the filter may be
            // off by 0.05 + 0.1 = 0.15 Hz and is really off by 0.04, as it reads back 1000.
            EXPECT_LE (std::abs ((double) back - v), f.precision + 1.0e-4 * std::abs (v))
                << f.id << " " << v << " -> \"" << shown << "\"";

            // After one round the text is stable (999.96 Hz shows "1000 Hz", then "1 kHz").
            const auto again = show (back);
            EXPECT_EQ (show (read (again)), again) << f.id << " " << v;
        }

        // The entry's error message names the ends: they must be typeable as shown.
        for (const float end : {range.start, range.end})
        {
            // Rounding for display may move an end slightly, but never outward past the range. A
            // NaN from a failed read fails this check too.
            const float back = read (show (end));
            EXPECT_TRUE (back >= range.start && back <= range.end) << f.id << " " << end << " -> " << back;
        }
    }
}

// These are the raw texts before tidying, so they still have their trailing zeros and the sign of
// a negative zero.
TEST_P (ValueText, FormatsWriteTheirUnitsAndDecimals)
{
    EXPECT_EQ (tvn::face::percentText (22.0), "22.0 %");
    EXPECT_EQ (tvn::face::decibelText (-0.04), "-0.0 dB");
    EXPECT_EQ (tvn::face::millisecondText (5.0), "5.0 ms");
    EXPECT_EQ (tvn::face::wholeMillisecondText (249.5), "250 ms");
    EXPECT_EQ (tvn::face::frequencyText (2500.0), "2.5000 kHz");
    // The unit is chosen from the value before rounding: 999.96 is below 1000, so it stays in Hz
    // although it prints as 1000.0.
    EXPECT_EQ (tvn::face::frequencyText (999.96), "1000.0 Hz");
    // Off covers each pitch that would print as zero, not just an exact 0: 0.004 rounds to 0.00.
    EXPECT_EQ (tvn::face::pitchText (0.004), "Off");
    EXPECT_EQ (tvn::face::pitchText (-7.0), "-7.00 st");
    // Pan is rounded first and given its side afterwards, so -0.6 becomes L1 while 0.4 becomes the
    // centre.
    EXPECT_EQ (tvn::face::panText (-0.6), "L1");
    EXPECT_EQ (tvn::face::panText (0.4), "C");
    EXPECT_EQ (tvn::face::panText (25.0), "R25");
    EXPECT_EQ (tvn::face::delayTimeText (375.0), "375.00 ms");
    EXPECT_EQ (tvn::face::depthText (-15.0), "-15 %");
    // An id that has no number format gives null, so callers have to check before they use the
    // result.
    EXPECT_EQ (tvn::face::valueTextFor ("a_character"), nullptr);
    EXPECT_EQ (tvn::face::valueTextFor ("freeze"), nullptr);
}
} // namespace
