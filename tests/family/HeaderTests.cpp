#include "family/Header.h"
#include "family/art/ArtDrawing.h"
#include "tests/family/family_widgets.h"
#include "tests/support/ImageProbes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pendrel::test;
using namespace pendrel::test::family;
namespace draw = ostrel::family::art;
using ostrel::family::Header;
using ostrel::family::Theme;

namespace
{
constexpr float productMinScale = 11.0f / 13.0f;

/** The header the editor builds, without its title painter. */
Header::Spec productSpec()
{
    productSet();
    Header::Spec spec;
    spec.title = "PENDREL DELAY";
    spec.keys = Header::keyBaySpec();
    spec.artSet = "pendeck";
    spec.showPresets = spec.showOptions = spec.showUndoRedo = true;
    spec.metrics = Header::Metrics().forWidth (1240.0f);
    spec.keyPlacement = 1;
    spec.brandWidth = 298.0f;
    spec.minScale = productMinScale;
    return spec;
}

/** A header that records the areas it asks to repaint instead of repainting them. */
struct RecordingHeader : Header
{
    using Header::Header;
    void repaintArea (juce::Rectangle<int> area) override { repaints.push_back (area); }
    std::vector<juce::Rectangle<int>> repaints;
};

/** A set with header art and no deck: only its contract. */
const Store::ArtSet& headerOnlySet (const std::string& name, const std::string& contract)
{
    auto& fake = art::FakeSet::make (name);
    fake.add ("contract.json", contract);
    fake.registerWith (Store::getInstance(), name);
    return *Store::getInstance().findSet (name);
}

float keyWidth (const juce::String& text)
{
    return draw::textWidth (Store::getInstance().font (13.0f, 0, 0.0f), text);
}

const Header::KeyLayout& keyNamed (const Header::Layout& layout, const juce::String& label)
{
    for (const auto& key : layout.keys)
        if (key.label == label)
            return key;
    static const Header::KeyLayout none;
    ADD_FAILURE() << "no key " << label;
    return none;
}
} // namespace

//==============================================================================
TEST (FamilyHeaderLayout, ProductHeaderAtItsDesignWidth)
{
    Header header (Theme(), productSpec());
    const auto& l = header.lastLayout;

    EXPECT_EQ (l.optionsBox, juce::Rectangle<float> (1186.0f, 8.0f, 44.0f, 32.0f));
    EXPECT_FLOAT_EQ (l.optionsCentre.x, 1208.0f);
    EXPECT_FLOAT_EQ (l.rowTop, 0.0f);
    EXPECT_FLOAT_EQ (l.height, 48.0f);

    const auto& undo = keyNamed (l, "Undo");
    const auto& redo = keyNamed (l, "Redo");
    EXPECT_FLOAT_EQ (redo.right, 1178.0f);
    constexpr float close = 1.0e-3f;
    EXPECT_NEAR (redo.right - redo.left, 18.0f + keyWidth ("Redo"), close);
    EXPECT_NEAR (redo.left - undo.right, 4.0f, close);
    EXPECT_NEAR (undo.right - undo.left, 18.0f + keyWidth ("Undo"), close);

    const auto& a = keyNamed (l, "A");
    const auto& copy = keyNamed (l, "Copy");
    EXPECT_FLOAT_EQ (copy.right, undo.left - 24.0f);
    // The group keeps its own spacing: A sits 70 units left of Copy as the product's header Spec places it.
    EXPECT_FLOAT_EQ (copy.centre - a.centre, 70.0f);
    EXPECT_FLOAT_EQ (keyNamed (l, "B").centre - a.centre, 28.0f);
    ASSERT_EQ (l.separators.size(), 2u);
    EXPECT_FLOAT_EQ (l.separators[0], undo.left - 12.0f);
    EXPECT_FLOAT_EQ (l.separators[1], a.left - 12.0f);
    EXPECT_FLOAT_EQ (l.keysLeft, a.left - 24.0f);

    EXPECT_FLOAT_EQ (l.presetsStart, 322.0f);
    EXPECT_FLOAT_EQ (l.presetsStart + l.nameOffset, 358.0f);
    EXPECT_FLOAT_EQ (l.nameBoxWidth, std::min (l.keysLeft - 358.0f, 300.0f));
    EXPECT_TRUE (l.fits);
    EXPECT_FALSE (l.arrowsHidden);
    EXPECT_FALSE (l.subtitleShown);
}

TEST (FamilyHeaderLayout, PlacementsSpreadPackOrSeparateGroups)
{
    // Two groups: keys far apart in group 1 keep their distance; group 2 is a single key.
    Header::Spec spec;
    spec.title = "T";
    spec.artSet = "no such set";
    spec.keys = {{"One", "", 100.0f, 40.0f, 1}, {"Two", "", 300.0f, 40.0f, 1}, {"Solo", "", 0.0f, 50.0f, 2}};
    spec.showOptions = true;

    for (const int placement : {0, 1, 2})
    {
        SCOPED_TRACE (placement);
        spec.keyPlacement = placement;
        Header header (Theme(), spec);
        const auto& l = header.lastLayout;
        const auto& one = l.keys[0];
        const auto& two = l.keys[1];
        const auto& solo = l.keys[2];
        const float g = 1046.0f - 8.0f; // the Options box's left edge less the gap

        if (placement == 2)
        {
            // Packed: labels 14 apart from the right edge, less the end pad, cells meeting halfway.
            EXPECT_FLOAT_EQ (solo.centre + solo.labelWidth / 2.0f, g - 7.0f);
            EXPECT_FLOAT_EQ (solo.right, g);
            EXPECT_FLOAT_EQ (two.centre + two.labelWidth / 2.0f, solo.centre - solo.labelWidth / 2.0f - 32.0f);
            EXPECT_FLOAT_EQ ((one.centre + one.labelWidth / 2.0f) + 14.0f, two.centre - two.labelWidth / 2.0f);
            EXPECT_FLOAT_EQ (one.right, two.left);
            EXPECT_FLOAT_EQ (one.right, one.centre + one.labelWidth / 2.0f + 7.0f);
            EXPECT_FLOAT_EQ (one.left, one.centre - one.labelWidth / 2.0f - 7.0f);
            EXPECT_FLOAT_EQ (l.keysLeft, one.left + 7.0f - 32.0f);
            EXPECT_TRUE (l.separators.empty());
            continue;
        }

        EXPECT_FLOAT_EQ (solo.right, g);
        EXPECT_FLOAT_EQ (two.centre - one.centre, 200.0f);
        const float gap = placement == 0 ? 30.0f : 24.0f;
        EXPECT_FLOAT_EQ (two.right, solo.left - gap);
        // Placement 0 ends a section gap left of the keys; placement 1 two half gaps.
        EXPECT_FLOAT_EQ (l.keysLeft, one.left - 24.0f);
        EXPECT_EQ (l.separators.size(), placement == 1 ? 2u : 0u);
    }
}

TEST (FamilyHeaderLayout, EmptyRowLeavesTheSectionGapBeforeOptions)
{
    Header::Spec spec;
    spec.artSet = "no such set";
    spec.showOptions = true;
    spec.keyPlacement = 1;
    Header header (Theme(), spec);
    EXPECT_FLOAT_EQ (header.lastLayout.keysLeft, 1046.0f - 8.0f - 24.0f);
    EXPECT_EQ (header.getNumChildComponents(), 1); // the Options cap
}

TEST (FamilyHeaderLayout, HeaderArtWithoutPitsOrFrame)
{
    // Without pits the row is centred in the art's height and the Options box stays the metrics'.
    const auto& noPits = headerOnlySet ("header-no-pits", R"({"frame":[1240,840],"header":{"h":40}})");
    ASSERT_TRUE (noPits.hasHeader);
    auto spec = productSpec();
    spec.artSet = "header-no-pits";
    {
        Header header (Theme(), spec);
        const auto& l = header.lastLayout;
        EXPECT_FLOAT_EQ (l.height, 40.0f);
        EXPECT_FLOAT_EQ (l.rowTop, -4.0f);
        EXPECT_EQ (l.optionsBox, juce::Rectangle<float> (1186.0f, 8.0f, 44.0f, 32.0f));
        EXPECT_FLOAT_EQ (l.keysRight, 1186.0f);
    }

    // Pits on a frame under a pixel wide: frame pixels count as design units.
    headerOnlySet ("header-no-frame", R"({"header":{"h":48,"pits":[[1000,20],[1010,22]]}})");
    spec.artSet = "header-no-frame";
    RecordingHeader header (Theme(), spec);
    const auto& l = header.lastLayout;
    EXPECT_EQ (l.optionsBox, juce::Rectangle<float> (986.0f, 5.0f, 38.0f, 32.0f));
    EXPECT_EQ (l.optionsCentre, juce::Point<float> (1005.0f, 21.0f));
    EXPECT_FLOAT_EQ (l.rowTop, -3.0f);

    // Without a frame the pits cannot be lit from the deck: the drawn dots stand in, and the
    // hovered name gets the soft seat.
    header.fitTo (1240, 840, 1.0f);
    header.optionsCap->setState (juce::Button::buttonOver);
    header.presetsCap->setState (juce::Button::buttonOver);
    const auto image = renderComponent (header);
    const int dotY = juce::roundToInt (21.0f + header.offsetY);
    EXPECT_GT (alphaAt (image, 1005, dotY), 128);
    EXPECT_GT (alphaAt (image, 997, dotY), 128);
    EXPECT_EQ (alphaAt (image, 1001, dotY), 0);
    const int seatX = juce::roundToInt (l.presetsStart + l.nameOffset - 4.0f);
    EXPECT_GT (alphaAt (image, seatX, 15), 0);
}

TEST (FamilyHeaderLayout, CompactHeadersHideTheArrowsFirstThenSqueezeSpacers)
{
    // At 700 units the product's name box is too narrow with the arrows and wide enough without.
    auto spec = productSpec();
    spec.metrics = Header::Metrics().forWidth (700.0f);
    const Header plain (Theme(), spec);
    EXPECT_FALSE (plain.lastLayout.fits);
    EXPECT_FALSE (plain.lastLayout.arrowsHidden); // nothing else changes without compaction
    EXPECT_LT (plain.lastLayout.nameBoxWidth, 64.0f);

    spec.compact = true;
    const Header compact (Theme(), spec);
    EXPECT_TRUE (compact.lastLayout.fits);
    EXPECT_TRUE (compact.lastLayout.arrowsHidden);
    EXPECT_FLOAT_EQ (compact.lastLayout.spacerSqueeze, 0.0f);
    EXPECT_FLOAT_EQ (compact.lastLayout.nameOffset, 0.0f);
    const float roomWithoutArrows = compact.lastLayout.nameBoxWidth;

    struct Case
    {
        const char* what;
        Header::KeySpec spacer;
        bool fits;
    };
    // A spacer at the left end of the compare group: half of its shrink widens the name box.
    const Case cases[] = {{"squeezed until it fits", {"", "", 775.0f, 30.0f, 0, true, 2.0f}, true},
                          {"never fits", {"", "", 760.0f, 40.0f, 0, true, 4.0f}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto withSpacer = spec;
        withSpacer.keys.push_back (c.spacer);
        const Header header (Theme(), withSpacer);
        const auto& l = header.lastLayout;
        EXPECT_TRUE (l.arrowsHidden);
        EXPECT_EQ (l.fits, c.fits);
        EXPECT_EQ (header.keyCaps.back(), nullptr);

        if (c.fits)
        {
            // The spacer reaches this far left of "A" at its full width and half a squeeze less
            // for every unit of squeeze: the smallest squeeze that fits, found to a hair.
            const auto& a = spec.keys.front();
            const float reach = (a.x - a.width / 2.0f) - (c.spacer.x - c.spacer.width / 2.0f);
            const float needed = 2.0f * (64.0f - (roomWithoutArrows - reach));
            EXPECT_NEAR (l.spacerSqueeze, needed, 1.0e-3f);
            EXPECT_GE (l.nameBoxWidth, 64.0f);
            EXPECT_NEAR (l.nameBoxWidth, 64.0f, 1.0e-3f);
        }
        else
        {
            EXPECT_FLOAT_EQ (l.spacerSqueeze, c.spacer.width - c.spacer.minWidth);
            EXPECT_LT (l.nameBoxWidth, 64.0f);
        }
    }
}

//==============================================================================
namespace
{
/** The smallest rectangle holding every pixel in which two pictures differ. */
juce::Rectangle<int> differences (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> found;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : found.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return found;
}

/** The product header fitted to an editor `width` wide. */
std::unique_ptr<RecordingHeader> fittedHeader (int width, Header::Spec spec = productSpec())
{
    auto header = std::make_unique<RecordingHeader> (Theme(), std::move (spec));
    const float s = (float) width / 1240.0f;
    header->fitTo (width, juce::roundToInt (840.0f * s), s);
    header->setPresetName ("Default");
    header->repaints.clear();
    return header;
}
} // namespace

TEST (FamilyHeaderFit, ScaleMetricsOffsetAndBoundsFollowTheEditor)
{
    struct Case
    {
        int width;
        float scale, designWidth, offsetY;
        juce::Rectangle<int> bounds;
    };
    const float small = 1004.0f / 1240.0f;
    const Case cases[] = {{1240, 1.0f, 1240.0f, 0.0f, {0, 0, 1240, 48}},
                          {1550, 1.25f, 1240.0f, 0.0f, {0, 0, 1550, 60}},
                          // Below the minimum: the row at 11/13, shifted up a pixel onto the
                          // deck's header band, in a header as high as the deck's band.
                          {1004,
                           productMinScale,
                           1004.0f / productMinScale,
                           (float) juce::roundToInt ((small - productMinScale) * 24.0f),
                           {0, 0, 1004, juce::roundToInt (small * 48.0f)}}};

    // One header through all sizes, as an editor being resized, and back to the first.
    RecordingHeader header (Theme(), productSpec());
    for (const auto& c : {cases[0], cases[1], cases[2], cases[0]})
    {
        SCOPED_TRACE (c.width);
        header.fitTo (c.width, juce::roundToInt (840.0f * (float) c.width / 1240.0f), (float) c.width / 1240.0f);
        EXPECT_FLOAT_EQ (header.scale, c.scale);
        EXPECT_FLOAT_EQ (header.fixedScale, c.scale);
        EXPECT_FLOAT_EQ (header.laidOutScale, c.scale);
        EXPECT_FLOAT_EQ (header.spec.metrics.designWidth, c.designWidth);
        EXPECT_TRUE (header.spec.metrics == header.baseMetrics.forWidth (c.designWidth));
        EXPECT_FLOAT_EQ (header.offsetY, c.offsetY);
        EXPECT_EQ (header.getBounds(), c.bounds);
        // The pits follow the design width: the layout ran for the new metrics.
        EXPECT_FLOAT_EQ (header.lastLayout.optionsBox.getX(), 1200.0f * c.designWidth / 1240.0f - 14.0f);
        EXPECT_EQ (header.optionsCap->getX(), juce::roundToInt (header.lastLayout.optionsBox.getX() * c.scale));
        EXPECT_EQ (header.ownerWidth, c.width);
    }

    // Two widths under the minimum share the scale but not the metrics: laid out again.
    header.fitTo (980, 664, 980.0f / 1240.0f);
    EXPECT_FLOAT_EQ (header.scale, productMinScale);
    EXPECT_FLOAT_EQ (header.lastLayout.optionsBox.getX(), 1200.0f * (980.0f / productMinScale) / 1240.0f - 14.0f);

    // Without header art nothing is shifted and the header keeps its own height.
    auto plain = productSpec();
    plain.artSet = "no such set";
    RecordingHeader noArt (Theme(), plain);
    noArt.fitTo (1004, 680, small);
    EXPECT_FLOAT_EQ (noArt.offsetY, 0.0f);
    EXPECT_EQ (noArt.getBounds(), juce::Rectangle<int> (0, 0, 1004, juce::roundToInt (productMinScale * 48.0f)));
}

TEST (FamilyHeaderFit, TheSameSizeAgainOnlyPlacesTheCaps)
{
    auto header = fittedHeader (1240);
    // A layout value nobody else would write: a new layout would put it back.
    header->lastLayout.presetsStart += 50.0f;
    header->fitTo (1240, 840, 1.0f);
    EXPECT_FLOAT_EQ (header->lastLayout.presetsStart, 372.0f);
    EXPECT_EQ (header->presetsCap->getX(), 372 + 36 - 7);
    EXPECT_TRUE (header->repaints.empty());
}

TEST (FamilyHeaderFit, CapsSitOnTheLayoutAtEveryScale)
{
    for (const int width : {1240, 2480})
    {
        SCOPED_TRACE (width);
        const auto header = fittedHeader (width);
        const int k = width / 1240;
        EXPECT_EQ (header->previousCap->getBounds(), juce::Rectangle<int> (313, 10, 17, 28) * k);
        EXPECT_EQ (header->nextCap->getBounds(), juce::Rectangle<int> (330, 10, 17, 28) * k);
        EXPECT_EQ (header->optionsCap->getBounds(), juce::Rectangle<int> (1186, 8, 44, 32) * k);
        // The Presets cap hugs a short name but is never under 60 units wide.
        const float nameWidth = draw::textWidth (Store::getInstance().font (14.0f, 1, 0.0f), "Default");
        const int w = juce::roundToInt (std::max (60.0f, nameWidth + 14.0f) * (float) k);
        EXPECT_EQ (header->presetsCap->getBounds(), juce::Rectangle<int> (351 * k, 8 * k, w, 32 * k));
        const auto& a = header->lastLayout.keys[0];
        EXPECT_EQ (header->keyCaps[0]->getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (a.left * (float) k), 10 * k,
                                         juce::roundToInt ((a.right - a.left) * (float) k), 28 * k));
    }
}

//==============================================================================
TEST (FamilyHeaderSetters, LitKeysRestyleOnlyWhatChanged)
{
    auto header = fittedHeader (1240);
    header->setLitKey (1);
    EXPECT_EQ (header->litKeys, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE (header->keyCaps[1]->getToggleState());
    EXPECT_EQ (header->repaints, (std::vector<juce::Rectangle<int>>{header->labelArea (1)}));

    header->setLitKey (0);
    EXPECT_EQ (header->repaints.size(), 3u); // B went out, A came on

    header->repaints.clear();
    header->setLitKey (-1);
    EXPECT_EQ (header->litKeys, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE (header->keyCaps[0]->getToggleState());
    EXPECT_EQ (header->repaints, (std::vector<juce::Rectangle<int>>{header->labelArea (0)}));

    // Other groups keep their light.
    auto spec = productSpec();
    spec.keys.push_back ({"Hold", "", 700.0f, 40.0f, 1});
    auto grouped = fittedHeader (1240, spec);
    grouped->setLitKey (3);
    grouped->setLitKey (0);
    EXPECT_EQ (grouped->litKeys, (std::vector<bool>{true, false, false, true}));
}

TEST (FamilyHeaderSetters, PresetNameRepaintsItsAreaOnce)
{
    auto header = fittedHeader (1240);
    const auto before = header->presetNameArea();
    const int capWidth = header->presetsCap->getWidth();

    header->setPresetName ("Tape slap with a long tail");
    header->setPresetName ("Tape slap with a long tail");
    ASSERT_EQ (header->repaints.size(), 1u);
    EXPECT_EQ (header->repaints[0],
               before.getUnion (header->presetNameArea()).getIntersection (header->getLocalBounds()));
    EXPECT_EQ (header->presetsCap->getDescription(), "Tape slap with a long tail");
    EXPECT_GT (header->presetsCap->getWidth(), capWidth);
}

TEST (FamilyHeaderSetters, UndoAndRedoActOnlyWhileEnabled)
{
    auto header = fittedHeader (1240);
    int undos = 0, redos = 0;
    header->onUndo = [&] { ++undos; };
    header->onRedo = [&] { ++redos; };
    EXPECT_FALSE (header->undoCap->isEnabled());

    // A cap enabled behind the header's back still does nothing while the header says no.
    header->undoCap->setEnabled (true);
    header->undoCap->triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (undos, 0);

    header->repaints.clear();
    header->setUndoRedoEnabled (true, true);
    EXPECT_EQ (header->repaints, (std::vector<juce::Rectangle<int>>{header->labelArea (3), header->labelArea (4)}));
    header->undoCap->triggerClick();
    header->redoCap->triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (undos, 1);
    EXPECT_EQ (redos, 1);

    header->repaints.clear();
    header->setUndoRedoEnabled (true, true);
    EXPECT_TRUE (header->repaints.empty());
}

TEST (FamilyHeaderSetters, CapsCallTheirCallbacks)
{
    auto spec = productSpec();
    spec.keys.push_back ({"", "", 700.0f, 40.0f, 0, true});
    auto header = fittedHeader (1240, spec);
    std::vector<juce::String> calls;
    header->presetStep = [&] (int d) { calls.push_back ("step " + juce::String (d)); };
    header->onPresets = [&] { calls.push_back ("presets"); };
    header->onKey = [&] (int i) { calls.push_back ("key " + juce::String (i)); };
    header->onOptions = [&] { calls.push_back ("options"); };

    for (auto* cap : {header->previousCap.get(), header->nextCap.get(), header->presetsCap.get(),
                      header->keyCaps[2].get(), header->optionsCap.get()})
        cap->triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (calls, (std::vector<juce::String>{"step -1", "step 1", "presets", "key 2", "options"}));

    // The spacer has no cap: 3 preset caps, 3 keys, Undo, Redo, Options.
    EXPECT_EQ (header->keyCaps[3], nullptr);
    EXPECT_EQ (header->getNumChildComponents(), 9);
    EXPECT_EQ (header->getTitle(), "PENDREL DELAY header");
    EXPECT_EQ (header->presetsCap->getTooltip(), "Presets\nBrowse, save and manage presets.");

    // With every section off only the keys are built.
    spec.showPresets = spec.showOptions = spec.showUndoRedo = false;
    const Header bare (Theme(), spec);
    EXPECT_EQ (bare.getNumChildComponents(), 3);
    EXPECT_EQ (bare.presetsCap, nullptr);
    EXPECT_EQ (bare.undoCap, nullptr);
    EXPECT_EQ (bare.optionsCap, nullptr);
    EXPECT_EQ (bare.presetNameArea(), juce::Rectangle<int>());
}

//==============================================================================
TEST (FamilyHeaderPaint, StateChangesStayInsideTheAreasTheyRepaint)
{
    // At the design width, doubled, and below the minimum (where the row is shifted).
    for (const int width : {1240, 2480, 1004})
    {
        SCOPED_TRACE (width);
        auto header = fittedHeader (width);
        const auto idle = renderComponent (*header);

        auto changedSince = [&header] (const juce::Image& before)
        {
            const auto area = differences (before, renderComponent (*header));
            EXPECT_FALSE (area.isEmpty());
            return area;
        };

        header->setLitKey (0);
        EXPECT_TRUE (header->labelArea (0).contains (changedSince (idle)));
        header->setLitKey (-1);

        header->keyCaps[2]->setState (juce::Button::buttonOver);
        EXPECT_TRUE (header->labelArea (2).contains (changedSince (idle)));
        header->keyCaps[2]->setState (juce::Button::buttonNormal);

        header->setUndoRedoEnabled (true, false);
        EXPECT_TRUE (header->labelArea (3).contains (changedSince (idle)));

        const auto before = header->presetNameArea();
        const auto withDefault = renderComponent (*header);
        header->setPresetName ("Ghost bucket");
        EXPECT_TRUE (before.getUnion (header->presetNameArea()).contains (changedSince (withDefault)));

        // The hover seat stays inside the name's area too.
        const auto named = renderComponent (*header);
        header->presetsCap->setState (juce::Button::buttonOver);
        EXPECT_TRUE (header->presetNameArea().contains (changedSince (named)));
    }
}

TEST (FamilyHeaderPaint, SoftSeatIsBuiltOnceAndShared)
{
    // Without header art the seat is a soft white rounded rectangle kept in the parts cache.
    auto spec = productSpec();
    spec.artSet = "no such set";
    auto header = fittedHeader (1240, spec);
    header->presetsCap->setState (juce::Button::buttonOver);
    forgetArtCaches();
    auto& store = Store::getInstance();

    const auto first = renderComponent (*header);
    const size_t parts = store.snapshot().parts;
    EXPECT_EQ (parts, 1u);
    const auto second = renderComponent (*header);
    EXPECT_EQ (store.snapshot().parts, parts);
    EXPECT_TRUE (differences (first, second).isEmpty());

    // Inside the seat, clear of the name: white at 0.055 opacity; outside it: nothing.
    const int seatLeft = 322 + 36 - 8;
    EXPECT_EQ (alphaAt (first, seatLeft + 4, 21), juce::roundToInt (0.055f * 255.0f));
    EXPECT_EQ (colourAt (first, seatLeft + 4, 21).getRed(), 255);
    EXPECT_EQ (alphaAt (first, seatLeft - 3, 21), 0);
    EXPECT_EQ (alphaAt (first, seatLeft + 4, 12 - 3), 0);

    // Another header with the same seat finds it in the cache.
    auto other = fittedHeader (1240, spec);
    other->presetsCap->setState (juce::Button::buttonOver);
    renderComponent (*other);
    EXPECT_EQ (store.snapshot().parts, parts);
}

TEST (FamilyHeaderPaint, PitsAndSeatAreLitOnTheDeck)
{
    const auto& set = productSet();
    auto header = fittedHeader (1240);
    const auto idle = renderComponent (*header);
    const auto deck = Store::getInstance().renderDeck ("pendeck", 1240, 840);
    ASSERT_TRUE (deck.isValid());
    const juce::Point<int> pit (juce::roundToInt (set.headerPits[1].x), juce::roundToInt (set.headerPits[1].y));

    // Idle, the pits are the deck's own: the header draws nothing over them.
    EXPECT_EQ (alphaAt (idle, pit.x, pit.y), 0);

    header->optionsCap->setState (juce::Button::buttonOver);
    const auto hovered = renderComponent (*header);
    header->optionsCap->setState (juce::Button::buttonDown);
    const auto pressed = renderComponent (*header);
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    EXPECT_EQ (alphaAt (hovered, pit.x, pit.y), 255);
    EXPECT_GT (brightness (colourAt (hovered, pit.x, pit.y)), brightness (deck.getPixelAt (pit.x, pit.y)));
    EXPECT_LT (brightness (colourAt (pressed, pit.x, pit.y)), brightness (deck.getPixelAt (pit.x, pit.y)));
    // Only the pits are covered, not the Options box around them.
    EXPECT_EQ (alphaAt (hovered, 1190, 12), 0);

    // The seat under a hovered name lifts the deck there.
    header->optionsCap->setState (juce::Button::buttonNormal);
    header->presetsCap->setState (juce::Button::buttonOver);
    const auto seat = renderComponent (*header);
    const juce::Point<int> inSeat (322 + 36 - 4, 21);
    EXPECT_EQ (alphaAt (seat, inSeat.x, inSeat.y), 255);
    EXPECT_GT (brightness (colourAt (seat, inSeat.x, inSeat.y)), brightness (deck.getPixelAt (inSeat.x, inSeat.y)));
}

namespace
{
/** The relative luminance of a colour, as contrast ratios are reckoned (WCAG 2). */
double luminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast of the Options dots against the deck around them, as the screen shows the header
    over the deck: the mean luminance of the discs the drawn dots would fill against that of the
    rest of the Options cap. */
double optionsDotContrast (const Header& header, const juce::Image& deck, const juce::Image& headerImage)
{
    const auto& set = *Store::getInstance().findSet ("pendeck");
    const float s = header.scale;
    const float dotRadius = header.spec.metrics.optionsDotRadius * s;
    double dotSum = 0.0, aroundSum = 0.0;
    int dots = 0, around = 0;
    const auto box = header.optionsCap->getBounds();
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            float nearest = 1.0e9f;
            for (const auto& pit : set.headerPits)
                nearest = std::min (nearest, std::hypot ((float) x + 0.5f - pit.x * s, (float) y + 0.5f - pit.y * s));
            const auto shown = deck.getPixelAt (x, y).overlaidWith (headerImage.getPixelAt (x, y));
            if (nearest <= dotRadius)
            {
                dotSum += luminance (shown);
                ++dots;
            }
            else if (nearest >= 3.0f * s)
            {
                aroundSum += luminance (shown);
                ++around;
            }
        }
    EXPECT_GT (dots, 0);
    EXPECT_GT (around, 0);
    return (dotSum / std::max (dots, 1) + 0.05) / (aroundSum / std::max (around, 1) + 0.05);
}
} // namespace

TEST (FamilyHeaderPaint, TheOptionsDotsReadOnTheDeckAndBrightenOnHover)
{
    // The Options cap is the only way to the tooltips switch and the sheets: its dots are the
    // deck's own pits, which must read as a glyph.
    productSet();
    // The smallest editor, the design size and twice it.
    for (const int width : {juce::roundToInt (1240.0f * productMinScale), 1240, 2480})
    {
        SCOPED_TRACE (width);
        auto header = fittedHeader (width);
        const auto deck = Store::getInstance().renderDeck ("pendeck", width, juce::roundToInt (840.0f * header->scale));
        ASSERT_TRUE (deck.isValid());
        const double idle = optionsDotContrast (*header, deck, renderComponent (*header));
        header->optionsCap->setState (juce::Button::buttonOver);
        const double hovered = optionsDotContrast (*header, deck, renderComponent (*header));
        // 3:1 is the least contrast a glyph needs to be made out; the hover light must show.
        EXPECT_GE (idle, 3.0);
        EXPECT_GE (hovered, 1.4 * idle) << "idle " << idle;
    }
}

TEST (FamilyHeaderLayout, OwnBrandBlockKeepsTheSubtitleOnlyWithRoomForTheName)
{
    auto spec = productSpec();
    spec.brandWidth = 0.0f;
    spec.subtitle = "Stereo delay";
    auto& store = Store::getInstance();
    const float t = 144.0f + draw::textWidth (store.font (12.0f, 1, 0.16f), spec.title);
    const float subtitleX = (float) juce::roundToInt (t + 9.5f);
    const float u = subtitleX + draw::textWidth (store.font (11.0f, 0, 0.14f), spec.subtitle);

    {
        const Header wide (Theme(), spec);
        const auto& l = wide.lastLayout;
        EXPECT_TRUE (l.subtitleShown);
        EXPECT_FLOAT_EQ (l.subtitleX, subtitleX);
        EXPECT_FLOAT_EQ (l.presetsStart, std::max ((float) juce::roundToInt (u + 24.0f), 322.0f));
    }

    // Too little room left for the name: the subtitle goes and the presets move up to the title.
    spec.metrics = Header::Metrics().forWidth (800.0f);
    auto header = fittedHeader (1240, spec);
    const auto& l = header->lastLayout;
    EXPECT_FALSE (l.subtitleShown);
    EXPECT_FLOAT_EQ (l.presetsStart, std::min ((float) juce::roundToInt (24.0f + t), 322.0f));

    // The header paints the mark in its box and a divider after it.
    const auto image = renderComponent (*header);
    const auto markInk =
        pendrel::test::countWhere (image, {16, 12, 110, 24}, [] (juce::Colour c) { return c.getAlpha() > 128; });
    EXPECT_GT (markInk, 50);
    EXPECT_EQ (pendrel::test::countWhere (image, {0, 0, 15, 48}, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_GT (alphaAt (image, 128, 24), 0);
}
