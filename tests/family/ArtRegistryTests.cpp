/*
 * Checks how a store turns registered file tables and their JSON contracts into sets, and how it
 * finds resources, knobs, lamps and fonts in them. A test builds a fake set in memory, registers
 * it under a name and reads the result back through findSet or a lookup. Most tests share one
 * private store, where the first registration of a name wins, so each needs set names of its own.
 * The fallback test makes a separate store, because it needs a family set with content.
 */
#include "family/art/Store.h"
#include "tests/family/art_fixtures.h"
#include "tests/family/art_images.h"

#include <gtest/gtest.h>

using namespace ostrel::family::art;
using namespace pendrel::test::art;

namespace
{
// Mixes good entries with short arrays, wrong types, fractions and repeated names, so that the
// test below can pin what the reader makes of each. A change here needs a matching change in the
// expected values.
const char* trickyContract = R"json({
  "family": 1, "set": "tricky", "masters": {"x2": 2.0, "x36": 3.6}, "headkey": {"h": 3},
  "frame": [1240.4, 839.6],
  "deck": "deck",
  "mean": [300, -5, 20],
  "lamp": {"size": [20.4, 19.6], "centre": [10, 9.5], "body": "lamp_body", "light": "lamp_light"},
  "header": {"pits": [[1, 2], [3], "bad", [5.5, 6.5]]},
  "knobs": {
    "first":   {"px": 48, "frames": 61, "frame": 72, "body": "old", "cap": "c", "light": "l"},
    "dropped": {"px": 0, "frames": 61},
    "noFrames": {"px": 30},
    "second":  {"px": 48, "frames": 3, "frame": 72.5, "body": "knob48_body", "cap": "knob48_cap",
                "light": "knob48_light", "centre": [0.25], "radius": -1, "mean": [1, 2],
                "dim": {"body": "knob48_bodydim", "cap": "knob48_capdim", "lowerLight": 0.5},
                "masters": {"x2": {"size": 144, "cols": 0, "cell": [48.6, 49.2], "at": [[1.4, 2.6], 7, [3, 4]]},
                            "x36": {"size": 259, "cols": 9}}},
    "other":   {"px": 60, "frames": 61, "frame": 90, "centre": [0.4, 0.6], "radius": 0.3, "mean": [10, 20, 30]}
  },
  "crops": {"keys_m1": {"x2": [1, 2, 3, 4], "x36": [5, 6, 7]}, "keys_m1": {"x2": [9, 9, 9, 9], "x36": [1, 1, 1, 1]}},
  "regions": {
    "keys": {"type": "bay", "rect": [10, 20, 30, 40], "states": ["keys_m1", ""],
             "lights": [{"file": "keys_l0", "rect": [1, 2, 3, 4]}],
             "keys": [[1, 2, 3, 4], [5]], "key": [9, 9, 9, 9], "seats": [1.5, 2.5], "seatY": 7.25,
             "cap": [3, 4], "centre": [5, 6], "r": 2.5},
    "tap": {"type": "key", "key": "not a rectangle"}
  }
})json";

// Both objects are built on the first call, the family set first because the store is constructed
// from its table. Registrations stay in the store from one test to the next.
Store& privateStore()
{
    // A private store whose family set is empty; registry tests need no shared state. It is
    // deleted with the other shutdown objects.
    static FakeSet& family = FakeSet::make ("registry-family");
    static Store* store = new Store (family.table());
    return *store;
}
} // namespace

TEST (ArtContract, ReadsEveryFieldWithItsDefaults)
{
    auto& store = privateStore();
    FakeSet::make ("tricky").add ("contract.json", trickyContract).registerWith (store, "tricky");
    const auto* set = store.findSet ("tricky");
    ASSERT_NE (set, nullptr);
    EXPECT_TRUE (set->parsed);

    // Fractions are rounded to the nearest whole number and not cut off: 1240.4 gives 1240 and
    // 839.6 gives 840.
    EXPECT_EQ (set->frame[0], 1240);
    EXPECT_EQ (set->frame[1], 840);
    EXPECT_EQ (set->deck, "deck");
    // Components are limited to 0..255 before they are packed: 300 becomes 0xff, -5 becomes 0x00
    // and 20 becomes 0x14, with full alpha in front.
    EXPECT_EQ (store.meanColour (*set), 0xffff0014u);

    EXPECT_TRUE (set->hasLamp);
    EXPECT_EQ (set->lamp.size[0], 20);
    EXPECT_EQ (set->lamp.size[1], 20);
    EXPECT_EQ (set->lamp.centre, juce::Point<float> (10.0f, 9.5f));
    EXPECT_EQ (set->lamp.r, 0.0f) << "a lamp without r has radius 0, not the default";
    EXPECT_EQ (set->lamp.body, "lamp_body");

    EXPECT_TRUE (set->hasHeader);
    EXPECT_EQ (set->headerHeight, 0.0f) << "a header without h has height 0";
    // The short entry and the string are kept as (0, 0) instead of being dropped, so later pits
    // keep their index.
    ASSERT_EQ (set->headerPits.size(), 4u);
    EXPECT_EQ (set->headerPits[1], juce::Point<float>());
    EXPECT_EQ (set->headerPits[2], juce::Point<float>());
    EXPECT_EQ (set->headerPits[3], juce::Point<float> (5.5f, 6.5f));

    // Five entries leave two knobs. One has px 0, one has no frames, and two share px 48, which is
    // the key of the map.
    ASSERT_EQ (set->knobs.size(), 2u);
    const auto& k = set->knobs.at (48);
    EXPECT_EQ (k.frames, 3) << "the later entry with the same px wins";
    EXPECT_EQ (k.frame, 72.5f);
    EXPECT_EQ (k.body, "knob48_body");
    // An incomplete or unusable value falls back to its default as a whole. A centre with one
    // number gives (0.5, 0.5) and does not keep the 0.25, a radius of -1 gives a third, and a mean
    // of two numbers gives the default colour.
    EXPECT_EQ (k.centre, juce::Point<float> (0.5f, 0.5f));
    EXPECT_EQ (k.radius, 0.33333334f);
    EXPECT_EQ (k.mean, 0xff181a1eu);
    EXPECT_EQ (k.dimBody, "knob48_bodydim");
    EXPECT_EQ (k.dimCap, "knob48_capdim");
    // Index 0 holds the x2 sheet and index 1 the x36 sheet. A column count of 0 is raised to 1,
    // and cell sizes are rounded, so 48.6 and 49.2 both give 49.
    EXPECT_EQ (k.sheets[0].size, 144);
    EXPECT_EQ (k.sheets[0].cols, 1);
    EXPECT_EQ (k.sheets[0].cellWidth, 49);
    EXPECT_EQ (k.sheets[0].cellHeight, 49);
    // The bare 7 in the list keeps its slot as (0, 0), so the third position is still found at
    // index 2.
    ASSERT_EQ (k.sheets[0].at.size(), 3u);
    EXPECT_EQ (k.sheets[0].at[0], juce::Point<int> (1, 3));
    EXPECT_EQ (k.sheets[0].at[1], juce::Point<int>());
    EXPECT_EQ (k.sheets[0].at[2], juce::Point<int> (3, 4));
    EXPECT_EQ (k.sheets[1].size, 259);
    EXPECT_EQ (k.sheets[1].cols, 9);
    EXPECT_TRUE (k.sheets[1].at.empty());

    const auto& other = set->knobs.at (60);
    EXPECT_EQ (other.centre, juce::Point<float> (0.4f, 0.6f));
    EXPECT_EQ (other.radius, 0.3f);
    // The mean is listed as red, green, blue: 10, 20, 30 become 0x0a, 0x14, 0x1e.
    EXPECT_EQ (other.mean, 0xff0a141eu);
    EXPECT_TRUE (other.dimBody.isEmpty());

    // The name occurs twice in the JSON and the later entry replaces the earlier one, including
    // its x36 list of only three numbers.
    ASSERT_EQ (set->crops.size(), 1u);
    EXPECT_EQ (set->crops.at ("keys_m1").x2, juce::Rectangle<int> (9, 9, 9, 9));

    const auto& keys = set->regions.at ("keys");
    EXPECT_EQ (keys.type, "bay");
    EXPECT_EQ (keys.rect, juce::Rectangle<int> (10, 20, 30, 40));
    // The empty state name stays in the list, so the position of a state is kept.
    EXPECT_EQ (keys.states, juce::StringArray ({"keys_m1", ""}));
    ASSERT_EQ (keys.lights.size(), 1u);
    EXPECT_EQ (keys.lights[0].file, "keys_l0");
    EXPECT_EQ (keys.lights[0].rect, juce::Rectangle<int> (1, 2, 3, 4));
    // Two rectangles come from the "keys" list and one from the single "key". The one-number entry
    // becomes an empty rectangle and holds its index.
    ASSERT_EQ (keys.keys.size(), 3u);
    EXPECT_EQ (keys.keys[0], juce::Rectangle<float> (1, 2, 3, 4));
    EXPECT_TRUE (keys.keys[1].isEmpty());
    EXPECT_EQ (keys.keys[2], juce::Rectangle<float> (9, 9, 9, 9)) << "\"key\" comes after \"keys\"";
    EXPECT_EQ (keys.seats, (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ (keys.seatY, 7.25f);
    EXPECT_EQ (keys.cap[0], 3.0f);
    EXPECT_EQ (keys.cap[1], 4.0f);
    EXPECT_EQ (keys.centre, juce::Point<float> (5, 6));
    EXPECT_EQ (keys.r, 2.5f);

    const auto& tap = set->regions.at ("tap");
    // A "key" that is present but not a rectangle still adds one empty key, unlike a region with
    // no key at all.
    ASSERT_EQ (tap.keys.size(), 1u);
    EXPECT_TRUE (tap.keys[0].isEmpty());
}

TEST (ArtContract, MissingOrBrokenContractsKeepDefaults)
{
    auto& store = privateStore();
    // The length is passed explicitly, and the size read back further down must be the same 4
    // bytes.
    FakeSet::make ("nocontract").add ("deck_x2.png", std::string ("\x89PNG", 4)).registerWith (store, "nocontract");
    FakeSet::make ("broken").add ("contract.json", "{ \"knobs\": { \"a\": {\"px\": 4").registerWith (store, "broken");
    FakeSet::make ("notobject").add ("contract.json", "[1, 2, 3]").registerWith (store, "notobject");

    for (const char* name : {"nocontract", "broken", "notobject"})
    {
        const auto* set = store.findSet (name);
        ASSERT_NE (set, nullptr) << name;
        // The flag is true for a missing, a cut-off and a non-object contract alike. It tells that
        // reading is done, not that it succeeded.
        EXPECT_TRUE (set->parsed) << name;
        EXPECT_TRUE (set->knobs.empty()) << name;
        EXPECT_FALSE (set->hasLamp) << name;
        // These defaults hold only while the whole lamp or header section is absent. A section
        // that is present without its r or h gives 0, as the previous test shows.
        EXPECT_EQ (set->lamp.r, 3.6f) << name;
        EXPECT_EQ (set->headerHeight, 48.0f) << name;
        EXPECT_EQ (store.meanColour (*set), 0u) << name;
    }
    // A set without a contract still serves its files.
    int size = 0;
    EXPECT_NE (store.resourceData (*store.findSet ("nocontract"), "deck_x2.png", size), nullptr);
    EXPECT_EQ (size, 4);
}

TEST (ArtRegistry, RegistrationOverridesAndLookups)
{
    auto& store = privateStore();
    auto& first = FakeSet::make ("reg-first").add ("contract.json", R"({"deck": "first"})").add ("a_x2.png", "AAAA");
    auto& second = FakeSet::make ("reg-second").add ("contract.json", R"({"deck": "second"})");
    first.registerWith (store, "reg");
    second.registerWith (store, "reg");
    ASSERT_NE (store.findSet ("reg"), nullptr);
    EXPECT_EQ (store.findSet ("reg")->deck, "first") << "a second registration keeps the first table";

    EXPECT_EQ (store.findSet ("absent"), nullptr);

    const auto& set = *store.findSet ("reg");
    // Starting at -1 shows that a failed lookup itself sets the size to 0.
    int size = -1;
    EXPECT_EQ (store.resourceData (set, "A_x2.png", size), nullptr) << "names compare exactly";
    EXPECT_EQ (size, 0);
    EXPECT_EQ (store.resourceData (set, "", size), nullptr);

    // Overrides are found before the table; a name already present keeps its first bytes.
    static const char png[] = "\x89PNGfirst";
    // The store hands back the very pointer it was given, so the bytes must outlive the shared
    // store, and static arrays do.
    static const char jpeg[] = "\xff\xd8jpeg";
    store.addResource ("reg", "a_x2", png, 0);
    EXPECT_EQ (std::string (static_cast<const char*> (store.resourceData (set, "a_x2.png", size)), 4), "AAAA")
        << "an empty override is ignored";
    // The name is given without an extension. The leading bytes decide it: the PNG signature adds
    // .png, and 0xff 0xd8 adds .jpg. The 9 counts the signature byte, "PNG" and "first", without
    // the closing zero.
    store.addResource ("reg", "a_x2", png, 9);
    EXPECT_EQ (store.resourceData (set, "a_x2.png", size), png);
    EXPECT_EQ (size, 9);

    store.addResource ("reg", "b_x36", jpeg, 6);
    store.addResource ("reg", "b_x36", png, 9); // the .jpg form is present: nothing is added
    EXPECT_EQ (store.resourceData (set, "b_x36.jpg", size), jpeg);
    EXPECT_EQ (store.resourceData (set, "b_x36.png", size), nullptr);
    // Master 0 is x2 and master 1 is x36. "b" was added only as x36 and "a" exists only as x2.
    EXPECT_TRUE (store.hasMaster (set, "b", 1));
    EXPECT_FALSE (store.hasMaster (set, "b", 0));
    EXPECT_TRUE (store.hasMaster (set, "a", 0));

    // High density only above 2.001 and only with an x36 master.
    EXPECT_EQ (store.useHighDensity (set, "b", 2.001), 0);
    EXPECT_EQ (store.useHighDensity (set, "b", 2.0011), 1);
    EXPECT_EQ (store.useHighDensity (set, "a", 3.0), 0);

    // A set that only has overrides is not registered until its table arrives, then reads its contract.
    store.addResource ("late", "fader_cap_x2", png, 9);
    EXPECT_EQ (store.findSet ("late"), nullptr);
    FakeSet::make ("late").add ("contract.json", R"({"deck": "lateDeck"})").registerWith (store, "late");
    ASSERT_NE (store.findSet ("late"), nullptr);
    EXPECT_EQ (store.findSet ("late")->deck, "lateDeck");
    // The override that was added before the table is still found once the table has arrived.
    EXPECT_EQ (store.resourceData (*store.findSet ("late"), "fader_cap_x2.png", size), png);
}

TEST (ArtRegistry, KnobAndLampSetsFallBackToFamily)
{
    FakeSet& family = FakeSet::make ("fallback-family").add ("contract.json", R"({"lamp": {"size": [20, 20], "r": 3.6},
                                  "knobs": {"a": {"px": 48, "frames": 61}, "b": {"px": 60, "frames": 61}}})");
    // The table passed to the constructor becomes the set named "family", which the lookups below
    // fall back to.
    Store store (family.table());
    FakeSet::make ("fallback-product")
        .add ("contract.json", R"({"knobs": {"a": {"px": 40, "frames": 61}, "b": {"px": 56, "frames": 61}}})")
        .registerWith (store, "product");

    struct Case
    {
        int px;
        const char* expected;
    };
    // Sizes 40 and 56 exist only in the product and 48 and 60 only in the family. Size 50 is in
    // neither and gives null, since no nearest size is chosen.
    for (const auto& c :
         {Case{40, "product"}, Case{56, "product"}, Case{48, "family"}, Case{60, "family"}, Case{50, nullptr}})
    {
        const auto* set = store.knobSet ("product", c.px);
        if (c.expected == nullptr)
            EXPECT_EQ (set, nullptr) << c.px;
        else
            EXPECT_EQ (set != nullptr ? set->name : juce::String(), c.expected) << c.px;
    }
    // The product contract has no lamp section, so the family's lamp is used. The line after shows
    // that an unregistered product name also falls back to the family.
    ASSERT_NE (store.lampSet ("product"), nullptr);
    EXPECT_EQ (store.lampSet ("product")->name, "family");
    EXPECT_EQ (store.knobSet ("unknown", 48)->name, "family");
}

TEST (ArtRegistry, FontsFallBackToTheDefaultFaceByWeight)
{
    // This family set has no typefaces at all.
    auto& store = privateStore();
    // The arguments are the height, the weight (0 regular, 1 bold) and the extra kerning factor.
    // Without a typeface in the set, all three must still reach the default font.
    const auto regular = store.font (13.0f, 0, 0.0f);
    const auto bold = store.font (13.0f, 1, 0.0f);
    EXPECT_FLOAT_EQ (regular.getHeight(), 13.0f);
    EXPECT_FALSE (regular.isBold());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (store.font (13.0f, 7, 0.0f).isBold()) << "an invalid weight is not taken as bold";
    EXPECT_FLOAT_EQ (store.font (13.0f, 0, 0.05f).getExtraKerningFactor(), 0.05f);
}
