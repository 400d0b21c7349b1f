/*
 * Checks when the stage bakes its images, when it reuses them and when it lets them go. The images
 * live in a store that stages share, under a pair of keys: what is drawn, and the size, scale and
 * phase it is drawn for. The tests follow the store's use counts and byte totals, and the stage's
 * numbered record of bakes, while an accent, a character or a position changes. Lamps bake on a
 * tick, the backdrop and the light in prepareArt or in a paint.
 */
#include "tests/editor/EditorFixture.h"
#include "tests/editor/stage/StageFixture.h"
#include "tests/support/ImageProbes.h"

namespace
{
using Hit = EchoStageDisplay::Hit;
using pendrel::test::colourAt;
using pendrel::test::renderComponent;

const tvn::face::ProductImages::Entry* entryOf (const EchoStageDisplay& stage, const juce::String& key1,
                                                const juce::String& key2)
{
    // The pointer leads into the store itself, so it must not be kept across a release that may
    // erase the entry; look the entry up again, as the first test does.
    const auto& entries = stage.getImages().entries;
    const auto found = entries.find ({key1, key2});
    return found == entries.end() ? nullptr : &found->second;
}

class StageCache : public pendrel::test::StageFixture
{
};

TEST_F (StageCache, TwoStagesOfOneSizeShareTheirImagesUntilTheLastGoes)
{
    const auto images = tvn::face::ProductImages::getShared();
    // The store may already hold other images, so the totals are measured against this and not
    // against zero.
    const auto before = images->totalBytes;
    stage->prepareArt();
    auto other = std::make_unique<EchoStageDisplay> (processor);
    other->setSize (1206, 402);
    other->prepareArt();

    const auto key = juce::String ("1206x402@1.0000 phase 0, 0 inset 0 text 1.0000");
    const auto* entry = entryOf (*stage, "pendeck/stage", key);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->useCount, 2);
    EXPECT_EQ (entry->bytes, 1206 * 402 * 4);
    // Comparing two juce::Images compares which pixel data they point to, not the pixels, so this
    // holds only if both come from one bake.
    EXPECT_EQ (entry->image, stage->getStageImage());
    EXPECT_EQ (other->getStageImage(), stage->getStageImage()) << "one image for both";
    ASSERT_NE (entryOf (*stage, "pendeck/light", key + " light ff6fd8ff"), nullptr);
    const auto shared = images->totalBytes;
    EXPECT_EQ (shared - before, 2 * 1206 * 402 * 4) << "a backdrop and a light";

    other.reset();
    EXPECT_EQ (entryOf (*stage, "pendeck/stage", key)->useCount, 1);
    EXPECT_EQ (images->totalBytes, shared);

    stage.reset();
    // With both stages gone entryOf has no stage to ask, so the store is read through the handle
    // taken at the start.
    EXPECT_EQ (images->entries.count ({"pendeck/stage", key}), 0u) << "the last lease erases the entry";
    EXPECT_EQ (images->totalBytes, before);
}

TEST_F (StageCache, TheCrossFadeReleasesThePreviousLightWhenItEnds)
{
    const auto images = tvn::face::ProductImages::getShared();
    stage->prepareArt();
    ticks (1, 0.0f); // the lamps bake on the first tick
    const auto steady = images->totalBytes;
    const auto lightBytes = (juce::int64) 1206 * 402 * 4;

    stage->setAccent (juce::Colour (0xffc46bff), true);
    EXPECT_EQ (images->totalBytes, steady + lightBytes) << "both lights while fading";
    ticks (1, 140.0f);
    EXPECT_EQ (images->totalBytes, steady + lightBytes);
    ticks (1, 140.0f);
    EXPECT_EQ (images->totalBytes, steady) << "280 ms later the old light is gone";
}

TEST_F (StageCache, ACharacterChangeRebakesOnlyItsLane)
{
    ticks (1);
    // These are copies of the handles, not of the pixels. They keep lane B's old images alive, so
    // a rebake would have to show up as different ones.
    const auto laneB = stage->lane (1).lampImages;
    set ("a_character", 3.0f);
    ticks (1);
    EXPECT_EQ (stage->lane (0).bakedCharacter, 3);
    EXPECT_TRUE (
        pendrel::test::isNearHue (colourAt (stage->lane (0).lampImages[4], 128, 32), juce::Colour (0xff86efc1)));
    for (size_t i = 0; i < laneB.size(); ++i)
        EXPECT_EQ (stage->lane (1).lampImages[i], laneB[i]) << "lane B keeps its sprites: " << i;

    // Both lanes on one character share the sprites.
    set ("b_character", 3.0f);
    ticks (1);
    EXPECT_EQ (stage->lane (1).lampImages[1], stage->lane (0).lampImages[1]);
    EXPECT_EQ (entryOf (*stage, "pendeck/lamp-3-core", "S 192")->useCount, 2);
}

TEST_F (StageCache, TheRecordOfBakesKeepsOnlyTheLatestForTheEditorsWholeLife)
{
    ticks (1);
    const auto first = stage->getBakeCount();
    constexpr int changes = 3 * EchoStageDisplay::keptBakeRequests;
    // Lane A starts on Tape (1): every change goes to another machine.
    for (int i = 0; i < changes; ++i)
    {
        set ("a_character", (float) ((2 + i) % 4));
        ticks (1);
    }

    EXPECT_EQ (stage->getBakeCount(), first + changes) << "one lamp bake per change";
    ASSERT_EQ (stage->getBakeRequests().size(), EchoStageDisplay::keptBakeRequests);
    // The characters go 2, 3, 0, 1 and round again, so the last is 1 only while the number of
    // changes is a multiple of four: keptBakeRequests must stay one too.
    EXPECT_EQ (stage->getBakeRequests()[EchoStageDisplay::keptBakeRequests - 1], "lamps 0 1 192");
    EXPECT_EQ (stage->getBakeRequest (stage->getBakeCount() - 1), "lamps 0 1 192");
    EXPECT_EQ (stage->getBakeRequest (stage->getBakeCount() - 2), "lamps 0 0 192");
    EXPECT_EQ (stage->getBakeRequest (first), "") << "long dropped";
    EXPECT_EQ (stage->getBakeRequest (stage->getBakeCount()), "") << "not yet asked for";
}

TEST_F (StageCache, HalfADevicePixelOfMovementShiftsThePhaseAndRebakes)
{
    juce::Component window;
    window.setSize (1300, 500);
    window.addAndMakeVisible (*stage);
    stage->setTopLeftPosition (0, 0);

    window.createComponentSnapshot (window.getLocalBounds(), true, 1.5f);
    EXPECT_EQ (stage->getBakeScale(), 1.5f);
    EXPECT_EQ (stage->getBakePhase(), (juce::Point<int> (0, 0)));
    EXPECT_EQ (stage->getStageImage().getWidth(), 1809);

    const auto bakes = stage->getBakeCount();
    stage->setTopLeftPosition (1, 0); // 1.5 device pixels
    window.createComponentSnapshot (window.getLocalBounds(), true, 1.5f);
    // 1 x 1.5 leaves a fraction of half a device pixel, kept as 128 of 256. The width below
    // follows from it: 1809 + 0.5, rounded up.
    EXPECT_EQ (stage->getBakePhase(), (juce::Point<int> (128, 0)));
    EXPECT_EQ (stage->getBakeRequest (bakes), "stage");
    EXPECT_EQ (stage->getBakeRequest (bakes + 1), "light ff6fd8ff");
    EXPECT_EQ (stage->getStageImage().getWidth(), 1810) << "half a pixel wider for the phase";

    const auto again = stage->getBakeCount();
    window.createComponentSnapshot (window.getLocalBounds(), true, 1.5f);
    EXPECT_EQ (stage->getBakeCount(), again) << "a steady paint bakes nothing";
    window.removeChildComponent (stage.get());
}

class StageCacheInEditor : public pendrel::test::EditorFixture
{
protected:
    EchoStageDisplay& stage()
    {
        for (auto* child : editor->getChildren())
            if (auto* s = dynamic_cast<EchoStageDisplay*> (child))
                return *s;
        throw std::runtime_error ("no stage");
    }
};

TEST_F (StageCacheInEditor, AboveScale2TheBakesStayAt2WithoutPhaseAndAreStretched)
{
    for (const auto [scale, bake, phase] :
         {std::tuple{1.25f, 1.25f, 64}, std::tuple{2.0f, 2.0f, 0}, std::tuple{2.5f, 2.0f, 0}})
    {
        SCOPED_TRACE (scale);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        EXPECT_EQ (stage().getPixelScale(), scale);
        EXPECT_EQ (stage().getBakeScale(), bake);
        // At 1.25 the stage starts at (21.25, 71.25), and the fraction is 64 / 256. At 2 it starts
        // on whole pixels. At 2.5 it starts at (42.5, 142.5), but a stretched bake takes no phase.
        EXPECT_EQ (stage().getBakePhase(), (juce::Point<int> (phase, phase))) << "the stage sits at (17, 57)";
        // 1.25 x 1206 + 0.25 = 1507.75 gives 1508. At 2.5 the bake stays 2412 px wide and is
        // stretched to 3015.
        EXPECT_EQ (stage().getStageImage().getWidth(), (int) std::ceil (bake * 1206.0f + (float) phase / 256.0f));

        // Stretched or not, the backdrop fills the stage: its bottom-right pixel is the stage's.
        const auto corner =
            colourAt (snapshot, (int) ((17.0f + 1205.0f) * scale) + 1, (int) ((57.0f + 401.0f) * scale) + 1);
        // At scale 2 the probe's column is 1222 x 2 + 1 = 2445, the last before the stage's edge
        // at 2446.
        EXPECT_LT (corner.getBrightness(), 0.2f);
        EXPECT_EQ (corner.getAlpha(), 255);
    }
}
} // namespace
