#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::platform
{
/**
    An exclusive lock shared by everything that names the same lock file: other
    processes, and other ProcessLock objects in this process (two of the maker's
    products loaded into one host each have their own).

    The lock file is created in the caller's own folder with owner-only access,
    never in a shared world-writable folder where another user could pre-create
    it. Any failure to create, open or lock the file is reported as failure:
    a lock that silently does nothing would let two writers interleave.

    enter() may be nested on one object (a matching number of exit() calls
    releases the lock). One object is not meant to be entered from two threads
    at once; its user serialises access (the shared settings file holds its own
    lock around every use).
*/
class ProcessLock
{
public:
    /** A lock on the given file; nothing is opened until enter(). */
    explicit ProcessLock (const juce::File& lockFile);

    /** Releases the lock if it is still held. */
    ~ProcessLock();

    /** Takes the lock, waiting at most timeoutMs for another holder to let go
        (0 tries once). Returns whether the lock is now held. */
    bool enter (int timeoutMs);

    /** Releases one enter(). */
    void exit();

    /** Whether this object holds the lock. */
    bool isLocked() const noexcept { return depth > 0; }

    /** The lock file. */
    const juce::File& getFile() const noexcept { return file; }

private:
    bool tryOnce();

    juce::File file;
    int handle = -1;
    int depth = 0;

    JUCE_DECLARE_NON_COPYABLE (ProcessLock)
};
} // namespace ostrel::platform
