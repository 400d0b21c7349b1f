// The glass top over the stage: its corners are the editor's own background to the pixel at
// fractional display scales, clicks go through it, and it paints nothing without a window shape.

#include "editor/face/GlassTop.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/ImageProbes.h"

#include <cmath>

namespace
{
using pendrel::test::EditorFixture;

/** Paints everything it covers in one colour. */
struct Cover : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffff00ffu)); }
};

/** Device pixels of the four corner pieces of the stage's window that lie wholly outside the
    rounded corners (the pixels the arc's anti-aliasing touches left out). */
std::vector<juce::Point<int>> cornerPixels (juce::Rectangle<int> window, float radius, float a)
{
    std::vector<juce::Point<int>> pixels;
    const auto w = window.toFloat() * a;
    const float r = radius * a;
    const juce::Point<float> centres[] = {{w.getX() + r, w.getY() + r},
                                          {w.getRight() - r, w.getY() + r},
                                          {w.getX() + r, w.getBottom() - r},
                                          {w.getRight() - r, w.getBottom() - r}};
    for (const auto& c : centres)
        for (int y = (int) std::floor (c.y - r) - 1; y <= (int) std::ceil (c.y + r) + 1; ++y)
            for (int x = (int) std::floor (c.x - r) - 1; x <= (int) std::ceil (c.x + r) + 1; ++x)
            {
                const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
                const bool inWindow = centre.x > w.getX() + 0.5f && centre.x < w.getRight() - 0.5f &&
                                      centre.y > w.getY() + 0.5f && centre.y < w.getBottom() - 0.5f;
                const bool inCornerSquare = std::abs (centre.x - c.x) < r && std::abs (centre.y - c.y) < r;
                const bool outsideArc = centre.getDistanceFrom (c) > r + 0.75f;
                const bool beyondCentre =
                    (centre.x < c.x) == (c.x < w.getCentreX()) && (centre.y < c.y) == (c.y < w.getCentreY());
                if (inWindow && inCornerSquare && outsideArc && beyondCentre)
                    pixels.push_back ({x, y});
            }
    return pixels;
}

TEST_F (EditorFixture, GlassCornersAreTheBackgroundPixelForPixelAtFractionalScales)
{
    Cover cover;
    editor->stage.addAndMakeVisible (cover);
    // Each new scale is a new bake size: let the background's resize pause pass at once, so it
    // bakes the deck instead of stretching the last one.
    juce::uint32 now = 100000;
    editor->rebake.clock = [&now] { return now; };
    // A size whose layout puts the glass off whole pixels, at scales whose device pixels fall
    // between logical ones.
    for (const auto size : {juce::Point<int> (1240, 840), juce::Point<int> (1000, 677)})
        for (const float a : {1.25f, 1.5f, 1.75f})
        {
            editor->setSize (size.x, size.y);
            now += 1000;
            cover.setBounds (editor->stage.getLocalBounds());
            const auto window = editor->glassTop.window + editor->glassTop.getPosition();
            const auto pixels = cornerPixels (window, editor->glassTop.radius, a);
            ASSERT_GE (pixels.size(), 8u);

            const auto snapshot = [&] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, a); };
            const auto withGlass = snapshot();
            editor->glassTop.setVisible (false);
            const auto bare = snapshot();
            editor->stage.setVisible (false);
            const auto background = snapshot();
            editor->stage.setVisible (true);
            editor->glassTop.setVisible (true);

            int differing = 0, covered = 0;
            for (const auto& p : pixels)
            {
                differing += withGlass.getPixelAt (p.x, p.y) != background.getPixelAt (p.x, p.y) ? 1 : 0;
                covered += bare.getPixelAt (p.x, p.y) == juce::Colour (0xffff00ffu) ? 1 : 0;
            }
            EXPECT_EQ (differing, 0) << size.x << " at " << a;
            EXPECT_EQ (covered, (int) pixels.size()) << "the stage must show there without the glass";
        }
}

TEST_F (EditorFixture, GlassCornersRenderAtOnceWithoutAWindowAndLaterWithOne)
{
    auto& glass = editor->glassTop;
    auto& store = ostrel::family::art::Store::getInstance();
    juce::Image image (juce::Image::ARGB, glass.getWidth() * 2, glass.getHeight() * 2, true);

    // On screen, a deck whose master is not decoded yet is baked in the background first.
    store.seams.onScreen = [] (const juce::Component&) { return true; };
    editor->setSize (1302, 882);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        EXPECT_FALSE (glass.paintCorners (g, 2.0f));
    }
    EXPECT_EQ (pendrel::test::opaqueBounds (image), juce::Rectangle<int>());
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return store.isCached ("pendeck|deck|2604x1764"); }));
    store.seams.onScreen = nullptr;

    // Off screen, another size renders during the paint itself.
    editor->setSize (1100, 745);
    juce::Image direct (juce::Image::ARGB, glass.getWidth(), glass.getHeight(), true);
    juce::Graphics g (direct);
    EXPECT_TRUE (glass.paintCorners (g, 1.0f));
    EXPECT_TRUE (store.isCached ("pendeck|deck|1100x745"));
    EXPECT_FALSE (pendrel::test::opaqueBounds (direct).isEmpty());
}

TEST_F (EditorFixture, ClicksOnTheGlassCornersReachTheStage)
{
    editor->setVisible (true);
    const auto stage = editor->stage.getBounds();
    for (const auto p : {stage.getTopLeft(), stage.getTopRight() + juce::Point<int> (-1, 0),
                         stage.getBottomLeft() + juce::Point<int> (0, -1),
                         stage.getBottomRight() - juce::Point<int> (1, 1), stage.getCentre()})
        EXPECT_EQ (editor->getComponentAt (p), &editor->stage) << p.toString();
}

TEST (GlassTop, NoWindowOrNoRadiusPaintsNothing)
{
    juce::Component owner;
    owner.setSize (200, 100);
    tvn::face::GlassTop glass (&owner);
    owner.addAndMakeVisible (glass);
    glass.setBounds (10, 10, 100, 50);
    struct Case
    {
        juce::Rectangle<int> window;
        float radius;
    };
    for (const auto& c :
         {Case{{}, 7.0f}, Case{{1, 1, 0, 40}, 7.0f}, Case{{1, 1, 90, 40}, 0.0f}, Case{{1, 1, 90, 40}, -3.0f}})
    {
        glass.setWindow (c.window, c.radius);
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        juce::Graphics g (image);
        EXPECT_FALSE (glass.paintCorners (g, 1.0f));
        EXPECT_TRUE (pendrel::test::opaqueBounds (image).isEmpty());
    }
    glass.setWindow ({1, 1, 90, 40}, 7.0f);
    juce::Image image (juce::Image::ARGB, 100, 50, true);
    juce::Graphics g (image);
    EXPECT_TRUE (glass.paintCorners (g, 1.0f));
    const auto painted = pendrel::test::opaqueBounds (image);
    EXPECT_TRUE (juce::Rectangle<int> (1, 1, 90, 40).contains (painted)) << painted.toString();
    EXPECT_EQ (pendrel::test::alphaAt (image, 45, 20), 0) << "the window's inside stays clear";
}
} // namespace
