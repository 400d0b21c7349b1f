// The embedded resource tables: every identifier resolves, the lookups refuse
// what is not an identifier, every master decodes to the pixel format and the
// size the art store relies on, and the typefaces load.

#include "tests/family/art_resource_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace pendrel::test::art;

namespace
{
// Decides both the file extension, .jpg for jpeg and .png for the other two, and the header check
// made on the raw bytes.
enum class Format
{
    rgba,
    grey,
    jpeg
};

struct MasterSpec
{
    std::string set;
    std::string name;
    Format format;
    int w2, h2, w36, h36;
    /** Some x36 sides may be one pixel larger, depending on where the part sits. */
    int slack36 = 0;
};

/** Every master of both sets with its pixel format and its sizes at x2 and x36. */
std::vector<MasterSpec> masterSpecs()
{
    // The x36 sizes are written out because they do not follow from x2 by plain scaling. The deck
    // grows by exactly 1.8, but lamp_body goes from 40 to 73 instead of 72.
    std::vector<MasterSpec> specs{
        {"family", "headkey_body", Format::rgba, 408, 54, 736, 98},
        {"family", "headkey_hover", Format::rgba, 408, 54, 736, 98},
        {"family", "lamp_body", Format::rgba, 40, 40, 73, 73},
        {"family", "lamp_light", Format::grey, 40, 40, 73, 73},
        {"pendeck", "deck", Format::jpeg, 2480, 1680, 4464, 3024},
        {"pendeck", "fader_cap", Format::rgba, 112, 88, 202, 158},
        {"pendeck", "fader_light", Format::grey, 112, 88, 202, 158},
        {"pendeck", "keys_l0", Format::grey, 44, 26, 80, 48},
        {"pendeck", "keys_l1", Format::grey, 44, 26, 80, 48},
        {"pendeck", "keys_l2", Format::grey, 44, 26, 80, 47},
        {"pendeck", "keys_l3", Format::grey, 44, 26, 80, 47},
        {"pendeck", "noise_down", Format::rgba, 140, 90, 252, 162},
        {"pendeck", "ring_l0", Format::grey, 204, 204, 368, 368},
        {"pendeck", "tab_l0", Format::grey, 40, 40, 72, 73},
        {"pendeck", "tab_l1", Format::grey, 40, 40, 72, 73},
    };
    struct Knob
    {
        const char* set;
        int px, body2, body36, sheetW2, sheetH2, sheetW36, sheetH36;
        bool dim;
    };
    // Body sides are 3 times the knob size at x2 and 5.4 times at x36, rounded: 48 gives 144 and
    // 259. Sheet sides depend on the frame grid; 392 over the 8 columns of the 48 knob is 49
    // pixels a column.
    const Knob knobs[]{
        {"family", 48, 144, 259, 392, 392, 672, 680, true},   {"family", 60, 180, 324, 456, 464, 792, 800, true},
        {"family", 72, 216, 389, 585, 585, 1026, 1026, true}, {"family", 84, 252, 454, 710, 700, 1240, 1260, true},
        {"pendeck", 40, 120, 216, 352, 352, 616, 624, false}, {"pendeck", 56, 168, 302, 432, 440, 752, 760, false},
    };
    for (const auto& k : knobs)
    {
        const auto base = "knob" + std::to_string (k.px);
        specs.push_back ({k.set, base + "_body", Format::rgba, k.body2, k.body2, k.body36, k.body36});
        // Cap and light sheets have equal sizes, so a frame's place in one can hold for the other.
        specs.push_back ({k.set, base + "_cap", Format::rgba, k.sheetW2, k.sheetH2, k.sheetW36, k.sheetH36});
        specs.push_back ({k.set, base + "_light", Format::grey, k.sheetW2, k.sheetH2, k.sheetW36, k.sheetH36});
        // The dimmed body and cap exist for the family knobs; the product knobs have none, and
        // listing them would fail the file name test.
        if (k.dim)
        {
            specs.push_back ({k.set, base + "_bodydim", Format::rgba, k.body2, k.body2, k.body36, k.body36});
            specs.push_back ({k.set, base + "_capdim", Format::rgba, k.sheetW2, k.sheetH2, k.sheetW36, k.sheetH36});
        }
    }
    // The number in these names is a single bit, so they run 1, 2, 4, 8, while the matching lights
    // below count 0 to 3.
    for (int bit : {1, 2, 4, 8})
    {
        specs.push_back ({"pendeck", "keys_m" + std::to_string (bit), Format::rgba, 180, 280, 324, 504});
        specs.push_back ({"pendeck", "machine_m" + std::to_string (bit), Format::rgba, 520, 90, 936, 162});
    }
    for (int i = 0; i < 4; ++i)
        specs.push_back ({"pendeck", "machine_l" + std::to_string (i), Format::grey, 44, 26, 80, 47});
    for (const char* key : {"rev", "sync", "tap"})
    {
        specs.push_back ({"pendeck", std::string (key) + "_down", Format::rgba, 150, 90, 270, 162});
        specs.push_back ({"pendeck", std::string (key) + "_l", Format::grey, 44, 26, 80, 48});
    }
    specs.push_back ({"pendeck", "noise_l", Format::grey, 44, 26, 80, 48});
    // 148 * 1.8 = 266.4, so a side of 267 or, with the slack of 1, 268 is accepted.
    for (int i = 1; i <= 12; ++i)
        specs.push_back ({"pendeck", "ring_l" + std::to_string (i), Format::grey, 148, 148, 267, 267, 1});
    for (int i = 13; i <= 17; ++i)
        specs.push_back ({"pendeck", "ring_l" + std::to_string (i), Format::grey, 116, 116, 209, 209, 1});
    return specs;
}

// Builds the file list from the masters plus the few other files of a set. The family has 24
// masters at two densities and 3 more files, 51 in all; pendeck has 53 masters, so 106 + 3 = 109.
std::set<std::string> expectedFiles (const std::string& set)
{
    std::set<std::string> files;
    for (const auto& spec : masterSpecs())
        if (spec.set == set)
            for (const char* density : {"_x2", "_x36"})
                files.insert (spec.name + density + (spec.format == Format::jpeg ? ".jpg" : ".png"));
    files.insert ("contract.json");
    if (set == "family")
    {
        files.insert ("Archivo-400.ttf");
        files.insert ("Archivo-600.ttf");
    }
    else
    {
        files.insert ("Archivo-300.ttf");
        files.insert ("pendrel.json");
    }
    return files;
}

/** The colour type byte of a PNG's header chunk, or -1 when the bytes are not a PNG. */
int pngColourType (const juce::MemoryBlock& bytes)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // Adds up as 8 + 4 + 4 + 4 + 4 + 1 = 25, which makes the colour type the 26th byte. A block of
    // 25 bytes or fewer is refused before that byte is read.
    constexpr size_t colourTypeOffset = 25; // signature, chunk length and type, width, height, bit depth
    if (bytes.getSize() <= colourTypeOffset || std::memcmp (bytes.getData(), signature, 8) != 0)
        return -1;
    // The cast keeps a byte above 127 from turning negative and being mistaken for the -1 of a
    // failed check.
    return (uint8_t) bytes[colourTypeOffset];
}

/** Whether a JPEG's frame header is baseline (SOF0) with three components. */
bool isBaselineThreeComponents (const juce::MemoryBlock& bytes)
{
    const auto* p = static_cast<const uint8_t*> (bytes.getData());
    const auto n = bytes.getSize();
    // Starts after the two bytes of the start marker and walks from segment to segment. The bound
    // keeps p[i + 9], the furthest byte read, inside the block.
    for (size_t i = 2; i + 9 < n;)
    {
        if (p[i] != 0xff)
            return false;
        const auto marker = p[i + 1];
        const auto length = (size_t) ((p[i + 2] << 8) | p[i + 3]);
        // Markers 0xc0 to 0xcf are frame headers except for 0xc4, 0xc8 and 0xcc, which have other
        // uses. In a frame header the component count follows marker, length, precision, height
        // and width: 2 + 2 + 1 + 2 + 2 = 9 bytes in.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return marker == 0xc0 && p[i + 9] == 3;
        // The stored length counts its own two bytes but not the marker, hence the 2. A segment of
        // length 16 at offset 2 leads to offset 20, and even a length of 0 moves forward, so the
        // loop ends.
        i += 2 + length;
    }
    return false;
}
} // namespace

TEST (ArtResourceTables, CountsListsAndLookupsAgree)
{
    const std::pair<const char*, int> counts[]{{"family", 51}, {"pendeck", 109}, {"brand", 1}};
    for (const auto& [name, count] : counts)
    {
        SCOPED_TRACE (name);
        const auto& t = table (name);
        // Fatal, because the loop below indexes the lists up to this count.
        ASSERT_EQ (t.count, count);

        std::set<uint32_t> hashes;
        for (int i = 0; i < t.count; ++i)
        {
            SCOPED_TRACE (t.fileNames[i]);
            EXPECT_EQ (identifierOf (t.fileNames[i]), t.ids[i]);
            // Strictly ascending order also rules out duplicate identifiers.
            if (i > 0)
                EXPECT_LT (std::strcmp (t.ids[i - 1], t.ids[i]), 0) << "identifiers must be sorted in byte order";

            // Starts at -1 so that a lookup which leaves the size unwritten fails the check.
            int size = -1;
            const auto* data = t.lookup (t.ids[i], size);
            EXPECT_NE (data, nullptr);
            EXPECT_GT (size, 0);

            uint32_t h = 0;
            // Multiplies by 31 and adds the next character, wrapping at 32 bits: "ab" gives 97 *
            // 31 + 98 = 3105. The signed cast fixes the result for bytes above 127, whatever the
            // platform's plain char is.
            for (const auto* c = t.ids[i]; *c != 0; ++c)
                h = 31u * h + (uint32_t) (signed char) *c;
            EXPECT_TRUE (hashes.insert (h).second) << "two identifiers share a hash";
        }
    }
    // The identifier drops the hyphen and turns the dot into an underscore. The reverse lookup
    // takes identifiers, so a file name gives null.
    EXPECT_STREQ (FamilyData::getNamedResourceOriginalFilename ("Archivo400_ttf"), "Archivo-400.ttf");
    EXPECT_STREQ (PendeckData::getNamedResourceOriginalFilename ("deck_x36_jpg"), "deck_x36.jpg");
    EXPECT_EQ (PendeckData::getNamedResourceOriginalFilename ("deck_x36.jpg"), nullptr);
}

TEST (ArtResourceTables, FileNamesAreExactlyTheSetsResources)
{
    for (const char* set : {"family", "pendeck"})
    {
        SCOPED_TRACE (set);
        const auto& t = table (set);
        const std::set<std::string> actual (t.fileNames, t.fileNames + t.count);
        // Comparing whole sets catches a missing file as well as one that no spec accounts for.
        EXPECT_EQ (actual, expectedFiles (set));
    }
    EXPECT_STREQ (BrandData::originalFilenames[0], "brandmark.png");
}

TEST (ArtResourceTables, WhatIsNotAnIdentifierGivesNothing)
{
    // Besides null and empty, these are near misses: real file names, and a master's name without
    // its "_jpg" ending.
    const char* refused[]{nullptr, "", "contract.json", "Archivo-400.ttf", "deck_x2", "no_such_resource_png"};
    for (const auto& t : tables())
        for (const auto* id : refused)
        {
            // The null entry needs its own text, as building a std::string from a null pointer is
            // undefined.
            SCOPED_TRACE (std::string (t.name) + " / " + (id != nullptr ? id : "null"));
            // A nonzero start value shows that a refused lookup resets the size to 0.
            int size = 123;
            EXPECT_EQ (t.lookup (id, size), nullptr);
            EXPECT_EQ (size, 0);
        }

    // Each set's "contract_json" is its own description.
    int familySize = 0, pendeckSize = 0;
    const auto* family = FamilyData::getNamedResource ("contract_json", familySize);
    const auto* pendeck = PendeckData::getNamedResource ("contract_json", pendeckSize);
    ASSERT_NE (family, nullptr);
    ASSERT_NE (pendeck, nullptr);
    // The search text has no space around the colon, so the embedded contract must be written in
    // that compact form.
    EXPECT_TRUE (juce::String::fromUTF8 (family, familySize).contains ("\"set\":\"family\""));
    EXPECT_TRUE (juce::String::fromUTF8 (pendeck, pendeckSize).contains ("\"set\":\"pendeck\""));
}

TEST (ArtResourceTables, EveryMasterDecodesToItsFormatAndSize)
{
    for (const auto& spec : masterSpecs())
        for (int d = 0; d < 2; ++d)
        {
            const char* density = d == 0 ? "x2" : "x36";
            SCOPED_TRACE (spec.set + "/" + spec.name + "_" + density);
            const auto bytes =
                fileBytes (spec.set, spec.name + "_" + density + (spec.format == Format::jpeg ? ".jpg" : ".png"));
            // Fatal, so that a missing file is reported as such and not as a series of format
            // errors.
            ASSERT_FALSE (bytes.isEmpty());

            if (spec.format == Format::jpeg)
                EXPECT_TRUE (isBaselineThreeComponents (bytes));
            else
                EXPECT_EQ (pngColourType (bytes), spec.format == Format::rgba ? 6 : 0);

            const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
            ASSERT_TRUE (image.isValid());
            // Grey masters are expected as RGB once decoded, like the JPEG, so the decoded format
            // alone cannot tell them apart; the header check above does that.
            EXPECT_EQ (image.getFormat(), spec.format == Format::rgba ? juce::Image::ARGB : juce::Image::RGB);
            const auto w = d == 0 ? spec.w2 : spec.w36, h = d == 0 ? spec.h2 : spec.h36;
            const auto slack = d == 0 ? 0 : spec.slack36;
            // Without slack the two bounds meet and demand the exact size. ring_l1 at x36 may be
            // 267 or 268 on either side.
            EXPECT_GE (image.getWidth(), w);
            EXPECT_LE (image.getWidth(), w + slack);
            EXPECT_GE (image.getHeight(), h);
            EXPECT_LE (image.getHeight(), h + slack);
        }

    // The brand mark has a single density and no spec, so it is checked apart from the loop.
    const auto mark = fileBytes ("brand", "brandmark.png");
    EXPECT_EQ (pngColourType (mark), 6);
    const auto markImage = juce::ImageFileFormat::loadFrom (mark.getData(), mark.getSize());
    EXPECT_EQ (markImage.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (markImage.getBounds(), juce::Rectangle<int> (0, 0, 394, 96));
}

TEST (ArtResourceTables, TypefacesLoadAsArchivo)
{
    const std::tuple<const char*, const char*, const char*> faces[]{
        {"family", "Archivo-400.ttf", "Regular"},
        {"family", "Archivo-600.ttf", "SemiBold"},
        {"pendeck", "Archivo-300.ttf", "Light"},
    };
    for (const auto& [set, file, style] : faces)
    {
        SCOPED_TRACE (file);
        const auto bytes = fileBytes (set, file);
        ASSERT_FALSE (bytes.isEmpty());
        const auto face = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        // Fatal, since face is dereferenced next.
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Archivo");
        EXPECT_EQ (face->getStyle(), style);
        // A name can be right while the glyphs are unusable, so real text is measured too; eight
        // letters at height 13 must come out wider than 20.
        EXPECT_GT (juce::Font (face).withHeight (13.0f).getStringWidthFloat ("Feedback"), 20.0f);
    }
}
