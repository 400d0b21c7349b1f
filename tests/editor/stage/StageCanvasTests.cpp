#include "tests/editor/stage/StageFixture.h"

// The stage paints through a canvas of its own at whole scales; that must never show: its bytes
// are the ones the renderer gives drawing every layer straight into the editor's pixels.

#include <cstdlib>
#include <utility>

namespace
{
class StageCanvas : public pendrel::test::StageFixture
{
};

/** Bytes that differ, and by how much at most; -1 if the images do not match in size or format. */
std::pair<int, int> difference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return {-1, -1};
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0, most = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width * da.pixelStride; ++x)
        {
            const auto d = std::abs ((int) da.getLinePointer (y)[x] - (int) db.getLinePointer (y)[x]);
            n += d != 0 ? 1 : 0;
            most = juce::jmax (most, d);
        }
    return {n, most};
}
} // namespace

TEST_F (StageCanvas, GivesTheBytesOfPaintingStraightIntoTheEditor)
{
    // A busy stage: B reversed, A self-oscillating with its long train, frozen, meters lit,
    // A's head hovered with its ring and cross-hair.
    set ("b_reverse", 1.0f);
    set ("a_feedback", 110.0f);
    meters().freeze = 1.0f;
    meters().peakA = 0.4f;
    meters().peakB = 0.3f;
    meters().inputPeak = 0.5f;
    stage->setLightLevel (1.0f);
    settle();
    pendrel::test::renderComponent (*stage, 1.0f); // lays the nodes out
    stage->mouseMove (mouse->at (headOf (0), {}));
    ticks (40);

    juce::Component editor;
    editor.setSize (1240, 840);
    editor.addAndMakeVisible (*stage);
    stage->setTopLeftPosition (17, 57);

    for (const auto scale : {1.0f, 2.0f})
    {
        const auto shoot = [&] (bool ownPixels, juce::Component& c, juce::Rectangle<int> area)
        {
            stage->paintsOwnPixels = ownPixels;
            return c.createComponentSnapshot (area, true, scale);
        };
        const auto compare = [&] (juce::Component& c, juce::Rectangle<int> area)
        { return difference (shoot (true, c, area), shoot (false, c, area)); };

        EXPECT_EQ (compare (editor, editor.getLocalBounds()), std::make_pair (0, 0)) << "in the editor at " << scale;

        // Part of the editor, as a window repaints it, cut through A's head: the clip is where
        // the renderer's spans end.
        const auto head = headOf (0).toInt() + stage->getPosition();
        EXPECT_EQ (compare (editor, {0, 0, head.x, head.y}), std::make_pair (0, 0)) << "a part at " << scale;

        // Drawn with another device offset than its place in the editor, the renderer rounds some
        // sprite samples a 256th of a pixel apart: at most a few bytes, by one level.
        const auto alone = compare (*stage, stage->getLocalBounds());
        EXPECT_LE (alone.first, 64) << "the stage alone at " << scale;
        EXPECT_LE (alone.second, 1) << "the stage alone at " << scale;
    }

    editor.removeChildComponent (stage.get());
}
