// Undo of the echo stage's gestures inside the whole editor, the way a user reaches it: the
// gestures arrive through the stage's mouse handlers with real time passing between them (the
// parameter tree records changes for undo on its own timer), and undo comes from the Ctrl+Z key.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/stage/StageFixture.h"
#include "tests/support/MouseEvents.h"

#include <vector>

namespace
{
using pendrel::test::EditorFixture;
namespace mods = pendrel::test::mods;

class StageUndo : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        showOnDesktop();
        mouse = std::make_unique<pendrel::test::MouseEvents> (stage());
        ticks (120);
        processor.undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        mouse.reset();
        EditorFixture::TearDown();
    }

    EchoStageDisplay& stage() { return editor->stage; }

    juce::Point<float> headA() { return {stage().lane (0).headX, stage().lane (0).headY}; }

    float valueOf (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    /** A pause as long as a user's between two actions: the tree's timer and the wheel's idle
        time run, the display ticks. A busy machine may run those timers later than that, so
        the pause lasts until they have done their work. */
    void pause (int ms = 600)
    {
        for (int t = 0; t < ms; t += 20)
        {
            pendrel::test::pumpMessages (20);
            editor->tick (20.0f);
        }
        ASSERT_TRUE (pendrel::test::pumpUntil (
            [this] { return !stage().isWheelGestureOpen() && pendrel::test::treeHoldsEveryValue (processor); }));
    }

    void pressCtrlZ()
    {
        ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        // Long enough for the tree to record anything the undo itself might leave behind.
        pause (600);
    }

    std::unique_ptr<pendrel::test::MouseEvents> mouse;
};

TEST_F (StageUndo, EachGestureIsOneStepAndCtrlZRestoresEachValueInTurn)
{
    struct Values
    {
        float feedback, depth, division;
    };
    const auto now = [this] { return Values{valueOf ("a_feedback"), valueOf ("a_depth"), valueOf ("a_division")}; };
    std::vector<Values> before;

    // The smoke script's sequence: a wheel burst, a drag up, a drag right from where the head went.
    before.push_back (now());
    auto time = juce::Time::getCurrentTime();
    for (int i = 0; i < 2; ++i)
        stage().mouseWheelMove (mouse->at (headA(), mods::none, time += juce::RelativeTime::milliseconds (30)),
                                pendrel::test::wheelNotch (1));
    pause (1000);

    before.push_back (now());
    mouse->drag (headA(), {headA() + juce::Point<float> (0, -30), headA() + juce::Point<float> (0, -60)}, mods::left);
    pause (1000);

    before.push_back (now());
    ticks (60);
    mouse->drag (headA(), {headA() + juce::Point<float> (36, 0), headA() + juce::Point<float> (72, 0)}, mods::left);
    pause (1000);

    const auto edited = now();
    EXPECT_NE (edited.feedback, before[0].feedback);
    EXPECT_NE (edited.depth, before[1].depth);
    EXPECT_NE (edited.division, before[2].division);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(),
               juce::StringArray ({"Stage drag", "Stage drag", "Stage wheel"}));

    for (int step = 2; step >= 0; --step)
    {
        SCOPED_TRACE (step);
        pressCtrlZ();
        const auto v = now();
        EXPECT_FLOAT_EQ (v.feedback, before[(size_t) step].feedback);
        EXPECT_FLOAT_EQ (v.depth, before[(size_t) step].depth);
        EXPECT_FLOAT_EQ (v.division, before[(size_t) step].division);
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), step);
    }

    // Nothing recorded itself while undoing: the three steps all come back.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
        pause (400);
    }
    EXPECT_FLOAT_EQ (valueOf ("a_feedback"), edited.feedback);
    EXPECT_FLOAT_EQ (valueOf ("a_depth"), edited.depth);
    EXPECT_FLOAT_EQ (valueOf ("a_division"), edited.division);
}
} // namespace
