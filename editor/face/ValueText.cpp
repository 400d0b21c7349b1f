/*
 * Turns parameter values into display text and typed text back into values. Both directions start
 * from the parameter id: valueTextFor() hands out a formatter, parseNativeValue() picks a parser.
 * The parsers take off a unit, scale the number to the parameter's own unit and refuse bad text
 * with an empty optional. Most formatters end in fixedText(), which fixes the decimals. The two id
 * tables are separate, so a new id or unit has to be added to both for shown text to stay
 * typeable.
 */
#include "editor/face/ValueText.h"

#include "toolkit/ui/ValueParsing.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tvn::face
{
namespace
{
using tovik2::ui::parseValueWithUnit;

/** The text with a unit suffix removed, when it ends with it (letter case ignored). */
bool stripSuffix (juce::String& text, const char* suffix)
{
    // Changes `text` only on a match, and leaves a space before the unit in place: "2.5 kHz"
    // becomes "2.5 ".
    if (!text.endsWithIgnoreCase (suffix))
        return false;
    text = text.dropLastCharacters ((int) std::strlen (suffix));
    return true;
}

/** The number of the rest times the multiplier, in float as the parameter holds it. */
std::optional<float> scaledNumber (const juce::String& rest, float multiplier)
{
    // No unit is passed, since the callers have already taken it off.
    const auto number = parseValueWithUnit (rest, {});
    if (!number.has_value())
        return std::nullopt;
    const float product = *number * multiplier;
    // A large number that fits a float can still overflow to infinity when multiplied by 1000;
    // such input is refused.
    if (!std::isfinite (product))
        return std::nullopt;
    return product;
}

std::optional<float> parseFrequency (juce::String text)
{
    // Must come before "Hz", which "2.5kHz" also ends with. The || stops at the first match, so
    // one suffix at most is removed. "2.5k" and "2.5kHz" both give 2500.
    if (stripSuffix (text, "kHz") || stripSuffix (text, "k"))
        return scaledNumber (text, 1000.0f);
    stripSuffix (text, "Hz");
    return scaledNumber (text, 1.0f);
}

std::optional<float> parseDuration (juce::String text)
{
    // "ms" before "s": "20ms" is 20, "2s" 2000.
    if (stripSuffix (text, "ms"))
        return scaledNumber (text, 1.0f);
    if (stripSuffix (text, "s"))
        return scaledNumber (text, 1000.0f);
    // A bare number is taken as milliseconds.
    return scaledNumber (text, 1.0f);
}

std::optional<float> parsePan (const juce::String& text)
{
    if (text.equalsIgnoreCase ("c"))
        return 0.0f;

    // An empty text yields the null character here, so it falls through to the plain parse below.
    const auto side = juce::CharacterFunctions::toUpperCase (text[0]);
    if (side == 'L' || side == 'R')
    {
        // "L30" and "R 25 %": an amount without a sign of its own.
        const auto amount = parseValueWithUnit (text.substring (1), "%");
        if (!amount.has_value() || *amount < 0.0f)
            return std::nullopt;
        return side == 'L' ? -*amount : *amount;
    }
    // Without a letter the sign gives the side: "-30" means the same as "L30".
    return parseValueWithUnit (text, "%");
}

// The ending covers the engines' ids, such as "a_time"; the other three are matched whole.
bool isDurationId (const juce::String& id)
{
    return id.endsWith ("time") || id == "nudge" || id == "duckAttack" || id == "duckRelease";
}

juce::String withUnit (double value, int decimals, const char* unit)
{
    return fixedText (value, decimals) + unit;
}
} // namespace

std::optional<float> parseNativeValue (const juce::String& parameterId, const juce::String& typed)
{
    const auto text = typed.trim();

    // Endings are compared so that one test serves both engines: "a_filterFreq" and
    // "b_filterFreq".
    if (parameterId.endsWith ("filterFreq"))
        return parseFrequency (text);
    if (isDurationId (parameterId))
        return parseDuration (text);
    // "Off" is what pitchText() writes around zero, so it has to read back as 0.
    if (parameterId.endsWith ("pitch"))
        return text.equalsIgnoreCase ("off") ? std::optional<float> (0.0f) : parseValueWithUnit (text, "st");
    if (parameterId.endsWith ("pan"))
        return parsePan (text);
    if (parameterId.endsWith ("level") || parameterId == "outTrim")
        return parseValueWithUnit (text, "dB");
    // The fallback for each id not matched above, unknown ones included.
    return parseValueWithUnit (text, "%");
}

juce::String tidyValueText (const juce::String& text)
{
    const juce::String numberCharacters ("+-0123456789.");
    int numberLength = 0;
    while (numberLength < text.length() && numberCharacters.containsChar (text[numberLength]))
        ++numberLength;

    auto number = text.substring (0, numberLength);
    const auto rest = text.substring (numberLength);

    // Zeros are dropped only after a decimal point, or "100 %" would turn into "1 %". "10.0" loses
    // its zero, then the point, and ends as "10".
    if (number.containsChar ('.'))
    {
        while (number.endsWithChar ('0'))
            number = number.dropLastCharacters (1);
        if (number.endsWithChar ('.'))
            number = number.dropLastCharacters (1);
    }
    if (number == "-0")
        number = "0";
    return number + rest;
}

juce::String fixedText (double value, int decimals)
{
    // std::to_chars never looks at a locale, unlike the streams behind juce::String (double, n).
    char buffer[400];
    // The buffer holds the longest case: a sign, 309 digits of the largest double, the point and
    // the 30 decimals allowed here make 341 characters.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed,
                                       juce::jlimit (0, 30, decimals));
    if (result.ec != std::errc())
        return juce::String (value);
    // to_chars writes no terminating null, so the length has to be passed.
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String rangeText (float start, float end, const char* unit)
{
    const auto bound = [] (float v)
    {
        const double d = v;
        // A bound of 0.1f is slightly more than 0.1 as a double; one decimal hides the difference.
        return d == std::round (d) ? juce::String ((int) std::lround (d)) : fixedText (d, 1);
    };
    const auto units = juce::String (" ") + unit;

    if (start == -end)
        return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + bound (end) + units;
    return bound (start) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) + bound (end) + units;
}

//==============================================================================
juce::String percentText (double value)
{
    return withUnit (value, 1, " %");
}

juce::String decibelText (double value)
{
    return withUnit (value, 1, " dB");
}

juce::String millisecondText (double value)
{
    return withUnit (value, 1, " ms");
}

juce::String wholeMillisecondText (double value)
{
    return juce::String (juce::roundToInt (value)) + " ms";
}

juce::String frequencyText (double value)
{
    // Four decimals of a kilohertz are 0.1 Hz, the same step as the branch below: 2500.1 gives
    // "2.5001 kHz".
    if (value >= 1000.0)
        return withUnit (value / 1000.0, 4, " kHz");
    return withUnit (value, 1, " Hz");
}

juce::String pitchText (double value)
{
    constexpr double offBelow = 0.005; // what two decimals would show as 0.00 or -0.00
    if (std::abs (value) < offBelow)
        return "Off";
    return withUnit (value, 2, " st");
}

juce::String panText (double value)
{
    // Rounded before the side is chosen, so -0.4 gives "C" and not "L0".
    const int n = juce::roundToInt (value);
    if (n == 0)
        return "C";
    // The letter carries the sign; parsePan() refuses a negative amount after it.
    return n < 0 ? "L" + juce::String (-n) : "R" + juce::String (n);
}

juce::String delayTimeText (double value)
{
    return withUnit (value, 2, " ms");
}

juce::String depthText (double value)
{
    return tidyValueText (percentText (value));
}

std::function<juce::String (double)> valueTextFor (const juce::String& parameterId)
{
    if (parameterId == "mix" || parameterId == "globalWidth" || parameterId == "swing" || parameterId == "duckAmount")
        return percentText;
    if (parameterId == "outTrim")
        return decibelText;
    if (parameterId == "nudge" || parameterId == "duckAttack")
        return millisecondText;
    if (parameterId == "duckRelease")
        return wholeMillisecondText;

    // Ids without an engine prefix end here. The result is then an empty function, which throws if
    // called, so callers must test it first.
    if (!(parameterId.startsWith ("a_") || parameterId.startsWith ("b_")))
        return {};

    // Skips the two characters of the prefix, so both engines share the comparisons below.
    const auto suffix = parameterId.substring (2);
    for (const char* percent : {"feedback", "age", "drive", "filterRes", "diffuse", "width"})
        if (suffix == percent)
            return percentText;
    if (suffix == "filterFreq")
        return frequencyText;
    if (suffix == "pitch")
        return pitchText;
    if (suffix == "pan")
        return panText;
    if (suffix == "level")
        return decibelText;
    if (suffix == "time")
        return delayTimeText;
    if (suffix == "depth")
        return depthText;
    return {};
}
} // namespace tvn::face
