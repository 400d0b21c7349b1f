#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace ostrel
{
/** The processor's undo manager paired with the lock that state loads and
    slot switches hold while they replace the whole parameter tree. Undo, redo
    and transaction starts wait for that lock; the can-undo and can-redo
    questions only try it and otherwise answer from the last known bits, so
    the display tick never blocks. Lives exactly as long as the processor. */
struct GuardedUndo
{
    juce::UndoManager* manager = nullptr;
    juce::CriticalSection* lock = nullptr;

    /** Bit 0: can undo; bit 1: can redo; as last computed under the lock. */
    std::atomic<int> bits{0};

    static constexpr int canUndoBit = 1;
    static constexpr int canRedoBit = 2;

    /** Undoes the last transaction; returns the manager's answer. */
    bool undo();

    /** Redoes the next transaction; returns the manager's answer. */
    bool redo();

    /** Starts a new named transaction; the next recorded change opens it. */
    void beginNewTransaction (const juce::String& name);

    /** Never blocks: answers from the cached bits while the lock is busy. */
    bool canUndo();

    /** Never blocks: answers from the cached bits while the lock is busy. */
    bool canRedo();

    /** Recomputes the bits. The caller must hold the lock. */
    void refresh();
};

/** How interface code that holds only an AudioProcessor finds the guarded
    undo manager: a dynamic cast to this base. */
class GuardedUndoOwner
{
public:
    virtual ~GuardedUndoOwner() = default;

    /** The owner's guarded undo record; valid as long as the owner lives. */
    virtual GuardedUndo* guardedUndo() = 0;
};
} // namespace ostrel
