// Where the editor's layout puts its parts at the sizes it can take, and what it paints itself.

#include "tests/editor/EditorFixture.h"

#include "family/art/Store.h"
#include "tests/support/ImageProbes.h"

namespace
{
using juce::Rectangle;
using pendrel::test::EditorFixture;

// One editor size and the pixel rectangles expected at it. The window rectangle is in glassTop's
// own coordinates, the others in the editor's, so the stage's corner is the glass corner plus the
// window corner: at 1240 wide, 16 + 1 = 17. The separator is not a component but the run of pixels
// that paint draws.
struct LayoutRow
{
    int width, height;
    Rectangle<int> glass, stage, window, tabA, tabB, column, separator;
    float radius;
};

TEST_F (EditorFixture, PartsSitAtTheirRectanglesAtEverySize)
{
    // The rows stand for scales 1, 1.25 and 1.5. Position and size are rounded separately: at 1.25
    // the separator's top is 597.5 -> 598 and its height 432.5 -> 433, while its width stays one
    // pixel at each scale.
    const LayoutRow rows[] = {
        {1240,
         840,
         {16, 56, 1208, 404},
         {17, 57, 1206, 402},
         {1, 1, 1206, 402},
         {20, 480, 156, 24},
         {180, 480, 180, 24},
         {0, 462, 880, 378},
         {876, 478, 1, 346},
         7.0f},
        // Halves go to even: 1507.5 -> 1508, 502.5 -> 502; the separator rounds halves up.
        {1550,
         1050,
         {20, 70, 1510, 505},
         {21, 71, 1508, 502},
         {1, 1, 1508, 502},
         {25, 600, 195, 30},
         {225, 600, 225, 30},
         {0, 578, 1100, 472},
         {1095, 598, 1, 433},
         8.75f},
        {1860,
         1260,
         {24, 84, 1812, 606},
         {26, 86, 1809, 603},
         {2, 2, 1809, 603},
         {30, 720, 234, 36},
         {270, 720, 270, 36},
         {0, 693, 1320, 567},
         {1314, 717, 1, 519},
         10.5f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        editor->setSize (row.width, row.height);
        const float s = (float) row.width / 1240.0f;
        EXPECT_EQ (editor->header->getBounds(), Rectangle<int> (0, 0, row.width, juce::roundToInt (48.0f * s)));
        ASSERT_NE (editor->header->presetsCap, nullptr);
        // The cap's bounds are relative to the header and the preset box's to the editor, so the
        // header's position is added before they are compared.
        EXPECT_EQ (editor->presetBox.getBounds(),
                   editor->header->presetsCap->getBounds() + editor->header->getPosition());
        EXPECT_EQ (editor->glassTop.getBounds(), row.glass);
        EXPECT_EQ (editor->glassBounds, row.glass);
        EXPECT_EQ (editor->stage.getBounds(), row.stage);
        EXPECT_EQ (editor->glassTop.window, row.window);
        EXPECT_FLOAT_EQ (editor->glassTop.radius, row.radius);
        EXPECT_EQ (editor->tabs[0]->getBounds(), row.tabA);
        EXPECT_EQ (editor->tabs[1]->getBounds(), row.tabB);
        EXPECT_EQ (editor->columns[0]->getBounds(), row.column);
        EXPECT_EQ (editor->columns[1]->getBounds(), row.column);
        const auto words = editor->routingWords->getBounds();
        EXPECT_EQ (words.getPosition(), juce::Point<int> (juce::roundToInt (895 * s), juce::roundToInt (480 * s)));
        EXPECT_EQ (words.getHeight(), juce::roundToInt (30 * s));
        EXPECT_EQ (words.getWidth(), juce::roundToInt (editor->routingWords->naturalWidth() * s));
        EXPECT_FLOAT_EQ (editor->look.uiScale, juce::jlimit (1.0f, 1.6f, s));
        EXPECT_FLOAT_EQ (editor->columns[1]->look.uiScale, juce::jlimit (1.0f, 1.6f, s));

        // The bay's keys sit on the deck's "keys" region, (1130, 510, 90, 140) on the canvas.
        const auto bay = editor->keyBay->getBounds().toFloat();
        EXPECT_TRUE (bay.expanded (2.0f * s).contains (Rectangle<float> (1130, 510, 90, 140) * s)) << bay.toString();
        // The containment check alone would pass for a bay that is far too large, so the width is
        // capped too: at scale 1 it may be at most 95 pixels.
        EXPECT_LE (bay.getWidth(), (90.0f + 4.0f) * s + 1.0f);

        // The separator is what paint draws: snap a frame and find the hairline, lighter than
        // both its neighbours, on exactly the rows of the table: none in the few rows above it
        // (higher up the column paints its own things), none below it.
        const auto frame = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const int x = row.separator.getX();
        std::vector<int> lit;
        for (int y = row.separator.getY() - 8; y < row.height; ++y)
        {
            const float on = frame.getPixelAt (x, y).getBrightness();
            if (on > frame.getPixelAt (x - 1, y).getBrightness() && on > frame.getPixelAt (x + 1, y).getBrightness())
                lit.push_back (y);
        }
        // An assertion rather than an expectation, because front() and back() on an empty vector
        // are undefined.
        ASSERT_FALSE (lit.empty()) << "no hairline at x " << x;
        EXPECT_EQ (lit.front(), row.separator.getY());
        EXPECT_EQ (lit.back(), row.separator.getBottom() - 1);
        // First row, last row and count together prove that the run has no gap: 478 to 823 with
        // 346 lit rows leaves no dark row between them.
        EXPECT_EQ ((int) lit.size(), row.separator.getHeight());
    }
}

TEST_F (EditorFixture, GlobalKnobsAreLaidOutAroundTheirCentres)
{
    // The fixture's editor opens at 1240 x 840, where the scale is 1, so the canvas numbers can be
    // compared as pixels without conversion.
    EXPECT_EQ (editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->getBounds(),
               Rectangle<int> (891, 510, 86, 142));
    EXPECT_EQ (editor->globalKnobs[TolvaneDelayAudioProcessorEditor::swingKnob]->getBounds(),
               Rectangle<int> (893, 700, 62, 118));
    std::vector<int> rings;
    std::vector<bool> bipolar;
    for (const auto& knob : editor->globalKnobs)
    {
        rings.push_back (knob->ringIndex);
        bipolar.push_back (knob->ringBipolar);
        EXPECT_EQ (knob->ringHost, editor.get());
    }
    // Ring indices must not collide between the two groups of knobs: the column has 0 for feedback
    // and counts its row knobs from 1, and the global knobs start at 10.
    EXPECT_EQ (rings, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ (bipolar, (std::vector<bool>{false, false, true, false, true, false, false, false}));

    const auto& column = *editor->columns[0];
    EXPECT_EQ (column.feedbackKnob->ringIndex, 0);
    for (size_t i = 0; i < column.knobs.size(); ++i)
    {
        EXPECT_EQ (column.knobs[i]->ringIndex, (int) i + 1);
        EXPECT_EQ (column.knobs[i]->ringBipolar, i == 5 || i == 6) << i;
    }
}

TEST_F (EditorFixture, SizeLimitsKeepTheAspectAndTheUiScaleStaysInItsRange)
{
    editor->setBoundsConstrained ({0, 0, 600, 400});
    // Too small a request is raised to the minimum with the 1240:840 shape kept: 680 * 1240 / 840
    // = 1003.8 -> 1004. The layout scale would then be about 0.81, but the UI scale stops at its
    // floor of 1.
    EXPECT_EQ (editor->getWidth(), 1004);
    EXPECT_EQ (editor->getHeight(), 680);
    EXPECT_FLOAT_EQ (editor->look.uiScale, 1.0f);

    editor->setBoundsConstrained ({0, 0, 4000, 3000});
    EXPECT_EQ (editor->getWidth(), 1860);
    EXPECT_EQ (editor->getHeight(), 1260);

    editor->setSize (1000, 677); // past the constrainer: s = 0.80645
    // The scale comes from the width: 1000 / 1240 = 0.80645, whereas 677 / 840 = 0.80595 would
    // miss the tolerance.
    EXPECT_NEAR (editor->layoutScale, 0.80645f, 1.0e-4f);
    EXPECT_FLOAT_EQ (editor->look.uiScale, 1.0f);
    EXPECT_FLOAT_EQ (editor->columns[0]->look.uiScale, 1.0f);

    // 2000 / 1240 = 1.613, just over the ceiling of 1.6. The constrainer stops at 1860, a scale of
    // 1.5, so the ceiling can be reached here only by calling setSize directly.
    editor->setSize (2000, 1355);
    EXPECT_FLOAT_EQ (editor->look.uiScale, 1.6f);
    EXPECT_FLOAT_EQ (editor->columns[0]->look.uiScale, 1.6f);
}

//==============================================================================
TEST_F (EditorFixture, TheSeparatorIsAHairlineLighterThanItsNeighbours)
{
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    int lighter = 0;
    // Both ends are included, so the loop visits 823 - 478 + 1 = 346 rows, and each of them has to
    // be lighter than the pixel to its left.
    for (int y = 478; y <= 823; ++y)
    {
        const auto on = snapshot.getPixelAt (876, y), left = snapshot.getPixelAt (875, y);
        if (on.getBrightness() > left.getBrightness())
            ++lighter;
    }
    EXPECT_EQ (lighter, 346);
    // One pixel wide and no longer than its run.
    EXPECT_LE (snapshot.getPixelAt (877, 600).getBrightness(), snapshot.getPixelAt (876, 600).getBrightness());
}

TEST_F (EditorFixture, TheDeckShowsItsMeanColourUntilThePictureIsBaked)
{
    auto& store = ostrel::family::art::Store::getInstance();
    // An editor on screen has its deck baked in the background; a size no other test uses keeps
    // the deck out of the cache.
    store.seams.onScreen = [] (const juce::Component&) { return true; };
    editor->setSize (1302, 882);
    // Taken before the message loop is pumped, so that the frame shows what is painted while the
    // picture is still pending. Two probes far apart with the same colour stand for a flat fill.
    const auto before = editor->createComponentSnapshot ({0, 0, 1302, 882}, true, 1.0f);
    // Probed outside the echo stage, which is opaque.
    const auto mean = before.getPixelAt (1200, 800);
    EXPECT_EQ (mean.getARGB(), 0xff0e1014u);
    EXPECT_EQ (before.getPixelAt (5, 300), mean);

    ASSERT_TRUE (pendrel::test::pumpUntil (
        [&] { return store.isCached ("pendeck|deck|1302x882") || !store.deckKeysOf ("pendeck").empty(); }));
    // The store is one instance for the whole process, so an override left in place would still be
    // there for whichever test runs next.
    store.seams.onScreen = nullptr;

    // The baked picture reaches the editor through the store's posted repaints.
    int differing = 0;
    EXPECT_TRUE (pendrel::test::pumpUntil (
        [&]
        {
            const auto after = editor->createComponentSnapshot ({0, 0, 1302, 882}, true, 1.0f);
            // The count starts again at each attempt, so the failure message reports the last
            // snapshot and not a sum over attempts. The grid has 186 x 126 = 23436 probes, of
            // which more than 1000 must have changed.
            differing = 0;
            for (int y = 0; y < 882; y += 7)
                for (int x = 0; x < 1302; x += 7)
                    if (after.getPixelAt (x, y) != mean)
                        ++differing;
            return differing > 1000;
        }))
        << differing << " probes differ from the mean colour";
}
TEST_F (EditorFixture, SnapshotsAtDisplayScalesKeepTheHairlineOnWholeDevicePixels)
{
    for (const float scale : {1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        ASSERT_EQ (snapshot.getWidth(), juce::roundToInt (1240.0f * scale));
        ASSERT_EQ (snapshot.getHeight(), juce::roundToInt (840.0f * scale));

        const int x = (int) std::floor (876.0f * scale);
        // Rounding the top up and the bottom down leaves the device rows that lie wholly inside
        // the run. At 1.25 the run is 597.5 to 1030, so rows 598 to 1029 are checked and the
        // half-covered row 597 is left out.
        const int top = (int) std::ceil (478.0f * scale), bottom = (int) std::floor (824.0f * scale);
        int lighter = 0;
        for (int y = top; y < bottom; ++y)
            if (snapshot.getPixelAt (x, y).getBrightness() > snapshot.getPixelAt (x - 1, y).getBrightness())
                ++lighter;
        EXPECT_EQ (lighter, bottom - top);

        // The deck is the picture, not a flat fill.
        int differing = 0;
        // Any flat colour would match the corner pixel at each probe, so counting the probes that
        // differ from it needs no knowledge of the picture itself.
        const auto corner = snapshot.getPixelAt (5, 5);
        for (int y = 0; y < snapshot.getHeight(); y += 9)
            for (int px = 0; px < snapshot.getWidth(); px += 9)
                differing += snapshot.getPixelAt (px, y) != corner ? 1 : 0;
        EXPECT_GT (differing, 1000);
    }
}
} // namespace
