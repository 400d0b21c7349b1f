#include "toolkit/ui/GuardedUndo.h"

namespace ostrel
{
namespace
{
/** Refreshes the bits when the scope ends, even when the manager throws. */
struct RefreshOnExit
{
    GuardedUndo& guard;
    ~RefreshOnExit() { guard.refresh(); }
};
} // namespace

bool GuardedUndo::undo()
{
    const juce::ScopedLock held (*lock);
    RefreshOnExit refreshAfter{*this};
    return manager->undo();
}

bool GuardedUndo::redo()
{
    const juce::ScopedLock held (*lock);
    RefreshOnExit refreshAfter{*this};
    return manager->redo();
}

void GuardedUndo::beginNewTransaction (const juce::String& name)
{
    const juce::ScopedLock held (*lock);
    RefreshOnExit refreshAfter{*this};
    manager->beginNewTransaction (name);
}

bool GuardedUndo::canUndo()
{
    const juce::ScopedTryLock attempt (*lock);

    if (attempt.isLocked())
        refresh();

    return (bits.load (std::memory_order_relaxed) & canUndoBit) != 0;
}

bool GuardedUndo::canRedo()
{
    const juce::ScopedTryLock attempt (*lock);

    if (attempt.isLocked())
        refresh();

    return (bits.load (std::memory_order_relaxed) & canRedoBit) != 0;
}

void GuardedUndo::refresh()
{
    // The manager's own questions only read its fields; they never call back
    // into the processor, so asking them under the lock is safe.
    const int next = (manager->canUndo() ? canUndoBit : 0) | (manager->canRedo() ? canRedoBit : 0);
    bits.store (next, std::memory_order_relaxed);
}
} // namespace ostrel
