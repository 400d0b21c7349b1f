/*
 * Pins down the preset text format from both sides: what the writer produces or refuses, and what
 * the reader accepts, rejects and reports. A text is a version line, product, name, counted
 * parameters, counted extras and an end line that holds a hash of everything before it. Most
 * refusal cases are built with withHash, so the hash is right and the rule under test has to do
 * the refusing; others damage the hash on purpose. Refusals are checked by code and message, and
 * also for leaving the output empty. The last test feeds randomly mutated texts to the reader and
 * sends whatever it accepts through the writer again.
 */
#include "presets/PresetData.h"
#include "presets/PresetText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace ostrel::presets;

namespace
{
// Parameter values are the eight hex digits of the float's bits: 3e800000 is 0.25 and 3f000000 is
// 0.5.
const std::string exampleBody = "OSTREL-PRESET 1\nproduct Tvd1\nname Slow Tape\nparams 2\np a_time 3e800000\n"
                                "p mix 3f000000\nextras 0\n";

/** The body followed by its correct end line, so that a case differs from a
    good file only where it means to. */
std::string withHash (const std::string& body)
{
    // The hash covers the body up to and including its last line feed, but not the word "end"
    // after it.
    return body + "end " + toHex (fnv1aSeeded (body), 16) + "\n";
}

// Stops after the name line, so that a test can add its own params and extras sections.
std::string header (const std::string& name = "Slow Tape")
{
    return "OSTREL-PRESET 1\nproduct Tvd1\nname " + name + "\n";
}

// Copying the bytes with memcpy is the defined way to view a number as a float, where a pointer
// cast would break the aliasing rules.
float fromBits (std::uint32_t bits)
{
    float f = 0;
    std::memcpy (&f, &bits, 4);
    return f;
}

std::uint32_t toBits (float f)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &f, 4);
    return bits;
}

// Puts stale data into the output first. A reader that forgets to clear it, on success or on
// failure, is then noticed by the callers that look at the output.
Result read (const std::string& text, PresetData& out)
{
    out.name = "sentinel";
    out.parameters.push_back ({"x", 1.0f});
    return readPresetText (text, "Tvd1", out);
}

void expectRefused (const std::string& text, int code, const std::string& message)
{
    PresetData out;
    const auto result = read (text, out);
    // The text is cut to 200 bytes in the failure message, because some cases are over a megabyte
    // long.
    EXPECT_EQ (result.code, code) << text.substr (0, 200);
    EXPECT_EQ (result.message, message);
    // A refused text must leave no part of the preset behind, not even the fields that were read
    // before the error.
    EXPECT_TRUE (out.name.empty() && out.parameters.empty() && out.extras.empty() && out.productCode.empty());
}

// Compares values by their bits, since == would call 0.0 and -0.0 equal. The order of parameters
// and extras counts too.
bool sameBits (const PresetData& a, const PresetData& b)
{
    if (a.productCode != b.productCode || a.name != b.name || a.parameters.size() != b.parameters.size() ||
        a.extras.size() != b.extras.size())
        return false;

    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (a.parameters[i].id != b.parameters[i].id ||
            toBits (a.parameters[i].value) != toBits (b.parameters[i].value))
            return false;

    for (size_t i = 0; i < a.extras.size(); ++i)
        if (a.extras[i].key != b.extras[i].key || a.extras[i].value != b.extras[i].value)
            return false;

    return true;
}

const std::string damaged = "The preset file is damaged.";
const std::string notOstrel = "This is not a Ostrel preset.";
} // namespace

TEST (PresetFormat, ExampleFileHasTheFrozenEndLine)
{
    // The end line comes from an independent implementation of the check hash.
    PresetData data{"Tvd1", "Slow Tape", {{"a_time", 0.25f}, {"mix", 0.5f}}, {}};
    std::string text;
    ASSERT_TRUE (writePresetText (data, text).ok());
    // The hash is a literal here and not computed with withHash, so a change to the hash function
    // fails this test instead of changing both sides together.
    EXPECT_EQ (text, exampleBody + "end d214d1fe12f0610e\n");

    PresetData back;
    const auto result = readPresetText (text, "Tvd1", back);
    EXPECT_EQ (result.code, 0);
    EXPECT_EQ (result.message, "");
    EXPECT_TRUE (sameBits (back, data));
}

TEST (PresetFormat, RandomPresetsRoundTripBitForBit)
{
    // The fixed seed makes each run use the same presets, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 random (99);

    for (int i = 0; i < 500; ++i)
    {
        PresetData data;
        data.productCode = "Tvd1";
        // Every third name ends in a two-byte UTF-8 letter, which takes names beyond plain ASCII.
        data.name = "Preset " + std::to_string (i) + (i % 3 == 0 ? " \xC3\xA9" : "");

        const auto count = random() % 60;

        for (unsigned k = 0; k < count; ++k)
        {
            std::uint32_t bits = random();

            // An exponent with all bits set means infinity or NaN, which the format refuses.
            // Clearing bit 30 gives a finite value: 7f800000 becomes 3f800000, which is 1.0.
            if ((bits & 0x7F800000u) == 0x7F800000u)
                bits &= 0xBFFFFFFFu; // keep it finite

            // The index keeps the ids distinct, as a repeated id would be refused. "!" and "~" are
            // the first and last printable ASCII characters after the space.
            data.parameters.push_back ({"p" + std::to_string (k) + "_!~", fromBits (bits)});
        }

        // Gives 0 to 16 extras; 17 would be over the limit.
        const auto extras = random() % 17;

        for (unsigned k = 0; k < extras; ++k)
        {
            std::string value;
            const auto length = random() % 200;

            // Extras may hold any byte, so line feeds, backslashes and zero bytes all have to
            // survive the escaping.
            for (unsigned b = 0; b < length; ++b)
                value += static_cast<char> (random() & 0xFF);

            data.extras.push_back ({"key." + std::to_string (k), value});
        }

        std::string text;
        ASSERT_TRUE (writePresetText (data, text).ok());
        PresetData back;
        ASSERT_TRUE (readPresetText (text, "Tvd1", back).ok());
        ASSERT_TRUE (sameBits (back, data)) << i;
    }
}

TEST (PresetFormat, SpecialValuesAndExtrasRoundTrip)
{
    // Covers the values that a plain comparison or a careless conversion would lose: negative
    // zero, the smallest denormal, and two ids that differ only in letter case. The mixed extra is
    // written as two literals because "\xFFe" would be read as one longer hex escape.
    PresetData data{"Tvd1",
                    "Edge",
                    {{"neg0", -0.0f}, {"denormal", fromBits (1)}, {"big", 1.5f}, {"mix", 0.0f}, {"Mix", 1.0f}},
                    {{"empty", ""},
                     {"mixed", "a b\nc\rd\te\\f\x80\xFF"
                               "end"}}};
    std::string text;
    ASSERT_TRUE (writePresetText (data, text).ok());
    // An empty value still has the space after its key; without that space the line is refused as
    // damaged.
    EXPECT_NE (text.find ("x empty \n"), std::string::npos);

    PresetData back;
    ASSERT_TRUE (readPresetText (text, "Tvd1", back).ok());
    EXPECT_TRUE (sameBits (back, data));
}

TEST (PresetFormat, HeaderRulesOnReading)
{
    PresetData out;
    // Leading zeros are allowed in the version as long as it has no more than six digits. The
    // seven-digit version below is refused.
    EXPECT_TRUE (read (withHash ("OSTREL-PRESET 000001\nproduct Tvd1\nname N\nparams 0\nextras 0\n"), out).ok());
    EXPECT_TRUE (read (withHash (header() + "params 0\nextras 0\n"), out).ok());
    EXPECT_TRUE (read (withHash (header() + "params 0000\nextras 00\n"), out).ok());

    // When the first line is wrong, the text counts as something other than a preset and not as a
    // damaged one. A byte order mark, a tab, a trailing space or lower-case letters are enough for
    // that.
    for (const std::string& first : std::vector<std::string>{
             "OSTREL-PRESET 0", "OSTREL-PRESET 1 ", "OSTREL-PRESET 1234567", "ostrel-preset 1", "OSTREL-PRESET ",
             "OSTREL-PRESET -1", "\xEF\xBB\xBFOSTREL-PRESET 1", "OSTREL-PRESET\t1"})
        expectRefused (withHash (first + "\nproduct Tvd1\nname N\nparams 0\nextras 0\n"), 8, notOstrel);

    expectRefused ("", 8, notOstrel);
    expectRefused ("\n", 8, notOstrel);
    // The first line has to end with a line feed even when its words are right.
    expectRefused ("OSTREL-PRESET 1", 8, notOstrel);
    // The version is judged before the rest, so a newer file gets the helpful message although
    // nothing after its first line can be understood and there is no end line.
    expectRefused ("OSTREL-PRESET 2\ngarbage", 10, "This preset was saved by a newer version of the plugin.");
    // The text is well formed and its hash is right, so the product code alone decides.
    expectRefused (withHash ("OSTREL-PRESET 1\nproduct Xyz9\nname N\nparams 0\nextras 0\n"), 9,
                   "This preset belongs to a different plugin.");

    // Each header has a correct hash and one broken rule: a bad or empty product code, doubled or
    // trailing spaces, 65 characters in the name, a control character, invalid UTF-8, a name of
    // dots alone, a missing name, or the two lines swapped.
    for (const std::string& bad : std::vector<std::string>{
             "product a.b\nname N", "product \nname N", "product Tvd1\nname  N", "product Tvd1\nname N ",
             "product Tvd1\nname " + std::string (65, 'n'), "product Tvd1\nname a\tb", "product Tvd1\nname \xFF",
             "product Tvd1\nname ...", "product Tvd1\nname", "product  Tvd1\nname N", "name N\nproduct Tvd1"})
        expectRefused (withHash ("OSTREL-PRESET 1\n" + bad + "\nparams 0\nextras 0\n"), 8, damaged);
}

TEST (PresetFormat, BodyRulesOnReading)
{
    // Each body breaks one rule of the params or extras section. Counts must be within 4096 and
    // 16, use single spaces and match the number of lines. Values must be exactly eight lower-case
    // hex digits and finite: 7f800000 and ff800000 are the infinities and 7fc00000 is a NaN. Ids
    // and keys must not repeat, and an extra needs a space after its key, a known escape and a
    // value within the size limit.
    const std::vector<std::string> badBodies{
        "params 4097\n",
        "params -1\nextras 0\n",
        "params  1\np a 3f000000\nextras 0\n",
        "params 1 \np a 3f000000\nextras 0\n",
        "params 0000001\np a 3f000000\nextras 0\n",
        "params 2\np a 3f000000\nextras 0\n", // fewer lines than counted
        "params 1\np a 3F000000\nextras 0\n",
        "params 1\np a 3f00000\nextras 0\n",
        "params 1\np a 3f0000000\nextras 0\n",
        "params 1\np a 3f000000 \nextras 0\n",
        "params 1\np a  3f000000\nextras 0\n",
        "params 1\np a\nextras 0\n",
        "params 1\np\ta 3f000000\nextras 0\n",
        "params 1\np a 7f800000\nextras 0\n",
        "params 1\np a ff800000\nextras 0\n",
        "params 1\np a 7fc00000\nextras 0\n",
        "params 2\np a 3f000000\np a 3e000000\nextras 0\n",
        "extras 0\n",
        "params 0\nextras 17\n",
        "params 0\nextras 1\nx k \\t\n",
        "params 0\nextras 1\nx key\n",
        "params 0\nextras 1\nx k/y v\n",
        "params 0\nextras 2\nx k a\nx k b\n",
        "params 0\nextras 1\nx k " + std::string (maxExtraValueBytes + 1, 'v') + "\n",
        "params 0\nextras 0\n\n", // an empty line after the extras is not the end line
    };

    for (const auto& body : badBodies)
        expectRefused (withHash (header() + body), 8, damaged);

    PresetData out;
    // Ids are compared with their letter case, so "mix" and "Mix" are two parameters and not a
    // repeat.
    EXPECT_TRUE (read (withHash (header() + "params 2\np mix 3f000000\np Mix 3f000000\nextras 0\n"), out).ok());
}

TEST (PresetFormat, EndLineAndHashRules)
{
    const auto good = withHash (exampleBody);
    // The end line is 21 bytes: "end ", 16 digits and the line feed. The cuts at 19 and 20 below
    // therefore keep 15 and 16 digits.
    const auto endLine = good.substr (exampleBody.size());
    PresetData out;
    ASSERT_TRUE (read (good, out).ok());

    auto upper = good;
    // Starts behind "end " and stops before the line feed, so the digits alone change. The
    // example's hash contains letters, so the upper-case text really differs.
    for (auto i = exampleBody.size() + 4; i < good.size() - 1; ++i)
        upper[i] = static_cast<char> (std::toupper (upper[i]));

    // The last entry hashes the body together with "end ", which fixes where the hashed range
    // stops.
    const std::vector<std::string> bad{
        good.substr (0, good.size() - 1), // no line feed after the end line
        good + "\n",                      // anything after it
        good + "p x 00000000\n",
        exampleBody,                                                             // no end line
        exampleBody + "END " + endLine.substr (4),                               // upper-case keyword
        upper,                                                                   // upper-case digits
        exampleBody + endLine.substr (0, 19) + "\n",                             // 15 digits
        exampleBody + endLine.substr (0, 20) + "0\n",                            // 17 digits
        exampleBody + "end " + toHex (fnv1aSeeded (exampleBody) + 1, 16) + "\n", // one off
        exampleBody + "end " + toHex (fnv1aSeeded (exampleBody + "end "), 16) + "\n",
    };

    for (const auto& text : bad)
        expectRefused (text, 8, damaged);
}

TEST (PresetFormat, RawDamageIsAlwaysCaught)
{
    const auto good = withHash (exampleBody);

    // Every single byte changed, anywhere, including inside the end line.
    for (size_t i = 0; i < good.size(); ++i)
        for (int delta : {1, 0x20, 0x80, 0xFF})
        {
            // A XOR with a value other than zero changes the byte in every case. 0x20 swaps the
            // case of a letter, 0x80 leaves the ASCII range and 0xFF flips all bits.
            auto text = good;
            text[i] = static_cast<char> (static_cast<unsigned char> (text[i]) ^ delta);
            PresetData out;
            ASSERT_NE (readPresetText (text, "Tvd1", out).code, 0) << i << " " << delta;
            ASSERT_TRUE (out.parameters.empty());
        }

    // Tries each shorter length from 0 up, so a file that was cut off at any point is refused,
    // even one that lacks just the final line feed.
    for (size_t length = 0; length < good.size(); ++length)
    {
        PresetData out;
        ASSERT_NE (readPresetText (good.substr (0, length), "Tvd1", out).code, 0) << length;
    }

    // A value changed to another valid digit keeps the structure: only the hash tells.
    auto digit = good;
    // Turns 3e800000 into 3e900000, that is 0.25 into 0.28125, which is a perfectly legal value.
    digit[good.find ("3e800000") + 2] = '9';
    expectRefused (digit, 8, damaged);

    std::string crlf;
    for (char c : exampleBody)
        crlf += c == '\n' ? std::string ("\r\n") : std::string (1, c);
    // The hash is computed over the text with carriage returns, so it matches. The line ends
    // themselves cause the refusal.
    expectRefused (withHash (crlf), 8, damaged);

    // The zero byte is added as a string of its own, because a plain literal would end at it.
    expectRefused (withHash (header() + "params 0\nextras 1\nx k a" + std::string (1, '\0') + "b\n"), 8, damaged);
}

TEST (PresetFormat, SizeAndCountLimits)
{
    // The file starts as a valid preset and is padded to one byte over the limit. Code 7 and not 8
    // shows that the size is checked before the content.
    std::string big = withHash (header() + "params 0\nextras 0\n");
    big.resize (maxPresetFileBytes + 1, 'x');
    expectRefused (big, 7, "That file is too large to be a preset.");

    // 4096 parameters is the largest count that is accepted; 4097 is refused in the tests of
    // reading and of writing.
    std::string body = header() + "params 4096\n";
    for (int i = 0; i < 4096; ++i)
        body += "p id" + std::to_string (i) + " 3f000000\n";
    PresetData out;
    EXPECT_TRUE (read (withHash (body + "extras 0\n"), out).ok());
    EXPECT_EQ (out.parameters.size(), 4096u);

    // A header read from the first 4096 bytes of a large file.
    std::size_t position = 0;
    std::string code, name;
    const auto text = withHash (body + "extras 0\n");
    // The first 4096 bytes end inside the parameter list, so the header has to be readable without
    // the rest of the text or its hash.
    EXPECT_TRUE (readPresetHeader (std::string_view (text).substr (0, 4096), position, code, name).ok());
    // The position is left at the start of the params line: 16 + 13 + 15 = 44 bytes for the three
    // header lines.
    EXPECT_EQ (position, header().size());
    EXPECT_EQ (code, "Tvd1");
    EXPECT_EQ (name, "Slow Tape");
}

TEST (PresetFormat, WriterRefusesWithTheRightCodeAndNoText)
{
    // A preset that can be saved as it stands. Each case changes one thing, so the expected
    // message belongs to that change.
    const auto base = [] { return PresetData{"Tvd1", "Name", {{"a_time", 0.5f}}, {}}; };

    struct Case
    {
        PresetData data;
        int code;
        std::string message;
    };

    std::vector<Case> cases;
    {
        auto d = base();
        d.productCode = "";
        cases.push_back ({d, 8, "Bad product code."});
    }
    {
        auto d = base();
        // The writer does not trim names itself; it expects the caller to have done so.
        d.name = " X";
        cases.push_back ({d, 1, "The name must be trimmed before saving."});
    }
    {
        auto d = base();
        d.name = "a\tb";
        cases.push_back ({d, 1, "Preset names cannot contain control characters."});
    }
    {
        auto d = base();
        // All 4097 entries share one id, yet the message is about the number, so the count is
        // checked before the ids.
        d.parameters.assign (4097, {"p", 0.0f});
        cases.push_back ({d, 7, "Too many settings to save."});
    }
    {
        auto d = base();
        // As with the parameters, the count is reported and not the repeated key.
        d.extras.assign (17, {"k", ""});
        cases.push_back ({d, 7, "Too many settings to save."});
    }
    {
        auto d = base();
        // Infinity and NaN are refused when saving, as the reader would not take them back. The
        // message names the parameter at fault.
        d.parameters.push_back ({"a_feedback", std::numeric_limits<float>::infinity()});
        cases.push_back ({d, 8, "A parameter could not be saved: a_feedback"});
    }
    {
        auto d = base();
        d.parameters[0].value = std::nanf ("");
        cases.push_back ({d, 8, "A parameter could not be saved: a_time"});
    }
    {
        auto d = base();
        // A space separates the id from its value, so an id that contains one could not be read
        // back.
        d.parameters.push_back ({"a b", 0.0f});
        cases.push_back ({d, 8, "A parameter could not be saved: a b"});
    }
    {
        auto d = base();
        d.extras.push_back ({"a b", "v"});
        cases.push_back ({d, 7, "An extra could not be saved: a b"});
    }
    {
        auto d = base();
        // One byte over the limit for a single value.
        d.extras.push_back ({"big", std::string (maxExtraValueBytes + 1, 'v')});
        cases.push_back ({d, 7, "An extra could not be saved: big"});
    }
    {
        // Each value is legal on its own, but escaped they exceed the file limit.
        auto d = base();
        d.extras.push_back ({"one", std::string (maxExtraValueBytes, '\x01')});
        cases.push_back ({d, 7, "The preset is too large to save."});
    }

    for (const auto& c : cases)
    {
        // Text from an earlier call must not survive a refusal, or a caller could store it by
        // mistake.
        std::string text = "sentinel";
        const auto result = writePresetText (c.data, text);
        EXPECT_EQ (result.code, c.code) << c.message;
        EXPECT_EQ (result.message, c.message);
        EXPECT_TRUE (text.empty());
    }
}

TEST (PresetFormat, WriterSizeLimitIsExact)
{
    // The text before the end line may be at most 1,048,544 bytes.
    PresetData data{"Tvd1", "N", {}, {{"a", ""}, {"b", ""}, {"c", ""}}};
    std::string text;
    ASSERT_TRUE (writePresetText (data, text).ok());
    // 21 is the length of the end line, and what remains is the text with empty values: 16 + 13 +
    // 7 + 9 + 9 + 3 * 5 = 69 bytes.
    const auto fixedBytes = text.size() - 21;
    const auto room = 1048544 - fixedBytes;

    data.extras[0].value.assign (maxExtraValueBytes, 'v');
    // Letters need no escape, so each adds one byte. Two extras share the room because one alone
    // may not be that long, and together they fill the text to exactly 1,048,544 bytes.
    data.extras[1].value.assign (room - maxExtraValueBytes, 'w');
    ASSERT_TRUE (writePresetText (data, text).ok());
    EXPECT_EQ (text.size(), 1048544u + 21u);
    PresetData back;
    EXPECT_TRUE (readPresetText (text, "Tvd1", back).ok());

    // One more byte makes 1,048,545 before the end line, which is over the limit.
    data.extras[2].value = "x";
    EXPECT_EQ (writePresetText (data, text).code, 7);
}

TEST (PresetFormat, MutatedFilesNeverCrashTheReader)
{
    // Seeded random mutations of good files: the reader must refuse cleanly
    // or accept data that the writer can store again.
    PresetData seed{
        "Tvd1", "Fuzz Seed", {{"a_time", 0.25f}, {"mix", 0.5f}, {"b_on", 1.0f}}, {{"note", "line\nbreak\\x"}}};
    std::string good;
    ASSERT_TRUE (writePresetText (seed, good).ok());

    std::mt19937 random (12345);
    // These characters have a meaning in the format, such as line ends, separators and the parts
    // of escapes, so inserting them reaches more of the parser than random bytes would. The zero
    // byte is appended separately.
    const std::string interesting = std::string ("\n \\x0p\r", 7) + std::string (1, '\0');

    for (int i = 0; i < 20000; ++i)
    {
        auto text = good;
        const auto edits = 1 + random() % 4;

        // A cut at position 0 leaves the text empty, and the modulo below would then divide by
        // zero.
        for (unsigned e = 0; e < edits && !text.empty(); ++e)
        {
            const auto at = random() % text.size();

            switch (random() % 4)
            {
                case 0:
                    text[at] = static_cast<char> (random() & 0xFF);
                    break;
                case 1:
                    // Erasing past the end is harmless, since erase stops at the end of the
                    // string.
                    text.erase (at, 1 + random() % 8);
                    break;
                case 2:
                    text.insert (at, 1, interesting[random() % interesting.size()]);
                    break;
                default:
                    text.resize (at);
                    break;
            }
        }

        // Half the time repair the hash, so that the checks behind it run too.
        if (random() % 2 == 0)
        {
            // The last "end " is taken as the start of the end line. If the edits destroyed it,
            // the text stays as it is.
            const auto end = text.rfind ("end ");

            if (end != std::string::npos)
                text = withHash (text.substr (0, end));
        }

        PresetData out;
        const auto result = readPresetText (text, "Tvd1", out);

        if (result.ok())
        {
            // Not every accepted text is the writer's own spelling (raw tabs
            // in extras, leading zeros in counts), but its data must survive.
            std::string again;
            PresetData back;
            ASSERT_TRUE (writePresetText (out, again).ok());
            ASSERT_TRUE (readPresetText (again, "Tvd1", back).ok());
            ASSERT_TRUE (sameBits (back, out));
        }
        else
        {
            // A refusal must come with a message for the user and with no half-read data.
            ASSERT_FALSE (result.message.empty());
            ASSERT_TRUE (out.parameters.empty() && out.name.empty());
        }
    }
}
