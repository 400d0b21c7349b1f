/*
 * Edits parameters through host gestures and checks what the undo guard then answers and restores.
 * The guard is reached through the processor's base class and works on the processor's own undo
 * manager and state lock. A transaction is begun before each edit, which sets where one undo step
 * ends. The last two tests look at the cached answers, first while another thread holds the lock,
 * then after a state load.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Takes a value from 0 to 1, not plain units: for the feedback, 0.5 comes out as 60 and 0.9 as
// 108.
void edit (TolvaneDelayAudioProcessor& p, const char* id, float normalised)
{
    auto* param = p.parameters.getParameter (id);
    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
    p.parameters.copyState(); // the tree, and with it the undo history, takes values on a flush
}

ostrel::GuardedUndo& guardOf (juce::AudioProcessor& p)
{
    auto* owner = dynamic_cast<ostrel::GuardedUndoOwner*> (&p);
    EXPECT_NE (owner, nullptr);
    return *owner->guardedUndo();
}
} // namespace

TEST (GuardedUndo, FoundThroughTheProcessorBaseAndTracksTheTreesManager)
{
    TolvaneDelayAudioProcessor p;
    auto& guard = guardOf (p);
    EXPECT_EQ (guard.manager, &p.undoManager);
    EXPECT_EQ (guard.lock, &p.stateLock);

    EXPECT_FALSE (guard.canUndo());
    EXPECT_FALSE (guard.canRedo());

    guard.beginNewTransaction ("Feedback");
    edit (p, "a_feedback", 0.9f);
    EXPECT_TRUE (guard.canUndo());
    EXPECT_FALSE (guard.canRedo());

    EXPECT_TRUE (guard.undo());
    EXPECT_FALSE (guard.canUndo());
    EXPECT_TRUE (guard.canRedo());
    EXPECT_NEAR (p.engineRaw (0, EngineParam::feedback)->load(), 38.0f, 1.0e-3);

    EXPECT_TRUE (guard.redo());
    EXPECT_NEAR (p.engineRaw (0, EngineParam::feedback)->load(), 108.0f, 1.0e-3);
}

TEST (GuardedUndo, EmptyTransactionNameStillSeparatesEdits)
{
    TolvaneDelayAudioProcessor p;
    auto& guard = guardOf (p);

    guard.beginNewTransaction ({});
    edit (p, "a_feedback", 0.5f);
    guard.beginNewTransaction ({});
    edit (p, "a_age", 0.9f);

    // One undo takes back the age alone, to 30. Had the two edits merged, the feedback would have
    // left 60 as well and no step would remain.
    ASSERT_TRUE (guard.undo());
    EXPECT_NEAR (p.engineRaw (0, EngineParam::age)->load(), 30.0f, 1.0e-3);
    EXPECT_NEAR (p.engineRaw (0, EngineParam::feedback)->load(), 60.0f, 1.0e-3);
    EXPECT_TRUE (guard.canUndo());
}

TEST (GuardedUndo, QuestionsAnswerFromCachedBitsWhileTheLockIsBusy)
{
    TolvaneDelayAudioProcessor p;
    auto& guard = guardOf (p);
    guard.beginNewTransaction ("edit");
    edit (p, "mix", 0.7f);
    ASSERT_TRUE (guard.canUndo());

    std::atomic<bool> held { false }, release { false };
    // The lock has to be held by a second thread: a JUCE critical section is re-entrant, so this
    // thread could simply enter it again.
    std::thread holder ([&] {
        const juce::ScopedLock lock (p.stateLock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });

    while (! held)
        std::this_thread::yield();

    // The history changes behind the lock; the answers stay the cached ones
    // and come back at once.
    p.undoManager.clearUndoHistory();
    EXPECT_TRUE (guard.canUndo());
    EXPECT_FALSE (guard.canRedo());

    release = true;
    holder.join();
    // With the lock free, the question reads the emptied history.
    EXPECT_FALSE (guard.canUndo());
}

TEST (GuardedUndo, StateLoadClearsBothAnswers)
{
    TolvaneDelayAudioProcessor p;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    auto& guard = guardOf (p);
    guard.beginNewTransaction ("edit");
    edit (p, "mix", 0.7f);
    ASSERT_TRUE (guard.canUndo());

    p.setStateInformation (saved.getData(), (int) saved.getSize());
    // Read before any question is asked, so the load itself must have cleared the bits.
    EXPECT_EQ (guard.bits.load(), 0);
    EXPECT_FALSE (guard.canUndo());
    EXPECT_FALSE (guard.canRedo());
}
