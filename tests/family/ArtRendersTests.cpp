/*
 * Drives the art store from resource lookup through decoded masters to rendered decks, patches,
 * knobs, lamps and sprites. Sets are registered first, because rendering finds them by name. Most
 * tests share the process-wide store, so images and counters carry over between them; a test that
 * needs an uncached image picks a size or colour of its own. Results are judged by pixels, by
 * cache key or by pixel data pointer, where equal pointers mean one shared image. The sprite tests
 * add the path from placeholder through bake and repaint to the final image.
 */
#include "family/art/FamilyResources.h"
#include "family/art/KnobSprite.h"
#include "family/art/Store.h"
#include "resources/ArtResources.h"
#include "tests/family/art_images.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

using namespace ostrel::family::art;
using namespace pendrel::test;
using namespace pendrel::test::art;

namespace
{
// The intensity of 0.92 is a whole number of thousandths. The knob frame test depends on that when
// it asks for 0.9204 and expects the same cached image.
const Glow accent{0xff6fd8ff, 0.92f, 0.0f, 1.0f};

/** The process-wide store with the product set registered as the product face registers it. */
Store& storeWithProductSet()
{
    // Runs again in each test that calls it, so one process registers "pendeck" repeatedly, and
    // the tests rely on the set staying usable after a repeat.
    auto& store = Store::getInstance();
    store.registerSet ("pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames,
                       PendeckData::namedResourceListSize, &PendeckData::getNamedResource);
    return store;
}

// Gives a master by its name without density suffix or extension. Density 0 is the x2 master: the
// override test replaces lamp_body_x2 and reads it back with 0. The set must be registered
// already, as the result of findSet is dereferenced unchecked.
juce::Image decoded (Store& store, const char* set, const char* name, int density)
{
    return store.master (*store.findSet (set), name, density);
}

/** The bounding box of the pixels in which two images of the same size differ. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    // The bounds start inside out, so the first differing pixel sets all four sides. If no pixel
    // differs, left stays above right, and that marks the empty result below.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pixelAt (a, x, y) != pixelAt (b, x, y))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
    // right and bottom are the last differing pixels, while a rectangle's far sides are exclusive,
    // hence the + 1. A single difference at (5, 7) gives a 1 by 1 rectangle at (5, 7).
    return left > right ? juce::Rectangle<int>()
                        : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// Channels follow the byte order in memory: 0 is blue, 1 green, 2 red. Sums depend on the image
// size, so divide by the pixel count to get a mean.
double channelSum (const juce::Image& image, int channel)
{
    double sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += pixelAt (image, x, y)[(size_t) channel];
    return sum;
}
} // namespace

TEST (ArtSets, BothEmbeddedSetsAreRegisteredAndRead)
{
    auto& store = storeWithProductSet();
    const auto* family = store.findSet ("family");
    const auto* product = store.findSet ("pendeck");
    // Fatal checks, since both pointers are dereferenced in the rest of the test.
    ASSERT_NE (family, nullptr);
    ASSERT_NE (product, nullptr);

    struct Table
    {
        const Store::ArtSet* set;
        const char* const* names;
        int count;
    };
    // Resources are looked up here by original file name, extension included, not by the
    // identifier that the generated tables use.
    for (const auto& t : {Table{family, FamilyData::originalFilenames, FamilyData::namedResourceListSize},
                          Table{product, PendeckData::originalFilenames, PendeckData::namedResourceListSize}})
        for (int i = 0; i < t.count; ++i)
        {
            int size = 0;
            EXPECT_NE (store.resourceData (*t.set, t.names[i], size), nullptr) << t.names[i];
            EXPECT_GT (size, 0) << t.names[i];
        }

    struct KnobCase
    {
        int px, frames, cols;
    };
    // The frames fill a grid row by row or nearly so: 61 frames in 8 columns need 8 rows, 73 in 9
    // need 9, and 91 in 10 need 10, the last row being partly filled.
    for (const auto& k : {KnobCase{48, 61, 8}, KnobCase{60, 61, 8}, KnobCase{72, 73, 9}, KnobCase{84, 91, 10}})
    {
        ASSERT_EQ (family->knobs.count (k.px), 1u) << k.px;
        const auto& knob = family->knobs.at (k.px);
        EXPECT_EQ (knob.frames, k.frames);
        EXPECT_EQ (knob.sheets[0].cols, k.cols);
        // A frame is half as wide again as the nominal knob, so a 48 knob has a 72 frame. That is
        // 144 pixels at x2, the size of its body master.
        EXPECT_FLOAT_EQ (knob.frame, 1.5f * (float) k.px);
        EXPECT_EQ (knob.sheets[0].at.size(), (size_t) k.frames);
    }
    EXPECT_TRUE (family->hasLamp);
    EXPECT_EQ (family->lamp.size[0], 20);
    EXPECT_EQ (family->lamp.size[1], 20);
    EXPECT_FLOAT_EQ (family->lamp.r, 3.6f);

    EXPECT_EQ (product->frame[0], 1240);
    EXPECT_EQ (product->frame[1], 840);
    EXPECT_EQ (product->deck, "deck");
    EXPECT_TRUE (product->hasHeader);
    EXPECT_FLOAT_EQ (product->headerHeight, 48.0f);
    EXPECT_EQ (product->headerPits.size(), 3u);
    EXPECT_EQ (product->crops.size(), 44u);
    EXPECT_FALSE (product->hasLamp);
    EXPECT_EQ (product->knobs.size(), 2u);
    for (const auto& [name, type] : std::map<juce::String, juce::String>{{"machine", "bay"},
                                                                         {"keys", "bay"},
                                                                         {"tap", "key"},
                                                                         {"sync", "key"},
                                                                         {"rev", "key"},
                                                                         {"noise", "key"},
                                                                         {"rings", "rings"},
                                                                         {"tabs", "lamps"}})
    {
        ASSERT_EQ (product->regions.count (name), 1u) << name;
        EXPECT_EQ (product->regions.at (name).type, type) << name;
    }
    // The deck colour comes from the contract, before any deck is drawn.
    EXPECT_EQ (store.meanColour (*product), 0xff0e1014u);

    // A set's own knob is preferred, and a size it lacks comes from the family: 48 is in the
    // family set, 56 in the product set. The lamp follows the same rule, as the product has none.
    EXPECT_EQ (store.knobSet ("pendeck", 48), family);
    EXPECT_EQ (store.knobSet ("pendeck", 56), product);
    EXPECT_EQ (store.lampSet ("pendeck"), family);
}

TEST (ArtSets, FamilyTypefacesLoad)
{
    auto& store = Store::getInstance();
    // The second argument selects the weight. Both weights carry the same typeface name, so the
    // style is what tells them apart below.
    const auto regular = store.font (13.0f, 0, 0.0f);
    const auto semibold = store.font (13.0f, 1, 0.0f);
    EXPECT_EQ (regular.getTypefacePtr()->getName(), "Archivo");
    EXPECT_EQ (semibold.getTypefacePtr()->getName(), "Archivo");
    EXPECT_NE (regular.getTypefacePtr()->getStyle(), semibold.getTypefacePtr()->getStyle());
    EXPECT_FLOAT_EQ (regular.getHeight(), 13.0f);
    EXPECT_GT (regular.getStringWidthFloat ("Pendrel"), 10.0f);
}

TEST (ArtSets, OverrideReplacesATableResource)
{
    // A private store, so the shared family lamp stays as it is for the other tests.
    Store store (familyResourceTable());
    // Opaque pixels survive the trip through PNG exactly. With partial alpha, converting to and
    // from premultiplied colour could round the values and spoil the comparison at the end.
    auto replacement =
        makeImage (juce::Image::ARGB, 40, 40, [] (int, int, int c) { return (uint8_t) (c == 3 ? 255 : 9); });
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (replacement, png);
    // The name has no extension here, yet the lookup below by "lamp_body_x2.png" must find it. The
    // store is expected to return this very pointer, so the stream has to stay alive and unwritten
    // while the store reads from it.
    store.addResource ("family", "lamp_body_x2", png.getData(), (int) png.getDataSize());

    int size = 0;
    EXPECT_EQ (store.resourceData (*store.findSet ("family"), "lamp_body_x2.png", size), png.getData());
    EXPECT_EQ (size, (int) png.getDataSize());
    EXPECT_TRUE (samePixels (decoded (store, "family", "lamp_body", 0), replacement));
}

TEST (ArtRenders, DeckPicturesAreStableAndSized)
{
    auto& store = storeWithProductSet();
    // Taken before any render of this test, so that the second checksum would show if drawing had
    // altered the master.
    const auto masterSum = checksum (decoded (store, "pendeck", "deck", 0));

    const auto small = store.renderDeck ("pendeck", 1240, 840);
    const auto large = store.renderDeck ("pendeck", 2480, 1680);
    ASSERT_TRUE (small.isValid());
    ASSERT_TRUE (large.isValid());
    EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 1240, 840));
    EXPECT_EQ (large.getBounds(), juce::Rectangle<int> (0, 0, 2480, 1680));
    EXPECT_EQ (small.getFormat(), juce::Image::RGB);

    // A second render is the cached image; the master it came from is untouched.
    EXPECT_EQ (store.renderDeck ("pendeck", 1240, 840).getPixelData(), small.getPixelData());
    EXPECT_EQ (checksum (decoded (store, "pendeck", "deck", 0)), masterSum);

    for (int channel = 0; channel < 3; ++channel)
    {
        const double mean = channelSum (small, channel) / (1240.0 * 840.0);
        // These are the bytes of the contract colour 0xff0e1014: blue 0x14 is 20, green 0x10 is
        // 16, red 0x0e is 14. With the tolerance of 6, a blue mean from 14 to 26 passes.
        const int expected = channel == 0 ? 20 : channel == 1 ? 16 : 14; // first byte is blue
        EXPECT_NEAR (mean, expected, 6.0) << channel;
    }
    EXPECT_EQ (store.meanColour (*store.findSet ("pendeck")), 0xff0e1014u) << "the contract's colour stays";

    // A width of one pixel and an unregistered set both give an invalid image, which callers have
    // to check for.
    EXPECT_FALSE (store.renderDeck ("pendeck", 1, 840).isValid());
    EXPECT_FALSE (store.renderDeck ("nowhere", 1240, 840).isValid());
}

TEST (ArtRenders, DeckDensityAndSizesKeptPerSet)
{
    auto& store = storeWithProductSet();
    // 2480 / 1240 is exactly 2: still the x2 master. 2500 asks for x36.
    ASSERT_TRUE (store.renderDeck ("pendeck", 2480, 1680).isValid());
    EXPECT_TRUE (store.isCached ("pendeck|deck_x2"));
    // 2500 / 1240 is about 2.016, just over the limit of the x2 master. The height is 840 scaled
    // alike, 1693.5, rounded up.
    ASSERT_TRUE (store.renderDeck ("pendeck", 2500, 1694).isValid());
    EXPECT_TRUE (store.isCached ("pendeck|deck_x36"));

    // Four sizes against a limit of three kept decks per set: rendering 703 pushes out 700, along
    // with the larger decks from above.
    for (int w : {700, 701, 702, 703})
        store.renderDeck ("pendeck", w, 480);
    // Keys are listed with the most recently used first.
    EXPECT_EQ (store.deckKeysOf ("pendeck"),
               (std::vector<juce::String>{"pendeck|deck|703x480", "pendeck|deck|702x480", "pendeck|deck|701x480"}));
    EXPECT_FALSE (store.isCached ("pendeck|deck|700x480"));
    store.renderDeck ("pendeck", 701, 480); // a hit moves it to the front and evicts nothing
    // The order is by use, not by creation: 701 was the oldest of the three and would have been
    // the next to go.
    EXPECT_EQ (store.deckKeysOf ("pendeck").front(), "pendeck|deck|701x480");
    EXPECT_TRUE (store.isCached ("pendeck|deck|702x480"));
    EXPECT_TRUE (store.isCached ("pendeck|deck|703x480"));
}

TEST (ArtRenders, PatchesLineUpWithTheDeck)
{
    auto& store = storeWithProductSet();
    const int w = 1240, h = 840;
    const auto deck = store.renderDeck ("pendeck", w, h);
    ASSERT_TRUE (deck.isValid());

    // A lift of gain 1 changes nothing: the patch is the deck, pixel for pixel.
    const Lift none{{600.0f, 530.0f, 80.0f, 50.0f}, 6.0f, 1.0f, 0.0f};
    // With no part and no lights, the lift alone determines which area of the deck the patch
    // covers.
    const auto plain = store.renderPatch ("pendeck", {}, {}, w, h, {none});
    ASSERT_TRUE (plain.image.isValid());
    // At 1240 wide the output matches the contract's frame one to one, so the lift itself spans 80
    // pixels and the patch must include a margin around it.
    EXPECT_GT (plain.w, 80);
    for (int y = 0; y < plain.h; ++y)
        for (int x = 0; x < plain.w; ++x)
        {
            const auto p = pixelAt (plain.image, x, y);
            // The patch carries its own position in the deck, so its pixel (x, y) lies at (plain.x
            // + x, plain.y + y). Painting it anywhere else would show a seam.
            const auto d = pixelAt (deck, plain.x + x, plain.y + y);
            ASSERT_EQ (p[0], d[0]) << x << "," << y;
            ASSERT_EQ (p[1], d[1]);
            ASSERT_EQ (p[2], d[2]);
            // Alpha is held against 255 instead of the deck's value, because the deck is an RGB
            // image and the patch has to cover it fully.
            ASSERT_EQ (p[3], 255);
        }

    // A brightening lift changes pixels only inside its area (grown by its soft edge).
    const Lift up{{600.0f, 530.0f, 80.0f, 50.0f}, 6.0f, 1.6f, 2.0f};
    const auto lifted = store.renderPatch ("pendeck", {}, {}, w, h, {up});
    // The soft edge of 2 makes the patch begin one pixel further left than the patch without one.
    ASSERT_EQ (lifted.x, plain.x - 1);
    EXPECT_GT (channelSum (lifted.image, 1), channelSum (plain.image, 1));

    // Patches of a pixel or less, or of nothing at all, are empty.
    EXPECT_FALSE (store.renderPatch ("pendeck", "keys_m1", {}, 0, 0, {}).image.isValid());
    EXPECT_FALSE (store.renderPatch ("pendeck", {}, {}, w, h, {}).image.isValid());
    EXPECT_FALSE (store.renderPatch ("pendeck", "no_such_part", {}, w, h, {}).image.isValid());
}

TEST (ArtRenders, LitKeyLightsOnlyItsLightWindow)
{
    auto& store = storeWithProductSet();
    const int w = 1240, h = 840;
    const auto* set = store.findSet ("pendeck");
    const auto masterSum = checksum (decoded (store, "pendeck", "keys_m1", 0));

    const auto unlit = store.renderPatch ("pendeck", "keys_m1", {}, w, h, {});
    const auto lit = store.renderPatch ("pendeck", "keys_m1", {{"keys_l0", accent}}, w, h, {});
    ASSERT_TRUE (unlit.image.isValid());
    ASSERT_TRUE (lit.image.isValid());
    // Both patches must cover the same output pixels, since differingArea compares them by
    // position and takes its loop bounds from the first image.
    EXPECT_EQ (lit.x, unlit.x);
    EXPECT_EQ (lit.w, unlit.w);
    EXPECT_EQ (lit.image.getBounds(), unlit.image.getBounds());

    const auto changed = differingArea (lit.image, unlit.image);
    ASSERT_FALSE (changed.isEmpty());
    // The light's crop, in output pixels relative to the patch, with the filter's reach around it.
    const auto light = set->crops.at ("keys_l0").x2;
    // Crops are given in pixels of the x2 deck, 2480 wide, so at 1240 the factor is 0.5. A light
    // of 44 by 26 becomes 22 by 13, and the window with its reach of 4 on each side becomes 30 by
    // 21.
    const double s = (double) w / 2480.0;
    constexpr int reach = 4;
    // Subtracting lit.x and lit.y moves the window from deck to patch coordinates. Rounding
    // position and size separately can fall short by a pixel at the far side, which the reach
    // absorbs.
    const juce::Rectangle<int> window (
        (int) std::floor (light.getX() * s) - lit.x - reach, (int) std::floor (light.getY() * s) - lit.y - reach,
        (int) std::ceil (light.getWidth() * s) + 2 * reach, (int) std::ceil (light.getHeight() * s) + 2 * reach);
    EXPECT_TRUE (window.contains (changed)) << changed.toString() << " outside " << window.toString();
    // Blue is the accent's strongest channel at 0xff, so added light must show in byte 0.
    EXPECT_GT (channelSum (lit.image, 0), channelSum (unlit.image, 0));

    EXPECT_EQ (checksum (decoded (store, "pendeck", "keys_m1", 0)), masterSum) << "the part master is never painted on";
    // The same request again is the same cached image.
    EXPECT_EQ (store.renderPatch ("pendeck", "keys_m1", {{"keys_l0", accent}}, w, h, {}).image.getPixelData(),
               lit.image.getPixelData());
}

TEST (ArtRenders, KnobFramesShareTheirBodyAndMoveTheCap)
{
    auto& store = storeWithProductSet();
    const auto bodySum = checksum (decoded (store, "family", "knob48_body", 0));
    const auto capSum = checksum (decoded (store, "family", "knob48_cap", 0));

    // 144 pixels is exactly twice the 72 frame of this knob, so the x2 masters are still enough.
    const auto f10 = store.renderKnob ("pendeck", 48, 10, accent, 144, false);
    const auto f11 = store.renderKnob ("pendeck", 48, 11, accent, 144, false);
    ASSERT_TRUE (f10.isValid());
    ASSERT_TRUE (f11.isValid());
    EXPECT_EQ (f10.getBounds(), juce::Rectangle<int> (0, 0, 144, 144));
    // The body key holds neither frame nor glow, so frames 10 and 11 share one scaled body.
    EXPECT_TRUE (store.isCached ("family|body|48|144")) << "knobs of another set are keyed by the set that has them";
    EXPECT_TRUE (store.isCached ("family|knob|48|144|10" + Store::glowText (accent)));

    const auto changed = differingArea (f10, f11);
    ASSERT_FALSE (changed.isEmpty());
    // The bounding box must stay below 20736 / 4 = 5184 pixels, a quarter of the image.
    EXPECT_LT (changed.getWidth() * changed.getHeight(), 144 * 144 / 4) << "only the region around the cap differs";

    // Frames are clamped; the glow resolution is a thousandth.
    EXPECT_EQ (store.renderKnob ("pendeck", 48, -3, accent, 144, false).getPixelData(),
               store.renderKnob ("pendeck", 48, 0, accent, 144, false).getPixelData());
    Glow nearly = accent;
    // 0.9204 is 920.4 thousandths and rounds to 920, the same as 0.92, so both intensities lead to
    // one cache key.
    nearly.intensity = 0.9204f;
    EXPECT_EQ (store.renderKnob ("pendeck", 48, 10, nearly, 144, false).getPixelData(), f10.getPixelData());
    EXPECT_FALSE (store.renderKnob ("pendeck", 48, 10, accent, 1, false).isValid());
    // Neither set has a knob of size 50, and the store gives an invalid image instead of taking
    // the nearest size.
    EXPECT_FALSE (store.renderKnob ("pendeck", 50, 10, accent, 144, false).isValid());

    // The glow takes the requested colour: red light adds red, blue light adds blue.
    const auto red = store.renderKnob ("family", 48, 30, {0xffff0000, 1.0f, 0.0f, 1.0f}, 144, false);
    const auto blue = store.renderKnob ("family", 48, 30, {0xff0000ff, 1.0f, 0.0f, 1.0f}, 144, false);
    EXPECT_GT (channelSum (red, 2) - channelSum (blue, 2), 0.0);
    EXPECT_GT (channelSum (blue, 0) - channelSum (red, 0), 0.0);

    // The dimmed look has its own key; a large knob uses the x36 masters.
    ASSERT_TRUE (store.renderKnob ("family", 48, 10, accent, 144, true).isValid());
    EXPECT_TRUE (store.isCached ("family|knobdim|48|144|10" + Store::glowText (accent)));
    // 300 / 72 is about 4.2, above the factor of 2 that the x2 masters cover.
    ASSERT_TRUE (store.renderKnob ("family", 48, 10, accent, 300, false).isValid());
    EXPECT_TRUE (store.isCached ("family|knob48_body_x36"));

    EXPECT_EQ (checksum (decoded (store, "family", "knob48_body", 0)), bodySum);
    EXPECT_EQ (checksum (decoded (store, "family", "knob48_cap", 0)), capSum);
}

TEST (ArtRenders, ConcurrentRendersOfOneKeyShareOneImage)
{
    auto& store = storeWithProductSet();
    // Decode the masters here; the workers then render without missing anything.
    ASSERT_TRUE (store.renderLamp ("pendeck", accent, 40).isValid());

    // No other test in this file uses this glow, so the threads start without a cached lamp for it
    // and really compete for one key.
    const Glow fresh{0xff12ab34, 0.5f, 0.25f, 0.5f};
    // Sized before the threads start: each one writes its own element, and the vector must not
    // reallocate meanwhile.
    std::vector<juce::Image> results (8);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes i while earlier threads are still
    // running.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([&, i] { results[i] = store.renderLamp ("pendeck", fresh, 37); });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE (results[0].isValid());
    // Threads that render the same key at the same time must all end up with one image, not with
    // equal copies.
    for (const auto& r : results)
        EXPECT_EQ (r.getPixelData(), results[0].getPixelData());
    EXPECT_TRUE (store.isCached ("family|lamp|37" + Store::glowText (fresh))) << "the family lamp serves the product";
}

TEST (ArtRenders, ImageForContextKeepsSoftwareImagesAndCachesNativeCopies)
{
    auto& store = Store::getInstance();
    auto image = blankImage (juce::Image::ARGB, 16, 16);
    juce::Image canvas (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    // The counter belongs to the shared store, so the test compares it with this starting value
    // instead of zero.
    const auto copiesBefore = store.snapshot().copies;
    EXPECT_EQ (store.imageForContext (g, image).getPixelData(), image.getPixelData());
    EXPECT_EQ (store.snapshot().copies, copiesBefore);

    const juce::NativeImageType native;
    const auto first = store.imageForType (image, &native);
    EXPECT_NE (first.getPixelData(), image.getPixelData());
    EXPECT_EQ (store.imageForType (image, &native).getPixelData(), first.getPixelData());
    // Two requests for the native type made one copy; the second was answered from the cache.
    EXPECT_EQ (store.snapshot().copies, copiesBefore + 1);
    EXPECT_EQ (store.imageForType (image, nullptr).getPixelData(), image.getPixelData());
}

TEST (ArtRenders, KnobSpriteShowsAPlaceholderWhileItBakes)
{
    auto& store = storeWithProductSet();
    juce::Component knob;
    knob.setBounds (0, 0, 120, 120);
    int repaints = 0;
    // The component is never put on screen, so the hooks stand in for the visibility test and
    // catch the repaint request that follows a bake.
    store.seams.onScreen = [] (const juce::Component&) { return true; };
    store.seams.repaint = [&repaints] (juce::Component&, juce::Rectangle<int>) { ++repaints; };

    // A size no other test renders, so the knob image is certainly not cached yet.
    const float scale = 1.2345f;
    const auto* family = store.findSet ("family");
    const auto& entry = family->knobs.at (60);
    KnobSprite sprite;
    juce::Image canvas (juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        // false means that the image was not ready: a placeholder was drawn and a bake requested.
        EXPECT_FALSE (sprite.draw (g, knob, {}, "pendeck", 60, 20, accent, {60.0f, 60.0f}, scale, 1.0f, false));
    }
    EXPECT_FALSE (sprite.sprite.isValid());
    // The placeholder disc in the knob's stand-by colour covers the centre.
    const auto centre = canvas.getPixelAt (60, 60);
    EXPECT_EQ (centre.getARGB(), juce::Colour (entry.mean).getARGB());

    EXPECT_TRUE (pumpUntil ([&] { return repaints > 0 && store.snapshot().knownKeys == 0; }));
    // Pumps a little longer, so that a surplus repaint would still arrive and be counted.
    pumpMessages (20);
    EXPECT_EQ (repaints, 1);

    // A new canvas, as the placeholder left on the first one could hide a draw that paints
    // nothing.
    juce::Image again (juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (again);
        EXPECT_TRUE (sprite.draw (g, knob, {}, "pendeck", 60, 20, accent, {60.0f, 60.0f}, scale, 1.0f, false));
    }
    ASSERT_TRUE (sprite.sprite.isValid());
    // The knob's frame is 90, so 1.2345 * 90 = 111.1 gives a sprite 111 pixels wide.
    EXPECT_EQ (sprite.sprite.getWidth(), juce::roundToInt (scale * entry.frame));
    EXPECT_NE (again.getPixelAt (60, 60).getARGB(), centre.getARGB());
    // The repaint hook refers to the local counter, while the store outlives this test.
    store.seams = {};
}

// A sprite that keeps its image between paints must change it for every change of what it shows:
// each step draws as a sprite that never drew anything before.
TEST (ArtRenders, KnobSpriteTakesANewImageForEveryChangeOfItsLook)
{
    storeWithProductSet();
    juce::Component knob;
    knob.setBounds (0, 0, 120, 120);
    struct Step
    {
        const char* name;
        int frame;
        Glow glow;
        float scale;
        bool dim;
    };
    // Each step changes one property of the step before: frame, intensity, colour, dimming, then
    // scale. A property that the sprite failed to compare would therefore show up at the step
    // named after it.
    const Step steps[] = {
        {"first", 20, accent, 1.0f, false},
        {"value", 31, accent, 1.0f, false},
        {"hover", 31, Glow{accent.colour, 0.97f, 0.0f, 1.0f}, 1.0f, false},
        {"accent", 31, Glow{0xffff4a2b, 0.97f, 0.0f, 1.0f}, 1.0f, false},
        {"dimmed", 31, Glow{0xffff4a2b, 0.97f, 0.0f, 1.0f}, 1.0f, true},
        {"scale", 31, Glow{0xffff4a2b, 0.97f, 0.0f, 1.0f}, 1.25f, true},
    };
    const auto paint = [&] (KnobSprite& sprite, const Step& step)
    {
        juce::Image canvas (juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
        juce::Graphics g (canvas);
        // No hooks are set here, and the knob is not on screen, so draw has to deliver the
        // finished image on the first call, with no placeholder.
        EXPECT_TRUE (
            sprite.draw (g, knob, {}, "pendeck", 60, step.frame, step.glow, {60.0f, 60.0f}, step.scale, 1.0f, step.dim))
            << step.name;
        return canvas;
    };
    KnobSprite kept;
    juce::Image previous;
    for (const auto& step : steps)
    {
        KnobSprite fresh;
        // The kept sprite paints before the fresh one, so it must ask for the new look itself and
        // cannot rely on the fresh sprite having rendered it.
        const auto shown = paint (kept, step);
        EXPECT_TRUE (samePixels (shown, paint (fresh, step))) << step.name;
        // On the first step previous is still a null image, and the comparison is skipped. Later
        // steps must look different, or the check above would prove nothing.
        EXPECT_FALSE (previous.isValid() && samePixels (shown, previous)) << step.name;
        previous = shown;
    }
}

TEST (ArtRenders, PreparationBakesAheadOfNeed)
{
    auto& store = storeWithProductSet();
    // Preparation returns no image; its effect is seen later in the cache. The height is 840 *
    // 1000 / 1240 = 677.4, rounded down.
    store.prepareDeck ("pendeck", 1000, 677);
    store.prepareKnob ("pendeck", 56, 7, accent, 77, false);
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            // Knob size 56 belongs to the product set, so its key begins with "pendeck" and not
            // with "family".
            return store.isCached ("pendeck|deck|1000x677") &&
                   store.isCached ("pendeck|knob|56|77|7" + Store::glowText (accent));
        }));
    // The crop masters follow once the interface has been idle for a while.
    EXPECT_TRUE (pumpUntil (
        [&] { return store.isCached ("pendeck|keys_m1_x2") && store.isCached ("pendeck|tap_down_x2"); }));
    // Waits until nothing is pending, because the store is shared and unfinished work would run on
    // into the next test.
    EXPECT_TRUE (pumpUntil ([&] { return store.snapshot().knownKeys == 0; }));
}
