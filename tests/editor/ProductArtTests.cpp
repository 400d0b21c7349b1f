// The product art set's registration, its master choice, the face's text helpers, the shared
// image cache and the accent's second shade.

#include "editor/face/Accent.h"
#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/LightType.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ProductImages.h"
#include "family/art/FamilyResources.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using ostrel::family::art::Store;

// The set goes into a Store local to the test, so the store other tests share stays untouched.
// Registering must be repeatable: a second call finds the four override keys in place and adds
// nothing.
TEST (ProductArtSet, RegistersOnceWithBothFaderMastersAsOverrides)
{
    Store store (ostrel::family::art::familyResourceTable());
    tvn::face::registerProductSet (store);
    const auto* set = store.findSet ("pendeck");
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->count, 109);
    const std::vector<juce::String> expected{"fader_cap_x2.png", "fader_cap_x36.png", "fader_light_x2.png",
                                             "fader_light_x36.png"};
    std::vector<juce::String> keys;
    for (const auto& [key, bytes] : set->overrides)
        keys.push_back (key);
    // The vectors are compared element by element in the container's iteration order. The x2 names
    // come before the x36 ones because "2" sorts before "3".
    EXPECT_EQ (keys, expected);

    tvn::face::registerProductSet (store);
    EXPECT_EQ (store.findSet ("pendeck")->overrides.size(), expected.size());
}

// A master counts as present whatever its extension, so registration must not put a .png beside an
// existing .jpg of the same name.
TEST (ProductArtSet, AnOverrideUnderTheOtherExtensionIsNotAddedAgain)
{
    Store store (ostrel::family::art::familyResourceTable());
    // The array is static so that it outlives the store, which keeps the pointer rather than a
    // copy. Its bytes lack a PNG signature, and the store files them under .jpg.
    static const char notPng[] = "JFIF-ish bytes";
    store.addResource ("pendeck", "fader_cap_x2", notPng, (int) sizeof (notPng));
    tvn::face::registerProductSet (store);

    const auto& overrides = store.findSet ("pendeck")->overrides;
    EXPECT_EQ (overrides.count ("fader_cap_x2.jpg"), 1u);
    EXPECT_EQ (overrides.count ("fader_cap_x2.png"), 0u);
    // Comparing addresses shows that the earlier bytes are still the registered ones, which equal
    // contents alone would not prove.
    EXPECT_EQ (overrides.at ("fader_cap_x2.jpg").data, (const void*) notPng);
    // The skip works per file: one master that is already there does not stop the others from
    // being added.
    EXPECT_EQ (overrides.count ("fader_light_x2.png"), 1u);
}

TEST (ProductArtSet, PrepareArtPicksTheMasterDensityByScale)
{
    auto& store = tvn::face::deckStore();
    EXPECT_EQ (&tvn::face::deckStore(), &store);
    ASSERT_TRUE (store.hasMaster (*store.findSet ("pendeck"), "fader_light", 1));

    // A scale just above 2 still takes the x2 master. Together with the 2.5 below, this pins the
    // switch to x36 somewhere above 2.001 and no higher than 2.5.
    tvn::face::prepareArt ("fader_light", 2.001);
    EXPECT_TRUE (store.isCached ("pendeck|fader_light_x2"));
    // The store is shared by the whole process, so this holds only while nothing has prepared the
    // fader light at a larger scale earlier in the run.
    EXPECT_FALSE (store.isCached ("pendeck|fader_light_x36"));

    tvn::face::prepareArt ("fader_light", 2.5);
    EXPECT_TRUE (store.isCached ("pendeck|fader_light_x36"));
}

TEST (FaceText, WithMinusSignReplacesOnlyALeadingHyphen)
{
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    // Only the first character counts: "--1" keeps its second hyphen, "2-1" keeps its inner one,
    // and an empty string stays empty.
    const std::vector<std::pair<juce::String, juce::String>> cases{
        {"-3.0", minus + "3.0"}, {"3", "3"}, {"", ""}, {"--1", minus + "-1"}, {"2-1", "2-1"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ (tvn::face::withMinusSign (in), out) << in;
}

// Draws on a transparent image and measures the painted columns, so the check covers where the
// glyphs land and not just the computed width.
TEST (FaceText, CentredTextSitsOnItsCentre)
{
    const auto font = tvn::face::storeFont (14.0, 0, 0.0f);
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        tvn::face::drawTextCentred (g, font, juce::Colours::white, "MMMM", 100.0f, 30.0f);
    }
    // The starting values are inverted on purpose: if nothing is painted, maxX stays at -1 below
    // minX at 200, and the assertion after the loop stops the test.
    int minX = image.getWidth(), maxX = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 64)
                minX = std::min (minX, x), maxX = std::max (maxX, x);
    ASSERT_GE (maxX, minX);
    EXPECT_NEAR ((minX + maxX) / 2.0, 100.0, 2.0);
    // Painted glyphs are slightly narrower than their advance width because of the side bearings,
    // hence the tolerance of 3 pixels.
    EXPECT_NEAR (maxX - minX, tvn::face::storeTextWidth (font, "MMMM"), 3.0);
}

TEST (FaceText, LightFaceAndFaceFontWeights)
{
    auto* light = tvn::face::LightType::getInstance();
    ASSERT_NE (light, nullptr);
    ASSERT_NE (light->typeface, nullptr);
    EXPECT_EQ (tvn::face::LightType::getInstance(), light);

    auto& store = ostrel::family::art::Store::getInstance();
    EXPECT_NE (light->typeface.get(), store.font (12.0f, 0, 0.0f).getTypefacePtr().get());
    // Semibold from 13 up, regular below.
    EXPECT_EQ (tvn::face::faceFont (12.9f, 0.12f).getTypefacePtr(), store.font (12.9f, 0, 0.12f).getTypefacePtr());
    EXPECT_EQ (tvn::face::faceFont (13.0f, 0.0f).getTypefacePtr(), store.font (13.0f, 1, 0.0f).getTypefacePtr());
    // Guards the two checks above: if both weights gave the same typeface, they would pass
    // wherever the threshold lay.
    EXPECT_NE (store.font (13.0f, 1, 0.0f).getTypefacePtr(), store.font (13.0f, 0, 0.0f).getTypefacePtr());
    EXPECT_FLOAT_EQ (tvn::face::faceFont (10.0f, 0.12f).getExtraKerningFactor(), 0.12f);
}

TEST (FaceRing, SegmentCoversOnlyTheBandBetweenItsAngles)
{
    // Angles run clockwise from straight up, in radians. The first point, at 0.7, is about (62.9,
    // 34.7), well inside 0 to 1.5, while straight down is about 3.14 and falls outside.
    const auto band = tvn::face::ringSegment ({50.0f, 50.0f}, 20.0f, 3.0f, 1.5f, 0.0f);
    EXPECT_TRUE (band.contains (50.0f + 20.0f * std::sin (0.7f), 50.0f - 20.0f * std::cos (0.7f)));
    EXPECT_FALSE (band.contains (50.0f, 50.0f - 10.0f)); // inside the hole
    EXPECT_FALSE (band.contains (50.0f, 50.0f + 20.0f)); // outside the angles
    EXPECT_FALSE (band.contains (50.0f, 50.0f - 24.0f)); // beyond the band
}

//==============================================================================
TEST (AccentShade, SecondShadeTruncatesTheWholeProduct)
{
    // The values fit a mix of 66/255 towards white with the fraction dropped at the end. For 0x4a,
    // 74 + 181 * 66 / 255 is about 120.8, which gives 120 (0x78) where rounding would give 121.
    // Alpha is kept, as the 0x80 case shows.
    const std::vector<std::pair<juce::uint32, juce::uint32>> cases{{0xff6fd8ff, 0xff94e2ff}, {0xffff4a2b, 0xffff7861},
                                                                   {0xffffa94d, 0xffffbf7b}, {0xffc46bff, 0xffd391ff},
                                                                   {0xff86efc1, 0xffa5f3d1}, {0x80000000, 0x80424242}};
    for (const auto& [accent, shade] : cases)
        EXPECT_EQ (tvn::face::secondShade (juce::Colour (accent)).getARGB(), shade) << std::hex << accent;
}

TEST (AccentShade, CharacterIndexRoundsHalfAwayFromZero)
{
    // 2.5 must give 3, where rounding half to even would give 2, and -0.5 must give -1 and not 0.
    const std::vector<std::pair<float, int>> cases{{0.5f, 1}, {1.49f, 1}, {2.5f, 3}, {-0.5f, -1}, {3.0f, 3}};
    for (const auto& [raw, index] : cases)
        EXPECT_EQ (tvn::face::characterIndex (raw), index) << raw;
    // Converting NaN to int is undefined in C++, so NaN needs an answer of its own.
    EXPECT_EQ (tvn::face::characterIndex (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (tvn::face::characterAccent (7).getARGB(), 0xff6fd8ffu);
}

//==============================================================================
using tvn::face::ProductImages;

// Takes a lease as a user of the cache would. The first caller for a key pair fills the entry and
// adds its 400 bytes (10 x 10 pixels of 4 bytes) to the total; later callers only raise the use
// count.
ProductImages::Lease leaseOf (ProductImages& images, const juce::String& k1, const juce::String& k2)
{
    // Held until the lease has been built, so no other thread can erase the entry between the
    // lookup and the count going up.
    const juce::ScopedLock sl (images.lock);
    auto& entry = images.findOrInsert (k1, k2);
    if (!entry.image.isValid())
    {
        entry.image = juce::Image (juce::Image::ARGB, 10, 10, true);
        entry.bytes = 400;
        images.totalBytes += entry.bytes;
    }
    ++entry.useCount;
    return {&images, k1, k2, entry.image};
}

TEST (ProductImagesCache, LeasesShareAnEntryAndTheLastReleaseErasesIt)
{
    auto images = ProductImages::getShared();
    auto first = leaseOf (*images, "stage", "a");
    auto second = leaseOf (*images, "stage", "a");
    auto other = leaseOf (*images, "stage", "b");
    EXPECT_EQ (images->entries.size(), 2u);
    EXPECT_EQ (images->totalBytes, 800);
    // Equal juce::Image objects refer to the same pixel data, so this shows sharing and not merely
    // two images that look alike.
    EXPECT_EQ (first.image, second.image);

    // A move hands over the hold without changing the count: "stage", "a" stays at 2 and the
    // source loses its owner.
    ProductImages::Lease moved (std::move (first));
    EXPECT_EQ (first.owner, nullptr);
    first.release(); // a lease that holds nothing gives back nothing
    EXPECT_EQ (images->entries.at ({"stage", "a"}).useCount, 2);

    // The count drops from 2 to 1 and the entry stays. The next release takes it to 0, which
    // erases the entry and brings the total from 800 to 400.
    moved.release();
    EXPECT_EQ (images->entries.size(), 2u);
    second.release();
    EXPECT_EQ (images->entries.count ({"stage", "a"}), 0u);
    EXPECT_EQ (images->totalBytes, 400);
    EXPECT_FALSE (second.image.isValid());
    EXPECT_TRUE (second.key1.isEmpty());

    ProductImages::Lease none;
    none.release();
    EXPECT_EQ (images->entries.size(), 1u);
}

TEST (ProductImagesCache, OneInstanceWhileHeldAndAFreshOneAfter)
{
    // A weak pointer watches the instance without keeping it alive.
    std::weak_ptr<ProductImages> old;
    {
        auto a = ProductImages::getShared();
        auto b = ProductImages::getShared();
        EXPECT_EQ (a, b);
        // Declared after the shared pointers, so it is destroyed first and gives its entry back
        // while the cache still exists.
        auto lease = leaseOf (*a, "k", "v");
        old = a;
    }
    EXPECT_TRUE (old.expired());
    auto fresh = ProductImages::getShared();
    EXPECT_TRUE (fresh->entries.empty());
    EXPECT_EQ (fresh->totalBytes, 0);
}

TEST (ProductImagesCache, GetSharedFromManyThreadsGivesOneInstance)
{
    {
        // Nobody holds one: instances are made and dropped while the threads race.
        std::vector<std::thread> racers;
        // This phase has no expectations of its own: it fails by crashing or hanging if creation,
        // lookup and destruction of the instance collide.
        for (int t = 0; t < 6; ++t)
            racers.emplace_back (
                []
                {
                    for (int i = 0; i < 500; ++i)
                    {
                        auto images = ProductImages::getShared(); // declared before its lease
                        auto lease = leaseOf (*images, "r", "x");
                    }
                });
        for (auto& thread : racers)
            thread.join();
    }

    // Holding one instance pins it, so every later call must return this one, and the counts can
    // be checked once the threads are done.
    auto held = ProductImages::getShared();
    std::vector<std::thread> threads;
    std::atomic<int> different{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    auto mine = ProductImages::getShared();
                    if (mine != held)
                        ++different;
                    // Eight threads share seven keys, so inserting, counting and erasing the same
                    // entry overlap constantly.
                    auto lease = leaseOf (*mine, "t", juce::String (i % 7));
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (different.load(), 0);
    // Every lease has been released by now, so an entry or byte left over would mean that a count
    // was lost in the race.
    EXPECT_TRUE (held->entries.empty());
    EXPECT_EQ (held->totalBytes, 0);
}
} // namespace
