// The contracts of both art sets against the pixels they describe: knob
// sheets and cells, crops and regions, light masks, the deck, and part
// pictures that must be windows of the same deck.

#include "family/art/FamilyResources.h"
#include "tests/family/art_resource_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pendrel::test::art;

namespace
{
constexpr double pi = 3.141592653589793;
// Paired by index with the factors below: 100 design units are 200 pixels in x2 and 360 in x36.
// Every loop over d relies on both arrays keeping this order.
const char* const densities[]{"x2", "x36"};
constexpr double factors[]{2.0, 3.6};

// JUCE's parser returns a void var for text it cannot read, so a broken contract shows up in the
// isObject checks of the first test, not here.
juce::var contract (const std::string& set)
{
    const auto bytes = fileBytes (set, "contract.json");
    return juce::JSON::parse (
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

/** A rectangle [x, y, w, h] of a contract; empty when the value is not such an array (JUCE's var
    indexing does not tolerate other values). */
juce::Rectangle<int> rectOf (const juce::var& v)
{
    if (!v.isArray() || v.size() < 4)
        return {};
    return {(int) v[0], (int) v[1], (int) v[2], (int) v[3]};
}

/** Statistics of a single-channel view of an image (the red channel). */
struct MaskStats
{
    int max = 0;
    int borderMax = 0;
};

// One pass finds the brightest value of the area and, separately, of its outermost one-pixel ring.
// The area has to lie within the image, as pixels are read without clipping. An empty area gives 0
// for both, like a black one.
MaskStats maskStats (const juce::Image& image, juce::Rectangle<int> area)
{
    MaskStats s;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const int v = data.getPixelColour (x, y).getRed();
            s.max = std::max (s.max, v);
            if (x == area.getX() || y == area.getY() || x == area.getRight() - 1 || y == area.getBottom() - 1)
                s.borderMax = std::max (s.borderMax, v);
        }
    return s;
}

struct KnobCase
{
    std::string set;
    juce::var entry;
};

// Lists the knobs of both contracts, family first, each in contract order. The entries outlive the
// parsed contract because a var shares ownership of its object. A contract without knobs adds
// nothing, which would let loops over this list pass without checking anything; the pixel sizes
// compared in the first test rule that out.
std::vector<KnobCase> knobEntries()
{
    std::vector<KnobCase> out;
    for (const char* set : {"family", "pendeck"})
    {
        const auto description = contract (set);
        if (auto* knobs = description["knobs"].getDynamicObject())
            for (const auto& member : knobs->getProperties())
                out.push_back ({set, member.value});
    }
    return out;
}
} // namespace

TEST (ArtContracts, BothSetsDescribeWhatTheStoreReads)
{
    const auto family = contract ("family");
    ASSERT_TRUE (family.isObject());
    EXPECT_EQ (family["set"].toString(), "family");
    EXPECT_EQ ((double) family["lamp"]["r"], 3.6);
    EXPECT_EQ ((int) family["lamp"]["size"][0], 20);

    const auto pendeck = contract ("pendeck");
    ASSERT_TRUE (pendeck.isObject());
    EXPECT_EQ ((int) pendeck["frame"][0], 1240);
    EXPECT_EQ ((int) pendeck["frame"][1], 840);
    EXPECT_EQ (pendeck["deck"].toString(), "deck");
    EXPECT_EQ ((int) pendeck["header"]["h"], 48);
    EXPECT_EQ (pendeck["header"]["pits"].size(), 3);
    EXPECT_EQ (pendeck["crops"].getDynamicObject()->getProperties().size(), 44);

    std::vector<int> familyPx, pendeckPx;
    for (const auto& k : knobEntries())
        (k.set == "family" ? familyPx : pendeckPx).push_back ((int) k.entry["px"]);
    EXPECT_EQ (familyPx, (std::vector<int>{48, 60, 72, 84}));
    EXPECT_EQ (pendeckPx, (std::vector<int>{40, 56}));

    const juce::StringArray regions{"machine", "keys", "tap", "sync", "rev", "noise", "rings", "tabs"};
    auto* regionObject = pendeck["regions"].getDynamicObject();
    ASSERT_NE (regionObject, nullptr);
    // Equal counts plus every name present means exactly these eight regions, with no extra one.
    EXPECT_EQ (regionObject->getProperties().size(), regions.size());
    for (const auto& name : regions)
        EXPECT_TRUE (regionObject->hasProperty (name)) << name;

    const auto pendrel = fileBytes ("pendeck", "pendrel.json");
    const auto fader =
        juce::JSON::parse (juce::String::fromUTF8 ((const char*) pendrel.getData(), (int) pendrel.getSize()))["fader"];
    EXPECT_EQ ((double) fader["base"][1], 21.240050554275513);
    for (int d = 0; d < 2; ++d)
    {
        const auto cap = decodeMaster ("pendeck", fader["cap"].toString().toStdString(), densities[d]);
        EXPECT_EQ (cap.getWidth(), (int) fader["masters"][densities[d]][0]);
        EXPECT_EQ (cap.getHeight(), (int) fader["masters"][densities[d]][1]);
    }
}

// Checks each knob at both densities. The body is one square picture; cap and light are sheets
// with one cell per frame, filled row by row, and at[f] says where on the body the cell of frame f
// belongs. The light sheet has to match the cap sheet in size, so one cell grid serves both.
TEST (ArtContracts, KnobSheetsMatchTheirMasters)
{
    for (const auto& [set, k] : knobEntries())
    {
        const auto frames = (int) k["frames"];
        const auto px = (int) k["px"];
        const auto centreX = (double) k["centre"][0], centreY = (double) k["centre"][1];
        for (int d = 0; d < 2; ++d)
        {
            SCOPED_TRACE (set + " knob " + std::to_string (px) + " " + densities[d]);
            const auto sheet = k["masters"][densities[d]];
            const auto size = (int) sheet["size"], cols = (int) sheet["cols"];
            const auto cw = (int) sheet["cell"][0], ch = (int) sheet["cell"][1];
            // Division rounded up, as the last row may be only partly filled: 61 frames in 8
            // columns would take (61 + 7) / 8 = 8 rows.
            const auto rows = (frames + cols - 1) / cols;

            const auto body = decodeMaster (set, k["body"].toString().toStdString(), densities[d]);
            const auto cap = decodeMaster (set, k["cap"].toString().toStdString(), densities[d]);
            const auto light = decodeMaster (set, k["light"].toString().toStdString(), densities[d]);
            ASSERT_EQ (body.getBounds(), juce::Rectangle<int> (size, size));
            ASSERT_EQ (cap.getBounds(), juce::Rectangle<int> (cols * cw, rows * ch));
            ASSERT_EQ (light.getBounds(), cap.getBounds());
            EXPECT_EQ (size, (int) std::lround ((double) k["frame"] * factors[d]));
            // Dimmed pictures are optional in a contract; where given, they must have the size of
            // the normal ones, so the same cells and positions fit them.
            if (k.hasProperty ("dim"))
            {
                EXPECT_EQ (decodeMaster (set, k["dim"]["body"].toString().toStdString(), densities[d]).getBounds(),
                           body.getBounds());
                EXPECT_EQ (decodeMaster (set, k["dim"]["cap"].toString().toStdString(), densities[d]).getBounds(),
                           cap.getBounds());
            }

            // The glow has to come close to full brightness somewhere and be gone at the edge.
            // Only the outer border of the whole sheet is looked at, not that of each cell.
            const auto lightStats = maskStats (light, light.getBounds());
            EXPECT_GE (lightStats.max, 200);
            EXPECT_EQ (lightStats.borderMax, 0);

            const auto at = sheet["at"];
            // Positions are indexed by frame below, so their number has to be right before the
            // loop starts.
            ASSERT_EQ (at.size(), frames);
            const juce::Image::BitmapData capData (cap, juce::Image::BitmapData::readOnly);
            const auto R = px * 0.5 * factors[d];
            for (int f = 0; f < frames; ++f)
            {
                SCOPED_TRACE ("frame " + std::to_string (f));
                const juce::Rectangle<int> cell ((int) at[f][0], (int) at[f][1], cw, ch);
                EXPECT_TRUE (body.getBounds().contains (cell));

                // The indicator's alpha centroid, placed on the body, must point where the frame says.
                const auto cx = (f % cols) * cw, cy = (f / cols) * ch;
                double sum = 0, sx = 0, sy = 0;
                for (int y = 0; y < ch; ++y)
                    for (int x = 0; x < cw; ++x)
                    {
                        // Pixels are read at the cell's place in the sheet but weighted at its
                        // place on the body. The half pixel moves each weight to the pixel's
                        // centre.
                        const auto a = capData.getPixelColour (cx + x, cy + y).getAlpha();
                        sum += a;
                        sx += a * (cell.getX() + x + 0.5);
                        sy += a * (cell.getY() + y + 0.5);
                    }
                // An empty frame would make the divisions below 0 / 0.
                ASSERT_GT (sum, 0.0);
                const auto dx = sx / sum - centreX * size, dy = sy / sum - centreY * size;
                // The frames sweep 270 degrees evenly from -135 to 135: with 61 frames a step is
                // 4.5 degrees and frame 30 points straight up. The formula needs at least two
                // frames.
                const auto expected = -135.0 + 270.0 * f / (frames - 1);
                // With y growing downwards, atan2 (dx, -dy) is 0 at the top and grows clockwise,
                // so a point to the right gives 90 degrees. The remainder then folds the
                // difference into -180 to 180, so 359 counts as -1.
                auto angle = std::atan2 (dx, -dy) * 180.0 / pi - expected;
                angle = std::remainder (angle, 360.0);
                EXPECT_NEAR (angle, 0.0, 3.0);
                // The centroid lies at 0.62 of the radius, give or take a tenth. A 56 px knob at
                // x36 has R = 56 * 0.5 * 3.6 = 100.8, so about 62.5 pixels.
                EXPECT_NEAR (std::hypot (dx, dy) / R, 0.62, 0.062);
            }
        }
    }
}

// Crops are checked against the deck at both densities and against the decoded pictures. After
// that, the states and lights of the regions must refer to crops that stand exactly where the
// region puts them.
TEST (ArtContracts, CropsAndRegionsFitTheirPictures)
{
    const auto pendeck = contract ("pendeck");
    const auto crops = pendeck["crops"];
    const juce::Rectangle<int> deckDesign (1240, 840);

    for (const auto& member : crops.getDynamicObject()->getProperties())
    {
        const auto name = member.name.toString().toStdString();
        SCOPED_TRACE (name);
        const auto x2 = rectOf (member.value["x2"]), x36 = rectOf (member.value["x36"]);
        EXPECT_TRUE (juce::Rectangle<int> (2480, 1680).contains (x2));
        EXPECT_TRUE (juce::Rectangle<int> (4464, 3024).contains (x36));
        // 3.6 / 2 = 1.8. Each edge is compared by itself with room for rounding: a left edge of
        // 101 in x2 scales to 181.8, and both 181 and 182 pass.
        EXPECT_NEAR (x36.getX(), x2.getX() * 1.8, 1.0);
        EXPECT_NEAR (x36.getY(), x2.getY() * 1.8, 1.0);
        EXPECT_NEAR (x36.getRight(), x2.getRight() * 1.8, 1.0);
        EXPECT_NEAR (x36.getBottom(), x2.getBottom() * 1.8, 1.0);
        EXPECT_EQ (decodeMaster ("pendeck", name, "x2").getBounds(),
                   juce::Rectangle<int> (x2.getWidth(), x2.getHeight()));
        EXPECT_EQ (decodeMaster ("pendeck", name, "x36").getBounds(),
                   juce::Rectangle<int> (x36.getWidth(), x36.getHeight()));
    }

    for (const auto& region : pendeck["regions"].getDynamicObject()->getProperties())
    {
        SCOPED_TRACE (region.name.toString());
        const auto r = region.value;
        const auto rect = rectOf (r["rect"]);
        const auto type = r["type"].toString();
        // The contract stores a bay's key rectangles as an array and a single key's as one value.
        // Put into one list, both kinds can share the checks that follow.
        if (type == "bay" || type == "key")
        {
            EXPECT_TRUE (deckDesign.contains (rect));
            std::vector<juce::Rectangle<int>> keys;
            if (type == "bay")
                for (const auto& k : *r["keys"].getArray())
                    keys.push_back (rectOf (k));
            else
                keys.push_back (rectOf (r["key"]));
            EXPECT_EQ (keys.size(), type == "bay" ? 4u : 1u);
            EXPECT_EQ (r["lights"].size(), (int) keys.size());
            for (const auto& key : keys)
                EXPECT_TRUE (rect.contains (key));

            // A state slot's index is a bit mask of pressed keys. i & (i - 1) is 0 for a single
            // bit, so with four keys the slots 1, 2, 4 and 8 name a picture, while 0 and two-key
            // masks such as 3 are empty. With one key only slot 1 is filled.
            for (int i = 0; i < r["states"].size(); ++i)
            {
                const auto state = r["states"][i].toString();
                const auto isKeyBit = i > 0 && (i & (i - 1)) == 0 && (size_t) i <= (1u << (keys.size() - 1));
                EXPECT_EQ (state.isNotEmpty(), isKeyBit) << "state slot " << i;
                // A state picture covers the whole region, not just the pressed key, so its x2
                // crop is the region's rectangle doubled.
                if (state.isNotEmpty())
                    EXPECT_EQ (rectOf (crops[juce::Identifier (state)]["x2"]), rect * 2) << state;
            }
            // Lights are paired with keys by index: light i has to lie inside key i.
            for (int i = 0; i < r["lights"].size(); ++i)
            {
                const auto light = r["lights"][i];
                const auto lightRect = rectOf (light["rect"]);
                EXPECT_TRUE (keys[(size_t) i].contains (lightRect));
                EXPECT_EQ (rectOf (crops[juce::Identifier (light["file"].toString())]["x2"]), lightRect * 2);
            }
        }
        else
        {
            // For these two types only the lights are checked; each needs a crop at exactly twice
            // its design rectangle.
            EXPECT_TRUE (type == "rings" || type == "lamps") << type;
            EXPECT_EQ (r["lights"].size(), type == "rings" ? 18 : 2);
            for (const auto& light : *r["lights"].getArray())
                EXPECT_EQ (rectOf (crops[juce::Identifier (light["file"].toString())]["x2"]),
                           rectOf (light["rect"]) * 2);
        }
    }
}

TEST (ArtContracts, LightMasksAreDarkAtTheirBordersAndRingsSitOnTheirRadius)
{
    const auto crops = contract ("pendeck")["crops"];
    for (const auto& member : crops.getDynamicObject()->getProperties())
    {
        const auto name = member.name.toString();
        // Light masks are picked by name alone: keys_l0 contains _l, a state such as keys_m1 does
        // not.
        if (!name.contains ("_l"))
            continue;
        for (int d = 0; d < 2; ++d)
        {
            SCOPED_TRACE ((name + " " + densities[d]).toStdString());
            const auto mask = decodeMaster ("pendeck", name.toStdString(), densities[d]);
            const auto stats = maskStats (mask, mask.getBounds());
            EXPECT_GE (stats.max, 200);
            EXPECT_EQ (stats.borderMax, 0);

            if (!name.startsWith ("ring_l"))
                continue;
            // The design crop is the knob's centre +- (ring radius + 4); the master crop holds it rounded outwards.
            const auto design = rectOf (member.value["x2"]).toDouble() / 2.0;
            // Takes the 4 units of margin off again: a crop 96 wide in x2 is 48 in design units,
            // giving a radius of 48 / 2 - 4 = 20, which is 72 pixels at x36.
            const auto radius = (design.getWidth() / 2.0 - 4.0) * factors[d];
            const auto crop = rectOf (member.value[densities[d]]);
            // The ring's centre in mask pixels. It is not simply the middle of the mask, because
            // rounding outwards can add more on one side than on the other.
            const auto centreX = design.getCentreX() * factors[d] - crop.getX();
            const auto centreY = design.getCentreY() * factors[d] - crop.getY();
            const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
            // Only pixels of at least half brightness count, so the soft glow may spread further.
            // The allowed distance is 1.5 design units, 3 pixels at x2 and 5.4 at x36. The
            // assertion ends the test at the first stray pixel, which avoids a flood of messages.
            for (int y = 0; y < mask.getHeight(); ++y)
                for (int x = 0; x < mask.getWidth(); ++x)
                    if (data.getPixelColour (x, y).getRed() >= 128)
                        ASSERT_NEAR (std::hypot (x + 0.5 - centreX, y + 0.5 - centreY), radius, 1.5 * factors[d])
                            << "bright pixel at " << x << ", " << y;
        }
    }
}

TEST (ArtContracts, PartPicturesAreWindowsOfTheDeck)
{
    const auto pendeck = contract ("pendeck");
    for (int d = 0; d < 2; ++d)
    {
        SCOPED_TRACE (densities[d]);
        const auto deck = decodeMaster ("pendeck", "deck", densities[d]);
        ASSERT_TRUE (deck.isValid());
        const juce::Image::BitmapData deckData (deck, juce::Image::BitmapData::readOnly);

        // The placeholder colour the contract gives stands for the whole deck.
        double mean[3]{};
        for (int y = 0; y < deck.getHeight(); y += 2)
            for (int x = 0; x < deck.getWidth(); x += 2)
                for (int c = 0; c < 3; ++c)
                    mean[c] += channelAt (deckData, x, y, c);
        // Rounded up to match the loops, which start at 0 and take every second pixel: 5 rows are
        // read at 0, 2 and 4, and (5 + 1) / 2 = 3.
        const auto samples = (double) ((deck.getHeight() + 1) / 2) * ((deck.getWidth() + 1) / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (mean[c] / samples, (int) pendeck["mean"][c], 6.0);

        for (const auto& region : pendeck["regions"].getDynamicObject()->getProperties())
        {
            const auto r = region.value;
            if (r["type"] != juce::var ("bay") && r["type"] != juce::var ("key"))
                continue;
            const auto isBay = r["type"] == juce::var ("bay");
            for (int i = 0; i < (isBay ? 4 : 1); ++i)
            {
                // Slot 1 << i is the picture with only key i pressed, so keys 0 to 3 use slots 1,
                // 2, 4 and 8. A single key uses slot 1.
                const auto state = r["states"][isBay ? 1 << i : 1].toString();
                SCOPED_TRACE (state.toStdString());
                const auto crop = rectOf (pendeck["crops"][juce::Identifier (state)][densities[d]]);
                const auto part = decodeMaster ("pendeck", state.toStdString(), densities[d]);
                ASSERT_EQ (part.getWidth(), crop.getWidth());
                const juce::Image::BitmapData partData (part, juce::Image::BitmapData::readOnly);

                // Only the pressed key (and its shadow) may differ from the deck beneath.
                const auto key = rectOf (isBay ? r["keys"][i] : r["key"]).toFloat();
                // The key plus 3 design units all round, in deck pixels: a key from 100 to 140
                // widens to 97 to 143, so 194 to 286 in x2. Picture pixels are tested with the
                // crop's corner added, because this rectangle is not relative to the crop.
                const auto changed = (key.expanded (3.0f) * (float) factors[d]).toNearestIntEdges();
                double outsideSum = 0, insideSum = 0;
                int outsideCount = 0, insideCount = 0, outsideMax = 0;
                for (int y = 0; y < part.getHeight(); ++y)
                    for (int x = 0; x < part.getWidth(); ++x)
                    {
                        int diff = 0;
                        // The difference is summed over three channels, so the limits below apply
                        // to all three together: 24 is 8 per channel on average.
                        for (int c = 0; c < 3; ++c)
                            diff += std::abs (channelAt (partData, x, y, c) -
                                              channelAt (deckData, crop.getX() + x, crop.getY() + y, c));
                        EXPECT_EQ (partData.getPixelColour (x, y).getAlpha(), 255);
                        if (changed.contains (crop.getX() + x, crop.getY() + y))
                        {
                            insideSum += diff;
                            ++insideCount;
                        }
                        else
                        {
                            outsideSum += diff;
                            outsideMax = std::max (outsideMax, diff);
                            ++outsideCount;
                        }
                    }
                // The widened key may cover the whole picture, leaving no pixel outside to
                // average.
                if (outsideCount > 0)
                {
                    EXPECT_LT (outsideSum / outsideCount, 3.0);
                    EXPECT_LE (outsideMax, 24);
                }
                EXPECT_GT (insideSum / insideCount, 6.0) << "the pressed key must look different";
            }
        }
    }
}

// Reads the same contracts through the store, compares its typed fields with fixed figures and
// with the contracts themselves, and finally lets the store render from them.
TEST (ArtContracts, TheStoreReadsBothContractsAsWritten)
{
    using Store = ostrel::family::art::Store;
    Store store (ostrel::family::art::familyResourceTable());
    store.registerSet ("pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames,
                       PendeckData::namedResourceListSize, &PendeckData::getNamedResource);

    const auto* family = store.findSet ("family");
    ASSERT_NE (family, nullptr);
    EXPECT_TRUE (family->hasLamp);
    EXPECT_FLOAT_EQ (family->lamp.r, 3.6f);
    // Size and frame count of each family knob. Looking up a size the store did not read throws,
    // which fails the test.
    const std::pair<int, int> familyKnobs[]{{48, 61}, {60, 61}, {72, 73}, {84, 91}};
    ASSERT_EQ (family->knobs.size(), 4u);
    for (const auto& [px, frames] : familyKnobs)
    {
        const auto& k = family->knobs.at (px);
        EXPECT_EQ (k.frames, frames);
        EXPECT_EQ (k.sheets[0].at.size(), (size_t) frames);
        EXPECT_EQ (k.sheets[1].at.size(), (size_t) frames);
        EXPECT_TRUE (k.dimBody.isNotEmpty() && k.dimCap.isNotEmpty());
    }

    // Geometry is whatever the contracts say; it is compared with them, not with figures of the
    // generator copied here, which any change of the art would break without a fault.
    for (const auto& [set, entry] : knobEntries())
    {
        const auto* read = store.findSet (set);
        ASSERT_NE (read, nullptr);
        const auto& k = read->knobs.at ((int) entry["px"]);
        EXPECT_EQ (k.centre, juce::Point<float> ((float) entry["centre"][0], (float) entry["centre"][1]))
            << set << " knob " << (int) entry["px"];
    }

    const auto* pendeck = store.findSet ("pendeck");
    ASSERT_NE (pendeck, nullptr);
    EXPECT_EQ (pendeck->frame[0], 1240);
    EXPECT_EQ (pendeck->frame[1], 840);
    EXPECT_EQ (pendeck->deck, "deck");
    // The mean colour arrives packed with full alpha: 0x0e, 0x10 and 0x14 are the channels 14, 16
    // and 20.
    EXPECT_EQ (pendeck->mean, 0xff0e1014u);
    EXPECT_TRUE (pendeck->hasHeader);
    EXPECT_FLOAT_EQ (pendeck->headerHeight, 48.0f);
    EXPECT_EQ (pendeck->headerPits.size(), 3u);
    EXPECT_EQ (pendeck->knobs.size(), 2u);
    EXPECT_EQ (pendeck->crops.size(), 44u);
    EXPECT_EQ (pendeck->regions.size(), 8u);
    EXPECT_FALSE (pendeck->hasLamp);
    EXPECT_EQ (pendeck->regions.at ("keys").keys.size(), 4u);
    EXPECT_EQ (pendeck->regions.at ("keys").states[8], "keys_m8");
    const auto tapKey = contract ("pendeck")["regions"]["tap"]["key"];
    ASSERT_EQ (pendeck->regions.at ("tap").keys.size(), 1u);
    EXPECT_EQ (pendeck->regions.at ("tap").keys[0],
               juce::Rectangle<float> ((float) tapKey[0], (float) tapKey[1], (float) tapKey[2], (float) tapKey[3]));
    EXPECT_EQ (pendeck->regions.at ("tap").states[1], "tap_down");
    EXPECT_EQ (pendeck->regions.at ("rings").lights.size(), 18u);

    // The family set stands in for what the named set lacks: pendeck has knobs of 40 and 56 only,
    // so 84 comes from family, and so does the lamp.
    EXPECT_EQ (store.knobSet ("pendeck", 84), family);
    EXPECT_EQ (store.knobSet ("pendeck", 56), pendeck);
    EXPECT_EQ (store.lampSet ("pendeck"), family);
    EXPECT_EQ (store.font (13.0f, 0, 0.0f).getTypefaceName(), "Archivo");

    // The store's own renders find every master the contracts name.
    const ostrel::family::art::Glow glow{0xffffa94d, 1.0f, 0.0f, 1.0f};
    const auto knob = store.renderKnob ("pendeck", 56, 30, glow, 168, false);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (168, 168));
    const auto patch = store.renderPatch ("pendeck", "keys_m1", {{"keys_l0", glow}}, 2480, 1680, {});
    ASSERT_TRUE (patch.image.isValid());
    // At twice the design size a patch stands where the contract's x2 crop of its part does.
    EXPECT_EQ (juce::Rectangle<int> (patch.x, patch.y, patch.w, patch.h),
               rectOf (contract ("pendeck")["crops"]["keys_m1"]["x2"]));
}
