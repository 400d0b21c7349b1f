/*
 * Checks how deck parts are measured and drawn, and how the deck picture is baked again after a
 * resize. The part tests call regionBounds first, which stores the scale and deck area in the part
 * as well as returning the rectangle, and then draw into plain images whose pixels are inspected.
 * The rebake tests drive a small owner component with a clock moved by hand and call the timer
 * callback directly, so they do not wait for real time. Both groups use the process-wide store, so
 * a test that changes its hooks, caches or editor count has to put them in order again.
 */
#include "family/DeckParts.h"
#include "family/art/ArtDrawing.h"
#include "family/art/Rebake.h"
#include "tests/family/art_images.h"
#include "tests/family/family_widgets.h"
#include "toolkit/ui/GalleryHooks.h"

#include <gtest/gtest.h>

namespace detail = ostrel::family::detail;
namespace draw = ostrel::family::art;
namespace images = pendrel::test::art;
using namespace pendrel::test;
using namespace pendrel::test::family;
using ostrel::family::KeyStyle;
using ostrel::family::Theme;
using ostrel::family::art::Rebake;

namespace
{
/** A deck part to reach the protected drawing from a test. */
struct Part : detail::DeckPart
{
    using detail::DeckPart::DeckPart;
    using detail::DeckPart::patch;
};

// Opaque black and white pixels in which direct neighbours always differ, so filtering between
// them shows up as grey.
juce::Image checkerboard (int size)
{
    return images::makeImage (juce::Image::ARGB, size, size,
                              [] (int x, int y, int c) { return (uint8_t) (c == 3 || ((x + y) & 1) ? 255 : 0); });
}

/** Whether the image holds a channel value strictly between 0 and 255 (a filtered edge). */
bool hasIntermediateValues (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            for (int v : images::pixelAt (image, x, y))
                if (v != 0 && v != 255)
                    return true;
    return false;
}
} // namespace

TEST (DeckParts, RegionBoundsGrowTheRegionByADesignPixelAndCoverItWhole)
{
    const auto& product = productSet();
    const auto tap = regionOf (product, "tap").rect;
    ASSERT_FALSE (tap.isEmpty());

    Part key (Theme(), "pendeck", "tap");
    // A deck area of exactly the frame's size gives a scale of 1, which leaves only the growth by
    // one pixel on each side.
    EXPECT_EQ (key.regionBounds ({0, 0, product.frame[0], product.frame[1]}), tap.expanded (1));
    EXPECT_EQ (key.regionBounds ({0, 0, 1240, 840}), juce::Rectangle<int> (169, 539, 77, 47));
    EXPECT_FLOAT_EQ (key.scale, 1.0f);

    // At a scale of 0.3 the plain key (20, 10, 160, 80) grown to (19, 9, 162, 82) covers
    // (5.7, 2.7) to (54.3, 27.3): floor and ceiling, then moved with the deck.
    plainSet();
    Part plain (Theme(), "plain", "k");
    // The edges round outwards to 5, 2, 55 and 28, which gives 50 x 26. Adding the deck's origin
    // (100, 50) moves the corner to (105, 52).
    EXPECT_EQ (plain.regionBounds ({100, 50, 60, 30}), juce::Rectangle<int> (105, 52, 50, 26));
    EXPECT_FLOAT_EQ (plain.scale, 0.3f);
    EXPECT_EQ (plain.deckArea, juce::Rectangle<int> (100, 50, 60, 30));

    // Two ways to have no region: a known set without that name, and a set that does not exist.
    // Both must give a null region and empty bounds.
    for (const auto& [set, region] : {std::pair{"plain", "none"}, std::pair{"no such set", "k"}})
    {
        Part missing (Theme(), set, region);
        EXPECT_EQ (missing.region(), nullptr);
        EXPECT_TRUE (missing.regionBounds ({0, 0, 200, 100}).isEmpty()) << set << " " << region;

        juce::Component host;
        host.setSize (50, 50);
        juce::Image image (juce::Image::ARGB, 50, 50, true);
        juce::Graphics g (image);
        // Drawing without a region must leave the image untouched, which the comparison with a
        // blank image of the same size shows.
        missing.patch (g, host, {}, {}, {});
        EXPECT_EQ (images::checksum (image), images::checksum (juce::Image (juce::Image::ARGB, 50, 50, true)))
            << "no region, no patch";
    }
}

TEST (DeckParts, ArtImagesLandOneToOneOnlyWhenTheBakeMatchesTheDevice)
{
    const auto source = checkerboard (40);
    struct Case
    {
        float physical, bake;
        bool exact;
    };
    for (const auto c : {Case{2.0f, 2.0f, true}, Case{1.5f, 1.5f, true}, Case{2.3f, 2.0f, false}})
    {
        // When the bake matches the device the target is 40 pixels wide, like the source, and can
        // be compared pixel by pixel. At 2.3 over 2.0 it is 46, so source pixels cannot map one to
        // one.
        const int side = juce::roundToInt (40.0f * c.physical / c.bake);
        juce::Image target (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics before the target's pixels are read.
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (c.physical));
            // High quality is requested in every case, so an exact copy comes from the matching
            // scale and not from a coarse resampling setting.
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            draw::drawArtImage (g, source, c.bake, 0.0f, 0.0f);
        }
        if (c.exact)
            EXPECT_TRUE (images::samePixels (target, source)) << "physical " << c.physical;
        else
            EXPECT_TRUE (hasIntermediateValues (target)) << "a scale of " << c.physical << " is filtered";
    }

    // Nothing for a null image, a bake scale without inverse or an empty clip.
    juce::Image target (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (target);
    draw::drawArtImage (g, {}, 1.0f, 0.0f, 0.0f);
    draw::drawArtImage (g, source, 0.0f, 0.0f, 0.0f);
    // The clip is emptied last. Done earlier, it would hide anything the null image or the zero
    // bake scale drew, and those checks would pass without testing anything.
    g.reduceClipRegion (juce::Rectangle<int>());
    draw::drawArtImage (g, source, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (images::checksum (target), images::checksum (juce::Image (juce::Image::ARGB, 40, 40, true)));
}

TEST (DeckParts, ArtScaleIsNeverBelowOne)
{
    juce::Component shrunk;
    shrunk.setTransform (juce::AffineTransform::scale (0.5f));
    EXPECT_GE (draw::artScale (&shrunk), 1.0f);
    EXPECT_GE (draw::artScale (nullptr), 1.0f);

    juce::Component enlarged;
    enlarged.setTransform (juce::AffineTransform::scale (3.0f));
    // Measured against the scale for no component, so the expectation holds whatever the display's
    // own scale is.
    EXPECT_NEAR (draw::artScale (&enlarged), 3.0f * draw::artScale (nullptr), 1.0e-4f);
}

TEST (DeckParts, PressedCaptionsSinkByWholeDevicePixels)
{
    plainSet();
    Part key (Theme(), "plain", "k");
    juce::Component host;
    host.setBounds (0, 0, 200, 100);
    // Called for what it stores, not for its result. The plain deck is 200 x 100 by design, so the
    // deck scale is 1 and only the display scale varies below.
    key.regionBounds ({0, 0, 200, 100});

    // The topmost inked row of the caption, in device pixels.
    auto topRow = [&] (float physical, bool pressed)
    {
        // The image grows with the display scale, so one row is one device pixel and the sink can
        // be counted in rows.
        const int w = juce::roundToInt (200 * physical), h = juce::roundToInt (100 * physical);
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (physical));
            key.drawCaption (g, host, "Tap", {100.0f, 50.0f}, juce::Colours::white, pressed, KeyStyle{});
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return y;
        // No ink at all gives -1, which the caller rules out for the raised caption before it
        // takes a difference.
        return -1;
    };

    for (const float physical : {1.0f, 1.25f, 2.0f})
    {
        const int up = topRow (physical, false);
        ASSERT_GE (up, 0);
        const int sink = physical == 2.0f ? 2 : 1; // round (A × scale) device pixels, at least one
        // At 1.25 the caption moves one whole row, not a fraction, and at 2 it moves two.
        EXPECT_EQ (topRow (physical, true) - up, sink) << "display scale " << physical;
    }
}

TEST (DeckParts, TextWidthCountsTrailingSpaces)
{
    const auto font = Store::getInstance().font (14.0f, 0, 0.0f);
    const float word = draw::textWidth (font, "Tap");
    EXPECT_GT (word, 10.0f);
    // The two spaces must add more than 4 pixels. A measure of the ink alone would return the same
    // width as for the bare word.
    EXPECT_GT (draw::textWidth (font, "Tap  "), word + 4.0f);
    EXPECT_NEAR (draw::textWidth (font, "Tap"), font.getStringWidthFloat ("Tap"), 0.5f);
    EXPECT_FLOAT_EQ (draw::textWidth (font, {}), 0.0f);
}

TEST (DeckParts, FocusShowsOnTheFocusedComponentOrWhenForced)
{
    // Real keyboard focus, on a window of the desktop: a cap in a bay, and a key beside the bay.
    TestWindow window;
    juce::Component bay, cap, key;
    bay.setBounds (10, 10, 200, 60);
    cap.setBounds (10, 10, 60, 30);
    key.setBounds (10, 100, 60, 30);
    cap.setWantsKeyboardFocus (true);
    key.setWantsKeyboardFocus (true);
    bay.addAndMakeVisible (cap);
    window.add (bay);
    window.add (key);
    // The baseline: without focus and without the forcing property there is no ring.
    EXPECT_FALSE (detail::showsFocus (cap));

    ASSERT_TRUE (focusOnDesktop (cap));
    EXPECT_TRUE (detail::showsFocus (cap));
    EXPECT_TRUE (detail::showsFocus (bay)) << "a parent of the focused component shows it";
    EXPECT_FALSE (detail::showsFocus (key));

    // The key is a sibling of the bay, so taking the focus must clear the ring on the cap and on
    // its parent together.
    key.grabKeyboardFocus();
    ASSERT_TRUE (key.hasKeyboardFocus (false));
    EXPECT_TRUE (detail::showsFocus (key));
    EXPECT_FALSE (detail::showsFocus (cap));
    EXPECT_FALSE (detail::showsFocus (bay)) << "the focus is no longer inside";
    // With the focus given away, a ring in the loop below can only come from the property.
    key.giveAwayKeyboardFocus();

    // False, zero and a void value would all read as "off", so they show that the presence of the
    // property counts and not its value.
    for (const juce::var value : {juce::var (false), juce::var (0), juce::var()})
    {
        cap.getProperties().set (tovik2::ui::hooks::forceFocus, value);
        EXPECT_TRUE (detail::showsFocus (cap)) << "any value forces the ring";
    }
}

//==============================================================================
namespace
{
/** A deck painter on a hand-driven clock. */
struct DeckOwner : juce::Component
{
    DeckOwner()
    {
        // The lambda reads clockMs through this on each call, so a test moves time simply by
        // adding to the member.
        rebake.clock = [this] { return clockMs; };
    }

    // Each call paints into a new transparent image at scale 1, so the device size equals w x h
    // and opaque pixels can only come from this paint.
    juce::Image paintAt (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        rebake.drawDeck (g, "pendeck", {0, 0, w, h});
        return image;
    }

    // Declared before rebake, so the value its clock reads is initialised first and destroyed
    // last.
    juce::uint32 clockMs = 100000;
    Rebake rebake{*this};
};

// The store's cache key for a deck baked at this size, for example "pendeck|deck|137x93". The
// tests use it to see which sizes were really baked.
juce::String deckKey (int w, int h)
{
    return "pendeck|deck|" + juce::String (w) + "x" + juce::String (h);
}
} // namespace

TEST (DeckRebake, ResizingStretchesTheOldPictureAndBakesOnceTheSizeHasRested)
{
    productSet();
    auto& store = Store::getInstance();
    DeckOwner owner;

    // With no earlier picture to stretch, the first paint bakes at once and needs no timer.
    const auto first = owner.paintAt (124, 84);
    EXPECT_EQ (owner.rebake.bakedSize, (Rebake::DeviceSize{124, 84}));
    EXPECT_EQ (first.getPixelAt (60, 40).getAlpha(), 255);
    EXPECT_FALSE (owner.rebake.isTimerRunning());

    // Three sizes within 200 ms: the old picture is stretched, and the timer starts once per new size.
    owner.clockMs += 50;
    const auto stretched = owner.paintAt (131, 89);
    EXPECT_EQ (stretched.getPixelAt (128, 86).getAlpha(), 255) << "the old picture covers the new size";
    EXPECT_TRUE (owner.rebake.isTimerRunning());
    // Stopped by hand so that the next check can tell whether the following paint started it
    // again.
    owner.rebake.stopTimer();

    owner.clockMs += 40;
    owner.paintAt (131, 89);
    EXPECT_FALSE (owner.rebake.isTimerRunning()) << "the same size does not start the timer again";

    owner.clockMs += 40;
    owner.paintAt (137, 93);
    EXPECT_TRUE (owner.rebake.isTimerRunning());
    // Two new sizes have been painted, yet the picture in use is still the first one.
    EXPECT_EQ (owner.rebake.bakedSize, (Rebake::DeviceSize{124, 84}));
    EXPECT_FALSE (store.isCached (deckKey (131, 89)));
    EXPECT_FALSE (store.isCached (deckKey (137, 93)));

    // The timer's repaint bakes the size it finds, once.
    owner.rebake.timerCallback();
    EXPECT_FALSE (owner.rebake.isTimerRunning());
    // The clock now stands only 140 ms after the first paint (50 + 40 + 40 + 10), so it is the
    // callback that allows this bake and not the time passed.
    owner.clockMs += 10;
    owner.paintAt (137, 93);
    EXPECT_EQ (owner.rebake.bakedSize, (Rebake::DeviceSize{137, 93}));
    EXPECT_EQ (owner.rebake.image.getWidth(), 137);
    EXPECT_TRUE (store.isCached (deckKey (137, 93)));
    EXPECT_FALSE (store.isCached (deckKey (131, 89))) << "the passing size was never baked";
}

TEST (DeckRebake, BeforeAnyPictureTheDeckIsItsMeanColour)
{
    const auto& product = productSet();
    auto& store = Store::getInstance();
    // The order matters. Settling first keeps unfinished jobs from filling the caches again after
    // they are cleared, and the hook then makes the owner count as on screen, so the missing
    // picture is left to the background and not baked during the paint.
    settleStore();
    forgetArtCaches();
    store.seams.onScreen = [] (const juce::Component&) { return true; };

    DeckOwner owner;
    const auto image = owner.paintAt (62, 42);
    // The hook is only needed during the paint. It is cleared before the checks so that it does
    // not stay set for later tests.
    store.seams.onScreen = nullptr;

    EXPECT_EQ (image.getPixelAt (31, 21).getARGB(), store.meanColour (product));
    // Centre and corner have the same colour, so the fill is flat and reaches the edge.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff0e1014u);
    // The wanted size is remembered as pending while there is still no image to draw.
    EXPECT_EQ (owner.rebake.pendingSize, (Rebake::DeviceSize{62, 42}));
    EXPECT_FALSE (owner.rebake.image.isValid());
    // Lets the queued bake finish while the owner still exists.
    settleStore();
}

TEST (DeckRebake, ReleasingTheEditorHoldLowersTheCountAndDropsTheImage)
{
    // Compared with the count found at the start, because other holders may already be alive in
    // this process.
    const int editors = Store::liveEditors();
    juce::Image hold (juce::Image::ARGB, 1, 1, true);
    // Takes the hold that releaseEditorHold gives back, so the count ends where it began.
    Store::holdersChanged (+1, 0);
    draw::releaseEditorHold (hold);
    EXPECT_FALSE (hold.isValid());
    EXPECT_EQ (Store::liveEditors(), editors);
}
