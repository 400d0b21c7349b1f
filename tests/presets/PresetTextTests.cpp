/*
 * Pins the text functions behind presets with fixed inputs and expected results, from single bytes
 * up to whole file names. It starts with lower-casing, the check hash, hex, token rules and
 * escaping, then moves on to paths, name validation and the stem a name gets on disk. Later cases
 * build on earlier ones: the stem tests recompute the hash suffix with fnv1aSeeded and toHex,
 * whose own results are fixed further up. Random inputs come from generators with constant seeds,
 * so a failing run can be repeated.
 */
#include "presets/PresetNames.h"
#include "presets/PresetText.h"

#include <gtest/gtest.h>

#include <random>

using namespace ostrel::presets;

namespace
{
// Takes ints because a value such as 0xC3 in a braced list of char would be a narrowing error
// where char is signed. Zero bytes survive too, since the string grows by one char at a time and
// never passes through a C string.
std::string bytes (std::initializer_list<int> values)
{
    std::string s;

    for (int v : values)
        s += static_cast<char> (v);

    return s;
}

// A count of zero or less gives an empty string. The piece is repeated as written: "\\x00" is four
// characters, so three repeats make twelve bytes.
std::string repeat (std::string_view piece, int times)
{
    std::string s;

    for (int i = 0; i < times; ++i)
        s += piece;

    return s;
}
} // namespace

TEST (PresetText, AsciiLowerTouchesOnlyAsciiCapitals)
{
    // '@' and '[' sit just outside A to Z, '`' and '{' just outside a to z, so a range that is off
    // by one at either end shows up here.
    EXPECT_EQ (asciiLower ("AZaz@[`{"), "azaz@[`{");
    // C3 89 is a capital E with an acute accent in UTF-8. It has to stay as it is, while the plain
    // 'A' after it becomes 0x61.
    EXPECT_EQ (asciiLower (bytes ({0xC3, 0x89, 0x41})), bytes ({0xC3, 0x89, 0x61}));
}

TEST (PresetText, CheckHashUsesOwnBasisAndFnvPrime)
{
    // Values from an independent implementation of 64-bit FNV-1a with this basis.
    EXPECT_EQ (fnv1aSeeded (""), 0x4F5354524C505231ull);
    // With no bytes to mix in, FNV-1a returns its basis, which is what the line above pins. This
    // one makes sure it is not the standard 64-bit offset basis, so these hashes differ from plain
    // FNV-1a.
    EXPECT_NE (checkHashBasis, 0xcbf29ce484222325ull);
    EXPECT_EQ (fnv1aSeeded ("a"), 0x1aea97d7ac7bddf0ull);

    std::string high;

    // The counter is an int because an unsigned char can never exceed 0xFF, and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char> (b);

    EXPECT_EQ (fnv1aSeeded (high), 0x118d0039250b06b1ull); // catches sign extension of bytes
}

TEST (PresetText, HexFormattingAndStrictParsing)
{
    EXPECT_EQ (toHex (0x1f, 8), "0000001f");
    // The second argument is the exact number of digits: short values are padded with zeros, and
    // long ones keep their lowest digits, so 0x123 loses its leading 1.
    EXPECT_EQ (toHex (0x123, 2), "23");
    EXPECT_EQ (toHex (~0ull, 16), "ffffffffffffffff");
    EXPECT_EQ (toHex (0, 1), "0");

    std::uint64_t v = 0;
    EXPECT_TRUE (parseHex ("0", v));
    EXPECT_EQ (v, 0u);
    EXPECT_TRUE (parseHex ("ffffffffffffffff", v));
    EXPECT_EQ (v, ~0ull);
    EXPECT_TRUE (parseHex ("3e800000", v));
    EXPECT_EQ (v, 0x3e800000u);

    // Seventeen zeros are refused although the value would fit, so the limit is sixteen digits
    // whatever they add up to. Capitals, a prefix, a sign and blanks are refused as well.
    for (const char* bad : {"", "00000000000000000", "F", "0x1", " 1", "1 ", "+1", "-1", "g"})
    {
        // A refused text must leave the caller's variable untouched, so each round starts from a
        // known value and looks for it afterwards.
        std::uint64_t sentinel = 0xABCDu;
        EXPECT_FALSE (parseHex (bad, sentinel)) << bad;
        EXPECT_EQ (sentinel, 0xABCDu) << bad;
    }
}

TEST (PresetText, TokenRulesAndTheirLimits)
{
    EXPECT_FALSE (isParameterIdToken (""));
    EXPECT_TRUE (isParameterIdToken (std::string (128, 'a')));
    EXPECT_FALSE (isParameterIdToken (std::string (129, 'a')));
    // '!' and '~' are the first and last printable ASCII characters after the space. Together with
    // the refusals below they fix the allowed range at 0x21 to 0x7E.
    EXPECT_TRUE (isParameterIdToken ("!~"));
    EXPECT_FALSE (isParameterIdToken ("a b"));
    EXPECT_FALSE (isParameterIdToken ("a\x7f"));
    EXPECT_FALSE (isParameterIdToken ("\xC3\xA9"));

    EXPECT_TRUE (isExtraKeyToken ("a.b-c_1"));
    // Extra keys stop at 64 bytes, half of what a parameter id may have, and refuse the slash.
    EXPECT_FALSE (isExtraKeyToken (std::string (65, 'k')));
    EXPECT_TRUE (isExtraKeyToken (std::string (64, 'k')));
    EXPECT_FALSE (isExtraKeyToken ("a/b"));
    EXPECT_FALSE (isExtraKeyToken (""));

    EXPECT_TRUE (isProductCode ("Tvd1"));
    // The same text passes as an extra key above. Product codes are narrower in their characters
    // and in length, with 16 as the limit.
    EXPECT_FALSE (isProductCode ("a.b-c_1"));
    EXPECT_TRUE (isProductCode (std::string (16, 'P')));
    EXPECT_FALSE (isProductCode (std::string (17, 'P')));
    EXPECT_FALSE (isProductCode (""));
}

TEST (PresetText, EscapingRoundTripsEveryByte)
{
    std::mt19937 random (7);
    std::string buffer;

    for (int i = 0; i < 1000; ++i)
        buffer += static_cast<char> (random() & 0xFF);

    std::vector<std::string> inputs{buffer};

    // The random buffer may miss a value or never place it at the end, so each of the 256 bytes is
    // also tried as a string of its own.
    for (int b = 0; b < 256; ++b)
        inputs.push_back (std::string (1, static_cast<char> (b)));

    for (const auto& in : inputs)
    {
        const auto escaped = escapeExtraValue (in);
        // An escaped value must fit on one line, so neither kind of line break may be left raw in
        // it.
        EXPECT_EQ (escaped.find ('\n'), std::string::npos);
        EXPECT_EQ (escaped.find ('\r'), std::string::npos);

        std::string out;
        ASSERT_TRUE (unescapeExtraValue (escaped, out));
        EXPECT_EQ (out, in);
    }

    // Control bytes and 0x7F become \x with two lower-case digits, while line feed, carriage
    // return and backslash have short forms. Bytes from 0x80 up pass unchanged, which keeps UTF-8
    // text readable.
    EXPECT_EQ (escapeExtraValue ("\t"), "\\x09");
    EXPECT_EQ (escapeExtraValue ("\\"), "\\\\");
    EXPECT_EQ (escapeExtraValue ("\x7f"), "\\x7f");
    EXPECT_EQ (escapeExtraValue ("\x80"), "\x80");
    EXPECT_EQ (escapeExtraValue ("a\nb\r"), "a\\nb\\r");
}

TEST (PresetText, UnescapingIsStrictAndCapped)
{
    std::string out;

    // A backslash with nothing after it, too few digits, capital digits and unknown letters are
    // all refused. Even "\\t" fails: a tab is written as \x09.
    for (const char* bad : {"\\", "abc\\", "\\x0", "\\x", "\\xAB", "\\t", "\\u0041", "\\X41"})
        EXPECT_FALSE (unescapeExtraValue (bad, out)) << bad;

    const std::string plainAtCap (maxExtraValueBytes, 'v');
    EXPECT_TRUE (unescapeExtraValue (plainAtCap, out));
    EXPECT_EQ (out.size(), maxExtraValueBytes);
    EXPECT_FALSE (unescapeExtraValue (plainAtCap + "v", out));

    // The cap holds for bytes that come from escapes as well.
    EXPECT_TRUE (unescapeExtraValue (repeat ("\\x00", static_cast<int> (maxExtraValueBytes)), out));
    // The passing input above is four times the cap in length, so the count is of decoded bytes
    // and not of the escaped text. One more escape is one byte too many.
    EXPECT_FALSE (unescapeExtraValue (repeat ("\\x00", static_cast<int> (maxExtraValueBytes) + 1), out));
}

TEST (PresetText, PresetSuffixNeedsAStem)
{
    // The suffix alone is refused because nothing would be left as the name. The last case has
    // more text after the suffix, so a file with such an ending is not taken for a preset.
    EXPECT_FALSE (hasPresetSuffix (".ospreset"));
    EXPECT_TRUE (hasPresetSuffix ("x.OSPRESET"));
    EXPECT_TRUE (hasPresetSuffix ("Lead.ospreset"));
    EXPECT_FALSE (hasPresetSuffix ("x.ospreset.bak"));
    EXPECT_FALSE (hasPresetSuffix ("x.osprese"));
    EXPECT_FALSE (hasPresetSuffix ("Lead.ospreset.tmp-42-0"));
}

TEST (PresetText, PathConversionRefusesInvalidText)
{
    NativePath path = "unchanged";

    // These are a byte that UTF-8 never uses, an overlong NUL, a surrogate and a code point above
    // U+10FFFF. The last one is valid UTF-8, but its NUL would end a C path early; the length 3
    // keeps that NUL in the string.
    for (const auto& bad : {bytes ({0xFF}), bytes ({0xC0, 0x80}), bytes ({0xED, 0xA0, 0x80}),
                            bytes ({0xF4, 0x90, 0x80, 0x80}), std::string ("a\0b", 3)})
    {
        EXPECT_FALSE (utf8ToPath (bad, path));
        // This direction has no success flag, so an empty string stands for failure.
        EXPECT_EQ (pathToUtf8 (bad), "");
    }

    EXPECT_TRUE (utf8ToPath ("/tmp/Caf\xC3\xA9", path));
    EXPECT_EQ (pathToUtf8 (path), "/tmp/Caf\xC3\xA9");

    EXPECT_TRUE (appendFileName ("/a/b", "c.ospreset", path));
    EXPECT_EQ (path, "/a/b/c.ospreset");
    EXPECT_FALSE (appendFileName ("/a/b", bytes ({0xFF}), path));
}

//==============================================================================
struct NameCase
{
    std::string input;
    // 0 for an accepted name, 1 for a refused one.
    int code;
    std::string messageOrTrimmed; // the sentence on failure, the trimmed name on success
};

// Adds nothing to the base class; it ties the test below to the table of cases.
class PresetNameValidation : public ::testing::TestWithParam<NameCase>
{
};

// The order of the rules shows where a name breaks two of them. Bytes FF and tab give the "not
// valid text" sentence, so the encoding is checked before control characters. 35 letters, a line
// feed and 34 letters make 70 characters, yet the control character is reported and not the
// length.
TEST_P (PresetNameValidation, GivesTheFirstBrokenRule)
{
    const auto& c = GetParam();
    // Validation must write this string on both paths, the trimmed name or an empty one, so a
    // "sentinel" left in place fails either branch.
    std::string trimmed = "sentinel";
    const auto result = validatePresetName (c.input, trimmed);

    EXPECT_EQ (result.code, c.code);

    if (c.code == 0)
    {
        EXPECT_EQ (result.message, "");
        EXPECT_EQ (trimmed, c.messageOrTrimmed);
    }
    else
    {
        EXPECT_EQ (result.message, c.messageOrTrimmed);
        EXPECT_EQ (trimmed, "");
    }
}

// Several rows share these two sentences. The test compares whole messages, so new wording in the
// validator needs the same change here.
const std::string control = "Preset names cannot contain control characters.";
const std::string notText = "That name is not valid text.";

// Only spaces are trimmed: a tab in front is refused, not removed. The limit of 64 counts
// characters, so 64 four-byte emoji pass at 256 bytes. Direction marks and the byte order mark
// count as control characters, but the zero-width space U+200B is kept. Some literals are split
// because a hex escape takes in every hex digit after it, so "\xAE" followed directly by b would
// be read as one number.
INSTANTIATE_TEST_SUITE_P (
    Table, PresetNameValidation,
    ::testing::Values (NameCase{"", 1, "A preset needs a name."}, NameCase{"   ", 1, "A preset needs a name."},
                       NameCase{"  Lead  ", 0, "Lead"}, NameCase{"\tLead", 1, control}, NameCase{"Lead\n", 1, control},
                       NameCase{"a\xE2\x80\xAE"
                                "b",
                                1, control},
                       NameCase{"a\xE2\x81\xA6"
                                "b",
                                1, control},
                       NameCase{"\xEF\xBB\xBF"
                                "a",
                                1, control},
                       NameCase{"a\xC2\x85", 1, control}, NameCase{"a\xD8\x9C", 1, control},
                       NameCase{std::string ("a\0b", 3), 1, control},
                       NameCase{"a\xE2\x80\x8B"
                                "b",
                                0,
                                "a\xE2\x80\x8B"
                                "b"},
                       NameCase{repeat ("\xC3\xA9", 64), 0, repeat ("\xC3\xA9", 64)},
                       NameCase{repeat ("\xF0\x9F\x98\x80", 64), 0, repeat ("\xF0\x9F\x98\x80", 64)},
                       NameCase{std::string (64, 'x'), 0, std::string (64, 'x')},
                       NameCase{std::string (65, 'x'), 1, "Preset names can be up to 64 characters."},
                       NameCase{std::string (35, 'x') + "\n" + std::string (34, 'x'), 1, control},
                       NameCase{".", 1, "Please use letters or numbers in the name."},
                       NameCase{" ... ", 1, "Please use letters or numbers in the name."}, NameCase{".a", 0, ".a"},
                       NameCase{"a.", 0, "a."}, NameCase{bytes ({0xFF}), 1, notText},
                       NameCase{bytes ({0xED, 0xA0, 0x80}), 1, notText}, NameCase{bytes ({0xC0, 0x80}), 1, notText},
                       NameCase{bytes ({0xF4, 0x90, 0x80, 0x80}), 1, notText},
                       NameCase{bytes ({0xE2, 0x82}), 1, notText}, NameCase{bytes ({0x80}), 1, notText},
                       NameCase{bytes ({0xFF, '\t'}), 1, notText}));

//==============================================================================
TEST (PresetFileName, MapsNamesToSafeStems)
{
    // Device names that Windows reserves get an underscore in front, whatever their case and even
    // with an extension; com10 and com are not reserved. A leading dot is replaced and a trailing
    // dot dropped, so "nul." first becomes "nul" and then "_nul". In "../x" the first dot and the
    // slash turn into underscores and the second dot stays, which gives "_._x".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Tape: Slow", "Tape_ Slow"},
        {"a/b\\c", "a_b_c"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"CON", "_CON"},
        {"con.backup", "_con.backup"},
        {"COM1", "_COM1"},
        {"lpt\xC2\xB2", "_lpt\xC2\xB2"},
        {"com10", "com10"},
        {"com", "com"},
        {"nul.", "_nul"},
        {".a", "_a"},
        {"a.", "a"},
        {"../x", "_._x"},
        {"../../evil", "_._.._evil"},
        {std::string ("a\0b", 3), "a_b"},
        {bytes ({0xFF}), "_"},
        {bytes ({0xC2, 0x85}), "_"},
        {"a?*<>|\"b", "a______b"},
        {"...", "_"},
        {"...", "_"},
    };

    for (const auto& [name, stem] : cases)
        EXPECT_EQ (presetFileName (name), stem) << name;
}

TEST (PresetFileName, LongNamesAreShortenedWithTheirHash)
{
    // Frozen with an independent implementation of the check hash: this must
    // never change, or existing presets would no longer be found by name.
    const std::string golden =
        "The quick brown fox jumps over the lazy dog while the delay repeats every echo 0123456789 ABCDEFGHIJ";
    ASSERT_EQ (golden.size(), 100u);
    // 87 bytes of the name, a dash and eight hash digits make 96 bytes, the same length up to
    // which a name is kept whole below.
    EXPECT_EQ (presetFileName (golden),
               "The quick brown fox jumps over the lazy dog while the delay repeats every echo 01234567-609075b9");

    // Takes the low 32 bits of the hash over the full name, not over the shortened part.
    const auto hashOf = [] (const std::string& s) { return toHex (fnv1aSeeded (s) & 0xFFFFFFFFu, 8); };

    const std::string hundred (100, 'a');
    EXPECT_EQ (presetFileName (hundred), std::string (87, 'a') + "-" + hashOf (hundred));
    EXPECT_EQ (presetFileName (std::string (96, 'a')), std::string (96, 'a'));

    // The cut never splits a character ...
    const auto accent = std::string (86, 'a') + repeat ("\xC3\xA9", 10);
    // The name is 86 + 20 = 106 bytes long. A cut at byte 87 would keep just the first half of an
    // accented letter, so it moves back to 86.
    EXPECT_EQ (presetFileName (accent), std::string (86, 'a') + "-" + hashOf (accent));

    // ... and drops spaces and dots it lands next to.
    const auto spaced = std::string (86, 'a') + " " + std::string (20, 'x');
    // Here byte 87 is the space. It is dropped after the cut, because a stem must not have a blank
    // before its dash.
    EXPECT_EQ (presetFileName (spaced), std::string (86, 'a') + "-" + hashOf (spaced));

    const auto a = std::string (87, 'n') + std::string (13, '1');
    const auto b = std::string (87, 'n') + std::string (13, '2');
    // Both names share their first 87 bytes, so only the hash can tell their files apart.
    EXPECT_NE (presetFileName (a), presetFileName (b));
}

TEST (PresetFileName, AnyBytesGiveAStemThatStaysInTheFolder)
{
    std::mt19937 random (2024);
    // The explicit length keeps the NUL bytes in the alphabet. It is made of characters that need
    // care, among them lone pieces of multi-byte UTF-8 sequences.
    const std::string alphabet = std::string ("./\\ :aZ\0\x7f", 10) + bytes ({0xC3, 0xA9, 0xFF, 0x80, 0xE2});

    for (int i = 0; i < 10000; ++i)
    {
        std::string name;
        // Lengths run from 0 to 129, so empty names and names past the shortening limit both
        // occur.
        const auto length = random() % 130;

        for (unsigned k = 0; k < length; ++k)
            name += (random() % 4 == 0) ? static_cast<char> (random() & 0xFF) : alphabet[random() % alphabet.size()];

        const auto stem = presetFileName (name);
        ASSERT_FALSE (stem.empty());
        ASSERT_LE (stem.size(), maxPresetStemBytes);
        // A leading dot would hide the file on Unix-like systems, and Windows drops trailing dots
        // and spaces, so the file would end up under another name.
        ASSERT_NE (stem.front(), '.');
        ASSERT_NE (stem.back(), '.');
        ASSERT_NE (stem.back(), ' ');
        // With no separator and no NUL, the stem is a single path component and cannot lead into
        // another folder.
        ASSERT_EQ (stem.find_first_of (std::string ("/\\\0", 3)), std::string::npos);
        ASSERT_TRUE (isValidUtf8 (stem));
    }
}
