#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::updates::answer
{
/** Deepest nesting of arrays and objects an answer may have. A real answer has
    two levels; the JSON parser recurses once per level on the worker's stack,
    so an answer of thousands of "[" would otherwise overflow it. */
constexpr int deepestNesting = 16;

/** Longest run of digits allowed outside strings. The JSON parser gathers an
    integer's digits in a 64-bit value without an overflow check. */
constexpr int longestDigitRun = 18;

/** Longest exponent of a number, in digits. The parser gathers an exponent in
    a 32-bit value without an overflow check; no double needs more than three. */
constexpr int longestExponentDigits = 4;

/** True when the text may be handed to juce::JSON::parse: outside string
    literals (double or single quoted, with backslash escapes) the nesting of
    "[" and "{" never exceeds deepestNesting, no run of digits is longer
    than longestDigitRun and no exponent longer than longestExponentDigits. Says nothing about whether the text is valid
   JSON. */
bool isSafeToParse (const juce::String& text);

/** A JSON value as text when it is a string or a number (numbers as their
    decimal text); empty for anything else, so that an object, an array or a
    boolean never turns into a made-up value. */
juce::String textOf (const juce::var& value);

/** True for an address the checker may ask: https://, or http:// to a literal
    loopback address (a service run on this machine, as in tests). */
bool isServiceAddress (const juce::String& address);

/** True for a page or download address an answer may offer: an absolute
    https:// address with a host and no whitespace or control characters. */
bool isNoticeAddress (const juce::String& address);
} // namespace ostrel::updates::answer
