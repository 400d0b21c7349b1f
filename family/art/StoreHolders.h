#pragma once

// The art store's holder count, for code that must not see the store's GUI
// types: the processor reports itself here.

namespace ostrel::family::art
{
/** Processors report themselves with (0, +1) and (0, -1), editors with (+1, 0)
    and (-1, 0); the store's caches are emptied when both counts reach zero.
    Never creates the store. */
void storeHoldersChanged (int editorsDelta, int instancesDelta);
} // namespace ostrel::family::art
