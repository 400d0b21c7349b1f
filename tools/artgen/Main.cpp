// The art generator: draws every master of the family set and the product set,
// writes both sets' contract.json and pendrel.json from the geometry table, and
// writes the three embedded resource tables. Deterministic: the same program
// always writes the same bytes.
//
//   pendrel_artgen --out <art folder> --fonts <folder with Archivo-300/400/600.ttf> --tables <source folder>

#include "Contracts.h"
#include "Deck.h"
#include "Geometry.h"
#include "Knobs.h"
#include "Sprites.h"
#include "Tables.h"

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace artgen
{
namespace
{
constexpr int deckJpegQuality = 94;
// Two fonts and the contract, 4 header key and lamp pictures x 2 densities, and 4 knobs x 2
// densities x 5 pictures: 3 + 8 + 40. Adding a picture or a knob changes it.
constexpr int familyCount = 51;
// One font and two JSON files, then 47 pictures per density (1 deck, 2 fader, 24 key, 18 ring, 2
// lamp), then 2 knobs x 2 densities x 3 pictures: 3 + 94 + 12.
constexpr int pendeckCount = 109;

// Writes one set's files into its folder and records each, in writing order, for the set's table.
// A failed file clears ok but the work goes on, so one run can report several failures.
struct Writer
{
    explicit Writer (std::string f)
        : folder (std::move (f))
    {
    }

    std::string folder;
    std::vector<TableEntry> entries;
    bool ok = true;

    std::string pathOf (const std::string& name) const { return folder + "/" + name; }

    void png (const std::string& name, const Image& image)
    {
        if (!writePng (image, pathOf (name)))
            fail (name);
        entries.push_back ({name, pathOf (name)});
    }

    void jpeg (const std::string& name, const Image& image)
    {
        if (!writeJpeg (image, pathOf (name), deckJpegQuality))
            fail (name);
        entries.push_back ({name, pathOf (name)});
    }

    void text (const std::string& name, const std::string& content)
    {
        if (!writeText (content, pathOf (name)))
            fail (name);
        entries.push_back ({name, pathOf (name)});
    }

    void font (const std::string& fontFolder, const std::string& name)
    {
        // The word struct is needed because stat is also the name of the function; the braces
        // start it zeroed.
        struct stat info
        {
        };
        const auto path = fontFolder + "/" + name;
        if (stat (path.c_str(), &info) != 0)
            fail (path);
        // The font isn't copied into the set's folder; its entry points at the file in the font
        // folder.
        entries.push_back ({name, path});
    }

    void fail (const std::string& what)
    {
        std::fprintf (stderr, "artgen: cannot write or find %s\n", what.c_str());
        ok = false;
    }
};

// Knob 48's body at density 1 becomes knob48_body_x36.png.
std::string master (const std::string& name, int density, const char* ext = ".png")
{
    return name + "_" + densityName[density] + ext;
}

// Expects three channels per pixel and makes the result fully opaque.
Image withAlpha (const Image& rgb)
{
    Image out (rgb.width, rgb.height, 4);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
        {
            const auto* s = rgb.at (x, y);
            auto* d = out.at (x, y);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    return out;
}

// File names hold px but not the set, so px must be unique within a set; the two sets can't
// collide because each has its own folder.
void writeKnobs (Writer& w, const std::string& set)
{
    for (const auto& k : knobSpecs())
    {
        if (k.set != set)
            continue;
        const auto base = "knob" + std::to_string (k.px);
        for (int d = 0; d < densityCount; ++d)
        {
            w.png (master (base + "_body", d), renderKnobBody (k, d, false));
            w.png (master (base + "_cap", d), renderKnobCaps (k, d, false));
            w.png (master (base + "_light", d), renderKnobLights (k, d));
            // These knobs give five pictures per density, the others three.
            if (k.dim)
            {
                w.png (master (base + "_bodydim", d), renderKnobBody (k, d, true));
                w.png (master (base + "_capdim", d), renderKnobCaps (k, d, true));
            }
        }
    }
}

void writeFamily (Writer& w, const std::string& fonts)
{
    w.font (fonts, "Archivo-400.ttf");
    w.font (fonts, "Archivo-600.ttf");
    w.text ("contract.json", familyContract());
    for (int d = 0; d < densityCount; ++d)
    {
        w.png (master ("headkey_body", d), renderHeadKey (headkeyMaster[d][0], headkeyMaster[d][1], false));
        w.png (master ("headkey_hover", d), renderHeadKey (headkeyMaster[d][0], headkeyMaster[d][1], true));
        w.png (master ("lamp_body", d), renderLampBody (lampMaster[d]));
        w.png (master ("lamp_light", d), renderLampLight (lampMaster[d]));
    }
    writeKnobs (w, "family");
}

void writePendeck (Writer& w, const std::string& fonts)
{
    w.font (fonts, "Archivo-300.ttf");
    w.text ("contract.json", pendeckContract());
    w.text ("pendrel.json", pendrelJson());
    for (int d = 0; d < densityCount; ++d)
    {
        const auto f = densityFactor[d];
        // The 0.5 makes the cast round rather than truncate, so 1240 x 3.6 gives 4464 even if the
        // product falls a hair short.
        const IRect whole{0, 0, (int) (deckWidth * f + 0.5), (int) (deckHeight * f + 0.5)};
        w.jpeg (master ("deck", d, ".jpg"), renderDeckWindow (whole, d, 0));

        w.png (master ("fader_cap", d), renderFaderCap (faderMaster[d][0], faderMaster[d][1]));
        w.png (master ("fader_light", d), renderFaderLight (faderMaster[d][0], faderMaster[d][1]));

        for (const auto& region : keyRegions())
            for (size_t i = 0; i < region.keys.size(); ++i)
            {
                // The cast binds before the shift, so the shift is 64 bits wide. A single set bit
                // draws this key pressed and the others up.
                const auto pressed = (KeyState) 1 << flatKeyIndex (region.name, (int) i);
                // renderDeckWindow takes master pixels, hence cropOf; the light renderers are
                // given design coordinates and the density.
                w.png (master (region.stateName ((int) i), d),
                       withAlpha (renderDeckWindow (cropOf (region.rect, d), d, pressed)));
                w.png (master (region.lightName ((int) i), d), renderKeyLight (region.keys[i].light, d));
            }

        const auto& places = knobPlaces();
        for (size_t i = 0; i < places.size(); ++i)
            w.png (master ("ring_l" + std::to_string (i), d), renderRingLight (places[i], d));
        const auto& lamps = tabLamps();
        for (size_t i = 0; i < lamps.size(); ++i)
            w.png (master ("tab_l" + std::to_string (i), d), renderTabLight (lamps[i], d));
    }
    writeKnobs (w, "pendeck");
}

// Makes one level only, so the parent must exist already. An existing path counts as success,
// which lets a second run reuse its folders.
bool makeFolder (const std::string& path)
{
    return mkdir (path.c_str(), 0755) == 0 || errno == EEXIST;
}
} // namespace
} // namespace artgen

// Returns 2 when a path argument is missing, 1 when a folder, file or table fails, and 0
// otherwise.
int main (int argc, char** argv)
{
    using namespace artgen;
    std::string out, fonts, tables;
    // Options are read in pairs. An unknown one is skipped with its value, a repeated one takes
    // the last value, and a final option without a value is never read.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp (argv[i], "--fonts") == 0)
            fonts = argv[i + 1];
        else if (std::strcmp (argv[i], "--tables") == 0)
            tables = argv[i + 1];
    }
    if (out.empty() || fonts.empty() || tables.empty())
    {
        std::fprintf (stderr, "usage: %s --out <art folder> --fonts <font folder> --tables <source folder>\n", argv[0]);
        return 2;
    }

    Writer family (out + "/family"), pendeck (out + "/pendeck"), brand (out + "/brand");
    // The order matters: out comes first because the three set folders lie inside it.
    for (const auto& folder : {out, family.folder, pendeck.folder, brand.folder, tables})
        if (!makeFolder (folder))
        {
            std::fprintf (stderr, "artgen: cannot create %s\n", folder.c_str());
            return 1;
        }

    writeFamily (family, fonts);
    writePendeck (pendeck, fonts);
    brand.png ("brandmark.png", renderBrandMark());
    // Must come before the tables, since the entries also list files that failed.
    if (!family.ok || !pendeck.ok || !brand.ok)
        return 1;

    std::string error;
    // The calls run in order and stop at the first failure, so the later tables aren't written
    // then.
    if (!writeTable ("FamilyData", family.entries, familyCount, tables + "/FamilyData.cpp", error) ||
        !writeTable ("PendeckData", pendeck.entries, pendeckCount, tables + "/PendeckData.cpp", error) ||
        !writeTable ("BrandData", brand.entries, 1, tables + "/BrandData.cpp", error))
    {
        std::fprintf (stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
