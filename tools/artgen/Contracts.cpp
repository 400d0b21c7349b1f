/*
 * Writes three JSON descriptions of the artwork as text, combining fixed literals with the sizes,
 * positions and names that the geometry declares. The family and pendeck functions share the knob
 * writer, which picks the specs belonging to the named set. Each function streams its pieces in
 * order and returns the finished string, so commas and closing brackets are split between
 * neighbouring pieces and must be changed together. No state is kept between calls.
 */
#include "Contracts.h"

#include "Geometry.h"

#include <sstream>

namespace artgen
{
namespace
{
// Adds the quotes but escapes nothing, so names passed here must not contain quotes, backslashes
// or control characters.
std::string quoted (const std::string& s)
{
    return "\"" + s + "\"";
}

std::string rectJson (const IRect& r)
{
    std::ostringstream out;
    out << "[" << r.x << "," << r.y << "," << r.w << "," << r.h << "]";
    return out.str();
}

// The key and the picture names both derive from px: 48 gives "k48" and "knob48_body". Two specs
// of the same px within one set would therefore produce duplicate keys.
std::string knobJson (const KnobSpec& k)
{
    const auto base = "knob" + std::to_string (k.px);
    std::ostringstream out;
    // The stream prints a whole number without a decimal point, so ".0" is added: 60 becomes 60.0,
    // while 52.5 would stay as it is.
    out << quoted ("k" + std::to_string (k.px)) << ":{\"px\":" << k.px << ",\"frame\":" << k.frame()
        << (k.frame() == (int) k.frame() ? ".0" : "") << ",\"frames\":" << k.frames
        << ",\"rangeDeg\":[-135,135],\"centre\":[0.5,0.4916833],\"radius\":0.3333333,\"mean\":[" << k.mean[0] << ","
        << k.mean[1] << "," << k.mean[2] << "],\"body\":" << quoted (base + "_body")
        << ",\"cap\":" << quoted (base + "_cap") << ",\"light\":" << quoted (base + "_light");
    if (k.dim)
        out << ",\"dim\":{\"body\":" << quoted (base + "_bodydim") << ",\"cap\":" << quoted (base + "_capdim")
            << ",\"lowerLight\":0.6}";
    out << ",\"masters\":{";
    for (int d = 0; d < densityCount; ++d)
    {
        out << (d > 0 ? "," : "") << quoted (densityName[d]) << ":{\"size\":" << k.bodySize (d)
            << ",\"cols\":" << k.cols << ",\"cell\":[" << k.cellW[d] << "," << k.cellH[d] << "],\"at\":[";
        // Cells are listed in frame order, so an entry's position in "at" is its frame number.
        for (int f = 0; f < k.frames; ++f)
        {
            int x = 0, y = 0;
            k.cellAt (f, d, x, y);
            out << (f > 0 ? "," : "") << "[" << x << "," << y << "]";
        }
        out << "]}";
    }
    out << "}}";
    return out.str();
}

std::string knobsJson (const std::string& set)
{
    std::ostringstream out;
    out << "\"knobs\":{";
    bool first = true;
    for (const auto& k : knobSpecs())
    {
        // Skipped specs are why the comma depends on a flag and not on the loop position. A set
        // with no match yields an empty "knobs" object.
        if (k.set != set)
            continue;
        out << (first ? "" : ",\n") << knobJson (k);
        first = false;
    }
    out << "}";
    return out.str();
}

// Shared by both contracts. Below, "x2" goes with density index 0 and "x36" with index 1, and
// knobJson takes its keys from densityName, so these must stay in step.
const char* mastersJson = "\"masters\":{\"x2\":2.0,\"x36\":3.6}";
} // namespace

std::string familyContract()
{
    std::ostringstream out;
    out << "{\"family\":1,\"set\":\"family\"," << mastersJson << ",\n"
        << "\"fonts\":{\"regular\":\"Archivo-400.ttf\",\"semibold\":\"Archivo-600.ttf\"},\n"
        << knobsJson ("family") << ",\n"
        << "\"lamp\":{\"size\":[" << lampSize << "," << lampSize << "],\"centre\":[10,10],\"r\":3.6,"
        << "\"body\":\"lamp_body\",\"light\":\"lamp_light\",\"masters\":{\"x2\":[" << lampMaster[0] << ","
        << lampMaster[0] << "],\"x36\":[" << lampMaster[1] << "," << lampMaster[1] << "]}},\n"
        << "\"headkey\":{\"body\":\"headkey_body\",\"hover\":\"headkey_hover\",\"size\":[" << headkeyWidth << ","
        << headkeyHeight << "]}}\n";
    return out.str();
}

std::string pendeckContract()
{
    std::ostringstream out;
    out << "{\"family\":1,\"set\":\"pendeck\"," << mastersJson << ",\"deckFormat\":\"jpg\",\n"
        << "\"frame\":[" << deckWidth << "," << deckHeight << "],\"deck\":\"deck\",\"mean\":[14,16,20],\n"
        << "\"header\":{\"h\":" << headerHeight << ",\"pits\":[";
    for (int i = 0; i < 3; ++i)
        out << (i > 0 ? "," : "") << "[" << pitX[i] << "," << pitY << "]";
    out << "]},\n" << knobsJson ("pendeck") << ",\n\"crops\":{";

    const auto crops = deckCrops();
    for (size_t i = 0; i < crops.size(); ++i)
        out << (i > 0 ? ",\n" : "") << quoted (crops[i].name) << ":{\"x2\":" << rectJson (cropOf (crops[i].design, 0))
            << ",\"x36\":" << rectJson (cropOf (crops[i].design, 1)) << "}";
    out << "},\n\"regions\":{";

    for (const auto& region : keyRegions())
    {
        // The leading empty name fills slot 0, the state with no key bit set.
        out << quoted (region.name) << ":{\"type\":" << quoted (region.type) << ",\"rect\":" << rectJson (region.rect)
            << ",\"states\":[\"\"";
        if (region.isBay())
        {
            // Indexed by key bit: 1, 2, 4 and 8 name pictures, the other slots stay empty.
            const int lastBit = 1 << ((int) region.keys.size() - 1);
            // With three keys the last bit is 4: bits 1 and 2 take names 0 and 1, 3 adds an empty
            // slot, and 4 takes name 2. The index grows only on a match, so it always points at
            // the next key. A bay needs at least one key, or the shift count would be negative.
            for (int bit = 1, index = 0; bit <= lastBit; ++bit)
            {
                const auto isKeyBit = bit == (1 << index);
                out << "," << quoted (isKeyBit ? region.stateName (index) : "");
                if (isKeyBit)
                    ++index;
            }
        }
        else
        {
            out << "," << quoted (region.stateName (0));
        }
        out << "],\"lights\":[";
        for (size_t i = 0; i < region.keys.size(); ++i)
            out << (i > 0 ? "," : "") << "{\"file\":" << quoted (region.lightName ((int) i))
                << ",\"rect\":" << rectJson (region.keys[i].light) << "}";
        out << "],";
        // A bay lists its key rectangles in an array under "keys"; another region writes just its
        // first one under "key", so it must have one.
        if (region.isBay())
        {
            out << "\"keys\":[";
            for (size_t i = 0; i < region.keys.size(); ++i)
                out << (i > 0 ? "," : "") << rectJson (region.keys[i].key);
            out << "]";
        }
        else
        {
            out << "\"key\":" << rectJson (region.keys[0].key);
        }
        // The comma is unconditional because "rings" always follows the last region.
        out << "},\n";
    }

    out << "\"rings\":{\"type\":\"rings\",\"lights\":[";
    const auto& places = knobPlaces();
    // The file number is the position in knobPlaces(), so reordering the places also changes which
    // picture each ring refers to.
    for (size_t i = 0; i < places.size(); ++i)
        out << (i > 0 ? "," : "") << "{\"file\":\"ring_l" << i << "\",\"rect\":" << rectJson (places[i].ringCrop())
            << "}";
    out << "]},\n\"tabs\":{\"type\":\"lamps\",\"lights\":[";
    const auto& lamps = tabLamps();
    for (size_t i = 0; i < lamps.size(); ++i)
        out << (i > 0 ? "," : "") << "{\"file\":\"tab_l" << i << "\",\"rect\":" << rectJson (lamps[i].crop()) << "}";
    // Closes the lights array, then "tabs", "regions" and the whole object.
    out << "]}}}\n";
    return out.str();
}

// Only the master sizes follow the geometry constants, with the density as first index. The frame
// and base are literals and must be edited by hand if the fader's shape changes.
std::string pendrelJson()
{
    std::ostringstream out;
    out << "{\"pendrel\":1,\"fader\":{\"frame\":[56.0,44.0],\"base\":[28.0,21.240050554275513],"
        << "\"cap\":\"fader_cap\",\"light\":\"fader_light\",\"masters\":{\"x2\":[" << faderMaster[0][0] << ","
        << faderMaster[0][1] << "],\"x36\":[" << faderMaster[1][0] << "," << faderMaster[1][1] << "]}}}\n";
    return out.str();
}
} // namespace artgen
