// A placed knob's art: its light ring, glow, frame choice, body opacity and preparation.

#include "tests/editor/KnobFixture.h"

#include "editor/face/KnobArt.h"
#include "editor/face/ProductArt.h"
#include "family/art/Store.h"
#include "toolkit/ui/GalleryHooks.h"

namespace
{
using pendrel::test::KnobFixture;

// Each test sets a parameter on the fixture's real processor and then looks at the placed knob in
// one of two ways. It either reads the values the paint works from (ring sweep, glow, ring pieces,
// frame index) or renders a snapshot and samples its pixels. The art itself comes from the store
// behind deckStore(), which the tests share, so a test that counts its keys needs art no other
// test asked for. Angles are written in degrees and turned into radians by this factor.
constexpr float degree = juce::MathConstants<float>::pi / 180.0f;

class KnobArtTest : public KnobFixture
{
protected:
    // Runs before the fixture's members are destroyed, so pool work a test started has had time to
    // finish while the processor still exists and before the next test uses the store.
    void TearDown() override { tvn::face::deckStore().waitForPoolIdle (10000); }

    /** The alpha of the knob's own paint (no children) at its centre. */
    static int bodyAlphaAtCentre (tvnui::PrecisionKnob& knob, float density = 1.0f)
    {
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), false, density);
        // The knob's centre is in its parent's coordinates, so the position comes off before
        // scaling. For Mix, (934, 580) less (891, 510) is (43, 70), which at density 2 is pixel
        // (86, 140).
        const auto c = (knob.centre - knob.getPosition().toFloat()) * density;
        return image.getPixelAt (juce::roundToInt (c.x), juce::roundToInt (c.y)).getAlpha();
    }
};

struct RingCase
{
    const char* id;
    bool bipolar;
    float value;
    bool enabled;
    // Zero or more is written to the forceState property; -1 leaves the property unset.
    int forcedState;
    bool lit;
    // Clockwise from 12 o'clock, in the direction of travel, so the end may be smaller than the
    // start. The angles and intensity are compared only when lit; the glow is compared for every
    // row.
    float startDegrees, endDegrees, intensity, glow;
};

TEST_F (KnobArtTest, RingSweepGlowAndIntensityFollowValueStateAndEnablement)
{
    // Mix spreads 0 to 100 over 270 degrees from -135, so 50 ends at -135 + 135 = 0. A bipolar
    // ring starts at 0 instead. The glow of 0.7 grows 1.3 times for hover (0.91) and 2.2 times for
    // pressed (1.54).
    const RingCase cases[] = {
        {"mix", false, 0.0f, true, -1, false, 0, 0, 0, 0.7f},          // unipolar at the minimum: no ring
        {"mix", false, 100.0f, true, -1, true, -135, 135, 0.7f, 0.7f}, // 7:30 to 4:30
        {"mix", false, 50.0f, true, 1, true, -135, 0, 1.0f, 0.91f},    // hover
        {"mix", false, 50.0f, true, 2, true, -135, 0, 1.0f, 1.54f},    // pressed
        {"outTrim", true, -12.0f, true, -1, true, 0, -67.5f, 0.7f, 0.7f},
        {"outTrim", true, 12.0f, true, -1, true, 0, 67.5f, 0.7f, 0.7f},
        {"outTrim", true, 0.0f, true, -1, false, 0, 0, 0, 0.7f}, // exactly at the middle
        {"mix", false, 100.0f, false, -1, true, -135, 135, 0.35f, 0.7f},
        {"mix", false, 100.0f, false, 2, true, -135, 135, 0.35f, 0.7f}, // forcing a disabled knob does nothing
    };
    for (const auto& c : cases)
    {
        // A new knob for each row drops the last row's forced state and enablement. The processor
        // stays, so the value is set again each time.
        auto knob = placedKnob (c.id);
        knob->ringBipolar = c.bipolar;
        setValue (c.id, c.value);
        knob->setKnobEnabled (c.enabled);
        if (c.forcedState >= 0)
            knob->getProperties().set (tovik2::ui::hooks::forceState, c.forcedState);

        const auto what = juce::String (c.id) + " " + juce::String (c.value) + (c.enabled ? "" : " disabled") +
                          " state " + juce::String (c.forcedState);
        EXPECT_FLOAT_EQ (knob->knobGlow().intensity, c.glow) << what;
        EXPECT_EQ (knob->knobGlow().colour, knob->colour.getARGB()) << what;
        const auto sweep = knob->ringSweep();
        ASSERT_EQ (sweep.has_value(), c.lit) << what;
        if (!sweep.has_value())
            continue;
        EXPECT_NEAR (sweep->start, c.startDegrees * degree, 1.0e-5f) << what;
        EXPECT_NEAR (sweep->end, c.endDegrees * degree, 1.0e-5f) << what;
        EXPECT_FLOAT_EQ (sweep->intensity, c.intensity) << what;
    }
}

TEST_F (KnobArtTest, TheTailFadesThreeDegreesOnInTheDirectionOfTravel)
{
    // The second sweep runs anticlockwise, which turns the step negative: its tail pieces go from
    // -67.5 to -68.5, -69.5 and -70.5.
    const std::pair<float, float> sweeps[] = {{-135.0f, 135.0f}, {0.0f, -67.5f}};
    for (const auto& [start, end] : sweeps)
    {
        const auto pieces = tvn::face::ringPieces (start * degree, end * degree);
        const float step = start <= end ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ (pieces[0].from, start * degree);
        EXPECT_FLOAT_EQ (pieces[0].to, end * degree);
        EXPECT_FLOAT_EQ (pieces[0].opacity, 1.0f);
        const float opacities[] = {0.83f, 0.5f, 0.17f};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (pieces[(size_t) i + 1].from, (end + step * (float) i) * degree, 1.0e-5f);
            EXPECT_NEAR (pieces[(size_t) i + 1].to, (end + step * (float) (i + 1)) * degree, 1.0e-5f);
            EXPECT_FLOAT_EQ (pieces[(size_t) i + 1].opacity, opacities[i]);
        }
    }
}

TEST_F (KnobArtTest, FrameIndexSpreadsTheTravelOverTheSheet)
{
    auto knob = placedKnob ("mix");
    // The index is the value's share of frames - 1, rounded: 22 % of 60 is 13.2, so frame 13, and
    // the full value gives the last frame rather than one past it.
    const std::tuple<float, int, int> cases[] = {{50.0f, 61, 30},  {50.0f, 73, 36},  {50.0f, 91, 45}, {0.0f, 61, 0},
                                                 {100.0f, 61, 60}, {100.0f, 91, 90}, {22.0f, 61, 13}};
    for (const auto& [v, frames, index] : cases)
    {
        setValue ("mix", v);
        EXPECT_EQ (knob->frameIndex (frames), index) << v << " of " << frames;
    }
}

TEST_F (KnobArtTest, TheLitRingComesFromTheHostsDeckArt)
{
    // The ring lights of the global section belong to the editor's deck, at the editor's size.
    juce::Component host;
    host.setSize (1240, 840);
    auto knob = placedKnob ("mix");
    host.addAndMakeVisible (*knob);
    knob->ringHost = &host;
    knob->ringIndex = 10;

    const auto c = knob->centre - knob->getPosition().toFloat();
    // Half of the 56 px art plus 5, which puts the sample points just outside the body, on the
    // ring.
    const float r = 28.0f + 5.0f;
    const auto at = [&] (float degrees)
    {
        // Zero is straight up and y grows downwards, hence the minus before the cosine. At -90 the
        // point is (43 - 33, 70), left of the centre.
        return juce::Point<int> (juce::roundToInt (c.x + r * std::sin (degrees * degree)),
                                 juce::roundToInt (c.y - r * std::cos (degrees * degree)));
    };
    const auto brightness = [] (const juce::Image& image, juce::Point<int> p)
    { return image.getPixelAt (p.x, p.y).getBrightness(); };

    setValue ("mix", 0.0f);
    const auto unlit = knob->createComponentSnapshot (knob->getLocalBounds(), false);
    setValue ("mix", 50.0f);
    const auto half = knob->createComponentSnapshot (knob->getLocalBounds(), false);

    // Lit from 7:30 to 12, and not beyond the tail.
    EXPECT_GT (brightness (half, at (-90.0f)), brightness (unlit, at (-90.0f)) + 0.1f);
    // At 50 the sweep ends at 0 degrees and its tail at 3, so nothing at 60 may change, not even
    // slightly.
    EXPECT_FLOAT_EQ (brightness (half, at (60.0f)), brightness (unlit, at (60.0f)));
    host.removeChildComponent (knob.get());
}

TEST_F (KnobArtTest, DisabledBodyDrawsAtFortyFivePercent)
{
    auto knob = placedKnob ("mix");
    const int enabled = bodyAlphaAtCentre (*knob);
    knob->setKnobEnabled (false);
    const int disabled = bodyAlphaAtCentre (*knob);
    EXPECT_EQ (enabled, 255);
    // 0.45 * 255 is 114.75; the tolerance leaves room for rounding in the blend.
    EXPECT_NEAR (disabled, 0.45 * 255.0, 2.0);
}

TEST_F (KnobArtTest, BodyFramesAreMadeForTheDisplaysPixelsAndTheArtSizesSheet)
{
    auto knob = placedKnob ("mix");
    (void) bodyAlphaAtCentre (*knob, 2.0f);
    // The sprite is half as wide again as the art: 56 * 1.5 * 2 = 168.
    EXPECT_EQ (knob->sprite.sprite.getWidth(), 168) << "a 56 knob at scale 1 on a 2x display";

    // "pendeck" has no 84 px knob: the engine's feedback knob draws the family's sheet.
    auto feedback = makeKnob ("a_feedback", 38.0, {}, tvnui::PrecisionKnob::stacked);
    feedback->place ({200.0f, 200.0f}, 84, 1.0f, -58.0f, 58.0f, 70.0f);
    const auto* set = tvn::face::deckStore().knobSet (tvn::face::productSet, 84);
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->name, "family");
    EXPECT_EQ (set->knobs.at (84).frames, 91);
    EXPECT_EQ (feedback->ringArea.getWidth(), 126 + 2);
    EXPECT_EQ (bodyAlphaAtCentre (*feedback), 255);
    // Width for the snapshot just taken at density 1: 84 * 1.5 = 126.
    EXPECT_EQ (feedback->sprite.sprite.getWidth(), 126);
}

TEST_F (KnobArtTest, OnlyAKnobNotYetOnAWindowIsPrepared)
{
    auto& store = tvn::face::deckStore();
    auto knob = placedKnob ("mix");
    knob->setGlowColour (juce::Colour (0xff123456)); // a glow no other test prepares

    const auto known = [&store] { return store.snapshot().knownKeys; };
    auto before = known();
    auto plain = makeKnob ("globalWidth");
    plain->prepareKnob();
    EXPECT_EQ (known(), before) << "a plain knob has no art to prepare";

    knob->prepareKnob();
    EXPECT_EQ (known(), before + 1);

    // At the old value the body's art could be known already, and the count would then stay the
    // same even if the knob did prepare.
    setValue ("mix", 90.0f);
    knob->addToDesktop (0);
    knob->setVisible (true);
    // Counted again here because showing the knob may add keys of its own.
    before = known();
    knob->prepareKnob();
    EXPECT_EQ (known(), before) << "a showing knob asks for its body when it paints";
    knob->removeFromDesktop();
}
} // namespace
