#include "processor/dsp/CharacterUnit.h"
#include "processor/dsp/ToneFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The character units, their delay-time modulation and the tone filter, hashed
// bit for bit over scripts that move every parameter, switch characters and
// filter types, and reset partway. Work on their speed must leave every hash as
// it is; a change that is meant to alter the sound updates the table in the
// same commit.

namespace
{
constexpr uint64_t fnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

/** FNV-1a over the value's bit pattern, lowest byte first. */
template <typename Bits, typename Value>
uint64_t hashBits (uint64_t hash, Value value)
{
    static_assert (sizeof (Bits) == sizeof (Value));
    Bits bits;
    std::memcpy (&bits, &value, sizeof bits);
    for (size_t byte = 0; byte < sizeof bits; ++byte)
    {
        hash ^= (uint64_t) (bits >> (8 * byte)) & 0xffu;
        hash *= fnvPrime;
    }
    return hash;
}

uint64_t hashSample (uint64_t hash, float sample)
{
    return hashBits<uint32_t> (hash, sample);
}

uint64_t hashValue (uint64_t hash, double value)
{
    return hashBits<uint64_t> (hash, value);
}

/** Uniform noise in -1..1 from a fixed seed, the same on every platform. */
struct TestNoise
{
    uint32_t state = 2463534242u;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) (int32_t) state / 2147483648.0);
    }
};

/** One stretch of the script: the unit's parameters and the input's level. */
struct Segment
{
    int length;
    int modeOffset; ///< added to the row's character: a switch without a reset
    float age;
    double period;
    double loopLength;
    float noiseGain;
    float level;
    bool resetFirst;
};

// Odd lengths keep the changes off any block grid; the levels reach silence,
// the quiet floors of the envelopes, saturation and the clamps.
const Segment characterScript[] = {
    {701, 0, 0.35f, 0.5, 48000.0, 1.0f, 0.3f, false},  {333, 0, 1.0f, 0.03, 64.0, 2.0f, 2.0f, false},
    {517, 0, 0.0f, 3.0, 288000.0, 1.0f, 0.0f, false},  {409, 1, 0.6f, 0.25, 24000.0, 1.0f, 0.5f, false},
    {283, 0, 0.8f, 0.06, 5760.0, 0.5f, 1e-4f, false},  {611, 2, 0.45f, 0.0012, 64.0, 3.0f, 50.0f, false},
    {397, 0, 0.2f, 1.2, 115200.0, 1.0f, 0.8f, true},   {461, 0, 1.0f, 9.0, 864000.0, 1.0f, 0.1f, false},
    {203, 3, 0.05f, 0.09, 8640.0, 1.0f, 1.5f, false},  {557, 0, 0.41f, 0.35, 33600.0, 4.0f, 0.02f, false},
    {6007, 0, 1.0f, 0.5, 48000.0, 1.0f, 0.25f, false}, // long enough for Ghost's rare crackles
};

uint64_t renderCharacter (int mode, bool noise, double sampleRate)
{
    CharacterUnit unit;
    unit.prepare (sampleRate, currentUnitSeed (81, 1));
    TestNoise input;
    uint64_t hash = fnvOffset;
    bool first = true;

    for (const Segment& s : characterScript)
    {
        if (s.resetFirst)
            unit.reset();

        const WowTargets wow = unit.setParameters ((mode + s.modeOffset) % 4, s.age, s.period,
                                                   s.loopLength * sampleRate / 48000.0, noise, s.noiseGain);
        for (float v : wow.values)
            hash = hashSample (hash, v);

        if (first)
            unit.snapLowPass();
        first = false;

        for (int n = 0; n < s.length; ++n)
            hash = hashSample (hash, unit.process (s.level * input.next()));
    }
    return hash;
}

struct CharacterRow
{
    const char* name;
    int mode;
    bool noise;
    double sampleRate;
    uint64_t hash;
};

const CharacterRow characterRows[] = {
    {"Studio", 0, true, 48000.0, 0x18d4f83aee33a91bull},       {"Tape", 1, true, 48000.0, 0x510eaddc2c249248ull},
    {"TapeQuiet", 1, false, 48000.0, 0x507138abf54028f8ull},   {"Bucket", 2, true, 48000.0, 0x91b7bb38046c6694ull},
    {"BucketQuiet", 2, false, 48000.0, 0xb4f8139f0d2bfed6ull}, {"Ghost", 3, true, 48000.0, 0xcb2ad92afb45a2acull},
    {"GhostQuiet", 3, false, 48000.0, 0x489009e14ff20c1full},  {"Tape44k", 1, true, 44100.0, 0x6854a52f7380240dull},
    {"Bucket96k", 2, true, 96000.0, 0x6cfc1b10eaaa20b5ull},    {"Ghost96k", 3, true, 96000.0, 0xa9071494a3e61826ull},
};

class CharacterBitIdentity : public testing::TestWithParam<CharacterRow>
{
};

TEST_P (CharacterBitIdentity, RendersTheRecordedSamples)
{
    const CharacterRow& row = GetParam();
    const uint64_t hash = renderCharacter (row.mode, row.noise, row.sampleRate);
    EXPECT_EQ (hash, row.hash) << row.name << ": 0x" << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P (CharactersNoiseAndRates, CharacterBitIdentity, testing::ValuesIn (characterRows),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

/** Two units through processPair against the same two through process(),
    over the character script in odd chunks. The second channel's loop, age
    and level differ, so that its clicks, its glide coming to rest and its
    saturation range part from the first's inside a chunk. */
void expectPairMatchesScalar (int mode, bool noise)
{
    CharacterUnit pair[2], scalar[2];
    for (int c = 0; c < 2; ++c)
    {
        pair[c].prepare (48000.0, currentUnitSeed (81, c));
        scalar[c] = pair[c];
    }
    TestNoise input[2];
    input[1].state = 88675123u;
    bool first = true;
    int pairedSegments = 0;

    for (const Segment& s : characterScript)
    {
        for (CharacterUnit* units : {pair, scalar})
        {
            if (s.resetFirst)
                units[0].reset();

            for (int c = 0; c < 2; ++c)
            {
                const float age = c == 0 ? s.age : std::min (1.0f, s.age * 0.9f + 0.08f);
                const double loop = c == 0 ? s.loopLength : s.loopLength * 0.37 + 17.0;
                units[c].setParameters ((mode + s.modeOffset) % 4, age, s.period, loop, noise, s.noiseGain);
                if (first)
                    units[c].snapLowPass();
            }
        }
        first = false;
        if (CharacterUnit::pairable (pair[0], pair[1]))
            ++pairedSegments;

        std::vector<float> x[2], y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float level = c == 0 ? s.level : s.level * 3.0f;
            for (int n = 0; n < s.length; ++n)
                x[c].push_back (level * input[c].next());
            y[c].resize (x[c].size());
        }

        constexpr int chunk = 37;
        for (int n = 0; n < s.length; n += chunk)
        {
            const int count = std::min (chunk, s.length - n);
            CharacterUnit::processPair (pair[0], pair[1], x[0].data() + n, x[1].data() + n, y[0].data() + n,
                                        y[1].data() + n, count);
        }
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < s.length; ++n)
            {
                const float expected = scalar[c].process (x[c][(size_t) n]);
                ASSERT_EQ (hashSample (0, expected), hashSample (0, y[c][(size_t) n]))
                    << "channel " << c << " sample " << n << " of a " << s.length << "-sample segment";
            }
    }
    if (mode == 1)
        EXPECT_GT (pairedSegments, 0);
}

TEST (CharacterPair, GivesEachChannelTheBitsOfItsOwnUnit)
{
    for (int mode = 0; mode < 4; ++mode)
        for (bool noise : {true, false})
        {
            SCOPED_TRACE (testing::Message() << "character " << mode << (noise ? " with noise" : " quiet"));
            expectPairMatchesScalar (mode, noise);
        }
}

//==============================================================================
/** The delay-time modulation over the same script: the targets each
    character asks for, moving and switching, and every sample's value. */
uint64_t renderWow (int mode, double sampleRate)
{
    CharacterUnit unit;
    unit.prepare (sampleRate, currentUnitSeed (81, 1));
    WowFlutter wow;
    wow.prepare (sampleRate, 81, 1);
    uint64_t hash = fnvOffset;

    for (const Segment& s : characterScript)
    {
        wow.setTargets (unit.setParameters ((mode + s.modeOffset) % 4, s.age, s.period,
                                            s.loopLength * sampleRate / 48000.0, true, s.noiseGain));
        for (int n = 0; n < s.length; ++n)
            hash = hashValue (hash, wow.next());
    }
    return hash;
}

const CharacterRow wowRows[] = {
    {"Studio", 0, true, 48000.0, 0xa5967d140a7c3e26ull},  {"Tape", 1, true, 48000.0, 0xe28de7508eed7f8ull},
    {"Bucket", 2, true, 48000.0, 0x56d024b920c94d06ull},  {"Ghost", 3, true, 48000.0, 0x40ad18901395523cull},
    {"Tape96k", 1, true, 96000.0, 0x9c81a20d00fbc4bcull},
};

class WowBitIdentity : public testing::TestWithParam<CharacterRow>
{
};

TEST_P (WowBitIdentity, RendersTheRecordedModulation)
{
    const CharacterRow& row = GetParam();
    const uint64_t hash = renderWow (row.mode, row.sampleRate);
    EXPECT_EQ (hash, row.hash) << "wow " << row.name << ": 0x" << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P (Characters, WowBitIdentity, testing::ValuesIn (wowRows),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
/** One stretch of the filter's script; negative cutoffs keep the last targets. */
struct FilterSegment
{
    int length;
    int32_t type;
    double cutoffHz;
    double resonance;
    float level;
    enum Action
    {
        none,
        snap,
        reset,
        clearStates
    } action;
};

// Type changes land inside a running blend, and the cutoff runs past both of
// its limits, so that both the settled and the moving coefficients are heard.
const FilterSegment filterScript[] = {
    {400, 1, 800.0, 0.3, 0.5f, FilterSegment::snap},    {301, 1, 5000.0, 0.9, 0.5f, FilterSegment::none},
    {900, 1, -1.0, 0.0, 0.5f, FilterSegment::none},     {257, 2, -1.0, 0.0, 0.7f, FilterSegment::none},
    {211, 3, 150.0, 1.0, 0.7f, FilterSegment::none},    {1200, 0, -1.0, 0.0, 0.7f, FilterSegment::none},
    {333, 2, 30000.0, 0.0, 1.0f, FilterSegment::none},  {377, 3, 5.0, 0.5, 4.0f, FilterSegment::clearStates},
    {449, 1, 2000.0, 0.6, 0.3f, FilterSegment::reset},  {512, 3, 440.0, 0.95, 0.3f, FilterSegment::snap},
    {601, -2, 12000.0, 0.1, 0.3f, FilterSegment::none}, {307, 7, 60.0, 0.8, 0.3f, FilterSegment::none},
};

uint64_t renderFilter (double sampleRate)
{
    ToneFilter filter;
    filter.prepare (sampleRate);
    TestNoise input;
    uint64_t hash = fnvOffset;

    for (const FilterSegment& s : filterScript)
    {
        if (s.action == FilterSegment::reset)
            filter.reset();
        if (s.action == FilterSegment::clearStates)
            filter.ic1 = filter.ic2 = 0.0;

        filter.setType (s.type);
        if (s.cutoffHz >= 0.0)
            filter.setTargets (s.cutoffHz, s.resonance);
        if (s.action == FilterSegment::snap)
            filter.snapCoefficients();

        for (int n = 0; n < s.length; ++n)
            hash = hashSample (hash, filter.process (s.level * input.next()));
    }
    return hash;
}

struct FilterRow
{
    double sampleRate;
    uint64_t hash;
};

class ToneFilterBitIdentity : public testing::TestWithParam<FilterRow>
{
};

TEST_P (ToneFilterBitIdentity, RendersTheRecordedSamples)
{
    const FilterRow& row = GetParam();
    const uint64_t hash = renderFilter (row.sampleRate);
    EXPECT_EQ (hash, row.hash) << row.sampleRate << ": 0x" << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P (Rates, ToneFilterBitIdentity,
                          testing::Values (FilterRow{44100.0, 0x3ec0e73b823b23e1ull},
                                           FilterRow{48000.0, 0xa5bbf47ff337fc87ull},
                                           FilterRow{96000.0, 0xe69961c1ea4f8bc7ull}));
} // namespace
