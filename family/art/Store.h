#pragma once

// Stand-in for the process-wide art store: only the holder counts that
// processors and editors report.

namespace ostrel::family::art
{
class Store
{
public:
    /** Reports editors and processors coming (+1) and going (-1). */
    static void holdersChanged (int editors, int instances);

    /** The current counts, for diagnostics and tests. */
    static int liveEditors();
    static int liveInstances();
};
} // namespace ostrel::family::art
